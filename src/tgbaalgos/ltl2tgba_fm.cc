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
    // Walks a formula and stops the program at the first node that the
    // untimed tableau has no rule for.
    class untimed_only final : public const_visitor
    {
    public:
      void handle(const atomic_prop*) override {}
      void handle(const constant*) override {}

      void
      handle(const binop* node) override
      {
        node->left_operand()->dispatch(*this);
        node->right_operand()->dispatch(*this);
      }

      void
      handle(const unop* node) override
      {
        if (node->operation() == unop::Finish)
          assert(!"unsupported operator");
        node->operand()->dispatch(*this);
      }

      void
      handle(const multop* node) override
      {
        for (unsigned i = 0; i < node->operand_count(); ++i)
          node->operand(i)->dispatch(*this);
      }

      void
      handle(const atomic_clock_constraint*) override
      {
        assert(!"unsupported operator");
      }

      void
      handle(const clock_reset*) override
      {
        assert(!"unsupported operator");
      }

      void
      handle(const timed_next*) override
      {
        assert(!"unsupported operator");
      }

      void
      handle(const tbinop*) override
      {
        assert(!"unsupported operator");
      }

      void
      handle(const automatop*) override
      {
        assert(!"unsupported operator");
      }
    };
  }

  tgba_explicit_formula*
  ltl2tgba_fm(const formula* f, bdd_dict* dict, bool enumerate_letters,
              bool merge_equivalent_states, bool merge_by_label,
              bool fair_loop_approx, const proposition_set* unobservable_props,
              int reduce_options)
  {
    untimed_only check;
    f->dispatch(check);
    timed_expansion run(f, dict, fair_loop_approx, unobservable_props,
                        reduce_options, nullptr, false);
    run.expand_states(enumerate_letters, merge_equivalent_states,
                      merge_by_label, false);
    return run.finish(false);
  }
}
