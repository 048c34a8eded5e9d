/*
 * Writes an automaton as Graphviz text during a breadth-first traversal. on_start emits the header
 * and an invisible node 0 pointing at state 1, on_state emits one node per state, on_transition
 * one edge per transition, and on_end the closing brace. Labels are built and escaped here, and
 * the decorator turns them into attributes.
 */
#include "tgbaalgos/dotty.hh"

#include "misc/escape.hh"
#include "tgba/bddprint.hh"
#include "tgba/sba.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/dottydec.hh"
#include "tgbaalgos/reachiter.hh"

#include <ostream>

namespace vesk
{
  namespace
  {
    class dotty_bfs final : public tgba_reachable_iterator_breadth_first
    {
    public:
      dotty_bfs(std::ostream& os, const tgba* a, bool state_based,
                dotty_decorator* dd)
        : tgba_reachable_iterator_breadth_first(a), os_(os),
          state_based_(state_based), dd_(dd),
          sba_(dynamic_cast<const sba*>(a))
      {
      }

      void
      on_start() override
      {
        os_ << "digraph G {\n"
            << "  0 [label=\"\", style=invis, height=0]\n"
            << "  0 -> 1\n";
      }

      void
      on_end() override
      {
        os_ << "}\n" << std::flush;
      }

      void
      on_state(const state* s, int n, tgba_succ_iterator* si) override
      {
        bool accepting = false;
        // Acceptance is computed only with state_based; by the first-transition rule, a state with
        // no transitions is never drawn as accepting.
        if (state_based_)
          {
            if (sba_)
              accepting = sba_->is_accepting_state(s);
            else
              {
                // A generalized automaton has no accepting states of its
                // own: we draw a state as accepting when its first
                // transition carries every acceptance condition, which is
                // what the state-based degeneralization produces.
                si->to_first();
                accepting = !si->done()
                  && (si->transition_acceptance()
                      == automaton_->all_acceptance_conditions());
              }
          }
        std::string label = backslash_escaped(automaton_->state_to_string(s));
        os_ << "  " << n << ' '
            << dd_->state_attributes(automaton_, s, n, si, label, accepting)
            << '\n';
      }

      void
      on_transition(const state* source, int m, const state* destination,
                    int n, const tgba_succ_iterator* si) override
      {
        const bdd_dict* dict = automaton_->get_dict();
        std::string text = format_bdd_as_formula(dict,
                                                 si->transition_condition());
        // The label holds the condition, then the acceptance set on the next line, then any note
        // from the automaton on a line of its own.
        text += '\n';
        text += format_bdd_acc_set(dict, si->transition_acceptance());
        std::string note = automaton_->transition_to_string(si);
        if (!note.empty())
          {
            // When the acceptance set prints as nothing, text already ends in a newline and no
            // second one is added.
            if (text.back() != '\n')
              text += '\n';
            text += note;
          }
        std::string label = backslash_escaped(text);
        // The decorator may read the transition through the iterator; the
        // traversal hands it out as const only because it owns it.
        auto* it = const_cast<tgba_succ_iterator*>(si);
        os_ << "  " << m << " -> " << n << ' '
            << dd_->transition_attributes(automaton_, source, m, destination,
                                          n, it, label)
            << '\n';
      }

    private:
      std::ostream& os_;
      bool state_based_;
      dotty_decorator* dd_;
      const sba* sba_;
    };
  }

  std::ostream&
  write_dotty(std::ostream& os, const tgba* a, bool state_based,
              dotty_decorator* dd)
  {
    if (!dd)
      dd = dotty_decorator::shared_instance();
    dotty_bfs b(os, a, state_based, dd);
    b.traverse();
    return os;
  }
}
