/*
 * Generates random LTL formulas by weighted top-down choice. The operator table is grouped by
 * min_n: leaves of size 1 first, then unary operators of size 2, then binary ones of size 3 and
 * up. generate picks an entry that fits the requested size, and each builder calls generate back
 * for its operands' remaining sizes. The three totals that scale the draw are kept by update_sums,
 * which must run after every change of priority; the constructor and parse_options both end with
 * it.
 */
#include "ltlvisit/randomltl.hh"

#include "ltlast/binop.hh"
#include "ltlast/constant.hh"
#include "ltlast/multop.hh"
#include "ltlast/unop.hh"
#include "misc/random.hh"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ostream>
#include <strings.h>

namespace vesk::ltl
{
  namespace
  {
    formula*
    build_ap(const random_ltl& gen, int n)
    {
      assert(n == 1);
      (void) n;
      const proposition_set* props = gen.atomic_props();
      assert(props && !props->empty());
      // Each proposition is equally likely: the iterator advances a random count below the set's
      // size, and share gives the result a reference of its own, since the set holds none.
      auto i = props->begin();
      std::advance(i, random_below(static_cast<int>(props->size())));
      return (*i)->share();
    }

    formula*
    build_false(const random_ltl&, int n)
    {
      assert(n == 1);
      (void) n;
      return constant::false_node();
    }

    formula*
    build_true(const random_ltl&, int n)
    {
      assert(n == 1);
      (void) n;
      return constant::true_node();
    }

    template <unop::operation_kind Op>
    formula*
    build_unop(const random_ltl& gen, int n)
    {
      assert(n >= 2);
      // The operator counts for one, leaving n - 1 for the operand.
      return unop::intern(Op, gen.generate(n - 1));
    }

    // The left operand's size is uniform in 1 .. n - 2; the right operand
    // is drawn first.
    template <class Make>
    formula*
    build_two(const random_ltl& gen, int n, Make make)
    {
      assert(n >= 3);
      // One for the operator and at least one per side: with n = 5, k is 1, 2 or 3 and the right
      // operand gets 3, 2 or 1.
      int k = random_between(1, n - 2);
      formula* right = gen.generate(n - k - 1);
      formula* left = gen.generate(k);
      return make(left, right);
    }

    template <binop::operation_kind Op>
    formula*
    build_binop(const random_ltl& gen, int n)
    {
      return build_two(gen, n, [](formula* l, formula* r) {
        return binop::intern(Op, l, r);
      });
    }

    template <multop::operation_kind Op>
    formula*
    build_multop(const random_ltl& gen, int n)
    {
      // An And or Or drawn here starts with exactly two operands.
      return build_two(gen, n, [](formula* l, formula* r) {
        return multop::intern(Op, l, r);
      });
    }

    // An exact match always counts, so "AND" finds "and" but "u" does not find "U".
    bool
    name_matches(const char* entry, const char* token)
    {
      if (std::strcmp(entry, token) == 0)
        return true;
      // Lower-case names may be written in any case; the one-letter
      // temporal operators only as they stand.
      return *entry >= 'a' && *entry <= 'z' && strcasecmp(entry, token) == 0;
    }
  }

  // generate depends on this order: leaves at 0..2, unary operators from first_compound_ (index 3)
  // to 6, binary ones after them.
  random_ltl::random_ltl(const proposition_set* props)
    : operators_{{
        {"ap", 1, 0.0, build_ap},
        {"false", 1, 1.0, build_false},
        {"true", 1, 1.0, build_true},
        {"not", 2, 1.0, build_unop<unop::Not>},
        {"F", 2, 1.0, build_unop<unop::F>},
        {"G", 2, 1.0, build_unop<unop::G>},
        {"X", 2, 1.0, build_unop<unop::X>},
        {"equiv", 3, 1.0, build_binop<binop::Equiv>},
        {"implies", 3, 1.0, build_binop<binop::Implies>},
        {"xor", 3, 1.0, build_binop<binop::Xor>},
        {"R", 3, 1.0, build_binop<binop::R>},
        {"U", 3, 1.0, build_binop<binop::U>},
        {"W", 3, 1.0, build_binop<binop::W>},
        {"M", 3, 1.0, build_binop<binop::M>},
        {"and", 3, 1.0, build_multop<multop::And>},
        {"or", 3, 1.0, build_multop<multop::Or>},
      }},
      first_compound_(3),
      atomic_props_(props)
  {
    assert(atomic_props_);
    // ap weighs as much as the propositions are many, so each single proposition ends up with
    // weight 1, like true and false; with no propositions ap weighs 0.
    operators_[0].priority = static_cast<double>(atomic_props_->size());
    update_sums();
  }

