/*
 * Test helpers for fast automata: fast_tables owns the proposition and mark tables and turns
 * literal and mark lists into cubes and marksets, which make_explicit and counting_automaton both
 * use to label edges. counting_automaton serves an edge list on the fly, handing out
 * reference-counted states that adjust a shared live counter, and chain_automaton reuses its
 * states while replacing the edges with a computed chain. random_edges produces edge lists for
 * either form. explore_graph reads any fast automaton through its interface into arc lists, and
 * brute_force derives a verdict and SCC count from them by transitive closure. The tables are held
 * by reference, so a fast_tables must outlive every automaton built on it.
 */
#pragma once

// Fast automata for the tests: explicit ones built from edge lists, an
// on-the-fly one that counts the states it hands out, random ones, and an
// independent emptiness reference by mutual reachability.

#include "fasttgba/acc_dict.hh"
#include "fasttgba/ap_dict.hh"
#include "fasttgba/cube.hh"
#include "fasttgba/fasttgba.hh"
#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgba/markset.hh"
#include "ltlast/atomic_prop.hh"
#include "support/formulas.hh"

#include <cassert>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vesk::test
{
  // A literal: proposition id and whether it must be true.
  using fast_literal = std::pair<int, bool>;

  // An edge between numbered states: each literal sets one proposition in the edge's cube, and
  // each mark is an index into the acceptance table; an empty list leaves the cube or markset
  // untouched.
  struct fast_edge
  {
    int src;
    int dst;
    std::vector<fast_literal> lits = {};
    std::vector<int> marks = {};
  };

  // prefix followed by i in decimal, so numbered("p", 3) gives "p3".
  inline std::string
  numbered(const char* prefix, int i)
  {
    std::string res = prefix;
    res += std::to_string(i);
    return res;
  }

  // Two tables with propositions p0.. and marks m0.. registered in order
  // (or the names given).
  struct fast_tables
  {
    ap_dict aps;
    acc_dict accs;

    // Propositions are registered before marks, each group in increasing i; with zero counts the
    // tables start empty and add_prop or register_name can fill them later.
    explicit fast_tables(int props = 0, int marks = 0)
    {
      for (int i = 0; i < props; ++i)
        add_prop(numbered("p", i));
      for (int i = 0; i < marks; ++i)
        accs.register_name(numbered("m", i));
    }

    // The id comes from looking up the atomic formula in aps; the helper's own reference to the
    // formula is released once the id is known.
    int
    add_prop(const std::string& name)
    {
      ltl::formula* f = prop(name);
      int id = aps.proposition_id(dynamic_cast<const ltl::atomic_prop*>(f));
      f->release();
      return id;
    }

    // Literal {0, true} assigns p0 true and {1, false} assigns p1 false; propositions that are not
    // listed keep whatever a fresh cube holds.
    cube
    make_cube(const std::vector<fast_literal>& lits) const
    {
      cube c(aps);
      for (auto [p, positive] : lits)
        if (positive)
          c.assign_true(p);
        else
          c.assign_false(p);
      return c;
    }

    markset
    make_marks(const std::vector<int>& marks) const
    {
      markset m(accs);
      for (int i : marks)
        m.include_mark(i);
      return m;
    }
  };

  // The initial state is created first, so it exists even when no edge touches it; transitions are
  // added in the order of edges.
  inline std::unique_ptr<fasttgbaexplicit>
  make_explicit(fast_tables& t, int initial, const std::vector<fast_edge>& edges)
  {
    auto a = std::make_unique<fasttgbaexplicit>(t.aps, t.accs);
    a->make_state(initial);
    for (const fast_edge& e : edges)
      a->make_transition(e.src, e.dst, t.make_cube(e.lits),
                         t.make_marks(e.marks));
    return a;
  }

  // An on-the-fly automaton over an edge list: every state it hands out is
  // a new object that release_reference() deletes at its last reference,
  // so a state given back too often is a double free (ASan) and one never
  // given back shows in live().
  class counting_automaton : public fasttgba
  {
  public:
    counting_automaton(fast_tables& t, int initial, std::vector<fast_edge> edges)
      : t_(t), initial_(initial), edges_(std::move(edges))
    {
    }

    class numbered_state final : public fasttgba_state
    {
    public:
      // live points at the owning automaton's counter, which rises here and falls in the private
      // destructor, so live() counts the states still alive.
      numbered_state(int n, int* live) : n_(n), live_(live) { ++*live_; }

      int
      compare_to(const fasttgba_state* other) const override
      {
        int o = dynamic_cast<const numbered_state*>(other)->n_;
        // A three-way sign rather than a difference: numbers 2 and 5 give 0 - 1 = -1, and equal
        // numbers give 0.
        return (n_ > o) - (n_ < o);
      }
      std::size_t hash_value() const override { return n_; }
      // Each new state begins with one reference (refs_ = 1); every add_reference needs a matching
      // release_reference.
      const fasttgba_state*
      add_reference() const override
      {
        ++refs_;
        return this;
      }
      // The last release deletes the object; the destructor is private, so this is the only way a
      // state ends.
      void
      release_reference() const override
      {
        assert(refs_ > 0);
        if (--refs_ == 0)
          delete this;
      }
      int number() const { return n_; }

    private:
      ~numbered_state() override { --*live_; }

      int n_;
      int* live_;
      mutable int refs_ = 1;
    };

    const fasttgba_state*
    initial_state() const override
    {
      return new numbered_state(initial_, &live_);
    }

    fasttgba_succ_iterator*
    successors(const fasttgba_state* s) const override
    {
      // Counted so tests can tell whether a caller used plain or shuffled successors.
      ++successor_requests;
      return new iterator(this, number_of(s));
    }

    // The seed is ignored: the order matches successors(), and only the counter differs.
    fasttgba_succ_iterator*
    shuffled_successors(const fasttgba_state* s, int) const override
    {
      ++shuffled_requests;
      return new iterator(this, number_of(s));
    }

    ap_dict& get_dict() const override { return t_.aps; }
    acc_dict& get_acc() const override { return t_.accs; }

    std::string
    state_to_string(const fasttgba_state* s) const override
    {
      return numbered("s", number_of(s));
    }

    std::string
    transition_to_string(const fasttgba_succ_iterator* it) const override
    {
      return transition_text(it->condition_cube(), it->acceptance_marks());
    }

    // Complementing the empty markset of the table yields every mark.
    markset full_markset() const override { return ~markset(t_.accs); }
    unsigned
    number_of_acceptance_marks() const override
    {
      return t_.accs.size();
    }

    static int
    number_of(const fasttgba_state* s)
    {
      return dynamic_cast<const numbered_state*>(s)->number();
    }

    int live() const { return live_; }
    // A new counted state numbered n, with one reference.
    const fasttgba_state*
    state_numbered(int n) const
    {
      return new numbered_state(n, &live_);
    }
    mutable int successor_requests = 0;
    mutable int shuffled_requests = 0;

  private:
    class iterator final : public fasttgba_succ_iterator
    {
    public:
      iterator(const counting_automaton* a, int src) : a_(a), src_(src) {}

      // Moves to the first edge in list order whose source is src_; to_next continues from the
      // edge after the current one.
      void
      to_first() override
      {
        i_ = 0;
        skip();
      }
      void
      to_next() override
      {
        ++i_;
        skip();
      }
      bool done() const override { return i_ >= a_->edges_.size(); }
      const fasttgba_state*
      destination() const override
      {
        // Each call allocates a new state holding one reference, which the caller must release.
        return new numbered_state(a_->edges_[i_].dst, &a_->live_);
      }
      // The cube and markset are rebuilt from the edge's lists on every call.
      cube
      condition_cube() const override
      {
        return a_->t_.make_cube(a_->edges_[i_].lits);
      }
      markset
      acceptance_marks() const override
      {
        return a_->t_.make_marks(a_->edges_[i_].marks);
      }

    private:
      void
      skip()
      {
        while (i_ < a_->edges_.size() && a_->edges_[i_].src != src_)
          ++i_;
      }

      const counting_automaton* a_;
      int src_;
      std::size_t i_ = 0;
    };

    fast_tables& t_;
    int initial_;
    std::vector<fast_edge> edges_;
    // Mutable because the const methods that hand out states must update it.
    mutable int live_ = 0;
  };

  // The chain 0 -> 1 -> ... -> n-1, closed into a cycle by n-1 -> 0 when
  // asked, computed on the fly with counted states; the transition into 0
  // carries every mark of the table.
  class chain_automaton : public counting_automaton
  {
  public:
    // The base gets an empty edge list and is used only for its counted states; the tables are
    // stored again here because the base keeps its reference private.
    chain_automaton(fast_tables& t, int n, bool cycle)
      : counting_automaton(t, 0, {}), t_(t), n_(n), cycle_(cycle)
    {
    }

    fasttgba_succ_iterator*
    successors(const fasttgba_state* s) const override
    {
      return new iterator(this, number_of(s));
    }

    fasttgba_succ_iterator*
    shuffled_successors(const fasttgba_state* s, int) const override
    {
      return successors(s);
    }

  private:
    class iterator final : public fasttgba_succ_iterator
    {
    public:
      // With n = 3, state 0 leads to 1 and 1 leads to 2, while 2 leads to 0 when cycle is set and
      // to -1 otherwise, meaning no successor.
      iterator(const chain_automaton* a, int src)
        : a_(a), dst_(src + 1 < a->n_ ? src + 1 : a->cycle_ ? 0 : -1)
      {
      }

      // At most one successor: to_first reports done only when dst_ is -1, and to_next always ends
      // the iteration.
      void to_first() override { done_ = dst_ < 0; }
      void to_next() override { done_ = true; }
      bool done() const override { return done_; }
      const fasttgba_state*
      destination() const override
      {
        return a_->state_numbered(dst_);
      }
      cube condition_cube() const override { return cube(a_->t_.aps); }
      markset
      acceptance_marks() const override
      {
        markset m(a_->t_.accs);
        // Every mark on the transition into state 0, and none on the others.
        return dst_ == 0 ? ~m : m;
      }

    private:
      const chain_automaton* a_;
      int dst_;
      bool done_ = true;
    };

    fast_tables& t_;
    int n_;
    bool cycle_;
  };

  // A random edge list over states 0..n-1 (state 0 initial), each literal
  // over props propositions and each mark among marks marks.
  inline std::vector<fast_edge>
  random_edges(std::mt19937& gen, int n, int props, int marks, double density)
  {
    // For each ordered pair the number of parallel edges is geometric: the first edge appears with
    // probability density, and each further one needs another draw under a halved bound (0.4, then
    // 0.2, then 0.1).
    std::vector<fast_edge> edges;
    std::uniform_real_distribution<double> unit(0, 1);
    for (int s = 0; s < n; ++s)
      for (int d = 0; d < n; ++d)
        for (double p = density; unit(gen) < p; p *= 0.5)
          {
            fast_edge e{s, d};
            // Each proposition is a positive literal with chance 0.25, a negative one with chance
            // 0.25, and otherwise absent.
            for (int p = 0; p < props; ++p)
              {
                double r = unit(gen);
                if (r < 0.25)
                  e.lits.emplace_back(p, true);
                else if (r < 0.5)
                  e.lits.emplace_back(p, false);
              }
            for (int m = 0; m < marks; ++m)
              if (unit(gen) < 0.4)
                e.marks.push_back(m);
            edges.push_back(e);
          }
    return edges;
  }

  // The reachable graph of a fast automaton, states numbered in discovery
  // order (the initial state is 0), read through its interface only.
  struct explored_graph
  {
    struct arc
    {
      int dst;
      markset marks;
    };
    std::vector<std::vector<arc>> arcs;
    std::size_t mark_count = 0;
  };

  // Depth-first over a stack; states are identified by the hash and equality functors, so equal
  // states reached twice get a single number.
  inline explored_graph
  explore_graph(const fasttgba& a)
  {
    explored_graph g;
    g.mark_count = a.get_acc().size();
    std::unordered_map<const fasttgba_state*, int, fasttgba_state_ptr_hash,
                       fasttgba_state_ptr_equal>
      number;
    std::vector<const fasttgba_state*> todo;
    const fasttgba_state* init = a.initial_state();
    number.emplace(init, 0);
    todo.push_back(init);
    g.arcs.emplace_back();
    while (!todo.empty())
      {
        const fasttgba_state* s = todo.back();
        todo.pop_back();
        int sn = number.at(s);
        std::unique_ptr<fasttgba_succ_iterator> it(a.successors(s));
        for (it->to_first(); !it->done(); it->to_next())
          {
            const fasttgba_state* d = it->destination();
            // A newly seen state receives the next number, number.size(), and a new empty arc row,
            // keeping row indices equal to state numbers; for a state already known, i points to
            // its existing entry and the duplicate is released.
            auto [i, inserted] = number.emplace(d, int(number.size()));
            if (inserted)
              {
                todo.push_back(d);
                g.arcs.emplace_back();
              }
            else
              d->release_reference();
            g.arcs[sn].push_back({i->second, it->acceptance_marks()});
          }
      }
    // Every state kept as a key, including the initial one, gives back the reference it was stored
    // with.
    for (auto& [s, n] : number)
      s->release_reference();
    return g;
  }

  // The verdict and SCC count of an explored graph, by mutual reachability:
  // the language is non-empty when some class of mutually reachable states
  // has an inner arc and its inner arcs carry every mark.
  struct reference_answer
  {
    bool nonempty;
    int scc_count;
  };

  // Warshall's closure builds reach; then each state without a class opens a new one, and every
  // later state mutually reachable with it joins that class.
  inline reference_answer
  brute_force(const explored_graph& g)
  {
    std::size_t n = g.arcs.size();
    std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
    for (std::size_t s = 0; s < n; ++s)
      for (const auto& a : g.arcs[s])
        reach[s][a.dst] = true;
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t i = 0; i < n; ++i)
        if (reach[i][k])
          for (std::size_t j = 0; j < n; ++j)
            if (reach[k][j])
              reach[i][j] = true;
    reference_answer res{false, 0};
    std::vector<int> cls(n, -1);
    for (std::size_t s = 0; s < n; ++s)
      {
        if (cls[s] >= 0)
          continue;
        cls[s] = res.scc_count;
        for (std::size_t t = s + 1; t < n; ++t)
          if (reach[s][t] && reach[t][s])
            cls[t] = res.scc_count;
        ++res.scc_count;
      }
    std::map<int, std::set<int>> marks;
    std::set<int> cyclic;
    // An arc whose two ends share a class, a self-loop included, makes that class cyclic and adds
    // its marks to the class.
    for (std::size_t s = 0; s < n; ++s)
      for (const auto& a : g.arcs[s])
        if (cls[s] == cls[a.dst])
          {
            cyclic.insert(cls[s]);
            for (std::size_t m = 0; m < g.mark_count; ++m)
              if (a.marks.is_marked(int(m)))
                marks[cls[s]].insert(int(m));
          }
    // With mark_count 2, a class whose inner arcs carry {0} and {1} gathers two marks and makes
    // the answer non-empty; with no marks, any cyclic class does.
    for (int c : cyclic)
      if (marks[c].size() == g.mark_count)
        res.nonempty = true;
    return res;
  }

  inline reference_answer
  brute_force(const fasttgba& a)
  {
    return brute_force(explore_graph(a));
  }
}
