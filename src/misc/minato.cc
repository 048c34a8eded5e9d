#include "misc/minato.hh"

#include "misc/bddop.hh"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <unordered_map>

namespace vesk
{
  namespace
  {
    // What the recursion computed for one sub-problem, keyed by the node
    // numbers of its bounds and of its variable set on entry.  Between two
    // garbage collections the package frees no node, so recomputing an
    // operation whose operands and result were built before finds every
    // node in its unique table and builds none: taking the result from
    // here instead leaves the node table (and every node number made
    // later) exactly as the recomputation would.  A collection frees the
    // nodes that only this memo still holds and recycles their numbers,
    // so the memo is dropped just before each collection marks the live
    // nodes; the nodes it held are then reclaimed as they would have been.
    struct subproblem
    {
      // The split (state 0).
      bool split_known = false;
      int var = 0;
      bdd vars_after;
      bdd lower0;
      bdd upper0;
      bdd lower1;
      bdd upper1;
      bdd lower_first;
      // The second branch (state 1).
      bool second_known = false;
      bdd lower_second;
      // The part without the variable (state 2).
      bool rest_known = false;
      bdd lower_rest;
      bdd upper_rest;
      // The joined cover (state 3).
      bool cover_known = false;
      bdd cover;
    };

    struct subproblem_key
    {
      int lower;
      int upper;
      int vars;

      bool operator==(const subproblem_key&) const = default;
    };

    struct subproblem_key_hash
    {
      std::size_t
      operator()(const subproblem_key& k) const
      {
        std::size_t h = static_cast<unsigned>(k.lower);
        h = h * 0x9e3779b97f4a7c15ull + static_cast<unsigned>(k.upper);
        h = h * 0x9e3779b97f4a7c15ull + static_cast<unsigned>(k.vars);
        return h ^ (h >> 29);
      }
    };

    using subproblem_map =
      std::unordered_map<subproblem_key, subproblem, subproblem_key_hash>;

    // Beyond this many sub-problems the memo starts afresh, so that its
    // memory stays bounded however long the package runs without a
    // collection.  Dropping it is always safe: it only costs recomputation.
    constexpr std::size_t memo_limit = 1u << 20;

    subproblem_map&
    memo()
    {
      static subproblem_map* m = new subproblem_map;
      return *m;
    }

    // The forced prefix of a function and what remains of it, remembered
    // by the same rule as the sub-problems: the prefix of a long cube is
    // a chain of conjunctions, each as long as the cube.
    struct split_prefix
    {
      bdd prefix;
      bdd rest;
    };

    std::unordered_map<int, split_prefix>&
    prefixes()
    {
      static auto* m = new std::unordered_map<int, split_prefix>;
      return *m;
    }

    // Counts the times the memo was dropped: a sub-problem taken before a
    // drop may name recycled nodes and neither reads nor writes the memo.
    unsigned memo_generation = 1;

    bddgbchandler chained_handler = nullptr;

    void
    drop_memo()
    {
      memo().clear();
      prefixes().clear();
      ++memo_generation;
    }

    // Called by the package before (pre != 0) and after each collection.
    // It builds no node.
    void
    on_collection(int pre, bddGbcStat* stat)
    {
      if (pre)
        drop_memo();
      if (chained_handler)
        chained_handler(pre, stat);
    }

    // Makes sure the memo hears of every collection, also if somebody
    // installed another handler meanwhile (that handler is kept, called
    // after ours).  A memo kept while our handler was away may hold nodes
    // that a collection recycled: it is dropped.
    void
    watch_collections()
    {
      bddgbchandler previous = bdd_gbc_hook(on_collection);
      if (previous != on_collection)
        {
          chained_handler = previous;
          drop_memo();
        }
    }

    // The two cofactors of g by the variable x.
    void
    cofactors(const bdd& g, int x, bdd& g0, bdd& g1)
    {
      int top = bdd_var(g);
      if (top == x)
        {
          g0 = bdd_low(g);
          g1 = bdd_high(g);
        }
      else if (top < x)
        {
          // Only with an explicit variable set: g's top variable is not
          // one we branch on.
          g0 = bdd_restrict(g, bdd_nithvar(x));
          g1 = bdd_restrict(g, bdd_ithvar(x));
        }
      else
        {
          g0 = g;
          g1 = g;
        }
    }

    // The memo entry of a step when it records the part whose flag is
    // given (split_known, ...), or null; also null when the step was taken
    // before the memo was last dropped, as its key may name recycled
    // nodes.  The step type is private to the cover, hence the templates.
    template<class step>
    const subproblem*
    remembered(const step& l, bool subproblem::*part)
    {
      if (l.generation != memo_generation)
        return nullptr;
      auto i = memo().find({l.lower.id(), l.upper.id(), l.key_vars});
      return i != memo().end() && i->second.*part ? &i->second : nullptr;
    }