  void
  random_ltl::update_sums()
  {
    total_1_ = 0.0;
    total_2_ = 0.0;
    total_2_and_more_ = 0.0;
    for (const op_entry& e : operators_)
      {
        if (e.min_n == 1)
          total_1_ += e.priority;
        else if (e.min_n == 2)
          total_2_ += e.priority;
        else if (e.min_n >= 3)
          total_2_and_more_ += e.priority;
        else
          assert(!"unexpected max_n");
      }
    // Sizes of 3 and more may also draw a unary operator, so the unary total is added to the
    // binary one.
    total_2_and_more_ += total_2_;
    // A group with zero weight would leave generate without any operator for that size.
    assert(total_1_ != 0.0);
    assert(total_2_ != 0.0);
    assert(total_2_and_more_ != 0.0);
  }

  formula*
  random_ltl::generate(int n) const
  {
    assert(n > 0);
    int first;
    double total;
    // Size 1 searches the leaves from index 0; larger sizes start at first_compound_ and skip the
    // leaves.
    if (n == 1)
      {
        first = 0;
        total = total_1_;
      }
    else if (n == 2)
      {
        first = first_compound_;
        total = total_2_;
      }
    else
      {
        first = first_compound_;
        total = total_2_and_more_;
      }

    // Walk the operators that fit, in table order (they lead their group),
    // up to the one whose running sum reaches r.  Should rounding leave the
    // sum just short of r, the last positive one is taken.
    double r = random_unit() * total;
    const op_entry* p = nullptr;
    double sum = 0.0;
    // With two propositions at n = 1 the weights are ap 2, false 1, true 1, total 4: r = 2.5
    // passes ap at sum 2 and stops at false at sum 3.
    for (int i = first; i < operator_count; ++i)
      {
        const op_entry& e = operators_[i];
        // For n >= 3 both unary and binary entries fit; the break relies on every entry that fits
        // coming before the first that does not.
        bool fits = n == 1 ? e.min_n == 1 : n == 2 ? e.min_n == 2 : e.min_n >= 2;
        if (!fits)
          break;
        // Entries of weight 0 are never chosen, not even as the rounding fallback.
        if (e.priority <= 0.0)
          continue;
        sum += e.priority;
        p = &e;
        if (sum >= r)
          break;
      }
    assert(p);
    if (n == 1)
      assert(p->min_n == 1);
    else if (n == 2)
      assert(p->min_n == 2);
    else
      assert(p->min_n >= 2);
    // The builder receives the full n and splits what remains among its operands.
    return p->build(*this, n);
  }

  const char*
  random_ltl::parse_options(char* options)
  {
    assert(options);
    // Since '=' is only another separator, "and 0" and "and=0" read the same; tokens simply
    // alternate name, value.
    const char separators[] = "=\t, :;";
    const char* error = nullptr;
    char* save = nullptr;
    for (char* name = strtok_r(options, separators, &save); name;
         name = strtok_r(nullptr, separators, &save))
      {
        char* value = strtok_r(nullptr, separators, &save);
        // A trailing name with no value is reported as the error.
        if (!value)
          {
            error = name;
            break;
          }
        char* end;
        double priority = std::strtod(value, &end);
        // A weight must be a finite, non-negative number: anything else
        // breaks the proportional draw.
        if (end == value || *end || !std::isfinite(priority) || priority < 0)
          {
            error = value;
            break;
          }
        op_entry* entry = nullptr;
        // The first matching entry wins.
        for (op_entry& e : operators_)
          if (name_matches(e.name, name))
            {
              entry = &e;
              break;
            }
        if (!entry)
          {
            error = name;
            break;
          }
        // Without propositions there is nothing for "ap" to draw.
        if (entry->build == build_ap && priority > 0 && atomic_props_->empty())
          {
            error = value;
            break;
          }
        entry->priority = priority;
      }
    // Priorities set before a bad token stay in force, so the totals are refreshed on error as
    // well.
    update_sums();
    return error;
  }

  std::ostream&
  random_ltl::dump_priorities(std::ostream& os) const
  {
    for (const op_entry& e : operators_)
      os << e.name << '\t' << e.priority << std::endl;
    return os;
  }
}
