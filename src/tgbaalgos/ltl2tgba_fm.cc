/*
 * Checks that a formula uses only untimed operators and translates it with the timed tableau.
 * untimed_only walks the formula once, and any refused node clears a flag, after which walk no
 * longer descends. ltl2tgba_fm then runs timed_expansion with no observable set and one transition
 * per destination.
 */
#include "tgbaalgos/ltl2tgba_fm.hh"

#include "ltlast/allnodes.hh"
#include "ltlast/visitor.hh"
#include "tgbaalgos/mtl_expansion.hh"

#include <cassert>

namespace vesk
{
  using namespace ltl;

  namespace
  {
    // Walks a formula until the first node that the untimed tableau has no
    // rule for.
    class untimed_only final : public const_visitor
    {
    public:
      bool supported() const { return supported_; }

      void handle(const atomic_prop*) override {}
      void handle(const constant*) override {}

      void
      handle(const binop* node) override
      {
        walk(node->left_operand());
        walk(node->right_operand());
      }

      void
      handle(const unop* node) override
      {
        // Finish has no untimed rule; once it is refused, the walk below returns at once.
        if (node->operation() == unop::Finish)
          supported_ = false;
        walk(node->operand());
      }

      void
      handle(const multop* node) override
      {
        for (unsigned i = 0; i < node->operand_count(); ++i)
          walk(node->operand(i));
      }

      void handle(const atomic_clock_constraint*) override { refuse(); }
      void handle(const clock_reset*) override { refuse(); }
      void handle(const timed_next*) override { refuse(); }
      void handle(const tbinop*) override { refuse(); }
      void handle(const automatop*) override { refuse(); }

    private:
      void
      walk(const formula* f)
      {
        // Skipping dispatch after the first refusal stops the walk from going through the rest of
        // the formula.
        if (supported_)
          f->dispatch(*this);
      }

      void refuse() { supported_ = false; }

      bool supported_ = true;
    };
  }

  bool
  ltl2tgba_fm_translates(const formula* f)
  {
    untimed_only check;
    f->dispatch(check);
    return check.supported();
  }

  tgba_explicit_formula*
  ltl2tgba_fm(const formula* f, bdd_dict* dict, bool enumerate_letters,
              bool merge_equivalent_states, bool merge_by_label,
              bool fair_loop_approx, const proposition_set* unobservable_props,
              int reduce_options)
  {
    assert(ltl2tgba_fm_translates(f) && "unsupported operator");
    // nullptr and false: no observable propositions and one transition per destination rather than
    // per cube.
    timed_expansion run(f, dict, fair_loop_approx, unobservable_props,
                        reduce_options, nullptr, false);
    // The last false leaves clock resets as the tableau gives them, and finish(false) below skips
    // the dictionary's event, constraint and clock registries.
    run.expand_states(enumerate_letters, merge_equivalent_states,
                      merge_by_label, false);
    return run.finish(false);
  }
}
