#include "ltlvisit/reduce.hh"

#include "ltlast/allnodes.hh"
#include "ltlvisit/basicreduce.hh"
#include "ltlvisit/contain.hh"
#include "ltlvisit/fingerprint.hh"
#include "ltlvisit/lunabbrev.hh"
#include "ltlvisit/nenoform.hh"
#include "ltlvisit/simpfg.hh"
#include "ltlvisit/syntimpl.hh"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace vesk::ltl
{
  namespace
  {
    bool
    implies(const formula* f, const formula* g)
    {
      return syntactically_implies(f, g);
    }

    bool
    neg(const formula* f, const formula* g, bool negate_right)
    {
      return syntactically_implies_negated(f, g, negate_right);
    }

    binop*
    as_binop(formula* f, binop::operation_kind op1, binop::operation_kind op2)
    {
      auto* b = dynamic_cast<binop*>(f);
      return b && (b->operation() == op1 || b->operation() == op2) ? b
                                                                  : nullptr;
    }

    // Binop rules proved by syntactic implication; takes over a and b.
    formula*
    reduce_binop_by_implication(binop::operation_kind op, formula* a,
                                formula* b)
    {
      formula* t = constant::true_node();
      formula* f = constant::false_node();
      switch (op)
        {
        case binop::U:
          // a implies b: b.  !b implies a: F b.
          if (implies(a, b))
            {
              a->release();
              return b;
            }
          if (neg(b, a, false))
            {
              // Built before a goes: a may hold the last reference on a
              // node that would otherwise be made again, with a new serial.
              formula* r = unop::intern(unop::F, b);
              a->release();
              return r;
            }
          if (binop* bb = as_binop(b, binop::U, binop::W);
              bb && implies(a, bb->left_operand()))
            {
              a->release();
              return b;
            }
          break;

        case binop::R:
          if (implies(b, a))
            {
              a->release();
              return b;
            }
          if (neg(b, a, true))
            {
              formula* r = unop::intern(unop::G, b);
              a->release();
              return r;
            }
          if (binop* bb = as_binop(b, binop::R, binop::M);
              bb && implies(bb->left_operand(), a))
            {
              a->release();
              return b;
            }
          if (binop* bb = as_binop(b, binop::R, binop::R);
              bb && implies(a, bb->left_operand()))
            {
              formula* r = binop::intern(binop::R, a,
                                         bb->right_operand()->share());
              b->release();
              return r;
            }
          break;

        case binop::W:
          if (implies(a, b))
            {
              a->release();
              return b;
            }
          if (neg(b, a, false))
            {
              a->release();
              b->release();
              return t;
            }
          if (binop* bb = as_binop(b, binop::W, binop::W);
              bb && implies(a, bb->left_operand()))
            {
              a->release();
              return b;
            }
          break;

        case binop::M:
          if (implies(b, a))
            {
              a->release();
              return b;
            }
          if (neg(b, a, true))
            {
              a->release();
              b->release();
              return f;
            }
          if (binop* bb = as_binop(b, binop::M, binop::M);
              bb && implies(bb->left_operand(), a))
            {
              a->release();
              return b;
            }
          if (binop* bb = as_binop(b, binop::M, binop::R);
              bb && implies(a, bb->left_operand()))
            {
              formula* r = binop::intern(binop::M, a,
                                         bb->right_operand()->share());
              b->release();
              return r;
            }
          break;

        case binop::Xor:
        case binop::Implies:
        case binop::Equiv:
          break;
        }
      return binop::intern(op, a, b);
    }

    void
    classify(const formula* f, eventual_universal_visitor& v)
    {
      f->dispatch(v);
    }
  }

  void
  reduce_visitor::handle(atomic_prop* node)
  {
    result_ = node->share();
  }

  void
  reduce_visitor::handle(constant* node)
  {
    result_ = node->share();
  }

  void
  reduce_visitor::handle(atomic_clock_constraint* node)
  {
    result_ = node->share();
  }

  void
  reduce_visitor::handle(clock_reset* node)
  {
    result_ = node->share();
  }

  void
  reduce_visitor::handle(timed_next* node)
  {
    result_ = node->share();
  }

  void
  reduce_visitor::handle(automatop*)
  {
    assert(!"automaton operators are not reduced");
  }

  void
  reduce_visitor::handle(tbinop* node)
  {
    formula* a = reduce_to_fixpoint(node->left_operand(), options_);
    formula* b = reduce_to_fixpoint(node->right_operand(), options_);
    std::string spec = node->spec_text();
    result_ = tbinop::intern(node->operation(), spec, a, b);
  }

  void
  reduce_visitor::handle(unop* node)
  {
    formula* a = reduce_to_fixpoint(node->operand(), options_);
    bool eu = options_ & opt_eventual_universal;
    switch (node->operation())
      {
      case unop::F:
        if (eu && is_eventual(a))
          {
            result_ = a;
            return;
          }
        break;
      case unop::G:
        if (eu && is_universal(a))
          {
            result_ = a;
            return;
          }
        break;
      case unop::Not:
      case unop::X:
      case unop::Finish:
        break;
      }
    result_ = unop::intern(node->operation(), a);
  }

  void
  reduce_visitor::handle(binop* node)
  {
    binop::operation_kind op = node->operation();
    bool eu = options_ & opt_eventual_universal;

    formula* b = reduce_to_fixpoint(node->right_operand(), options_);
    eventual_universal_visitor vb;
    classify(b, vb);
    // a U b == b when b is eventual; a R b == b when b is universal.
    if (eu && ((op == binop::U && vb.eventual())
               || (op == binop::R && vb.universal())))
      {
        result_ = b;
        return;
      }

    formula* a = reduce_to_fixpoint(node->left_operand(), options_);
    eventual_universal_visitor va;
    classify(a, va);
    if (eu)
      {
        if (op == binop::M && va.eventual())
          {
            result_ = multop::intern(multop::And, a, b);
            return;
          }
        if (op == binop::W && va.universal())
          {
            result_ = multop::intern(multop::Or, a, b);
            return;
          }
      }

    if (!(options_ & opt_syntactic_implication))
      result_ = binop::intern(op, a, b);
    else
      result_ = reduce_binop_by_implication(op, a, b);
  }

  void
  reduce_visitor::handle(multop* node)
  {
    multop::operation_kind c = node->operation();
    unsigned n = node->operand_count();
    std::vector<formula*> v;
    v.reserve(n);
    for (unsigned i = 0; i < n; ++i)
      v.push_back(reduce_to_fixpoint(node->operand(i), options_));

    if (options_ & opt_syntactic_implication)
      {
        const bool is_or = c == multop::Or;
        // Drop operands made redundant by the first one.  Only pairs with
        // the current first operand are examined.
        bool dropped = true;
        while (dropped && v.size() > 1)
          {
            dropped = false;
            for (std::size_t j = 1; j < v.size(); ++j)
              {
                formula* first = v[0];
                formula* e = v[j];
                bool drop_e = is_or ? implies(e, first) : implies(first, e);
                if (drop_e)
                  {
                    e->release();
                    v.erase(v.begin() + j);
                    dropped = true;
                    break;
                  }
                bool drop_first =
                  is_or ? implies(first, e) : implies(e, first);
                if (drop_first)
                  {
                    first->release();
                    v.erase(v.begin());
                    dropped = true;
                    break;
                  }
              }
          }

        // x | y with !x implies y is true; x & y with x implies !y is false.
        for (std::size_t x = 0; x < v.size(); ++x)
          for (std::size_t y = 0; y < v.size(); ++y)
            if (x != y && neg(v[x], v[y], !is_or))
              {
                for (formula* f : v)
                  f->release();
                result_ = is_or ? constant::true_node()
                                : constant::false_node();
                return;
              }
      }

    result_ = multop::intern(c, new multop::vec(v));
  }

  void
  eventual_universal_visitor::set(bool eventual, bool universal)
  {
    flags_ = (eventual ? eventual_flag : 0) | (universal ? universal_flag : 0);
  }

  void
  eventual_universal_visitor::handle(const atomic_prop*)
  {
    set(false, false);
  }

  void
  eventual_universal_visitor::handle(const constant*)
  {
    set(false, false);
  }

  void
  eventual_universal_visitor::handle(const atomic_clock_constraint*)
  {
    set(false, false);
  }

  void
  eventual_universal_visitor::handle(const clock_reset*)
  {
    set(false, false);
  }

  void
  eventual_universal_visitor::handle(const timed_next*)
  {
    set(false, false);
  }

  void
  eventual_universal_visitor::handle(const tbinop*)
  {
    set(false, false);
  }

  void
  eventual_universal_visitor::handle(const automatop*)
  {
    assert(!"automaton operators are not classified");
  }

  void
  eventual_universal_visitor::handle(const unop* node)
  {
    switch (node->operation())
      {
      case unop::Not:
      case unop::X:
      case unop::Finish:
        set(false, false);
        return;
      case unop::F:
        {
          eventual_universal_visitor v;
          classify(node->operand(), v);
          set(true, v.universal());
          return;
        }
      case unop::G:
        {
          eventual_universal_visitor v;
          classify(node->operand(), v);
          set(v.eventual(), true);
          return;
        }
      }
    assert(!"unknown unop operation");
  }

  void
  eventual_universal_visitor::handle(const binop* node)
  {
    const formula* a = node->left_operand();
    const formula* b = node->right_operand();
    eventual_universal_visitor va;
    classify(a, va);
    eventual_universal_visitor vb;
    classify(b, vb);
    binop::operation_kind op = node->operation();
    switch (op)
      {
      case binop::Xor:
      case binop::Implies:
      case binop::Equiv:
        // Not monotone: F p ^ F q may hold on a suffix and not on the whole
        // word, so these are neither eventual nor universal.
        set(false, false);
        return;
      case binop::U:
      case binop::R:
      case binop::W:
      case binop::M:
        break;
      }
    bool ev = (va.eventual() && vb.eventual())
      || (op == binop::U && a == constant::true_node())
      || (op == binop::W && b == constant::true_node());
    bool un = (va.universal() && vb.universal())
      || (op == binop::R && a == constant::false_node())
      || (op == binop::M && b == constant::false_node());
    set(ev, un);
  }

  void
  eventual_universal_visitor::handle(const multop* node)
  {
    unsigned mos = node->operand_count();
    assert(mos != 0);
    bool ev = true;
    bool un = true;
    for (unsigned i = 0; i < mos && (ev || un); ++i)
      {
        eventual_universal_visitor v;
        classify(node->operand(i), v);
        ev = ev && v.eventual();
        un = un && v.universal();
      }
    set(ev, un);
  }

  bool
  is_eventual(const formula* f)
  {
    eventual_universal_visitor v;
    classify(f, v);
    return v.eventual();
  }

  bool
  is_universal(const formula* f)
  {
    eventual_universal_visitor v;
    classify(f, v);
    return v.universal();
  }

  formula*
  reduce_to_fixpoint(const formula* f, unsigned options)
  {
    if (!f)
      return nullptr;

    // Takes over cur's reference and replaces cur with next.
    auto step = [](formula*& cur, formula* next) {
      cur->release();
      cur = next;
    };

    // Every pass keeps the meaning, so a pass that gives back a formula met
    // earlier in this loop has entered a cycle that would never settle:
    // that formula is returned.  Earlier formulas are not kept alive (their
    // nodes are freed and may be built again with other serial numbers), so
    // they are recognised by their structure.  Nearly every formula settles
    // within a few passes; only longer loops pay for the digests.
    constexpr unsigned passes_before_watching = 3;
    std::unordered_set<std::uint64_t> seen;
    formula* prev = f->share();
    for (unsigned pass = 1;; ++pass)
      {
        formula* cur = remove_logic_abbreviations(prev);
        step(cur, simplify_into_f_g(cur));
        step(cur, to_negative_normal_form(cur, false));
        if (options & opt_basic_rules)
          step(cur, apply_basic_reductions(cur));
        if (options & (opt_syntactic_implication | opt_eventual_universal))
          {
            reduce_visitor v(options);
            cur->dispatch(v);
            step(cur, v.result());
          }
        if (options & (opt_containment | opt_containment_stronger))
          step(cur, reduce_by_containment(
                        cur, options & opt_containment_stronger));
        bool settled = cur == prev;
        if (!settled && pass >= passes_before_watching)
          {
            if (seen.empty())
              seen.insert(structural_fingerprint(prev));
            settled = !seen.insert(structural_fingerprint(cur)).second;
          }
        prev->release();
        if (settled)
          return cur;
        prev = cur;
      }
  }
}
