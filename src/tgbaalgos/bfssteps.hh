#pragma once

#include "tgba/state.hh"
#include "tgbaalgos/emptiness.hh"

#include <list>
#include <map>

namespace vesk
{
  class tgba;

  // A breadth-first search for the shortest path, as run steps, from a
  // start state to a transition that a goal test accepts.  Subclasses
  // choose the states explored (admit) and the goal (is_goal).
  class bfs_steps
  {
  public:
    explicit bfs_steps(const tgba* a) : a_(a) {}
    bfs_steps(const bfs_steps&) = delete;
    bfs_steps& operator=(const bfs_steps&) = delete;
    virtual ~bfs_steps() = default;

    // Takes over s and returns the subclass's canonical copy of it (which
    // the subclass owns), or null to ignore the transition.  Either way
    // the caller never gives s back.
    virtual const state* admit(const state* s) = 0;
    // Whether the transition last, whose admitted destination is dest,
    // ends the search.  It may change last before the path is built.
    virtual bool is_goal(tgba_run::step& last, const state* dest) = 0;

    // The step whose transition first reached each state.
    using father_map = std::map<const state*, tgba_run::step,
                                state_less_functor>;

    // Appends the path from start (a canonical state) to the source of
    // the goal transition to out and returns the goal's destination, or
    // returns null and leaves out alone when no goal is reachable.
    const state* find_path(const state* start, std::list<tgba_run::step>& out);

  protected:
    // The steps from start to last, each state duplicated for out.
    virtual void build_path(const father_map& father, tgba_run::step& last,
                            const state* start,
                            std::list<tgba_run::step>& out);

    const tgba* a_;
  };
}
