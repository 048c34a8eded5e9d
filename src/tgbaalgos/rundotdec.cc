/*
 * Turns a run into dot attributes for the states and transitions it visits. The constructor
 * numbers every step from 1, prefix first and then cycle, and files each number under its state in
 * positions_, whose comparator makes equal copies of a state share one entry. state_attributes and
 * transition_attributes look up the state being drawn and turn the numbers found there into a
 * bold, coloured label through position_text, and next_state lets a transition be matched against
 * the step that takes it.
 */
#include "tgbaalgos/rundotdec.hh"

#include "tgba/succiter.hh"

#include <cassert>
#include <iterator>
#include <sstream>
#include <vector>

namespace vesk
{
  namespace
  {
    // "(p1, p2; c1, c2)\n" and the colour of a visit by the prefix
    // numbers p and the cycle numbers c, one of them not empty.
    std::pair<std::string, const char*>
    position_text(const std::vector<int>& p, const std::vector<int>& c)
    {
      // sep goes before each number: "(" before the first, ", " between, "; " between the two
      // lists; e.g. p = {1, 3} and c = {5} give "(1, 3; 5)" and violet, while an empty p and c =
      // {2} give "(2)" and red.
      std::ostringstream os;
      const char* sep = "(";
      for (int n: p)
        {
          os << sep << n;
          sep = ", ";
        }
      if (!p.empty())
        sep = "; ";
      for (int n: c)
        {
          os << sep << n;
          sep = ", ";
        }
      // A backslash and an n are written as two characters, which dot reads as a line break inside
      // the label.
      os << ")\\n";
      const char* color = "violet";
      if (c.empty())
        color = "blue";
      else if (p.empty())
        color = "red";
      return {os.str(), color};
    }

    std::string
    plain(const std::string& label)
    {
      return "[label=\"" + label + "\"]";
    }

    std::string
    bold(const std::vector<int>& p, const std::vector<int>& c,
         const std::string& label, const char* extra)
    {
      auto [text, color] = position_text(p, c);
      return "[label=\"" + text + label + "\", style=bold, color=" + color
        + extra + "]";
    }
  }

  tgba_run_dotty_decorator::tgba_run_dotty_decorator(const tgba_run* run)
    : run_(run)
  {
    int n = 1;
    // A state visited by several steps collects one entry per step, in run order.
    for (auto i = run->prefix.begin(); i != run->prefix.end(); ++i)
      positions_[i->s].prefix_positions.emplace_back(i, n++);
    for (auto i = run->cycle.begin(); i != run->cycle.end(); ++i)
      positions_[i->s].cycle_positions.emplace_back(i, n++);
  }

  const state*
  tgba_run_dotty_decorator::next_state(tgba_run::steps::const_iterator i,
                                       bool in_prefix) const
  {
    // Past the last prefix step the run goes on at the first cycle step, and past the last cycle
    // step it loops back to that same step, so the cycle must not be empty.
    ++i;
    if (in_prefix && i == run_->prefix.end())
      return run_->cycle.front().s;
    if (!in_prefix && i == run_->cycle.end())
      return run_->cycle.front().s;
    return i->s;
  }

  std::string
  tgba_run_dotty_decorator::state_attributes(const tgba*, const state* s, int,
                                             tgba_succ_iterator*,
                                             const std::string& label,
                                             bool accepting)
  {
    const char* extra = accepting ? ", peripheries=2" : "";
    auto i = positions_.find(s);
    // States off the run keep their plain label, with a double border when accepting.
    if (i == positions_.end())
      return "[label=\"" + label + "\"" + extra + "]";
    std::vector<int> p;
    std::vector<int> c;
    for (auto& [step, n]: i->second.prefix_positions)
      p.push_back(n);
    for (auto& [step, n]: i->second.cycle_positions)
      c.push_back(n);
    bool in_prefix = !p.empty();
    bool in_cycle = !c.empty();
    // An entry is only made when the constructor gives the state a number, so at least one list is
    // filled.
    assert(in_cycle || in_prefix);
    return bold(p, c, label, extra);
  }

  std::string
  tgba_run_dotty_decorator::transition_attributes(const tgba*,
                                                  const state* in_s, int,
                                                  const state* out_s, int,
                                                  tgba_succ_iterator* si,
                                                  const std::string& label)
  {
    auto i = positions_.find(in_s);
    if (i == positions_.end())
      return plain(label);
    // si stands at the transition being drawn; a step matches it when it leaves this state with
    // the same condition and acceptance and its next state equals out_s, so parallel transitions
    // between the same states are told apart.
    bdd cond = si->transition_condition();
    bdd acc = si->transition_acceptance();
    auto matching = [&](const step_list& l, bool in_prefix) {
      std::vector<int> res;
      for (auto& [step, n]: l)
        if (step->label == cond && step->acc == acc
            && next_state(step, in_prefix)->compare(out_s) == 0)
          res.push_back(n);
      return res;
    };
    std::vector<int> p = matching(i->second.prefix_positions, true);
    std::vector<int> c = matching(i->second.cycle_positions, false);
    // A transition leaving a run state that no step takes stays plain.
    if (p.empty() && c.empty())
      return plain(label);
    return bold(p, c, label, "");
  }
}
