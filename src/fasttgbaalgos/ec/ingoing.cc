/*
 * Runs Tarjan's decomposition and counts the states reached only through the transition that
 * discovered them. Each entered state gets a record naming its discoverer. Every transition to an
 * already seen state goes to merge_on_back_edge(), which sets other_ingoing and lowers the top
 * low-link when the destination is live. leave_state() passes low-links up. At a root, it marks a
 * lone state that has no other incoming transition as trivial, then closes the component.
 * statistics_csv() sums up the records.
 */
#include "fasttgbaalgos/ec/ingoing.hh"

#include "fasttgba/fast_state_ptr.hh"
#include "fasttgbaalgos/ec/check_options.hh"

#include <cassert>

namespace vesk
{
  ingoing::ingoing(instance_automaton_factory* i, std::string option)
    : sequential_ec(i), deadstore_(dead_store_option(option))
  {
  }

  ingoing::~ingoing()
  {
    todo.clear();
    release_keys(H);
  }

  bool
  ingoing::check()
  {
    enter_initial_state();
    explore();
    return false;
  }

  void
  ingoing::enter_initial_state()
  {
    const fasttgba_state* s0 = a_->initial_state();
    enter_state(s0, nullptr);
    // The initial state has no discoverer, so it is marked as having other incoming transitions
    // and never counts.
    records.at(s0).other_ingoing = true;
  }

  void
  ingoing::enter_state(const fasttgba_state* s, const fasttgba_state* p)
  {
    int n = static_cast<int>(live.size());
    live.push_back(s);
    H.emplace(s, n);
    dstack_.push_back(n);
    records[s] = {false, p, false};
    todo.push_back({s, nullptr, n});
  }

  int
  ingoing::state_status(const fasttgba_state* d) const
  {
    return map_status(H, deadstore_.get(), d);
  }

  bool
  ingoing::merge_on_back_edge(const fasttgba_state* d)
  {
    assert(d);
    ingoing_record& r = records.at(d);
    const fasttgba_state* source = todo.back().state;
    // A further transition from the discoverer itself is ignored while no other source has been
    // seen. Once other_ingoing is set, the short-circuit skips compare_to, which also keeps it off
    // the initial state's null predecessor.
    if (!r.other_ingoing && source->compare_to(r.predecessor) == 0)
      return false;
    r.other_ingoing = true;
    if (state_status(d) == LIVE)
      {
        int h = H[d];
        if (h < dstack_.back())
          dstack_.back() = h;
      }
    return false;
  }

  void
  ingoing::leave_state()
  {
    int low = dstack_.back();
    dstack_.pop_back();
    const fasttgba_state* s = todo.back().state;
    int position = todo.back().position;
    todo.pop_back();
    // A low-link below the entry's own live number means the root lies lower down, so the low-link
    // is passed to the parent's entry.
    if (low != position)
      {
        if (low < dstack_.back())
          dstack_.back() = low;
        return;
      }
    ingoing_record& r = records.at(s);
    // live.size() - position == 1 means s is the only state from its root upward, so the component
    // has one state.
    if (live.size() - position == 1 && !r.other_ingoing)
      r.trivial = true;
    close_component(live, position, H, deadstore_.get());
  }

  void
  ingoing::explore()
  {
    depth_first_loop(
      todo, [this](const fasttgba_state* s) { return a_->successors(s); },
      [this] {
        leave_state();
        return false;
      },
      [this](const fasttgba_state* d) {
        // held owns d for this call. release() hands d to enter_state() when it is new; otherwise
        // held gives it back on leaving.
        fast_state_ptr held(d);
        if (state_status(d) == UNKNOWN)
          {
            enter_state(held.release(), todo.back().state);
            return false;
          }
        // Every other destination is one more incoming transition.
        merge_on_back_edge(d);
        return false;
      });
  }

  std::string
  ingoing::statistics_csv() const
  {
    int single = 0;
    int trivial = 0;
    for (auto& [s, r] : records)
      if (!r.other_ingoing)
        {
          ++single;
          trivial += r.trivial;
        }
    return std::to_string(single) + "/" + std::to_string(records.size())
      + " (" + std::to_string(trivial) + ")";
  }
}