    // Where to record what a step computed; null when it must not be.
    template<class step>
    subproblem*
    to_record(const step& l)
    {
      if (l.generation != memo_generation)
        return nullptr;
      if (memo().size() >= memo_limit)
        memo().clear();
      return &memo()[{l.lower.id(), l.upper.id(), l.key_vars}];
    }

    // The branching variable of a step: the first variable of l.vars that
    // is not before the top variables of both bounds.  l.vars loses it and
    // every variable before it (those occur in neither bound); -1 when
    // l.vars runs out first.
    template<class step>
    int
    choose_variable(step& l)
    {
      int least = std::min(bdd_var(l.lower), bdd_var(l.upper));
      for (;;)
        {
          assert(l.vars != bddfalse);
          int v = bdd_var(l.vars);
          l.vars = bdd_high(l.vars);
          if (v >= least)
            return v;
          if (l.vars == bddtrue)
            return -1;
        }
    }

    // Splits a step on x: the cofactors of both bounds.
    template<class step>
    void
    split(step& l, int x)
    {
      l.state = 1;
      l.var_cube = bdd_ithvar(x);
      cofactors(l.lower, x, l.lower0, l.lower1);
      cofactors(l.upper, x, l.upper0, l.upper1);
    }

    // Splits a step as the memo says, building no node; returns the
    // branching variable.
    template<class step>
    int
    split_as_remembered(step& l, const subproblem& m)
    {
      l.vars = m.vars_after;
      l.state = 1;
      l.var_cube = bdd_ithvar(m.var);
      l.lower0 = m.lower0;
      l.upper0 = m.upper0;
      l.lower1 = m.lower1;
      l.upper1 = m.upper1;
      return m.var;
    }
  }

  irredundant_cover::irredundant_cover(bdd f)
  {
    start(f, true, bddtrue);
  }

  irredundant_cover::irredundant_cover(bdd f, bdd vars)
  {
    start(f, false, vars);
  }

  void
  irredundant_cover::forget_subproblems()
  {
    drop_memo();
  }

  void
  irredundant_cover::start(bdd f, bool own_vars, const bdd& vars)
  {
    watch_collections();
    last_cover_ = bddfalse;
    bdd prefix;
    if (auto i = prefixes().find(f.id()); i != prefixes().end())
      {
        prefix = i->second.prefix;
        f = i->second.rest;
      }
    else
      {
        int key = f.id();
        unsigned generation = memo_generation;
        prefix = bdd_forced_prefix(f);
        if (generation == memo_generation)
          {
            if (prefixes().size() >= memo_limit)
              prefixes().clear();
            prefixes()[key] = {prefix, f};
          }
      }
    cube_stack_.push(prefix);
    // The package's support of a constant is false; the empty set is meant.
    if (own_vars)
      push_step(f, f,
                f == bddtrue || f == bddfalse ? bddtrue : bdd_support(f));
    else
      push_step(f, f, vars);
  }

  // Steps are made in place on the stack: a step holds eleven nodes, and
  // each copy would count eleven references up and down again.  The key
  // of the new step's sub-problem is taken here, before its variable set
  // is advanced.
  void
  irredundant_cover::push_step(const bdd& lower, const bdd& upper,
                               const bdd& vars)
  {
    step& s = pending_.emplace_back();
    s.lower = lower;
    s.upper = upper;
    s.vars = vars;
    s.key_vars = s.vars.id();
    s.generation = memo_generation;
  }

  // The recursion, one state of the top step at a time.  Every operation
  // that builds nodes from a step's bounds alone is looked up in the memo
  // first; the conjunctions with the cube stack depend on the path that
  // led here and are always made, in the order the recursion makes them.
  // The states' functions push new steps at the back of the deque, which
  // keeps the reference to the top step valid.
  bdd
  irredundant_cover::next_cube()
  {
    while (!pending_.empty())
      {
        step& l = pending_.back();
        switch (l.state)
          {
          case 0:
            if (!open_step(l))
              return yield_upper();
            break;
          case 1:
            open_second_branch(l);
            break;
          case 2:
            open_remainder(l);
            break;
          case 3:
            join_covers(l);
            break;
          default:
            assert(0);
          }
      }
    return bddfalse;
  }

