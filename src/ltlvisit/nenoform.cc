/*
 * Rewrites a formula so that Not is left only directly above a proposition, clock constraint,
 * clock reset or Finish, moving each negation inward through operator duals. Every handler
 * rewrites its operands with fresh visitors through to_negative_normal_form, passing the polarity
 * each operand needs. When negated_ is set, it then interns a node of the dual kind. Each result
 * carries a reference that the caller owns.
 */
#include "ltlvisit/nenoform.hh"

#include "ltlast/allnodes.hh"

namespace vesk::ltl
{
  namespace
  {
    // Until and release swap within their family; relation and bound stay.
    tbinop::operation_kind
    timed_dual(tbinop::operation_kind op)
    {
      // Maps each timed until to the release with the same relation and back, in both the plain
      // and the S families, e.g. TU_LEQ to TR_LEQ and TSR_GT to TSU_GT.
      switch (op)
        {
        case tbinop::TU_LEQ: return tbinop::TR_LEQ;
        case tbinop::TU_GEQ: return tbinop::TR_GEQ;
        case tbinop::TU_LT: return tbinop::TR_LT;
        case tbinop::TU_GT: return tbinop::TR_GT;
        case tbinop::TR_LEQ: return tbinop::TU_LEQ;
        case tbinop::TR_GEQ: return tbinop::TU_GEQ;
        case tbinop::TR_LT: return tbinop::TU_LT;
        case tbinop::TR_GT: return tbinop::TU_GT;
        case tbinop::TSU_LEQ: return tbinop::TSR_LEQ;
        case tbinop::TSU_GEQ: return tbinop::TSR_GEQ;
        case tbinop::TSU_LT: return tbinop::TSR_LT;
        case tbinop::TSU_GT: return tbinop::TSR_GT;
        case tbinop::TSR_LEQ: return tbinop::TSU_LEQ;
        case tbinop::TSR_GEQ: return tbinop::TSU_GEQ;
        case tbinop::TSR_LT: return tbinop::TSU_LT;
        case tbinop::TSR_GT: return tbinop::TSU_GT;
        }
      // Reached only by a value outside the enumerators; op is returned unchanged when asserts are
      // off.
      assert(!"unknown tbinop operation");
      return op;
    }
  }

  formula*
  negative_normal_form_visitor::leaf(formula* node)
  {
    // A negated clock constraint keeps its Not: the translators read the
    // relation of the constraint node itself.
    formula* self = node->share();
    // Example: p under negation becomes Not(p); in both cases the node itself is reused through
    // share().
    return negated_ ? unop::intern(unop::Not, self) : self;
  }

  void
  negative_normal_form_visitor::handle(atomic_prop* node)
  {
    result_ = leaf(node);
  }

  void
  negative_normal_form_visitor::handle(atomic_clock_constraint* node)
  {
    result_ = leaf(node);
  }

  void
  negative_normal_form_visitor::handle(clock_reset* node)
  {
    result_ = leaf(node);
  }

  void
  negative_normal_form_visitor::handle(constant* node)
  {
    assert(node->value() == 0 || node->value() == 1);
    // Flips the value under negation: 1 with negated_ true gives false_node, and 0 with negated_
    // true gives true_node.
    bool value = (node->value() == 1) != negated_;
    result_ = value ? constant::true_node() : constant::false_node();
  }

  void
  negative_normal_form_visitor::handle(unop* node)
  {
    const formula* a = node->operand();
    switch (node->operation())
      {
      case unop::Not:
        // The Not node does not survive: its operand is rewritten with the opposite polarity, so
        // !!p becomes p.
        result_ = to_negative_normal_form(a, !negated_);
        return;
      case unop::X:
        // X is self-dual, so the negation passes through to the operand unchanged.
        result_ = unop::intern(unop::X, to_negative_normal_form(a, negated_));
        return;
      case unop::F:
        result_ = unop::intern(negated_ ? unop::G : unop::F,
                               to_negative_normal_form(a, negated_));
        return;
      case unop::G:
        result_ = unop::intern(negated_ ? unop::F : unop::G,
                               to_negative_normal_form(a, negated_));
        return;
      case unop::Finish:
        {
          // Finish's operand is always rewritten without negation, and any negation stays above
          // Finish, so !Finish(a) gives Not(Finish(nnf(a))).
          formula* fin = unop::intern(unop::Finish,
                                      to_negative_normal_form(a, false));
          result_ = negated_ ? unop::intern(unop::Not, fin) : fin;
          return;
        }
      }
    assert(!"unknown unop operation");
  }

