/*
 * Checks which state objects the emptiness-check containers keep, release or hand back: the
 * hash-map numbered state heap, the SCC stack, the hash-set connected component and the couvreur99
 * status. States come from states_fixture, whose graph automaton counts live state objects, so
 * each expectation on live() shows whether a call released its argument. A final live() of zero
 * shows that destroying a heap or a status released what it held.
 */
#include "tgbaalgos/gtec/explscc.hh"
#include "tgbaalgos/gtec/nsheap.hh"
#include "tgbaalgos/gtec/sccstack.hh"
#include "tgbaalgos/gtec/status.hh"

#include "support/automata.hh"
#include "tgba/bdddict.hh"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

using namespace vesk;
using vesk::test::graph_automaton;

namespace
{
  // Fresh objects of the states of a graph with states 0 to 3.
  struct states_fixture
  {
    bdd_dict dict;
    graph_automaton aut{&dict, 0, {{0, 1}, {0, 2}, {0, 3}}};

    // Builds a new object for state n that the caller must release: 0 is the initial state, 1 to 3
    // are its successors, and any other number gives nullptr. Every object that is not returned
    // gets released, so live() rises by exactly one for each successful call.
    const state*
    fresh(int n)
    {
      if (n == 0)
        return aut.initial_state();
      const state* init = aut.initial_state();
      std::unique_ptr<tgba_succ_iterator> it(aut.successors(init, nullptr, nullptr));
      init->release();
      for (it->to_first(); !it->done(); it->to_next())
        {
          const state* d = it->destination();
          if (graph_automaton::number_of(d) == n)
            return d;
          d->release();
        }
      return nullptr;
    }
  };
}

// Look-ups give back an equal state under another object, never the held
// one; insert renumbers an equal state and gives the newcomer back.
TEST(numbered_state_heap_hash_map, owns_what_it_holds)
{
  states_fixture x;
  {
    std::unique_ptr<numbered_state_heap> h(
      numbered_state_heap_hash_map_factory::shared_instance()
        ->create_heap(&x.aut));
    const state* s1 = x.fresh(1);
    h->insert(s1, 1);
    h->insert(x.fresh(2), 2);
    EXPECT_EQ(x.aut.live(), 2);

    const state* other = x.fresh(1);
    EXPECT_EQ(x.aut.live(), 3);
    // Probing with an equal object returns the held s1 and releases the probe, which is why live()
    // falls from 3 back to 2.
    auto found = h->find(other);
    EXPECT_EQ(found.first, s1);
    EXPECT_EQ(*found.second, 1);
    EXPECT_EQ(x.aut.live(), 2);

    // Probing with the held object itself releases nothing.
    auto again = h->index(s1);
    EXPECT_EQ(again.first, s1);
    EXPECT_EQ(x.aut.live(), 2);
    *again.second = -1;
    // Through the const interface, find gives the number by value, which shows the -1 written
    // through index's pointer.
    const numbered_state_heap& ch = *h;
    EXPECT_EQ(ch.find(s1).second, -1);

    const state* absent = x.fresh(3);
    // A miss leaves the probe alive, so the test releases it itself.
    auto none = h->find(absent);
    EXPECT_EQ(none.first, nullptr);
    EXPECT_EQ(none.second, nullptr);
    EXPECT_EQ(ch.index(absent).first, nullptr);
    EXPECT_EQ(x.aut.live(), 3);
    absent->release();

    // An equal newcomer only renumbers the held entry to 7; the newcomer is released and s1 stays
    // the key.
    h->insert(x.fresh(1), 7);
    EXPECT_EQ(x.aut.live(), 2);
    EXPECT_EQ(h->size(), 2);
    EXPECT_EQ(h->find(s1).first, s1);
    EXPECT_EQ(*h->find(s1).second, 7);
    h->insert(s1, -1);
    EXPECT_EQ(h->size(), 2);
    EXPECT_EQ(x.aut.live(), 2);

    std::map<int, int> seen;
    std::unique_ptr<numbered_state_heap_const_iterator> i(h->iterator());
    for (i->first(); !i->done(); i->next())
      seen[graph_automaton::number_of(i->get_state())] = i->get_index();
    EXPECT_EQ(seen, (std::map<int, int>{{1, -1}, {2, 2}}));
  }
  // Destroying the heap released both of the states it held.
  EXPECT_EQ(x.aut.live(), 0);
}

