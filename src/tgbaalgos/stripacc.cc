/*
 * Copies the reachable part of an automaton by a depth-first walk. Each transition becomes an edge
 * between the depth-first numbers of its ends in a fresh state-based automaton; the condition is
 * kept and acceptance is dropped. The walker never deletes out_, and remove_acceptance hands it to
 * the caller.
 */
#include "tgbaalgos/stripacc.hh"

#include "tgbaalgos/copying.hh"
#include "tgbaalgos/reachiter.hh"

namespace vesk
{
  namespace
  {
    class strip_iter final : public tgba_reachable_iterator_depth_first
    {
    public:
      explicit strip_iter(const tgba* a)
        : tgba_reachable_iterator_depth_first(a),
          out_(new sba_explicit_number(a->get_dict()))
      {
      }

      sba_explicit_number* result() const { return out_; }

      void
      on_transition(const state*, int in, const state*, int out,
                    const tgba_succ_iterator* si) override
      {
        explicit_transition& t = out_->append_transition(in, out);
        set_copied_condition(out_, t, si->transition_condition());
      }

    private:
      sba_explicit_number* out_;
    };
  }

  sba_explicit_number*
  remove_acceptance(const tgba* aut)
  {
    strip_iter si(aut);
    si.traverse();
    return si.result();
  }
}
