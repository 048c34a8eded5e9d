// A chain of a million states through the traversal and the converter.

#include "fasttgba/acc_dict.hh"
#include "fasttgba/ap_dict.hh"
#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgbaalgos/stats_dfs.hh"
#include "fasttgbaalgos/tgba2fasttgba.hh"
#include "support/automata.hh"
#include "support/fast_automata.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgba.hh"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vesk;

namespace
{
  // Chain length shared by both tests.
  constexpr int million = 1000000;

  // The chain 0 -> 1 -> ... -> n-1 (closed by n-1 -> 0 when asked) as an
  // ordinary automaton computed on the fly, every transition labelled p.
  class chain_tgba : public tgba
  {
  public:
    // p is claimed in the dictionary with this automaton as its owner.
    chain_tgba(bdd_dict* d, int n, bool cycle)
      : dict_(d), n_(n), cycle_(cycle), p_(test::prop_var(*d, "p", this))
    {
    }

    // Releases the variable claimed for p in the constructor.
    ~chain_tgba() override { dict_->release_all_vars_of(this); }

    class numbered : public state
    {
    public:
      explicit numbered(int n) : n_(n) {}
      int
      compare(const state* other) const override
      {
        int o = static_cast<const numbered*>(other)->n_;
        // Yields -1, 0 or 1 without subtracting the two numbers.
        return (n_ > o) - (n_ < o);
      }
      std::size_t hash_value() const override { return n_; }
      state* duplicate() const override { return new numbered(n_); }
      int n_;
    };

    state* initial_state() const override { return new numbered(0); }

    tgba_succ_iterator*
    successors(const state* s, const state*, const tgba*) const override
    {
      int n = static_cast<const numbered*>(s)->n_;
      // The next state inside the chain; from the last state, 0 when cycling, else -1, which the
      // iterator reads as having no successor.
      return new iterator(n + 1 < n_ ? n + 1 : cycle_ ? 0 : -1, p_);
    }

    bdd_dict* get_dict() const override { return dict_; }
    std::string
    state_to_string(const state* s) const override
    {
      return std::to_string(static_cast<const numbered*>(s)->n_);
    }
    // No acceptance conditions: the full set is false and its negation true.
    bdd all_acceptance_conditions() const override { return bddfalse; }
    bdd negated_acceptance_conditions() const override { return bddtrue; }

  protected:
    bdd compute_condition_union(const state*) const override { return p_; }
    bdd compute_condition_variables(const state*) const override { return p_; }

  private:
    class iterator : public tgba_succ_iterator
    {
    public:
      iterator(int dst, bdd p) : dst_(dst), p_(p) {}
      // Each state has at most one successor, and a negative destination means none.
      void to_first() override { done_ = dst_ < 0; }
      void to_next() override { done_ = true; }
      bool done() const override { return done_; }
      state* destination() const override { return new numbered(dst_); }
      bdd transition_condition() const override { return p_; }
      bdd transition_acceptance() const override { return bddfalse; }

    private:
      int dst_;
      bdd p_;
      bool done_ = true;
    };

    bdd_dict* dict_;
    int n_;
    bool cycle_;
    bdd p_;
  };

  std::string
  counts(const fasttgba* a)
  {
    // The report reads "states,transitions".
    stats_dfs s(a);
    s.traverse();
    return s.report();
  }
}

TEST(large, traversal_of_a_million_state_chain_and_cycle)
{
  test::fast_tables t;
  for (bool cycle : {false, true})
    {
      test::chain_automaton a(t, million, cycle);
      // The open chain has one transition fewer than states; the cycle has one per state.
      EXPECT_EQ(counts(&a), std::to_string(million) + ","
                              + std::to_string(cycle ? million : million - 1));
      // The walk must release every state it created.
      EXPECT_EQ(a.live(), 0);
    }
}

TEST(large, conversion_of_a_million_state_chain_and_cycle)
{
  bdd_dict dict;
  for (bool cycle : {false, true})
    {
      chain_tgba c(&dict, million, cycle);
      ap_dict aps;
      acc_dict accs;
      std::unique_ptr<fasttgbaexplicit> f(fasttgba_from_tgba(&c, aps, accs));
      // State n leads to n + 1 under p, the last one back to 1 or nowhere.
      bool linked = true;
      // The converter numbers states from 1 breadth first, so chain state k becomes k + 1 and a
      // cycle leads back to 1.
      for (int n = 1; n <= million; ++n)
        {
          const auto& out = f->make_state(n)->successors();
          // next is 0 when the state should have no successor.
          int next = n < million ? n + 1 : cycle ? 1 : 0;
          linked &= out.size() == (next ? 1u : 0u);
          // The front is read only when present, so a missing transition fails the check instead
          // of touching an empty list.
          if (next && !out.empty())
            linked &= out.front()->dst_->state_id() == next
              && out.front()->cube_.to_text() == "p";
        }
      EXPECT_TRUE(linked);
      // One component for the cycle, a million for the chain.
      const fast_explicit_state* first = f->make_state(1);
      const fast_explicit_state* last = f->make_state(million);
      // The first and last states share a component only on the cycle.
      EXPECT_EQ(first->scc_ == last->scc_, cycle);
      // Without acceptance conditions every cycle is accepting.
      EXPECT_EQ(first->get_strength(), cycle ? STRONG_SCC : NON_ACCEPTING_SCC);
      EXPECT_EQ(first->accepting_scc_, cycle);
    }
}