TEST(numbered_state_heap_hash_map, empty_iterator)
{
  numbered_state_heap_hash_map h;
  std::unique_ptr<numbered_state_heap_const_iterator> i(h.iterator());
  i->first();
  EXPECT_TRUE(i->done());
  EXPECT_EQ(h.size(), 0);
}

TEST(scc_stack, clear_rem_counts_every_list)
{
  states_fixture x;
  const state* s[5];
  for (int k = 0; k < 4; ++k)
    s[k] = x.fresh(k);
  // s[4] is a second object for state 1, and clear_rem still counts it as its own entry.
  s[4] = x.fresh(1);
  scc_stack st;
  EXPECT_TRUE(st.empty());
  st.push(1);
  st.rem().push_back(s[0]);
  st.rem().push_back(s[1]);
  st.push(2);
  st.push(3);
  st.rem().push_back(s[2]);
  st.rem().push_back(s[3]);
  st.rem().push_back(s[4]);
  EXPECT_EQ(st.size(), 3u);
  EXPECT_EQ(st.top().index, 3);
  EXPECT_EQ(st.top().condition, bddfalse);
  // clear_rem empties the rem list of every component and returns the total: 2 from the bottom
  // component, 0 from the middle one and 3 from the top one.
  EXPECT_EQ(st.clear_rem(), 5u);
  for (const scc_stack::connected_component& c: st.s)
    EXPECT_TRUE(c.rem.empty());
  st.pop();
  EXPECT_EQ(st.top().index, 2);
  EXPECT_EQ(st.clear_rem(), 0u);
  for (const state* p: s)
    p->release();
}

// The hash-set component answers with its own object and owns nothing.
TEST(connected_component_hash_set, holds_without_owning)
{
  states_fixture x;
  const connected_component_hash_set_factory* f =
    connected_component_hash_set_factory::shared_instance();
  EXPECT_EQ(f, connected_component_hash_set_factory::shared_instance());
  const state* s1 = x.fresh(1);
  {
    std::unique_ptr<explicit_connected_component> c(f->build());
    // A newly built component starts with index -1, condition bddfalse and no rem entries.
    EXPECT_EQ(c->index, -1);
    EXPECT_EQ(c->condition, bddfalse);
    EXPECT_TRUE(c->rem.empty());
    c->insert(s1);
    const state* twin = x.fresh(1);
    c->insert(twin);
    EXPECT_EQ(c->has_state(twin), s1);
    // The twin is not kept: the held s1 answers for it, and the twin's object has been released.
    EXPECT_EQ(x.aut.live(), 1);
    const state* absent = x.fresh(2);
    EXPECT_EQ(c->has_state(absent), nullptr);
    EXPECT_EQ(c->has_state(s1), s1);
    EXPECT_EQ(x.aut.live(), 2);
    absent->release();
  }
  // Destroying the component left s1 live, so the test releases it.
  EXPECT_EQ(x.aut.live(), 1);
  s1->release();
}

TEST(couvreur99_status, counts)
{
  states_fixture x;
  {
    couvreur99_status st(&x.aut,
                         numbered_state_heap_hash_map_factory::shared_instance());
    EXPECT_EQ(st.cycle_seed, nullptr);
    st.h->insert(x.fresh(0), 1);
    st.h->insert(x.fresh(2), -1);
    st.root.push(1);
    // states() counts heap entries whatever their numbers, -1 included; write_counts prints that
    // count with the size of the root stack.
    EXPECT_EQ(st.states(), 2);
    std::ostringstream os;
    st.write_counts(os);
    EXPECT_EQ(os.str(), "2 unique states visited\n"
                        "1 strongly connected components in search stack\n");
  }
  EXPECT_EQ(x.aut.live(), 0);
}
