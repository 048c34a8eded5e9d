/*
 * Writes the reachable part of an automaton, in breadth-first order, as a Graphviz cluster named
 * cluster_TBA. on_start opens it with an invisible node 0 pointing to S1. Each state becomes a
 * node S<n> labelled with its escaped name, with a doubled outline when accepting. Each transition
 * is expanded by a timed_edge_rule into edges labelled with guard, event and reset, and on_end
 * closes the brace; only the subgraph is written. The decorator only builds attribute strings, and
 * this output does not use it.
 */
#include "tgbaalgos/tgba2completed_ba.hh"

#include "misc/escape.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgba/tgbatba.hh"
#include "tgbaalgos/reachiter.hh"
#include "tgbaalgos/timededge.hh"

#include <ostream>
#include <vector>

namespace vesk
{
  tgba2completed_ba_decorator::~tgba2completed_ba_decorator() = default;

  std::string
  tgba2completed_ba_decorator::state_attributes(const tgba*, const state*,
                                                int, tgba_succ_iterator*,
                                                const std::string& label,
                                                bool accepting)
  {
    std::string res = "[label=\"" + label + "\"";
    // Accepting states get peripheries=2, a double outline in Graphviz.
    if (accepting)
      res += ", peripheries=2";
    return res + "]";
  }

  std::string
  tgba2completed_ba_decorator::transition_attributes(
    const tgba*, const state*, int, const state*, int, tgba_succ_iterator*,
    const std::string& label)
  {
    return "[label=\"" + label + "\"]";
  }

  tgba2completed_ba_decorator*
  tgba2completed_ba_decorator::shared_instance()
  {
    // A function-local static, built on the first call and shared by every caller; the pointer
    // must not be deleted.
    static tgba2completed_ba_decorator instance;
    return &instance;
  }

  namespace
  {
    class tgba2completed_ba_bfs final
      : public tgba_reachable_iterator_breadth_first
    {
    public:
      tgba2completed_ba_bfs(std::ostream& os,
                       const std::map<std::string, bool>& controllable_events,
                       const tgba* a, bool mark_accepting)
        : tgba_reachable_iterator_breadth_first(a), os_(os),
          rule_(a->get_dict(), controllable_events),
          mark_accepting_(mark_accepting),
          proxy_(dynamic_cast<const tgba_sba_proxy*>(a))
      {
      }

      void
      on_start() override
      {
        // "lableloc" is how the drawing has always spelled it; Graphviz
        // ignores the unknown attribute, and consumers of the file may
        // match the text.
        os_ << "     subgraph cluster_TBA {\n"
            << "\n     label=\"\"  "
            << "\n     lableloc = \"t\" "
            << "\n     0 [label=\"\", style=invis, height=0]\n"
            << "\n     0 -> S1\n";
      }

      void
      on_state(const state* s, int n, tgba_succ_iterator* si) override
      {
        bool accepting =
          timed_state_accepting(automaton_, proxy_, mark_accepting_, s, si);
        os_ << "     S" << n << " [label=\""
            << backslash_escaped(automaton_->state_to_string(s)) << '"';
        if (accepting)
          os_ << ", peripheries=2";
        os_ << "]\n";
      }

      void
      on_transition(const state*, int a, const state*, int b,
                    const tgba_succ_iterator* si) override
      {
        // edges_ is a reused buffer, cleared for each transition so that one transition's edges do
        // not carry over.
        edges_.clear();
        rule_.expand_transition(a, b, si->transition_condition(), edges_);
        for (const timed_edge& e : edges_)
          {
            std::string label;
            // A guard or reset equal to "1" is left out, while the event is always written, each
            // part ending in " \n ".
            if (e.guard != "1")
              label += e.guard + " \n ";
            label += e.event + " \n ";
            if (e.reset != "1")
              label += e.reset + " \n ";
            os_ << "     S" << a << " -> S" << b << " [label=\""
                << backslash_escaped(label) << '"';
            // Uncontrollable events are drawn dashed.
            if (!e.controllable)
              os_ << ", style=dashed ";
            os_ << "]\n";
          }
      }

      void
      on_end() override
      {
        // endl also flushes the stream.
        os_ << '}' << std::endl;
      }

    private:
      std::ostream& os_;
      timed_edge_rule rule_;
      bool mark_accepting_;
      const tgba_sba_proxy* proxy_;
      std::vector<timed_edge> edges_;
    };
  }

  std::ostream&
  tgba2completed_ba(std::ostream& os,
                    const std::map<std::string, bool>& controllable_events,
                    const tgba* a, bool mark_accepting,
                    tgba2completed_ba_decorator* dd)
  {
    // The cluster composes its own attributes; the decorator is only
    // resolved so that the default exists, as for the other writers.
    if (!dd)
      dd = tgba2completed_ba_decorator::shared_instance();
    (void)dd;
    tgba2completed_ba_bfs b(os, controllable_events, a, mark_accepting);
    b.traverse();
    return os;
  }
}
