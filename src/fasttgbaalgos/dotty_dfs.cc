/*
 * Prints a walked automaton as a Graphviz digraph. on_begin opens the graph and adds an entry
 * arrow, on_state writes one labelled node per state number, on_link writes one labelled edge, and
 * on_end closes the brace, so on_begin must come first and on_end last.
 */
#include "fasttgbaalgos/dotty_dfs.hh"

#include "misc/escape.hh"

#include <iostream>

namespace vesk
{
  dotty_dfs::dotty_dfs(const fasttgba* a) : dotty_dfs(a, std::cout)
  {
  }

  dotty_dfs::dotty_dfs(const fasttgba* a, std::ostream& os)
    : generic_dfs(a), os_(os)
  {
  }

  void
  dotty_dfs::on_begin()
  {
    os_ << "digraph G {" << std::endl;
    // Node 0 is hidden and has no size, so the arrow into node 1 seems to come from nowhere; a
    // state numbered 0 would share its name.
    os_ << "  0 [label=\"\", style=invis, height=0]" << std::endl;
    os_ << "  0 -> 1" << std::endl;
  }

  void
  dotty_dfs::on_end()
  {
    os_ << "}" << std::endl;
  }

  void
  dotty_dfs::on_state(const fasttgba_state* s, int n, fasttgba_succ_iterator*)
  {
    os_ << "  " << n << " [label = \""
        << backslash_escaped(automaton_->state_to_string(s)) << "\"]"
        << std::endl;
  }

  void
  dotty_dfs::on_link(const fasttgba_state*, int in_n, const fasttgba_state*,
                     int out_n, const fasttgba_succ_iterator* it)
  {
    os_ << "  " << in_n << " -> " << out_n << " [label = \""
        << transition_text(it->condition_cube(), it->acceptance_marks(),
                           &backslash_escaped)
        << "\"]" << std::endl;
  }
}
