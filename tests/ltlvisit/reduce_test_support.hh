#pragma once

// Helpers shared by the tests of the rewriting passes: formulas read from
// text, an evaluator on ultimately periodic words and a seeded random
// formula generator.

#include "ltlast/allnodes.hh"
#include "ltlast/formula_holder.hh"
#include "parser/default_environment.hh"
#include "ltlvisit/tostring.hh"
#include "parser/parse.hh"

#include "support/formulas.hh"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk::ltl::test
{
  // Holds one reference for the length of a test.
  using owned = formula_holder;

  // Pointer identity is formula equality: the factories share equal nodes.
  inline ::testing::AssertionResult
  same_node(const formula* got, const formula* want)
  {
    if (got == want)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
      << "got " << (got ? got->debug_text() : "null") << "\n  want "
      << (want ? want->debug_text() : "null");
  }

  using vesk::test::prop;

  // One new reference for the caller.
  inline formula*
  read(const std::string& text)
  {
    parse_diagnostic_list diagnostics;
    formula* f = parse_formula_text(text, diagnostics);
    if (!f || !diagnostics.empty())
      throw std::runtime_error("cannot read test formula: " + text);
    return f;
  }

  inline owned
  hold(const std::string& text)
  {
    return owned(read(text));
  }

  // One row of a rewriting table: formula text in, expected printed
  // formula out.
  struct rewrite_case
  {
    const char* input;
    const char* expected;

    friend std::ostream&
    operator<<(std::ostream& os, const rewrite_case& c)
    {
      return os << '"' << c.input << "\" -> \"" << c.expected << '"';
    }
  };

  // Whether out is the formula printed as expected.  When Xor or Equiv is
  // involved only the structure is compared, by reading expected back:
  // their operands are stored by address, so the order in which they
  // print, and in which their expansions create nodes, may change from run
  // to run.
  inline ::testing::AssertionResult
  rewritten_as(const formula* out, const std::string& input,
               const std::string& expected)
  {
    auto by_address = [](const std::string& text) {
      return text.find('^') != std::string::npos
        || text.find("<=>") != std::string::npos;
    };
    if (by_address(input) || by_address(expected))
      {
        owned want(read(expected));
        return same_node(out, want.get());
      }
    std::string text = formula_text(out);
    if (text == expected)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
      << "printed \"" << text << "\", expected \"" << expected << '"';
  }

  // A word u v^omega over propositions; position i of the lasso has the
  // valuation values[i] (one bit per proposition name, indexed by names).
  struct lasso
  {
    std::vector<std::string> names;
    std::vector<unsigned> values;
    std::size_t loop_start = 0;

    std::size_t size() const { return values.size(); }
    std::size_t next(std::size_t i) const
    {
      return i + 1 < values.size() ? i + 1 : loop_start;
    }
  };

  inline lasso
  random_lasso(std::mt19937& gen, const std::vector<std::string>& names)
  {
    lasso w;
    w.names = names;
    std::size_t prefix = std::uniform_int_distribution<std::size_t>(0, 3)(gen);
    std::size_t loop = std::uniform_int_distribution<std::size_t>(1, 4)(gen);
    std::uniform_int_distribution<unsigned> letter(0, (1u << names.size()) - 1);
    for (std::size_t i = 0; i < prefix + loop; ++i)
      w.values.push_back(letter(gen));
    w.loop_start = prefix;
    return w;
  }

  // The truth value of a formula at every position of a lasso.  Untimed
  // operators only.
  class evaluator
  {
  public:
    using values = std::vector<char>;

    explicit evaluator(const lasso& w) : w_(w) {}

    const values&
    eval(const formula* f)
    {
      auto i = memo_.find(f);
      if (i != memo_.end())
        return i->second;
      values v = compute(f);
      return memo_.emplace(f, std::move(v)).first->second;
    }

  private:
    values
    compute(const formula* f)
    {
      const std::size_t n = w_.size();
      if (f == constant::true_node())
        return values(n, 1);
      if (f == constant::false_node())
        return values(n, 0);
      if (auto* ap = dynamic_cast<const atomic_prop*>(f))
        {
          std::size_t bit = 0;
          while (bit < w_.names.size() && w_.names[bit] != ap->prop_name())
            ++bit;
          if (bit == w_.names.size())
            throw std::runtime_error("unknown proposition " + ap->prop_name());
          values v(n);
          for (std::size_t i = 0; i < n; ++i)
            v[i] = (w_.values[i] >> bit) & 1;
          return v;
        }
      if (auto* u = dynamic_cast<const unop*>(f))
        {
          values a = eval(u->operand());
          values all_true(n, 1);
          values all_false(n, 0);
          switch (u->operation())
            {
            case unop::Not:
              for (auto& x : a)
                x = !x;
              return a;
            case unop::X:
              {
                values v(n);
                for (std::size_t i = 0; i < n; ++i)
                  v[i] = a[w_.next(i)];
                return v;
              }
            case unop::F:
              return fixpoint(binop::U, all_true, a);
            case unop::G:
              return fixpoint(binop::R, all_false, a);
            case unop::Finish:
              break;
            }
          throw std::runtime_error("operator not evaluated");
        }
      if (auto* b = dynamic_cast<const binop*>(f))
        {
          values l = eval(b->left_operand());
          values r = eval(b->right_operand());
          values v(n);
          switch (b->operation())
            {
            case binop::Xor:
              for (std::size_t i = 0; i < n; ++i)
                v[i] = l[i] != r[i];
              return v;
            case binop::Implies:
              for (std::size_t i = 0; i < n; ++i)
                v[i] = !l[i] || r[i];
              return v;
            case binop::Equiv:
              for (std::size_t i = 0; i < n; ++i)
                v[i] = l[i] == r[i];
              return v;
            default:
              return fixpoint(b->operation(), l, r);
            }
        }
      if (auto* m = dynamic_cast<const multop*>(f))
        {
          bool is_and = m->operation() == multop::And;
          values v(n, is_and);
          for (unsigned k = 0; k < m->operand_count(); ++k)
            {
              const values& o = eval(m->operand(k));
              for (std::size_t i = 0; i < n; ++i)
                v[i] = is_and ? v[i] && o[i] : v[i] || o[i];
            }
          return v;
        }
      throw std::runtime_error("node not evaluated: " + f->debug_text());
    }

    // U and M are least fixpoints, R and W greatest ones, of
    // s(i) = b(i) or (a(i) and s(next i))        for U, W
    // s(i) = b(i) and (a(i) or s(next i))        for R, M
    values
    fixpoint(binop::operation_kind op, const values& a, const values& b)
    {
      const std::size_t n = w_.size();
      bool least = op == binop::U || op == binop::M;
      bool until_like = op == binop::U || op == binop::W;
      values s(n, least ? 0 : 1);
      for (bool changed = true; changed;)
        {
          changed = false;
          for (std::size_t k = n; k-- > 0;)
            {
              char nv = until_like ? (b[k] || (a[k] && s[w_.next(k)]))
                                   : (b[k] && (a[k] || s[w_.next(k)]));
              if (nv != s[k])
                {
                  s[k] = nv;
                  changed = true;
                }
            }
        }
      return s;
    }

    const lasso& w_;
    std::map<const formula*, values> memo_;
  };

  // Random untimed formulas over the given propositions.
  class formula_generator
  {
  public:
    formula_generator(std::mt19937& gen, std::vector<std::string> names,
                      bool with_logic_abbreviations)
      : gen_(gen), names_(std::move(names)),
        abbreviations_(with_logic_abbreviations)
    {
    }

    // One new reference for the caller.
    formula*
    make(int depth)
    {
      int leaves = static_cast<int>(names_.size()) + 2;
      int choices = depth <= 0 ? leaves : leaves + 13;
      int c = std::uniform_int_distribution<int>(0, choices - 1)(gen_);
      if (c < static_cast<int>(names_.size()))
        return prop(names_[c]);
      c -= names_.size();
      if (c == 0)
        return pick(8) == 0 ? constant::true_node() : prop(names_[0]);
      if (c == 1)
        return pick(8) == 0 ? constant::false_node() : prop(names_.back());
      c -= 2;
      static const unop::operation_kind unops[] = {unop::Not, unop::X, unop::F,
                                                   unop::G};
      if (c < 4)
        return unop::intern(unops[c], make(depth - 1));
      c -= 4;
      if (c < 2)
        {
          formula* l = make(depth - 1);
          formula* r = make(depth - 1);
          return multop::intern(c ? multop::And : multop::Or, l, r);
        }
      c -= 2;
      static const binop::operation_kind binops[] = {
        binop::U, binop::R, binop::W, binop::M,
        binop::Xor, binop::Implies, binop::Equiv};
      binop::operation_kind op = binops[abbreviations_ ? c : c % 4];
      formula* l = make(depth - 1);
      formula* r = make(depth - 1);
      return binop::intern(op, l, r);
    }

  private:
    int
    pick(int n)
    {
      return std::uniform_int_distribution<int>(0, n - 1)(gen_);
    }

    std::mt19937& gen_;
    std::vector<std::string> names_;
    bool abbreviations_;
  };

  // Whether f and g agree at every position of count random lassos.
  inline bool
  equivalent_on_random_words(const formula* f, const formula* g,
                             std::mt19937& gen,
                             const std::vector<std::string>& names,
                             int count = 40)
  {
    for (int i = 0; i < count; ++i)
      {
        lasso w = random_lasso(gen, names);
        evaluator e(w);
        if (e.eval(f) != e.eval(g))
          return false;
      }
    return true;
  }

  // Whether f implies g at every position of count random lassos.
  inline bool
  implies_on_random_words(const formula* f, const formula* g,
                          std::mt19937& gen,
                          const std::vector<std::string>& names,
                          int count = 40)
  {
    for (int i = 0; i < count; ++i)
      {
        lasso w = random_lasso(gen, names);
        evaluator e(w);
        const auto& fv = e.eval(f);
        const auto& gv = e.eval(g);
        for (std::size_t k = 0; k < w.size(); ++k)
          if (fv[k] && !gv[k])
            return false;
      }
    return true;
  }

  // Live node count of every reference-counted class.
  inline std::size_t
  live_nodes()
  {
    return atomic_prop::live_count() + unop::live_count()
      + binop::live_count() + multop::live_count() + tbinop::live_count()
      + timed_next::live_count() + atomic_clock_constraint::live_count()
      + clock_reset::live_count();
  }
}
