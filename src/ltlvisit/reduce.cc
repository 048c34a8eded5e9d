#include "ltlvisit/reduce.hh"

#include "ltlast/allnodes.hh"
#include "ltlast/formula_holder.hh"
#include "ltlvisit/basicreduce.hh"
#include "ltlvisit/contain.hh"
#include "ltlvisit/fingerprint.hh"
#include "ltlvisit/lunabbrev.hh"
#include "ltlvisit/nenoform.hh"
#include "ltlvisit/node_shape.hh"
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

    // The family's other operator: W for U, U for W, M for R, R for M.
    binop::operation_kind
    family_partner(binop::operation_kind op)
    {
      switch (op)
        {
        case binop::U:
          return binop::W;
        case binop::W:
          return binop::U;
        case binop::R:
          return binop::M;
        case binop::M:
          return binop::R;
        case binop::Xor:
        case binop::Implies:
        case binop::Equiv:
          break;
        }
      assert(!"not a temporal binop");
      return op;
    }

    // a U b, a W b, a R b and a M b by syntactic implication; takes over a
    // and b.  The rules of R and M are the duals of those of U and W: every
    // implication runs the other way, and G and false stand for F and true.
    formula*
    reduce_temporal_by_implication(binop::operation_kind op, formula_holder a,
                                   formula_holder b)
    {
      const bool release = op == binop::R || op == binop::M;
      // W and M give a constant where U and R give a unop, and absorb only
      // nested operators of their own kind.
      const bool constant_when_excluded = op == binop::W || op == binop::M;
      // x implies y for U and W, y implies x for R and M.
      auto leads_to = [release](const formula* x, const formula* y) {
        return release ? implies(y, x) : implies(x, y);
      };

      // a U b  ==  a W b  ==  b when a implies b;
      // a R b  ==  a M b  ==  b when b implies a.
      if (leads_to(a.get(), b.get()))
        return b.take();
      // a U b  ==  F b and a W b  ==  true when !b implies a;
      // a R b  ==  G b and a M b  ==  false when b implies !a.
      if (neg(b.get(), a.get(), release))
        {
          // The unop is built before a goes: a may hold the last reference
          // on a node that would otherwise be made again, with a new serial.
          formula* r = constant_when_excluded
            ? (release ? constant::false_node() : constant::true_node())
            : unop::intern(release ? unop::G : unop::F, b.take());
          a.reset();
          b.reset();
          return r;
        }
      // b is c op d, or c U d, c W d under U and c R d, c M d under R: b
      // when a implies c (U, W), when c implies a (R, M).
      if (binop* bb = as_binop(b.get(), op,
                               constant_when_excluded ? op
                                                      : family_partner(op));
          bb && leads_to(a.get(), bb->left_operand()))
        return b.take();
      // a R (c R d)  ==  a R d, a M (c R d)  ==  a M d and
      // a M (c M d)  ==  a M d when a implies c.
      if (release)
        if (binop* bb = as_binop(b.get(), binop::R, op);
            bb && implies(a.get(), bb->left_operand()))
          return binop::intern(op, a.take(), bb->right_operand()->share());
      return binop::intern(op, a.take(), b.take());
    }

    // Binop rules proved by syntactic implication; takes over a and b.
    formula*
    reduce_binop_by_implication(binop::operation_kind op, formula_holder a,
                                formula_holder b)
    {
      switch (op)
        {
        case binop::U:
        case binop::W:
        case binop::R:
        case binop::M:
          return reduce_temporal_by_implication(op, std::move(a),
                                                std::move(b));
        case binop::Xor:
        case binop::Implies:
        case binop::Equiv:
          break;
        }
      return binop::intern(op, a.take(), b.take());
    }

    // Drops the operands of an Or (is_or) or And made redundant by the
    // first one: an operand implying it under Or, implied by it under And
    // (and the first one itself when it is the redundant one).  Only pairs
    // with the current first operand are examined.
    void
    drop_implied_operands(bool is_or, std::vector<formula*>& v)
    {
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
              bool drop_first = is_or ? implies(first, e) : implies(e, first);
              if (drop_first)
                {
                  first->release();
                  v.erase(v.begin());
                  dropped = true;
                  break;
                }
            }
        }
    }

    // x | y with !x implying y is true; x & y with x implying !y is false.
    bool
    has_excluding_pair(bool is_or, const std::vector<formula*>& v)
    {
      for (std::size_t x = 0; x < v.size(); ++x)
        for (std::size_t y = 0; y < v.size(); ++y)
          if (x != y && neg(v[x], v[y], !is_or))
            return true;
      return false;
    }

    void
    classify(const formula* f, eventual_universal_visitor& v)
    {
      f->dispatch(v);
    }

    // One run of the chosen passes, in their fixed order; f keeps its
    // reference, the result carries a new one.
    formula*
    run_passes(const formula* f, unsigned options)
    {
      formula_holder cur(remove_logic_abbreviations(f));
      cur.reset(simplify_into_f_g(cur.get()));
      cur.reset(to_negative_normal_form(cur.get(), false));
      if (options & opt_basic_rules)
        cur.reset(apply_basic_reductions(cur.get()));
      if (options & (opt_syntactic_implication | opt_eventual_universal))
        {
          reduce_visitor v(options);
          cur->dispatch(v);
          cur.reset(v.result());
        }
      if (options & (opt_containment | opt_containment_stronger))
        cur.reset(reduce_by_containment(
            cur.get(), options & opt_containment_stronger));
      return cur.take();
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

    formula_holder b(reduce_to_fixpoint(node->right_operand(), options_));
    eventual_universal_visitor vb;
    classify(b.get(), vb);
    // a U b == b when b is eventual; a R b == b when b is universal.
    if (eu && ((op == binop::U && vb.eventual())
               || (op == binop::R && vb.universal())))
      {
        result_ = b.take();
        return;
      }

    formula_holder a(reduce_to_fixpoint(node->left_operand(), options_));
    eventual_universal_visitor va;
    classify(a.get(), va);
    if (eu)
      {
        // a M b == a & b when a is eventual.
        if (op == binop::M && va.eventual())
          {
            result_ = multop::intern(multop::And, a.take(), b.take());
            return;
          }
        // a W b == a | b when a is universal.
        if (op == binop::W && va.universal())
          {
            result_ = multop::intern(multop::Or, a.take(), b.take());
            return;
          }
      }

    if (!(options_ & opt_syntactic_implication))
      result_ = binop::intern(op, a.take(), b.take());
    else
      result_ = reduce_binop_by_implication(op, std::move(a), std::move(b));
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
        drop_implied_operands(is_or, v);
        if (has_excluding_pair(is_or, v))
          {
            for (formula* f : v)
              f->release();
            result_ = is_or ? constant::true_node() : constant::false_node();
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
        formula* cur = run_passes(prev, options);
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