  void
  negative_normal_form_visitor::handle(binop* node)
  {
    const formula* a = node->left_operand();
    const formula* b = node->right_operand();
    binop::operation_kind op = node->operation();
    switch (op)
      {
      case binop::Xor:
      case binop::Equiv:
        {
          // The operands are rewritten without negation; the negation
          // turns the operator into its dual.
          formula* b2 = to_negative_normal_form(b, false);
          formula* a2 = to_negative_normal_form(a, false);
          if (negated_)
            op = op == binop::Xor ? binop::Equiv : binop::Xor;
          result_ = binop::intern(op, a2, b2);
          return;
        }
      case binop::Implies:
        {
          // !(a -> b) becomes a & !b: only the right operand takes the negation.
          formula* b2 = to_negative_normal_form(b, negated_);
          formula* a2 = to_negative_normal_form(a, false);
          if (negated_)
            result_ = multop::intern(multop::And, a2, b2);
          else
            result_ = binop::intern(binop::Implies, a2, b2);
          return;
        }
      case binop::U:
      case binop::R:
      case binop::W:
      case binop::M:
        {
          formula* b2 = to_negative_normal_form(b, negated_);
          formula* a2 = to_negative_normal_form(a, negated_);
          // Under negation U and R swap, as do W and M, with both operands negated: !(a U b)
          // becomes !a R !b.
          if (negated_)
            switch (op)
              {
              case binop::U: op = binop::R; break;
              case binop::R: op = binop::U; break;
              case binop::W: op = binop::M; break;
              case binop::M: op = binop::W; break;
              default: break;
              }
          result_ = binop::intern(op, a2, b2);
          return;
        }
      }
    assert(!"unknown binop operation");
  }

  void
  negative_normal_form_visitor::handle(multop* node)
  {
    unsigned n = node->operand_count();
    auto* v = new multop::vec;
    v->reserve(n);
    for (unsigned i = 0; i < n; ++i)
      v->push_back(to_negative_normal_form(node->operand(i), negated_));
    multop::operation_kind op = node->operation();
    // Under negation And turns into Or and every other kind into And, with each operand negated.
    if (negated_)
      op = op == multop::And ? multop::Or : multop::And;
    result_ = multop::intern(op, v);
  }

  void
  negative_normal_form_visitor::handle(timed_next* node)
  {
    // The timed next is kept, and the polarity goes to its operand.
    result_ = timed_next::intern(to_negative_normal_form(node->operand(),
                                                         negated_));
  }

  void
  negative_normal_form_visitor::handle(tbinop* node)
  {
    formula* b2 = to_negative_normal_form(node->right_operand(), negated_);
    formula* a2 = to_negative_normal_form(node->left_operand(), negated_);
    tbinop::operation_kind op = node->operation();
    if (negated_)
      op = timed_dual(op);
    // The spec text is kept unchanged, and only the operation changes under negation: !(a TU_LEQ
    // b) becomes !a TR_LEQ !b.
    std::string spec = node->spec_text();
    result_ = tbinop::intern(op, spec, a2, b2);
  }

  void
  negative_normal_form_visitor::handle(automatop* node)
  {
    unsigned n = node->operand_count();
    auto* v = new automatop::vec;
    v->reserve(n);
    for (unsigned i = 0; i < n; ++i)
      v->push_back(to_negative_normal_form(node->operand(i), false));
    // The operands say nothing about the polarity of the automaton, so the
    // negation stays on the node: a negated node under a negation loses its
    // flag, and a negated node keeps it where nothing negates it.
    result_ = automatop::intern(node->automaton(), v,
                                node->negated() != negated_);
  }

  formula*
  to_negative_normal_form(const formula* f, bool negated)
  {
    negative_normal_form_visitor v(negated);
    const_cast<formula*>(f)->dispatch(v);
    return v.result();
  }
}
