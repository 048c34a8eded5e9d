/*
 * Draws the graph of components of a decomposition in dot syntax. An invisible node i points at
 * the initial component, and a breadth-first walk from there over the successor maps writes each
 * component as a box, bold when accepting, followed by one edge per successor labelled with the
 * condition recorded for it. The second overload builds and computes a decomposition of its own,
 * which is destroyed when it returns.
 */
#include "tgbaalgos/sccdot.hh"

#include "tgba/bddprint.hh"
#include "tgbaalgos/scc.hh"

#include <deque>
#include <ostream>
#include <vector>

namespace vesk
{
  std::ostream&
  write_scc_graph_dot(const scc_decomposition& d, std::ostream& os,
                      bool verbose)
  {
    const bdd_dict* dict = d.decomposed_automaton()->get_dict();
    os << "digraph G {\n"
       << "  i [label=\"\", style=invis, height=0]\n";
    int init = d.initial_component();
    os << "  i -> " << init << '\n';

    // seen keeps a component from being written twice when several components lead to it; as every
    // component is reachable from the initial one, the walk writes them all.
    std::vector<bool> seen(d.component_count(), false);
    std::deque<unsigned> queue;
    seen[init] = true;
    queue.push_back(init);
    while (!queue.empty())
      {
        unsigned n = queue.front();
        queue.pop_front();

        os << "  " << static_cast<int>(n) << " [shape=box,";
        if (d.is_accepting_component(n))
          os << "style=bold,";
        os << "label=\"" << static_cast<int>(n);
        // The verbose label puts each field on its own line through dot's backslash-n escape: the
        // number and state count, then accs, conds, AP, APrec and useful.
        if (verbose)
          {
            std::size_t count = d.states_in(n).size();
            os << " (" << count << " state" << (count > 1 ? "s" : "")
               << ")\\naccs=" << format_bdd_acc_set(dict, d.acceptance_of(n))
               << "\\nconds=[";
            const char* sep = "";
            for (const bdd& c : d.conditions_of(n))
              {
                os << sep << format_bdd_as_formula(dict, c);
                sep = ", ";
              }
            os << "]\\n AP=["
               << format_bdd_assignment(dict, d.propositions_of(n))
               << "]\\n APrec=["
               << format_bdd_assignment(dict, d.reachable_propositions_of(n))
               << "]\\n useful=["
               << format_bdd_acc_set(dict, d.useful_acceptance_of(n)) << "]";
          }
        os << "\"]\n";

        // The edge label is the condition stored for the successor, which for several transitions
        // into one component is their disjunction.
        for (const auto& [k, cond] : d.successors_of(n))
          {
            os << "  " << static_cast<int>(n) << " -> " << static_cast<int>(k)
               << " [label=\"" << format_bdd_as_formula(dict, cond) << "\"]\n";
            // A component is queued only the first time an edge reaches it, while every edge is
            // still written.
            if (!seen[k])
              {
                seen[k] = true;
                queue.push_back(k);
              }
          }
      }
    os << "}\n";
    return os;
  }

  std::ostream&
  write_scc_graph_dot(const tgba* a, std::ostream& os, bool verbose)
  {
    scc_decomposition d(a);
    d.compute();
    return write_scc_graph_dot(d, os, verbose);
  }
}
