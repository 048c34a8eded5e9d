/*
 * Builds the union of two automata lazily: state_union holds at most one operand state, and
 * tgba_union hands out tgba_succ_iterator_union objects that walk one operand's iterator, or both
 * for the fresh initial state. The constructor merges both acceptance sets into one encoding once,
 * and for a left or right state the iterator rewrites each transition's acceptance into it with
 * the precomputed masks. Condition queries, projection and printing go to the operand holding the
 * part, while the fresh state combines both operands' initial states. The union claims the
 * operands' variables in their shared dictionary and releases them when destroyed.
 */
#include "tgba/tgbaunion.hh"

#include "misc/hashfunc.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddsupport.hh"
#include "tgba/state_ptr.hh"
#include "tgba/succiter.hh"

#include <cassert>
#include <memory>
#include <utility>

namespace vesk
{
  state_union::state_union(const state* left, const state* right)
    : left_(left), right_(right)
  {
    // Each state lies in at most one operand; both null is the fresh state.
    assert(!(left && right));
  }

  state_union::~state_union()
  {
    // The parts were taken over in the constructor, so they are released here.
    if (left_)
      left_->release();
    if (right_)
      right_->release();
  }

  namespace
  {
    // Position of a union state in the order fresh, left, right.
    int
    side(const state_union* s)
    {
      return s->left() ? 1 : s->right() ? 2 : 0;
    }
  }

  int
  state_union::compare(const state* other) const
  {
    const state_union* o = dynamic_cast<const state_union*>(other);
    // Only states of a union compare to each other; any other kind fails the assertion.
    assert(o);
    int mine = side(this);
    int theirs = side(o);
    // States of different sides order by side alone, so a left and a right state never reach an
    // operand's compare.
    if (mine != theirs)
      return mine < theirs ? -1 : 1;
    if (left_)
      return left_->compare(o->left_);
    if (right_)
      return right_->compare(o->right_);
    // Two fresh states are equal.
    return 0;
  }

  std::size_t
  state_union::hash_value() const
  {
    // The side is not mixed in, so a left and a right state with equal operand hashes collide;
    // compare tells them apart.
    if (left_)
      return integer_hash_mix(left_->hash_value());
    if (right_)
      return integer_hash_mix(right_->hash_value());
    return 0;
  }

  state*
  state_union::duplicate() const
  {
    // Each part is duplicated so the copy owns its own; a fresh state copies as another fresh
    // state.
    const state* l = left_ ? left_->duplicate() : nullptr;
    const state* r = right_ ? right_->duplicate() : nullptr;
    return new state_union(l, r);
  }

  namespace
  {
    // Successors of a left state (left iterator only), of a right state
    // (right iterator only) or of the fresh state (both: all left
    // transitions, then all right ones).
    class tgba_succ_iterator_union final : public tgba_succ_iterator
    {
    public:
      // Either iterator may be null; the masks are stored as this iterator's own bdd members.
      tgba_succ_iterator_union(std::unique_ptr<tgba_succ_iterator> left,
                               std::unique_ptr<tgba_succ_iterator> right,
                               const bdd& not_left_acc,
                               const bdd& not_right_acc,
                               const bdd& right_only_neg,
                               const bdd& left_only_neg)
        : left_(std::move(left)), right_(std::move(right)),
          current_cond_(bddfalse), not_left_acc_(not_left_acc),
          not_right_acc_(not_right_acc), right_only_neg_(right_only_neg),
          left_only_neg_(left_only_neg)
      {
      }

      void
      to_first() override
      {
        if (left_)
          left_->to_first();
        if (right_)
          right_->to_first();
        // current_cond_ caches the current transition's condition; it is refreshed after each move
        // and left as it was once done.
        follow_current();
      }

      void
      to_next() override
      {
        // The fresh state's left transitions come first; once they are
        // exhausted the right iterator's first transition is current.
        if (left_ && !left_->done())
          left_->to_next();
        else if (right_)
          right_->to_next();
        follow_current();
      }

      bool
      done() const override
      {
        // Done only when every present iterator is exhausted; for the fresh state that is after
        // the last right transition.
        return (!left_ || left_->done()) && (!right_ || right_->done());
      }

      state*
      destination() const override
      {
        // Each destination is wrapped on the side of the iterator it came from, so a run leaving
        // the fresh state stays in that operand.
        if (on_left())
          return new state_union(left_->destination(), nullptr);
        return new state_union(nullptr, right_->destination());
      }

      bdd
      transition_condition() const override
      {
        return current_cond_;
      }

      bdd
      transition_acceptance() const override
      {
        if (left_ && right_)
          return current()->transition_acceptance();
        // The left acceptance is extended with the negation of the right-only variables, then
        // every right-only condition is added: in the constructor's example, a left transition
        // accepting a yields a's minterm plus c's.
        if (left_)
          return (left_->transition_acceptance() & right_only_neg_)
            | not_left_acc_;
        return (right_->transition_acceptance() & left_only_neg_)
          | not_right_acc_;
      }

    private:
      // Left is current while it has transitions, so for the fresh state the right iterator
      // becomes current once left is exhausted.
      bool on_left() const { return left_ && !left_->done(); }

      const tgba_succ_iterator*
      current() const
      {
        return on_left() ? left_.get() : right_.get();
      }

      void
      follow_current()
      {
        // An exhausted iterator is never asked for its condition.
        if (!done())
          current_cond_ = current()->transition_condition();
      }

      std::unique_ptr<tgba_succ_iterator> left_;
      std::unique_ptr<tgba_succ_iterator> right_;
      bdd current_cond_;
      bdd not_left_acc_;
      bdd not_right_acc_;
      bdd right_only_neg_;
      bdd left_only_neg_;
    };

