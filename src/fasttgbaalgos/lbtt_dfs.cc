/*
 * Writes the states in expansion order, each followed by its transition lines, and prints the
 * whole text after the walk together with the state count.
 */
#include "fasttgbaalgos/lbtt_dfs.hh"

#include <iostream>

namespace vesk
{
  lbtt_dfs::lbtt_dfs(const fasttgba* a) : generic_dfs(a)
  {
  }

  void
  lbtt_dfs::on_state(const fasttgba_state*, int n, fasttgba_succ_iterator*)
  {
    ++states_;
    // State 1 is the initial state and starts the text. Every later state first closes the
    // transition list of the state before it with "-1".
    if (n == 1)
      {
        body_ << "0 1\n";
        return;
      }
    body_ << "-1\n" << n - 1 << " 0\n";
  }

  void
  lbtt_dfs::on_link(const fasttgba_state*, int, const fasttgba_state*,
                    int out_n, const fasttgba_succ_iterator* it)
  {
    body_ << out_n - 1;
    markset m = it->acceptance_marks();
    // Lists the indices of the marks set on the transition, then "-1" ends the mark list.
    for (std::size_t i = 0; i < m.size(); ++i)
      if (m.is_marked(static_cast<int>(i)))
        body_ << " " << i;
    body_ << " -1 ";
    cube c = it->condition_cube();
    std::string text = c.to_text();
    // A guard that is true is written as "t".
    if (text == "1")
      {
        body_ << "t\n";
        return;
      }
    for (std::size_t k = 1; k < c.literal_count(); ++k)
      body_ << " & ";
    body_ << text << "\n";
  }

  void
  lbtt_dfs::on_end()
  {
    // Closes the list of the last state.
    body_ << "-1\n";
    std::cout << states_ << " " << automaton_->number_of_acceptance_marks()
              << "t\n"
              << body_.str();
  }
}
