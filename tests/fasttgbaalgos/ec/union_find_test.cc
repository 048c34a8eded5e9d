/*
 * Checks the union-find structures against a model and against directed cases. A randomized run
 * compares the base form, LRPC and MS with a plain partition kept beside each structure. Directed
 * tests then check how marks merge, how dead sets behave, what the statistics count, how the Dead
 * form recycles identifiers, and what clear releases. Every state comes from a fixture whose
 * counter shows any state left unreleased, so the counter must be back at zero once each structure
 * is destroyed. Misuse is checked through death tests that match the failing assertion in
 * union_find.cc.
 */
#include "fasttgbaalgos/ec/union_find.hh"
#include "support/death.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace vesk;
using test::counting_automaton;
using test::fast_tables;

namespace
{
  // Hands out counted states, so that a state never given back shows in
  // count.
  struct fixture
  {
    // No propositions and two acceptance marks, so marks 0 and 1 together are the full set that
    // all() checks in the marks test.
    fast_tables t{0, 2};
    // Number of states handed out and not yet released; each test expects it back at 0 after its
    // structures are gone.
    int count = 0;

    // A new state numbered n, with one reference for the caller.
    const fasttgba_state*
    state(int n)
    {
      return new counting_automaton::numbered_state(n, &count);
    }
  };

  using maker = std::function<std::unique_ptr<union_find>(acc_dict&)>;

  // Builds a maker that constructs U on a given acc_dict, so the random test can loop over forms
  // through a base-class pointer.
  template <typename U>
  maker
  make()
  {
    return [](acc_dict& d) { return std::unique_ptr<union_find>(new U(d)); };
  }
}

TEST(union_find, every_form_agrees_with_a_partition_on_random_unions)
{
  // The base, LRPC and MS against a plain partition: add, unite and make
  // dead at random; no identifier is recycled in these forms.
  for (maker m : {make<union_find>(), make<setOfDisjointSetsIPC_LRPC>(),
                  make<setOfDisjointSetsIPC_LRPC_MS>()})
    {
      // The same seed for each form, and draws depend only on the model, so all three forms face
      // one identical sequence of operations.
      std::mt19937 gen(3);
      fixture f;
      {
        std::unique_ptr<union_find> uf = m(f.t.accs);
        std::vector<const fasttgba_state*> states;
        // block[i] is the model's set label for states[i]; a new state is labelled by its own
        // index, so dead_block's 200 entries hold while fewer than 200 states are added.
        std::vector<int> block;
        std::vector<bool> dead_block(200, false);
        for (int step = 0; step < 400; ++step)
          {
            // Op 0 adds a state (forced while fewer than two exist), 1 unites, 2 makes dead with
            // odds of one in eight, and 3 only rechecks.
            unsigned op = gen() % 4;
            if (op == 0 || states.size() < 2)
              {
                // States are numbered by their index, and a state not yet added reports status 2.
                const fasttgba_state* s = f.state(int(states.size()));
                EXPECT_EQ(uf->state_status(s), 2);
                uf->add(s);
                states.push_back(s);
                block.push_back(int(states.size()) - 1);
                continue;
              }
            std::size_t x = gen() % states.size();
            std::size_t y = gen() % states.size();
            // Only two live sets are united, since the model has no rule for merging with a dead
            // set.
            if (op == 1 && !dead_block[block[x]] && !dead_block[block[y]])
              {
                uf->unite(states[x], states[y]);
                // Relabels y's whole set with x's label; when both already share a label, nothing
                // changes.
                int from = block[y];
                for (int& b : block)
                  if (b == from)
                    b = block[x];
              }
            else if (op == 2 && gen() % 8 == 0)
              {
                uf->make_dead(states[x]);
                // The whole model set of x turns dead, because make_dead kills the set rather than
                // one state.
                dead_block[block[x]] = true;
              }
            // After every step, each state's deadness and status (1 dead, 0 live) must match the
            // model, and every added state stays contained.
            for (std::size_t i = 0; i < states.size(); ++i)
              {
                bool dead = dead_block[block[i]];
                ASSERT_EQ(uf->is_dead(states[i]), dead);
                ASSERT_EQ(uf->state_status(states[i]), dead ? 1 : 0);
                ASSERT_TRUE(uf->contains(states[i]));
              }
            // Membership is compared only when both sets are live.
            if (!dead_block[block[x]] && !dead_block[block[y]])
              {
                ASSERT_EQ(uf->in_same_set(states[x], states[y]),
                          block[x] == block[y]);
              }
          }
        EXPECT_EQ(uf->state_count(), int(states.size()));
        // id_count runs one past the number of states added.
        EXPECT_EQ(uf->id_count(), int(states.size()) + 1);
      }
      // Destroying the structure must release every state it took, because the test kept no
      // reference of its own.
      EXPECT_EQ(f.count, 0);
    }
}

