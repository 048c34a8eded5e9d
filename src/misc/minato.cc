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

    subproblem*
    find_subproblem(const subproblem_key& key)
    {
      auto i = memo().find(key);
      return i == memo().end() ? nullptr : &i->second;
    }

    subproblem&
    subproblem_to_fill(const subproblem_key& key)
    {
      if (memo().size() >= memo_limit)
        memo().clear();
      return memo()[key];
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
    step first;
    first.lower = f;
    first.upper = f;
    // The package's support of a constant is false; the empty set is meant.
    if (own_vars)
      first.vars = f == bddtrue || f == bddfalse ? bddtrue : bdd_support(f);
    else
      first.vars = vars;
    seal(pending_.emplace_back(std::move(first)));
  }

  // Steps are made in place on the stack: a step holds eleven nodes, and
  // each copy would count eleven references up and down again.
  irredundant_cover::step&
  irredundant_cover::new_step()
  {
    return pending_.emplace_back();
  }

  void
  irredundant_cover::seal(step& s)
  {
    s.key_vars = s.vars.id();
    s.generation = memo_generation;
  }

  namespace
  {
    // The memo entry of a step, or null when the step was taken before the
    // memo was last dropped.
    template<class step>
    subproblem*
    known(const step& l)
    {
      if (l.generation != memo_generation)
        return nullptr;
      return find_subproblem({l.lower.id(), l.upper.id(), l.key_vars});
    }

    // Where to record what a step computed; null when it must not be.
    template<class step>
    subproblem*
    to_record(const step& l)
    {
      if (l.generation != memo_generation)
        return nullptr;
      return &subproblem_to_fill({l.lower.id(), l.upper.id(), l.key_vars});
    }
  }

  // Every operation below that builds nodes from the bounds alone is
  // looked up in the memo first; the conjunctions with the cube stack
  // depend on the path that led here and are always made, in the order
  // the recursion makes them.
  bdd
  irredundant_cover::next_cube()
  {
    while (!pending_.empty())
      {
        step& l = pending_.back();
        switch (l.state)
          {
          case 0:
            {
              if (l.lower == bddfalse)
                {
                  last_cover_ = bddfalse;
                  pending_.pop_back();
                  continue;
                }
              bool yield = l.vars == bddtrue || l.upper == bddtrue;
              if (yield)
                {
                  last_cover_ = l.upper;
                  pending_.pop_back();
                  return cube_stack_.top() & last_cover_;
                }
              step* next = nullptr;
              if (subproblem* m = known(l); m && m->split_known)
                {
                  int x = m->var;
                  l.vars = m->vars_after;
                  l.state = 1;
                  l.var_cube = bdd_ithvar(x);
                  l.lower0 = m->lower0;
                  l.upper0 = m->upper0;
                  l.lower1 = m->lower1;
                  l.upper1 = m->upper1;
                  // This conjunction may start a collection, which drops
                  // the memo: m is not used past it, and the first branch's
                  // bound is not held across it (the recursion makes that
                  // bound only afterwards).
                  cube_stack_.push(cube_stack_.top() & bdd_nithvar(x));
                  next = &new_step();
                  if (subproblem* again = known(l); again && again->split_known)
                    next->lower = again->lower_first;
                  else
                    next->lower = l.lower0 & !l.upper1;
                }
              else
                {
                  int x = -1;
                  int least = std::min(bdd_var(l.lower), bdd_var(l.upper));
                  for (;;)
                    {
                      assert(l.vars != bddfalse);
                      int v = bdd_var(l.vars);
                      l.vars = bdd_high(l.vars);
                      if (v >= least)
                        {
                          x = v;
                          break;
                        }
                      // v occurs in neither bound.
                      if (l.vars == bddtrue)
                        {
                          yield = true;
                          break;
                        }
                    }
                  if (yield)
                    {
                      last_cover_ = l.upper;
                      pending_.pop_back();
                      return cube_stack_.top() & last_cover_;
                    }
                  l.state = 1;
                  l.var_cube = bdd_ithvar(x);
                  cofactors(l.lower, x, l.lower0, l.lower1);
                  cofactors(l.upper, x, l.upper0, l.upper1);
                  cube_stack_.push(cube_stack_.top() & bdd_nithvar(x));
                  next = &new_step();
                  next->lower = l.lower0 & !l.upper1;
                  if (subproblem* r = to_record(l))
                    {
                      r->split_known = true;
                      r->var = x;
                      r->vars_after = l.vars;
                      r->lower0 = l.lower0;
                      r->upper0 = l.upper0;
                      r->lower1 = l.lower1;
                      r->upper1 = l.upper1;
                      r->lower_first = next->lower;
                    }
                }
              next->upper = l.upper0;
              next->vars = l.vars;
              // l is a reference into the deque: it stays valid across a
              // push at the back.
              seal(*next);
              continue;
            }
          case 1:
            {
              l.state = 2;
              l.cover0 = last_cover_;
              cube_stack_.pop();
              cube_stack_.push(cube_stack_.top() & l.var_cube);
              step& next = new_step();
              if (subproblem* m = known(l); m && m->second_known)
                next.lower = m->lower_second;
              else
                {
                  next.lower = l.lower1 & !l.upper0;
                  if (subproblem* r = to_record(l))
                    {
                      r->second_known = true;
                      r->lower_second = next.lower;
                    }
                }
              next.upper = l.upper1;
              next.vars = l.vars;
              seal(next);
              continue;
            }
          case 2:
            {
              l.state = 3;
              l.cover1 = last_cover_;
              cube_stack_.pop();
              step& next = new_step();
              if (subproblem* m = known(l); m && m->rest_known)
                {
                  next.lower = m->lower_rest;
                  next.upper = m->upper_rest;
                }
              else
                {
                  bdd both = l.upper0 & l.upper1;
                  // Named steps fix the order in which the nodes are made,
                  // which numbers them; the right term has always come
                  // first.
                  bdd not_cover1 = !l.cover1;
                  bdd rest1 = l.lower1 & not_cover1;
                  bdd not_cover0 = !l.cover0;
                  bdd rest0 = l.lower0 & not_cover0;
                  bdd rest = rest0 | rest1;
                  next.lower = both & rest;
                  next.upper = both;
                  if (subproblem* r = to_record(l))
                    {
                      r->rest_known = true;
                      r->lower_rest = next.lower;
                      r->upper_rest = next.upper;
                    }
                }
              next.vars = l.vars;
              seal(next);
              continue;
            }
          case 3:
            {
              if (subproblem* m = known(l); m && m->cover_known)
                last_cover_ = m->cover;
              else
                {
                  // In named steps, right term first as always (see above).
                  bdd with_var = l.cover1 & l.var_cube;
                  bdd not_var = !l.var_cube;
                  bdd without_var = l.cover0 & not_var;
                  bdd left = last_cover_ | without_var;
                  last_cover_ = left | with_var;
                  if (subproblem* r = to_record(l))
                    {
                      r->cover_known = true;
                      r->cover = last_cover_;
                    }
                }
              pending_.pop_back();
              continue;
            }
          default:
            assert(0);
          }
      }
    return bddfalse;
  }
}