    const state_union*
    union_state(const state* s)
    {
      return dynamic_cast<const state_union*>(s);
    }
  }

  tgba_union::tgba_union(const tgba* left, const tgba* right)
    : dict_(left->get_dict()), left_(left), right_(right),
      not_left_acc_(bddfalse), not_right_acc_(bddfalse),
      right_only_neg_(bddfalse), left_only_neg_(bddfalse),
      all_acceptance_conditions_(bddfalse),
      neg_acceptance_conditions_(bddfalse)
  {
    // Both operands must share a dictionary so that a variable used by both is the same BDD
    // variable and merges.
    assert(dict_ == right->get_dict());
    bdd lna = left_->negated_acceptance_conditions();
    bdd rna = right_->negated_acceptance_conditions();
    bdd la = left_->all_acceptance_conditions();
    bdd ra = right_->all_acceptance_conditions();
    // The package quantifies over a cube of positive literals: the
    // variables of a negated set are those of its support.
    right_only_neg_ = bdd_exist(rna, support_cube(lna));
    // Example: left conditions {a,b}, right {b,c}: lna is !a&!b and rna is !b&!c, so
    // right_only_neg is !c and left_only_neg is !a.
    left_only_neg_ = bdd_exist(lna, support_cube(rna));
    bdd left_part = la & right_only_neg_;
    bdd right_part = ra & left_only_neg_;
    // Continuing: left_part is (a&!b&!c)|(!a&b&!c) and right_part is (b&!c&!a)|(!b&c&!a); the b
    // minterms coincide, so the union has three conditions, a, b and c.
    all_acceptance_conditions_ = left_part | right_part;
    neg_acceptance_conditions_ = lna & rna;
    not_left_acc_ = all_acceptance_conditions_ & !left_part;
    // Continuing: not_left_acc is the c minterm alone and not_right_acc the a minterm, the
    // conditions one operand never produces and so gives to each of its transitions.
    not_right_acc_ = all_acceptance_conditions_ & !right_part;
    // The operands' variables stay claimed under this union until the destructor releases them.
    dict_->claim_all_vars_of(left_, this);
    dict_->claim_all_vars_of(right_, this);
  }

  tgba_union::~tgba_union()
  {
    dict_->release_all_vars_of(this);
  }

  state*
  tgba_union::initial_state() const
  {
    // The fresh state holds no part.
    return new state_union(nullptr, nullptr);
  }

  tgba_succ_iterator*
  tgba_union::successors(const state* local_state, const state*,
                         const tgba*) const
  {
    const state_union* s = union_state(local_state);
    assert(s);
    std::unique_ptr<tgba_succ_iterator> li;
    std::unique_ptr<tgba_succ_iterator> ri;
    if (s->left())
      {
        li.reset(left_->successors(s->left()));
      }
    else if (s->right())
      {
        ri.reset(right_->successors(s->right()));
      }
    else
      {
        // The fresh state's successors are those of both operands' initial states.
        const state_ptr l(left_->initial_state());
        const state_ptr r(right_->initial_state());
        li.reset(left_->successors(l.get()));
        ri.reset(right_->successors(r.get()));
      }
    return new tgba_succ_iterator_union(std::move(li), std::move(ri),
                                        not_left_acc_, not_right_acc_,
                                        right_only_neg_, left_only_neg_);
  }

  bdd_dict*
  tgba_union::get_dict() const
  {
    return dict_;
  }

  std::string
  tgba_union::state_to_string(const state* in) const
  {
    const state_union* s = union_state(in);
    assert(s);
    if (s->left())
      return left_->state_to_string(s->left());
    if (s->right())
      return right_->state_to_string(s->right());
    return "initial";
  }

  state*
  tgba_union::projected_state(const state* in, const tgba* t) const
  {
    const state_union* s2 = union_state(in);
    assert(s2);
    // The fresh state projects to null before the t == this test, so even onto this union.
    if (!s2->left() && !s2->right())
      return nullptr;
    // A projection onto the union itself is a copy; any other t goes to the operand holding the
    // part.
    if (t == this)
      return s2->duplicate();
    if (s2->left())
      return left_->projected_state(s2->left(), t);
    return right_->projected_state(s2->right(), t);
  }

  bdd
  tgba_union::all_acceptance_conditions() const
  {
    return all_acceptance_conditions_;
  }

  bdd
  tgba_union::negated_acceptance_conditions() const
  {
    return neg_acceptance_conditions_;
  }

  bdd
  tgba_union::compute_condition_union(const state* in) const
  {
    const state_union* s = union_state(in);
    assert(s);
    if (s->left())
      return left_->condition_union(s->left());
    if (s->right())
      return right_->condition_union(s->right());
    // The fresh state's transitions are both initial states', so their condition unions are
    // joined.
    const state_ptr l(left_->initial_state());
    const state_ptr r(right_->initial_state());
    bdd lu = left_->condition_union(l.get());
    return lu | right_->condition_union(r.get());
  }

  bdd
  tgba_union::compute_condition_variables(const state* in) const
  {
    const state_union* s = union_state(in);
    assert(s);
    if (s->left())
      return left_->condition_variables(s->left());
    if (s->right())
      return right_->condition_variables(s->right());
    const state_ptr l(left_->initial_state());
    const state_ptr r(right_->initial_state());
    bdd lv = left_->condition_variables(l.get());
    // The variables of both initial states are conjoined for the same reason.
    return lv & right_->condition_variables(r.get());
  }
}
