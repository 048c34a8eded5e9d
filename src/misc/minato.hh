#pragma once

#include <bdd.h>

#include <deque>
#include <stack>

namespace vesk
{
  // Enumerates an irredundant sum of products of a BDD one cube at a time,
  // by Minato's ISOP recursion run on an explicit stack: the caller may stop
  // early, and no recursion depth limit applies.  For every branching
  // variable x (in the package's variable order) the cubes with !x come
  // first, then those with x, then those without x.
  class irredundant_cover
  {
  public:
    // The cover of f over f's own variables.
    explicit irredundant_cover(bdd f);
    // The cover over the variables of the cube vars only: a yielded "cube"
    // is then a prefix conjoined with a residual function of the others.
    irredundant_cover(bdd f, bdd vars);

    // The next cube, or false once the enumeration is over.
    bdd next_cube();

    // Drops every remembered sub-problem (they are also dropped at each
    // garbage collection of the BDD package).
    static void forget_subproblems();

  private:
    struct step
    {
      bdd lower;
      bdd upper;
      int state = 0;
      bdd vars;
      bdd var_cube;
      bdd lower0;
      bdd upper0;
      bdd lower1;
      bdd upper1;
      bdd cover0;
      bdd cover1;
      // The sub-problem's key (node numbers of lower, upper and vars on
      // entry) and the memo generation it was taken in.
      int key_vars = 0;
      unsigned generation = 0;
    };

    void start(bdd f, bool own_vars, const bdd& vars);

    // What next_cube does with the top step, one function per state.
    bool open_step(step& l);
    void open_second_branch(step& l);
    void open_remainder(step& l);
    void join_covers(step& l);

    void open_first_branch(step& l, int x);
    bdd yield_upper();
    void push_step(const bdd& lower, const bdd& upper, const bdd& vars);

    std::deque<step> pending_;
    std::stack<bdd, std::deque<bdd>> cube_stack_;
    bdd last_cover_;
  };
}
