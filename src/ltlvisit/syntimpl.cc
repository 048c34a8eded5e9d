/*
 * Decides by syntax alone whether one formula implies another; a false answer means only that none
 * of these rules applied. syntactically_implies settles identity and the constants, then asks
 * inf_left_recurse_visitor, which takes the source apart against a fixed target, and failing that
 * inf_right_recurse_visitor, which takes the target apart against a fixed source. Both visitors
 * call syntactically_implies back on smaller pairs. syntactically_implies_negated negates one side
 * and normalises both sides before the same test.
 */
#include "ltlvisit/syntimpl.hh"

#include "ltlast/allnodes.hh"
#include "ltlast/formula_holder.hh"
#include "ltlvisit/lunabbrev.hh"
#include "ltlvisit/nenoform.hh"
#include "ltlvisit/simpfg.hh"

namespace vesk::ltl
{
  namespace
  {
    const unop*
    as_unop(const formula* f, unop::operation_kind op)
    {
      const auto* u = dynamic_cast<const unop*>(f);
      // Null when f is not a unop or has another operation, so callers can chain the test with &&.
      return u && u->operation() == op ? u : nullptr;
    }

    const binop*
    as_binop(const formula* f, binop::operation_kind op)
    {
      const auto* b = dynamic_cast<const binop*>(f);
      return b && b->operation() == op ? b : nullptr;
    }

    bool
    is_true(const formula* f)
    {
      return f == constant::true_node();
    }

    bool
    is_false(const formula* f)
    {
      return f == constant::false_node();
    }

    // For one operator monotone in both operands, from implies to when each
    // operand of from implies the one of to; either may be null.
    bool
    operands_imply(const binop* from, const binop* to)
    {
      // For example, p U q implies (p | r) U q, since p implies p | r and q is identical to q.
      return from && to && syntactically_implies(from->left_operand(),
                                                 to->left_operand())
        && syntactically_implies(from->right_operand(), to->right_operand());
    }

    // With unit the constant that makes it so, a binary operator reads as
    // op applied to its other operand: true U b and a M true as F, false R b
    // and a W false as G. The unop f is, when it is such an op and unit
    // fits.
    const unop*
    as_unop_read_through(const formula* f, unop::operation_kind op,
                         const formula* unit)
    {
      const unop* u = as_unop(f, op);
      // The test on unit does not look at f: a true unit allows only F, a false one only G.
      bool fits = op == unop::F ? is_true(unit) : is_false(unit);
      return u && fits ? u : nullptr;
    }

    // A binary operator read as op applied to other implies target when
    // target is op applied to what other implies.
    bool
    read_as_unop_implies(unop::operation_kind op, const formula* unit,
                         const formula* other, const formula* target)
    {
      // For example, true U p implies F (p | q), since p implies p | q.
      const unop* u = as_unop_read_through(target, op, unit);
      return u && syntactically_implies(other, u->operand());
    }

    // source implies a binary operator read as op applied to other when
    // source is op applied to what implies other.
    bool
    implies_read_as_unop(const formula* source, unop::operation_kind op,
                         const formula* unit, const formula* other)
    {
      // For example, G p implies false R (p | q), since p implies p | q.
      const unop* u = as_unop_read_through(source, op, unit);
      return u && syntactically_implies(u->operand(), other);
    }

    bool
    right_implied(const formula* source, const formula* g)
    {
      // The target g is taken apart against the fixed source.
      inf_right_recurse_visitor v(source);
      g->dispatch(v);
      return v.result();
    }

    // a op b implies c op d when a implies c and b implies d, but only for
    // operators monotone in both operands: for Implies, Xor and Equiv this
    // would, e.g., prove true implies p => q through false => q.
    bool
    monotone(binop::operation_kind op)
    {
      switch (op)
        {
        case binop::U:
        case binop::R:
        case binop::W:
        case binop::M:
          return true;
        case binop::Xor:
        case binop::Implies:
        case binop::Equiv:
          return false;
        }
      assert(!"unknown binop operation");
      return false;
    }
  }

  void
  inf_left_recurse_visitor::leaf(const formula* node)
  {
    // A leaf source cannot be split further, so only taking the target apart remains.
    result_ = right_implied(node, target_);
  }

  void
  inf_left_recurse_visitor::handle(const atomic_prop* node)
  {
    leaf(node);
  }

  void
  inf_left_recurse_visitor::handle(const atomic_clock_constraint* node)
  {
    leaf(node);
  }

  void
  inf_left_recurse_visitor::handle(const clock_reset* node)
  {
    leaf(node);
  }

  void
  inf_left_recurse_visitor::handle(const timed_next* node)
  {
    leaf(node);
  }

