#pragma once

// What the sequential checks share: their state maps, the entries of their
// depth-first stacks and the form of their statistics lines.

#include "fasttgba/fast_state_ptr.hh"
#include "fasttgba/fasttgba.hh"
#include "fasttgba/fasttgba_state.hh"
#include "fasttgbaalgos/ec/deadstore.hh"
#include "fasttgbaalgos/ec/packed_state.hh"
#include "fasttgbaalgos/ec/state_map.hh"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk
{
  // States keyed by equality (product states may be distinct objects);
  // a search may keep the states it expanded packed (see packed_state.hh).
  using state_index_map = fast_state_hash_map<int, same_key>;

  // An entry of a depth-first stack: the state, its successor iterator
  // (null until the successors are first asked for) and the state's index
  // or number in the check.
  struct dfs_entry
  {
    const fasttgba_state* state;
    std::unique_ptr<fasttgba_succ_iterator> lasttr;
    int position;
  };

  // Successor classification shared by every check.
  enum state_class
  {
    LIVE = 0,
    DEAD = 1,
    UNKNOWN = 2,
  };

  // What a search does with an entry once its iterator is made: nothing.
  struct no_expansion_step
  {
    template <typename Entry>
    void
    operator()(Entry&) const
    {
    }
  };

  // The depth-first loop of the checks, over a stack of entries with a
  // state and an owned iterator lasttr.  expand(state) gives the iterator
  // of a state met for the first time, after which expanded(entry) runs;
  // leave() pops the top state, whose successors are exhausted, and says
  // whether to stop; follow(d) handles the destination d of the top
  // iterator's transition, with the reference d came with, and says
  // whether to stop.
  template <typename Entry, typename Expand, typename Leave, typename Follow,
            typename Expanded = no_expansion_step>
  void
  depth_first_loop(std::vector<Entry>& todo, Expand expand, Leave leave,
                   Follow follow, Expanded expanded = {})
  {
    while (!todo.empty())
      {
        Entry& top = todo.back();
        if (!top.lasttr)
          {
            top.lasttr.reset(expand(top.state));
            top.lasttr->to_first();
            expanded(top);
          }
        else
          top.lasttr->to_next();
        if (top.lasttr->done())
          {
            if (leave())
              return;
            continue;
          }
        assert(todo.back().lasttr);
        if (follow(top.lasttr->destination()))
          return;
      }
  }

  // The successors of s in a, in the order drawn from seed when swarming.
  inline fasttgba_succ_iterator*
  successors_of(const fasttgba* a, const fasttgba_state* s, bool swarming,
                int seed)
  {
    return swarming ? a->shuffled_successors(s, seed) : a->successors(s);
  }

  // What a check c does with a successor d of status st, through its
  // steps enter_state() and merge_on_back_edge(): a state never seen is
  // entered (its reference goes with it), a live one merged, and d is given
  // back otherwise.  When the merge finds an accepting cycle, found is set
  // and the result is true.
  template <typename Check>
  bool
  follow_successor(Check& c, const fasttgba_state* d, int st, bool& found)
  {
    fast_state_ptr held(d);
    if (st == UNKNOWN)
      {
        c.enter_state(held.release());
        return false;
      }
    if (st == LIVE && c.merge_on_back_edge(d))
      found = true;
    return found;
  }

  // The defaults of run_search(): a search never stopped from outside, and
  // nothing to do before a step.
  struct never_stopped
  {
    bool operator()() const { return false; }
  };
  struct no_step
  {
    void operator()() const {}
  };

  // The search of a check c (with steps leave_state(), enter_state() and
  // merge_on_back_edge()) over its stack todo in automaton a: the
  // successors of a state met for the first time are shuffled with seed
  // when swarming; status(d) classifies a destination, transitions counts
  // them and found is set by an accepting merge or leave step, which ends
  // the search.  before_step() runs before each leave or follow step, and
  // once stopped() holds the search ends before any step (the destination
  // in hand is then given back).  expanded(entry) runs once the top
  // entry's iterator is made.
  template <typename Check, typename Entry, typename Status,
            typename Stopped = never_stopped, typename Before = no_step,
            typename Expanded = no_expansion_step>
  void
  run_search(Check& c, std::vector<Entry>& todo, const fasttgba* a,
             bool swarming, int seed, Status status,
             std::int64_t& transitions, bool& found, Stopped stopped = {},
             Before before_step = {}, Expanded expanded = {})
  {
    depth_first_loop(
      todo,
      [&](const fasttgba_state* s) {
        return successors_of(a, s, swarming, seed);
      },
      [&] {
        if (stopped())
          return true;
        before_step();
        c.leave_state();
        return found;
      },
      [&](const fasttgba_state* d) {
        if (stopped())
          {
            fast_state_ptr given_back(d);
            return true;
          }
        before_step();
        ++transitions;
        return follow_successor(c, d, status(d), found);
      },
      expanded);
  }

  // The class of d in a search whose map H holds its open states (and,
  // without a dead store, its dead ones at -1) and whose dead store, when
  // there is one, holds the states of its closed components.
  inline int
  map_status(const state_index_map& H, const deadstore* dead,
             const fasttgba_state* d)
  {
    auto i = H.find(d);
    if (i != H.end())
      return !dead && i->second == -1 ? DEAD : LIVE;
    return dead && dead->contains(d) ? DEAD : UNKNOWN;
  }

  // What a check's state_status() learnt of a successor it found live,
  // for the merge that follows on that successor: its index in H, without
  // a second lookup.  The merge takes it once; a merge for a state that
  // was not just found here (a worker that classifies states its own way)
  // looks the state up.
  class live_index_memo
  {
  public:
    // The class of d in a search whose map H holds the open states and
    // whose dead store holds the closed ones.
    int
    status(const state_index_map& H, const deadstore& dead,
           const fasttgba_state* d)
    {
      found_ = nullptr;
      auto i = H.find(d);
      if (i == H.end())
        return dead.contains(d) ? DEAD : UNKNOWN;
      found_ = d;
      index_ = i->second;
      return LIVE;
    }

    // The index in H of d, an open state.
    int
    index_of(const state_index_map& H, const fasttgba_state* d)
    {
      if (d == found_)
        {
          found_ = nullptr;
          return index_;
        }
      auto i = H.find(d);
      assert(i != H.end());
      return i->second;
    }

  private:
    const fasttgba_state* found_ = nullptr;
    int index_ = 0;
  };

  // Gives back the reference of every key.
  inline void
  release_keys(const state_index_map& m)
  {
    for (auto& e : m)
      release_key(e.first);
  }

  // Packs s, the very key that m holds under tag, in place when m alone
  // holds it (see pack_into_key()): returns m's key for it from then on,
  // s itself when s stays whole.
  inline const fasttgba_state*
  pack_in_map(state_index_map& m, std::uint32_t tag, const fasttgba_state* s)
  {
    if (is_packed_key(s) || !exact_product(s))
      return s;
    auto i = m.find_key(tag, s);
    assert(i != m.end());
    const fasttgba_state* key = pack_into_key(s);
    if (!key)
      return s;
    i->first = key;
    return key;
  }

  // Keeps the state of e, whose iterator is made, packed in H and on the
  // stack when H alone holds it: from then on the search only compares it
  // again, and its record is 48 bytes and a cache miss on every
  // comparison with a state met again.
  inline void
  pack_expanded(state_index_map& H, dfs_entry& e)
  {
    e.state = pack_in_map(H, H.tag_of(e.state), e.state);
  }

  // Takes key, kept in H, out of H.
  inline void
  erase_key(state_index_map& H, const fasttgba_state* key)
  {
    H.erase_key(H.tag_of_hash(key_hash(key)), key);
  }

  // Closes the component made of the states of live from index from on,
  // last first: with a dead store they move there and leave H, without one
  // H keeps them at -1.  Returns how many states were closed.
  inline std::size_t
  close_component(std::vector<const fasttgba_state*>& live, std::size_t from,
                  state_index_map& H, deadstore* dead)
  {
    std::size_t closed = 0;
    if (dead && from < live.size())
      dead->reserve(dead->size() + live.size() - from);
    while (from < live.size())
      {
        const fasttgba_state* s = live.back();
        if (dead)
          {
            erase_key(H, s);
            dead->add(s);
          }
        else
          H[s] = -1;
        live.pop_back();
        ++closed;
      }
    return closed;
  }

  // Closes the component rooted at s, numbered k, in a search whose map H
  // holds only open states numbered 0 to its size - 1: s and the states
  // numbered above k (the last ones of live) move to the dead store.  True
  // when s was alone in its component.
  inline bool
  close_numbered_component(const fasttgba_state* s, int k,
                           std::vector<const fasttgba_state*>& live,
                           state_index_map& H, deadstore& dead)
  {
    assert(static_cast<std::size_t>(k) < H.size());
    if (k == 0)
      {
        // Every open state closes: s and the rest, all in live.
        assert(live.size() + 1 == H.size());
        bool alone = H.size() == 1;
        live.clear();
        dead.take_all(H);
        return alone;
      }
    dead.reserve(dead.size() + H.size() - k);
    erase_key(H, s);
    dead.add(s);
    if (static_cast<std::size_t>(k) >= H.size())
      return true;
    while (static_cast<std::size_t>(k) < H.size())
      {
        const fasttgba_state* l = live.back();
        erase_key(H, l);
        dead.add(l);
        live.pop_back();
      }
    return false;
  }

  // Numbers in decimal joined by "," without blank or line end.
  template <typename First, typename... Rest>
  std::string
  csv_line(First first, Rest... rest)
  {
    std::string res = std::to_string(first);
    ((res += ',', res += std::to_string(rest)), ...);
    return res;
  }
}
