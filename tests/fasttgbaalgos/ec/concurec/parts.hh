#pragma once

// Instance factories for the parallel check's tests: a factory whose parts
// are given automata, and a product of a random system with a random
// property whose SCCs are classified soundly (a weak accepting SCC has
// every mark on every inner edge, a terminal SCC is one state with a
// true, fully marked self-loop and no other edge, and the system has no
// dead end), so that the parts' workers may only find real counterexamples.

#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgba/fasttgba_product.hh"
#include "fasttgbaalgos/ec/ec.hh"
#include "support/fast_automata.hh"

#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace vesk::test
{
  class parts_instance : public instance_automaton
  {
  public:
    parts_instance(const fasttgba* whole, const fasttgba* strong,
                   const fasttgba* weak, const fasttgba* terminal)
      : whole_(whole), strong_(strong), weak_(weak), terminal_(terminal)
    {
    }
    const fasttgba* whole_automaton() const override { return whole_; }
    const fasttgba* strong_part() const override { return strong_; }
    const fasttgba* weak_part() const override { return weak_; }
    const fasttgba* terminal_part() const override { return terminal_; }

  private:
    const fasttgba* whole_;
    const fasttgba* strong_;
    const fasttgba* weak_;
    const fasttgba* terminal_;
  };

  // Parts given as automata; a null part is one the factory does not
  // offer.
  class parts_factory : public instance_automaton_factory
  {
  public:
    parts_factory(const fasttgba* whole, const fasttgba* strong,
                  const fasttgba* weak, const fasttgba* terminal)
      : whole_(whole), strong_(strong), weak_(weak), terminal_(terminal)
    {
    }
    instance_automaton*
    make_instance() override
    {
      return new parts_instance(whole_, strong_, weak_, terminal_);
    }
    bool has_weak_part() const override { return weak_; }
    bool has_strong_part() const override { return strong_; }
    bool has_terminal_part() const override { return terminal_; }

  private:
    const fasttgba* whole_;
    const fasttgba* strong_;
    const fasttgba* weak_;
    const fasttgba* terminal_;
  };

  inline const fast_explicit_state*
  right_of(const fasttgba_state* s)
  {
    auto p = dynamic_cast<const fast_product_state*>(s);
    return p ? dynamic_cast<const fast_explicit_state*>(p->right_state())
             : nullptr;
  }

  // A product without its transitions into terminal states, and without
  // the marks of the transitions inside weak accepting SCCs: what is left
  // for the strong part's workers.
  class strong_view : public fasttgba
  {
  public:
    explicit strong_view(const fasttgba* a) : a_(a) {}

    class iterator : public fasttgba_succ_iterator
    {
    public:
      iterator(fasttgba_succ_iterator* in, const fasttgba_state* src)
        : in_(in), src_(right_of(src))
      {
      }
      void
      to_first() override
      {
        in_->to_first();
        skip();
      }
      void
      to_next() override
      {
        in_->to_next();
        skip();
      }
      bool done() const override { return in_->done(); }
      const fasttgba_state* destination() const override { return in_->destination(); }
      cube condition_cube() const override { return in_->condition_cube(); }
      markset
      acceptance_marks() const override
      {
        markset m = in_->acceptance_marks();
        return strip_ ? markset(m.get_acc()) : m;
      }

    private:
      void
      skip()
      {
        for (; !in_->done(); in_->to_next())
          {
            const fasttgba_state* d = in_->destination();
            const fast_explicit_state* r = right_of(d);
            bool keep = r->get_strength() != TERMINAL_SCC;
            strip_ = r->get_strength() == WEAK_SCC && src_->scc_ == r->scc_;
            d->release_reference();
            if (keep)
              return;
          }
      }

      std::unique_ptr<fasttgba_succ_iterator> in_;
      const fast_explicit_state* src_;
      bool strip_ = false;
    };

    const fasttgba_state* initial_state() const override { return a_->initial_state(); }
    fasttgba_succ_iterator*
    successors(const fasttgba_state* s) const override
    {
      return new iterator(a_->successors(s), s);
    }
    fasttgba_succ_iterator*
    shuffled_successors(const fasttgba_state* s, int seed) const override
    {
      return new iterator(a_->shuffled_successors(s, seed), s);
    }
    ap_dict& get_dict() const override { return a_->get_dict(); }
    acc_dict& get_acc() const override { return a_->get_acc(); }
    std::string
    state_to_string(const fasttgba_state* s) const override
    {
      return a_->state_to_string(s);
    }
    std::string
    transition_to_string(const fasttgba_succ_iterator* it) const override
    {
      return a_->transition_to_string(it);
    }
    markset full_markset() const override { return a_->full_markset(); }
    unsigned
    number_of_acceptance_marks() const override
    {
      return a_->number_of_acceptance_marks();
    }

  private:
    const fasttgba* a_;
  };

  // Classifies the SCCs of an explicit automaton over n states (ids 0 to
  // n - 1) given by its edges, as described at the top.
  inline void
  classify_sccs(fasttgbaexplicit& a, int n, const std::vector<fast_edge>& edges,
                int marks)
  {
    std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
    for (const fast_edge& e : edges)
      reach[e.src][e.dst] = true;
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i)
        if (reach[i][k])
          for (int j = 0; j < n; ++j)
            if (reach[k][j])
              reach[i][j] = true;
    std::vector<int> scc(n, -1);
    int count = 0;
    for (int s = 0; s < n; ++s)
      if (scc[s] < 0)
        {
          scc[s] = count;
          for (int t = s + 1; t < n; ++t)
            if (reach[s][t] && reach[t][s])
              scc[t] = count;
          ++count;
        }
    std::vector<bool> inner(count, false), all_marked(count, true),
      leaves(count, false), true_loop(count, false);
    std::vector<int> size(count, 0);
    for (int s = 0; s < n; ++s)
      ++size[scc[s]];
    for (const fast_edge& e : edges)
      {
        int c = scc[e.src];
        if (scc[e.dst] != c)
          {
            leaves[c] = true;
            continue;
          }
        inner[c] = true;
        if (static_cast<int>(e.marks.size()) != marks)
          all_marked[c] = false;
        if (e.lits.empty() && static_cast<int>(e.marks.size()) == marks)
          true_loop[c] = true;
      }
    for (int s = 0; s < n; ++s)
      {
        int c = scc[s];
        fast_explicit_state* st = a.make_state(s);
        st->scc_ = c;
        st->accepting_scc_ = false;
        st->set_strength(STRONG_SCC);
        if (!inner[c])
          st->set_strength(NON_ACCEPTING_SCC);
        else if (size[c] == 1 && true_loop[c] && !leaves[c])
          {
            st->set_strength(TERMINAL_SCC);
            st->accepting_scc_ = true;
          }
        else if (all_marked[c])
          {
            st->set_strength(WEAK_SCC);
            st->accepting_scc_ = true;
          }
      }
  }

  // A random system (no dead end, no marks) times a random property with a
  // weak accepting pair of states and a terminal state; every part is
  // offered.
  struct decomposed_product
  {
    std::unique_ptr<fasttgbaexplicit> system;
    std::unique_ptr<fasttgbaexplicit> property;
    std::unique_ptr<fasttgba_product> product;
    std::unique_ptr<strong_view> strong;
    std::unique_ptr<parts_factory> factory;
    // The same parts with the strong view as the whole automaton: the
    // strong workers never see a cycle of the weak or terminal part, so
    // only the workers of those parts can find it.
    std::unique_ptr<parts_factory> parts_only;

    decomposed_product(fast_tables& t, std::mt19937& gen, int system_states,
                       int property_states, int marks)
    {
      std::vector<fast_edge> sys =
        random_edges(gen, system_states, 2, 0, 2.0 / system_states);
      for (int s = 0; s < system_states; ++s)
        sys.push_back({s, (s + 1) % system_states});
      system = make_explicit(t, 0, sys);
      // Property states: 0 .. k-1 random, then w0, w1 (weak), then T.
      int k = property_states;
      int w0 = k, w1 = k + 1, term = k + 2;
      std::vector<fast_edge> prop =
        random_edges(gen, k, 2, marks, 1.5 / k);
      std::vector<int> all;
      for (int m = 0; m < marks; ++m)
        all.push_back(m);
      std::uniform_int_distribution<int> pick(0, k - 1);
      std::uniform_int_distribution<int> coin(0, 3);
      prop.push_back({w0, w1, {}, all});
      prop.push_back({w1, w0, {{0, true}}, all});
      prop.push_back({term, term, {}, all});
      if (coin(gen))
        prop.push_back({pick(gen), w0, {{1, coin(gen) % 2 == 0}}});
      if (coin(gen) == 0)
        prop.push_back({w1, pick(gen)});
      if (coin(gen))
        prop.push_back({pick(gen), term, {{0, false}}});
      property = make_explicit(t, 0, prop);
      classify_sccs(*property, k + 3, prop, marks);
      product = std::make_unique<fasttgba_product>(system.get(), property.get());
      strong = std::make_unique<strong_view>(product.get());
      factory = std::make_unique<parts_factory>(product.get(), strong.get(),
                                                product.get(), product.get());
      parts_only = std::make_unique<parts_factory>(
        strong.get(), strong.get(), product.get(), product.get());
    }
  };
}