  void
  inf_left_recurse_visitor::handle(const constant* node)
  {
    switch (node->value())
      {
      // Value 0 implies every target outright; value 1 is handed to the target side like any other
      // leaf.
      case 0:
        result_ = true;
        return;
      case 1:
        leaf(node);
        return;
      }
    assert(!"unknown constant value");
  }

  void
  inf_left_recurse_visitor::handle(const tbinop*)
  {
    // A timed binop proves nothing as a source; syntactically_implies still tries the target side
    // afterwards.
    result_ = false;
  }

  void
  inf_left_recurse_visitor::handle(const automatop*)
  {
    assert(!"automaton operators have no syntactic implication");
  }

  void
  inf_left_recurse_visitor::eventually_or_always(const formula* a,
                                                 bool eventually)
  {
    // F a and G a are rebuilt as true U a and false R a so that the U and R rules apply to them.
    binop::operation_kind op = eventually ? binop::U : binop::R;
    formula* c = eventually ? constant::true_node() : constant::false_node();
    // The holder drops the interned node's reference when the method returns.
    const formula_holder p(binop::intern(op, c, a->share()));
    const binop* g = as_binop(target_, op);
    // Against a target with the same binop, the operands are compared directly; otherwise the
    // rebuilt node is tested as a whole, which for G p against G q ends in the R rule and p
    // implies q.
    result_ = (g && syntactically_implies(c, g->left_operand())
               && syntactically_implies(a, g->right_operand()))
      || syntactically_implies(p.get(), target_);
  }

  void
  inf_left_recurse_visitor::handle(const unop* node)
  {
    const formula* a = node->operand();
    switch (node->operation())
      {
      case unop::Not:
        // Not nodes are not looked into: a negation implies only the identical node.
        result_ = node == target_;
        return;
      case unop::X:
        {
          const unop* x = as_unop(target_, unop::X);
          // X a implies X b when a implies b; any other target fails here.
          result_ = x && syntactically_implies(a, x->operand());
          return;
        }
      case unop::F:
        eventually_or_always(a, true);
        return;
      case unop::G:
        eventually_or_always(a, false);
        return;
      case unop::Finish:
        // Finish proves nothing as a source.
        result_ = false;
        return;
      }
    assert(!"unknown unop operation");
  }

  void
  inf_left_recurse_visitor::handle(const multop* node)
  {
    unsigned n = node->operand_count();
    // A conjunction implies the target when any one conjunct does; a disjunction needs every
    // disjunct to.
    switch (node->operation())
      {
      case multop::And:
        for (unsigned i = 0; i < n; ++i)
          if (syntactically_implies(node->operand(i), target_))
            {
              result_ = true;
              return;
            }
        result_ = false;
        return;
      case multop::Or:
        for (unsigned i = 0; i < n; ++i)
          if (!syntactically_implies(node->operand(i), target_))
            {
              result_ = false;
              return;
            }
        result_ = true;
        return;
      }
    assert(!"unknown multop operation");
  }

  void
  inf_left_recurse_visitor::handle(const binop* node)
  {
    const formula* a = node->left_operand();
    const formula* b = node->right_operand();
    binop::operation_kind op = node->operation();
    // Tried first for the four temporal operators, e.g. p W q implies r W q when p implies r.
    if (monotone(op) && operands_imply(node, as_binop(target_, op)))
      {
        result_ = true;
        return;
      }
    switch (op)
      {
      case binop::Xor:
      case binop::Implies:
      case binop::Equiv:
        result_ = false;
        return;
      case binop::U:
        // a U b makes a or b hold now, so both implying the target suffices.
        result_ = read_as_unop_implies(unop::F, a, b, target_)
          || (syntactically_implies(a, target_)
              && syntactically_implies(b, target_));
        return;
      case binop::R:
        // a R b makes b hold now, so b implying the target is enough.
        result_ = read_as_unop_implies(unop::G, a, b, target_)
          || syntactically_implies(b, target_);
        return;
      case binop::W:
        // a W false reads as G a; otherwise, as for U, a or b holds now.
        result_ = read_as_unop_implies(unop::G, b, a, target_)
          || (syntactically_implies(a, target_)
              && syntactically_implies(b, target_));
        return;
      case binop::M:
        // a M true reads as F a; otherwise a M b makes b hold now.
        result_ = read_as_unop_implies(unop::F, b, a, target_)
          || syntactically_implies(b, target_);
        return;
      }
    assert(!"unknown binop operation");
  }

  void
  inf_right_recurse_visitor::handle(const atomic_prop* node)
  {
    // Taken apart from the target side, an atom is implied only by the identical node.
    result_ = node == source_;
  }

  void
  inf_right_recurse_visitor::handle(const atomic_clock_constraint* node)
  {
    result_ = node == source_;
  }

  void
  inf_right_recurse_visitor::handle(const clock_reset* node)
  {
    result_ = node == source_;
  }