TEST(union_find, marks_gather_whichever_root_survives)
{
  fixture f;
  {
    union_find uf(f.t.accs);
    const fasttgba_state* a = f.state(1);
    const fasttgba_state* b = f.state(2);
    const fasttgba_state* c = f.state(3);
    uf.add(a);
    uf.add(b);
    uf.add(c);
    uf.add_marks(a, f.t.make_marks({0}));
    uf.add_marks(b, f.t.make_marks({1}));
    EXPECT_TRUE(uf.marks_of(c).none());
    // After uniting, both members read the union of marks 0 and 1, whichever root remains.
    uf.unite(b, a);
    EXPECT_EQ(uf.marks_of(a).marks_to_string(), "0[m0] 1[m1] ");
    EXPECT_EQ(uf.marks_of(b).marks_to_string(), "0[m0] 1[m1] ");
    uf.unite(c, a);
    // c joins late and still gets both marks, which with two marks is the full set.
    EXPECT_TRUE(uf.marks_of(c).all());
    // Uniting members of one set changes nothing.
    uf.unite(a, c);
    EXPECT_TRUE(uf.in_same_set(a, b));
    // Identifier 0 is its own root in the base form.
    EXPECT_EQ(uf.find_root(0), 0);
    // Killing b kills its whole set, c included.
    uf.make_dead(b);
    EXPECT_TRUE(uf.is_dead(c));
    // A dead set keeps its marks.
    EXPECT_TRUE(uf.marks_of(c).all());
    // live_id_of is refused on a dead state.
    EXPECT_DEATH(uf.live_id_of(c),
                 test::failed_assertion("union_find.cc", "false"));
  }
  EXPECT_EQ(f.count, 0);
}

TEST(union_find, dead_sets_find_the_dead_element)
{
  fixture f;
  {
    setOfDisjointSetsIPC_LRPC_MS ms(f.t.accs);
    setOfDisjointSetsIPC_LRPC lrpc(f.t.accs);
    std::vector<const fasttgba_state*> s;
    for (int i = 0; i < 4; ++i)
      {
        s.push_back(f.state(i));
        ms.add(s.back());
        // lrpc gets its own reference, so each structure releases one on destruction and the count
        // still returns to zero.
        lrpc.add(s.back()->add_reference());
      }
    ms.unite(s[0], s[1]);
    ms.unite(s[1], s[2]);
    lrpc.unite(s[0], s[1]);
    lrpc.unite(s[1], s[2]);
    // The sets are {s0, s1, s2} and {s3}, which gives two roots with the largest holding three.
    EXPECT_EQ(ms.root_count(), 2);
    EXPECT_EQ(lrpc.root_count(), 2);
    EXPECT_EQ(ms.largest_set(), 3);
    EXPECT_EQ(lrpc.largest_set(), 3);
    EXPECT_LE(ms.longest_chain(), 1);
    ms.make_dead(s[2]);
    lrpc.make_dead(s[2]);
    for (int i = 0; i < 3; ++i)
      {
        // Identifiers 1 to 3 belong to s[0] to s[2]; once their set is dead, each resolves to 0,
        // the dead element.
        EXPECT_EQ(ms.find_root(i + 1), 0);
        EXPECT_EQ(ms.state_status(s[i]), 1);
        EXPECT_EQ(lrpc.state_status(s[i]), 1);
      }
    EXPECT_EQ(ms.state_status(s[3]), 0);
    EXPECT_EQ(lrpc.find_root(0), 0);
    // MS refuses to look up identifier 0, which LRPC answers.
    EXPECT_DEATH(ms.find_root(0),
                 test::failed_assertion("union_find.cc", "i > 0"));
    // A dead set resolves to root 0, so uniting it with a live set fails the check that both roots
    // are nonzero.
    EXPECT_DEATH(ms.unite(s[0], s[3]),
                 test::failed_assertion("union_find.cc", "root1 && root2"));
    // MS and LRPC refuse marks altogether, even on the live s[3].
    EXPECT_DEATH(ms.add_marks(s[3], f.t.make_marks({})),
                 test::failed_assertion("union_find.cc", "false"));
    EXPECT_DEATH(lrpc.marks_of(s[3]),
                 test::failed_assertion("union_find.cc", "false"));
    // A state never added reports status 2, while the lookups in is_dead and make_dead fail on it.
    const fasttgba_state* stranger = f.state(9);
    EXPECT_EQ(ms.state_status(stranger), 2);
    EXPECT_DEATH(ms.is_dead(stranger),
                 test::failed_assertion("union_find.cc", "i != el.end()"));
    EXPECT_DEATH(lrpc.make_dead(stranger),
                 test::failed_assertion("union_find.cc", "i != el.end()"));
    // Adding a state a second time fails the insertion check.
    EXPECT_DEATH(ms.add(s[0]),
                 test::failed_assertion("union_find.cc", "r.second"));
    // No structure took the stranger, so the test releases it itself.
    stranger->release_reference();
  }
  EXPECT_EQ(f.count, 0);
}