  // State 0: drops a step that must cover nothing, or splits it and opens
  // its first branch.  False when the step is a leaf: its cover is its
  // upper bound.
  bool
  irredundant_cover::open_step(step& l)
  {
    if (l.lower == bddfalse)
      {
        last_cover_ = bddfalse;
        pending_.pop_back();
        return true;
      }
    if (l.vars == bddtrue || l.upper == bddtrue)
      return false;
    int x;
    if (const subproblem* m = remembered(l, &subproblem::split_known))
      x = split_as_remembered(l, *m);
    else if ((x = choose_variable(l)) >= 0)
      split(l, x);
    else
      return false;
    open_first_branch(l, x);
    return true;
  }

  // The first branch of a step split on x: the cubes with !x.
  void
  irredundant_cover::open_first_branch(step& l, int x)
  {
    // This conjunction may start a collection, which drops the memo: no
    // entry is held across it, and the branch's bound is looked up only
    // afterwards (the recursion makes that bound only afterwards too).
    cube_stack_.push(cube_stack_.top() & bdd_nithvar(x));
    bdd lower;
    if (const subproblem* m = remembered(l, &subproblem::split_known))
      lower = m->lower_first;
    else
      {
        lower = l.lower0 & !l.upper1;
        // A step split as the memo said is found again above unless a
        // collection intervened, and then it records nothing here.
        if (subproblem* r = to_record(l))
          {
            r->split_known = true;
            r->var = x;
            r->vars_after = l.vars;
            r->lower0 = l.lower0;
            r->upper0 = l.upper0;
            r->lower1 = l.lower1;
            r->upper1 = l.upper1;
            r->lower_first = lower;
          }
      }
    push_step(lower, l.upper0, l.vars);
  }

  // A leaf: its cover is its upper bound, conjoined with the path to it.
  bdd
  irredundant_cover::yield_upper()
  {
    last_cover_ = pending_.back().upper;
    pending_.pop_back();
    return cube_stack_.top() & last_cover_;
  }

  // State 1: the first branch is covered; the second one holds the cubes
  // with x.
  void
  irredundant_cover::open_second_branch(step& l)
  {
    l.state = 2;
    l.cover0 = last_cover_;
    cube_stack_.pop();
    cube_stack_.push(cube_stack_.top() & l.var_cube);
    bdd lower;
    if (const subproblem* m = remembered(l, &subproblem::second_known))
      lower = m->lower_second;
    else
      {
        lower = l.lower1 & !l.upper0;
        if (subproblem* r = to_record(l))
          {
            r->second_known = true;
            r->lower_second = lower;
          }
      }
    push_step(lower, l.upper1, l.vars);
  }

  namespace
  {
    // The bounds of the part of a step that neither branch covered.  Named
    // steps fix the order in which the nodes are made, which numbers them;
    // the right term has always come first.
    template<class step>
    void
    remainder_bounds(const step& l, bdd& lower, bdd& upper)
    {
      bdd both = l.upper0 & l.upper1;
      bdd not_cover1 = !l.cover1;
      bdd rest1 = l.lower1 & not_cover1;
      bdd not_cover0 = !l.cover0;
      bdd rest0 = l.lower0 & not_cover0;
      bdd rest = rest0 | rest1;
      lower = both & rest;
      upper = both;
    }

    // The cover of a step from those of its branches and of its remainder,
    // in named steps, right term first as always (see above).
    template<class step>
    bdd
    joined_cover(const step& l, const bdd& remainder_cover)
    {
      bdd with_var = l.cover1 & l.var_cube;
      bdd not_var = !l.var_cube;
      bdd without_var = l.cover0 & not_var;
      bdd left = remainder_cover | without_var;
      return left | with_var;
    }
  }

  // State 2: both branches are covered; what they left of the lower bound
  // is covered without x.
  void
  irredundant_cover::open_remainder(step& l)
  {
    l.state = 3;
    l.cover1 = last_cover_;
    cube_stack_.pop();
    bdd lower;
    bdd upper;
    if (const subproblem* m = remembered(l, &subproblem::rest_known))
      {
        lower = m->lower_rest;
        upper = m->upper_rest;
      }
    else
      {
        remainder_bounds(l, lower, upper);
        if (subproblem* r = to_record(l))
          {
            r->rest_known = true;
            r->lower_rest = lower;
            r->upper_rest = upper;
          }
      }
    push_step(lower, upper, l.vars);
  }

  // State 3: the step's cover joins its three parts' covers.
  void
  irredundant_cover::join_covers(step& l)
  {
    if (const subproblem* m = remembered(l, &subproblem::cover_known))
      last_cover_ = m->cover;
    else
      {
        last_cover_ = joined_cover(l, last_cover_);
        if (subproblem* r = to_record(l))
          {
            r->cover_known = true;
            r->cover = last_cover_;
          }
      }
    pending_.pop_back();
  }
}