  void
  inf_right_recurse_visitor::handle(const timed_next* node)
  {
    result_ = node == source_;
  }

  void
  inf_right_recurse_visitor::handle(const constant* node)
  {
    // Value 1 accepts any source here, value 0 none.
    switch (node->value())
      {
      case 0:
        result_ = false;
        return;
      case 1:
        result_ = true;
        return;
      }
    assert(!"unknown constant value");
  }

  void
  inf_right_recurse_visitor::handle(const tbinop*)
  {
    result_ = false;
  }

  void
  inf_right_recurse_visitor::handle(const automatop*)
  {
    assert(!"automaton operators have no syntactic implication");
  }

  void
  inf_right_recurse_visitor::handle(const unop* node)
  {
    const formula* a = node->operand();
    switch (node->operation())
      {
      case unop::Not:
        result_ = node == source_;
        return;
      case unop::X:
        {
          const unop* x = as_unop(source_, unop::X);
          result_ = x && syntactically_implies(x->operand(), a);
          return;
        }
      case unop::F:
        // A source that implies a makes a hold now, which satisfies F a.
        result_ = syntactically_implies(source_, a);
        return;
      case unop::G:
        // A G target is proved here only from a source that implies false; G p against G q is left
        // to the source side's rules.
        result_ = syntactically_implies(source_, constant::false_node());
        return;
      case unop::Finish:
        result_ = false;
        return;
      }
    assert(!"unknown unop operation");
  }

  void
  inf_right_recurse_visitor::handle(const multop* node)
  {
    unsigned n = node->operand_count();
    switch (node->operation())
      {
      case multop::And:
        // The source must imply every conjunct of an And target, but only one operand of an Or
        // target.
        for (unsigned i = 0; i < n; ++i)
          if (!syntactically_implies(source_, node->operand(i)))
            {
              result_ = false;
              return;
            }
        result_ = true;
        return;
      case multop::Or:
        for (unsigned i = 0; i < n; ++i)
          if (syntactically_implies(source_, node->operand(i)))
            {
              result_ = true;
              return;
            }
        result_ = false;
        return;
      }
    assert(!"unknown multop operation");
  }

  void
  inf_right_recurse_visitor::handle(const binop* node)
  {
    const formula* a = node->left_operand();
    const formula* b = node->right_operand();
    switch (node->operation())
      {
      case binop::Xor:
      case binop::Implies:
      case binop::Equiv:
        result_ = false;
        return;
      case binop::U:
      case binop::W:
        // Implying b satisfies a U b and a W b at once.
        result_ = syntactically_implies(source_, b);
        return;
      case binop::R:
        // Besides the operand-wise test against another R and the G reading of false R b, a source
        // implying both a and b meets a R b right away.
        result_ = operands_imply(as_binop(source_, binop::R), node)
          || implies_read_as_unop(source_, unop::G, a, b)
          || (syntactically_implies(source_, a)
              && syntactically_implies(source_, b));
        return;
      case binop::M:
        // As for R: another M operand-wise, a M true read as F a, or both a and b holding now.
        result_ = operands_imply(as_binop(source_, binop::M), node)
          || implies_read_as_unop(source_, unop::F, b, a)
          || (syntactically_implies(source_, a)
              && syntactically_implies(source_, b));
        return;
      }
    assert(!"unknown binop operation");
  }

  bool
  syntactically_implies(const formula* f, const formula* g)
  {
    // Identity, a true target and a false source need no visitor.
    if (f == g || is_true(g) || is_false(f))
      return true;
    inf_left_recurse_visitor left(g);
    f->dispatch(left);
    if (left.result())
      return true;
    return right_implied(f, g);
  }

  namespace
  {
    // Each step's input goes as soon as the next one is built, so that a
    // node no longer needed is freed before later steps intern theirs.
    formula_holder
    normalise(formula_holder f)
    {
      formula_holder plain(remove_logic_abbreviations(f.get()));
      f.reset();
      formula_holder fg(simplify_into_f_g(plain.get()));
      plain.reset();
      // The last step's output is handed back in a new holder.
      return formula_holder(to_negative_normal_form(fg.get(), false));
    }
  }

  bool
  syntactically_implies_negated(const formula* f, const formula* g,
                                bool negate_right)
  {
    formula_holder left(f->share());
    formula_holder right(g->share());
    // Negating one side turns "f implies not g" or "not f implies g" into a plain implication;
    // normalise then pushes the new Not down, since the visitors do not look inside Not.
    if (negate_right)
      right.reset(unop::intern(unop::Not, right.take()));
    else
      left.reset(unop::intern(unop::Not, left.take()));
    left = normalise(std::move(left));
    right = normalise(std::move(right));
    return syntactically_implies(left.get(), right.get());
  }
}