namespace
{
  // Two pairs, each united and then made dead: every state then belongs
  // to the dead element's set, four states strong, and the deepest walk
  // goes from a child to its dead root and on to the dead element.
  template <typename U>
  void
  expect_dead_sets_counted_with_the_dead_element()
  {
    fixture f;
    {
      U uf(f.t.accs);
      std::vector<const fasttgba_state*> s;
      for (int i = 0; i < 4; ++i)
        {
          s.push_back(f.state(i));
          uf.add(s.back());
        }
      uf.unite(s[0], s[1]);
      uf.unite(s[2], s[3]);
      // Before any death, there are two sets of two, each child one step from its root.
      EXPECT_EQ(uf.largest_set(), 2);
      EXPECT_EQ(uf.longest_chain(), 1);
      uf.make_dead(s[0]);
      uf.make_dead(s[2]);
      // No live set remains, so no root is counted.
      EXPECT_EQ(uf.root_count(), 0);
      EXPECT_EQ(uf.largest_set(), 4);
      EXPECT_EQ(uf.longest_chain(), 2);
    }
    EXPECT_EQ(f.count, 0);
  }
}

TEST(union_find, statistics_count_dead_sets_in_the_dead_element)
{
  expect_dead_sets_counted_with_the_dead_element<setOfDisjointSetsIPC_LRPC>();
  expect_dead_sets_counted_with_the_dead_element<
    setOfDisjointSetsIPC_LRPC_MS>();
}

TEST(union_find, recycled_identifiers_move_their_holders_to_the_dead_store)
{
  fixture f;
  {
    setOfDisjointSetsIPC_LRPC_MS_Dead uf(f.t.accs);
    std::vector<const fasttgba_state*> s;
    for (int i = 0; i < 4; ++i)
      {
        s.push_back(f.state(i));
        int k = -1;
        // add reports through k the identifier it gave.
        uf.add(s.back(), &k);
        // Identifiers are handed out from 1 upward.
        EXPECT_EQ(k, i + 1);
      }
    uf.unite(s[0], s[1]);
    // After uniting, s[1] still reports its own identifier 2, not the set's.
    EXPECT_EQ(uf.live_id_of(s[1]), 2);
    // Making identifier 3 dead kills 3 and 4, whatever their sets.
    uf.make_dead(s[2]);
    EXPECT_TRUE(uf.is_dead(s[2]));
    EXPECT_TRUE(uf.is_dead(s[3]));
    EXPECT_EQ(uf.state_status(s[3]), 1);
    EXPECT_FALSE(uf.is_dead(s[1]));
    // Dead states answer as one set, kept apart from the live s[1].
    EXPECT_TRUE(uf.in_same_set(s[2], s[3]));
    EXPECT_FALSE(uf.in_same_set(s[2], s[1]));
    // live_id_of is refused on a dead state.
    EXPECT_DEATH(uf.live_id_of(s[3]),
                 test::failed_assertion_in(
                   "union_find.cc",
                   "setOfDisjointSetsIPC_LRPC_MS_Dead::live_id_of"));
    // The next state takes identifier 3; its old holder is dead for good.
    const fasttgba_state* n = f.state(7);
    int k = -1;
    uf.add(n, &k);
    // The freed identifier 3 is handed out again.
    EXPECT_EQ(k, 3);
    // One holder has been moved to the dead store.
    EXPECT_EQ(uf.extra_statistic_1(), 1);
    EXPECT_EQ(uf.state_status(s[2]), 1);
    EXPECT_TRUE(uf.is_dead(s[2]));
    // A holder moved to the dead store still counts as a member of its own set.
    EXPECT_TRUE(uf.in_same_set(s[2], s[2]));
    EXPECT_FALSE(uf.in_same_set(s[2], n));
    EXPECT_EQ(uf.state_status(n), 0);
    // The count keeps the largest identifier ever given.
    EXPECT_EQ(uf.state_count(), 4);
    // id_count runs one past the largest identifier.
    EXPECT_EQ(uf.id_count(), 5);
    EXPECT_EQ(uf.find_root(0), 0);
    // This form refuses contains and root_count altogether.
    EXPECT_DEATH(uf.contains(n),
                 test::failed_assertion("union_find.cc", "false"));
    EXPECT_DEATH(uf.root_count(),
                 test::failed_assertion("union_find.cc", "false"));
    // Killing a state that is already dead is refused.
    EXPECT_DEATH(uf.make_dead(s[3]),
                 test::failed_assertion_in(
                   "union_find.cc",
                   "setOfDisjointSetsIPC_LRPC_MS_Dead::make_dead"));
    const fasttgba_state* stranger = f.state(9);
    EXPECT_EQ(uf.state_status(stranger), 2);
    // The assertion for a stranger fails on both the identifier lookup and the dead-store lookup.
    EXPECT_DEATH(uf.is_dead(stranger),
                 test::failed_assertion("union_find.cc",
                                        "containse || i != el.end()"));
    stranger->release_reference();
  }
  EXPECT_EQ(f.count, 0);
}

TEST(union_find, clear_gives_states_back_and_starts_over)
{
  fixture f;
  {
    setOfDisjointSetsIPC_LRPC_MS_Dead dead(f.t.accs);
    setOfDisjointSetsIPC_LRPC_MS ms(f.t.accs);
    setOfDisjointSetsIPC_LRPC lrpc(f.t.accs);
    for (int round = 0; round < 2; ++round)
      {
        std::vector<const fasttgba_state*> s;
        for (int i = 0; i < 3; ++i)
          {
            s.push_back(f.state(i));
            int k = -1;
            dead.add(s.back(), &k);
            EXPECT_EQ(k, i + 1);
            // Extra references let all three structures hold each state, one reference apiece.
            ms.add(s.back()->add_reference());
            lrpc.add(s.back()->add_reference());
          }
        // Killing identifier 2 also kills 3, as in the recycling test, so the next add takes
        // identifier 2 back.
        dead.make_dead(s[1]);
        int k = -1;
        // The structure alone holds this state, so only clear can release it.
        dead.add(f.state(5), &k);
        EXPECT_EQ(k, 2);
        EXPECT_EQ(dead.extra_statistic_1(), 1);
        ms.unite(s[0], s[2]);
        lrpc.make_dead(s[0]);
        dead.clear();
        ms.clear();
        lrpc.clear();
        // clear alone releases every state, before any destructor runs.
        EXPECT_EQ(f.count, 0);
        // clear resets identifiers and statistics, so the second round again checks that numbering
        // restarts at 1.
        EXPECT_EQ(dead.id_count(), 1);
        EXPECT_EQ(dead.state_count(), 0);
        EXPECT_EQ(dead.extra_statistic_1(), 0);
        EXPECT_EQ(ms.id_count(), 1);
        EXPECT_EQ(lrpc.state_count(), 0);
      }
  }
  EXPECT_EQ(f.count, 0);
}
