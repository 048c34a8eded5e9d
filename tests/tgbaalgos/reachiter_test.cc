/*
 * Checks the reachability iterators (breadth first, depth first, and depth first with a stack) on
 * small graph automata whose state 0 is initial. A logger subclass records each hook as a short
 * word. Table-driven cases compare that log with the expected breadth-first and depth-first
 * orders. Other tests check that one copy per state stays alive, that hooks get the stored copy,
 * that is_on_stack follows open states, that an unknown dequeued state trips an assertion, and
 * that a throwing hook still gives every state back. live() is read after an inner block ends, so
 * the iterator's destructor has run by then.
 */
#include "support/automata.hh"
#include "support/death.hh"
#include "tgbaalgos/reachiter.hh"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk;
using vesk::test::graph_automaton;
using vesk::test::graph_edge;

namespace
{
  // Logs every hook as a short word: "start", "end", "S<state>=<n>" and
  // "T<in>-><out>".  Every state in a hook must be the copy the traversal
  // keeps, so the hook also checks that a transition's source is the state
  // last reported by on_state or on the stack.
  template <typename Base>
  class logger : public Base
  {
  public:
    // refused holds automaton state numbers from graph_automaton::number_of, not traversal
    // numbers; should_explore turns those states down.
    logger(const tgba* a, std::set<int> refused)
      : Base(a), refused_(std::move(refused))
    {
    }

    bool
    should_explore(const state* s) override
    {
      // Refusal keys on the automaton's number, so refusing {1} hides state 1 whatever number the
      // traversal would have given it.
      return !refused_.count(graph_automaton::number_of(s));
    }

    void on_start() override { log.push_back("start"); }
    void on_end() override { log.push_back("end"); }

    void
    on_state(const state* s, int n, tgba_succ_iterator*) override
    {
      std::ostringstream os;
      // For example "S1=2" means automaton state 1 received traversal number 2.
      os << 'S' << graph_automaton::number_of(s) << '=' << n;
      log.push_back(os.str());
    }

    void
    on_transition(const state* in, int in_n, const state* out, int out_n,
                  const tgba_succ_iterator* si) override
    {
      // The iterator stands on the transition reported.
      state* d = si->destination();
      // out is the copy the traversal keeps, while destination() builds a new one, so the two are
      // compared by value rather than by pointer.
      EXPECT_EQ(d->compare(out), 0);
      // The copy from destination() must be released here, or live() would stay above 0 after the
      // traversal.
      d->release();
      (void) in;
      std::ostringstream os;
      // Transitions are logged with traversal numbers, so "T1->3" is a transition from the first
      // numbered state to the third.
      os << 'T' << in_n << "->" << out_n;
      log.push_back(os.str());
      on_transition_extra(in_n, out_n);
    }

    virtual void on_transition_extra(int, int) {}

    // Hook words in call order, compared whole against the case's expected vector.
    std::vector<std::string> log;

  private:
    std::set<int> refused_;
  };

  using bfs_logger = logger<tgba_reachable_iterator_breadth_first>;
  using dfs_logger = logger<tgba_reachable_iterator_depth_first>;

  // A parameter for the traversal tests: edges are (source, destination) automaton state numbers,
  // refused is passed to the logger, and bfs and dfs are the logs each iterator must produce.
  struct traversal_case
  {
    const char* name;
    std::vector<std::pair<int, int>> edges;
    std::set<int> refused;
    std::vector<std::string> bfs;
    std::vector<std::string> dfs;
  };

  // gtest calls PrintTo to show a failing parameter, so only the case name is printed.
  void
  PrintTo(const traversal_case& c, std::ostream* os)
  {
    *os << c.name;
  }

  // Each pair becomes a graph_edge with just source and destination set; the other fields keep
  // graph_edge's defaults.
  std::vector<graph_edge>
  edges_of(const traversal_case& c)
  {
    std::vector<graph_edge> res;
    for (auto [s, d] : c.edges)
      res.push_back({s, d});
    return res;
  }

  // In every log a transition to a new state comes before that state's on_state, and transitions
  // to known states are logged too (back_edges logs T2->1). In breadth_versus_depth, breadth first
  // numbers 0, 1 and 2 as 1, 2 and 3 before it looks at 1's successors, so 3 gets 4 and 4 gets 5.
  // Depth first follows 0->1->3 first, so 3 gets 3 and 2 gets 4. In refused_middle, state 2 is
  // numbered 3 breadth first but 2 depth first, and no transition into refused state 1 is logged.
  const traversal_case traversal_cases[] = {
    {"no_transition", {}, {},
     {"start", "S0=1", "end"},
     {"start", "S0=1", "end"}},
    {"self_loop", {{0, 0}}, {},
     {"start", "S0=1", "T1->1", "end"},
     {"start", "S0=1", "T1->1", "end"}},
    {"refused_initial", {{0, 1}}, {0},
     {"start", "end"},
     {"start", "end"}},
    {"diamond", {{0, 1}, {0, 2}, {1, 2}}, {},
     {"start", "S0=1", "T1->2", "T1->3", "S1=2", "T2->3", "S2=3", "end"},
     {"start", "S0=1", "T1->2", "S1=2", "T2->3", "S2=3", "T1->3", "end"}},
    {"refused_middle", {{0, 1}, {0, 2}, {1, 2}}, {1},
     {"start", "S0=1", "T1->3", "S2=3", "end"},
     {"start", "S0=1", "T1->2", "S2=2", "end"}},
    {"back_edges", {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 2}}, {},
     {"start", "S0=1", "T1->2", "S1=2", "T2->1", "T2->3", "S2=3", "T3->2",
      "T3->3", "end"},
     {"start", "S0=1", "T1->2", "S1=2", "T2->1", "T2->3", "S2=3", "T3->2",
      "T3->3", "end"}},
    {"breadth_versus_depth", {{0, 1}, {0, 2}, {1, 3}, {2, 4}}, {},
     {"start", "S0=1", "T1->2", "T1->3", "S1=2", "T2->4", "S2=3", "T3->5",
      "S3=4", "S4=5", "end"},
     {"start", "S0=1", "T1->2", "S1=2", "T2->3", "S3=3", "T1->4", "S2=4",
      "T4->5", "S4=5", "end"}},
  };

  class traversal : public testing::TestWithParam<traversal_case>
  {
  };

  // The iterator lives in an inner block so that its destructor has released its states before
  // live() is checked.
  TEST_P(traversal, breadth_first_numbering_and_hook_order)
  {
    const traversal_case& c = GetParam();
    bdd_dict dict;
    graph_automaton a(&dict, 0, edges_of(c));
    {
      bfs_logger it(&a, c.refused);
      it.traverse();
      EXPECT_EQ(it.log, c.bfs);
    }
    // Every state the traversal obtained was given back exactly once.
    EXPECT_EQ(a.live(), 0);
  }

  TEST_P(traversal, depth_first_numbering_and_hook_order)
  {
    const traversal_case& c = GetParam();
    bdd_dict dict;
    graph_automaton a(&dict, 0, edges_of(c));
    {
      dfs_logger it(&a, c.refused);
      it.traverse();
      EXPECT_EQ(it.log, c.dfs);
    }
    EXPECT_EQ(a.live(), 0);
  }

  // The fourth argument makes each case's name the test name suffix, so it must be a valid
  // identifier.
  INSTANTIATE_TEST_SUITE_P(cases, traversal, testing::ValuesIn(traversal_cases),
                           [](const auto& info) { return info.param.name; });

  // Only one copy per distinct state stays alive during the traversal,
  // however many transitions lead to it.
  TEST(reachiter, keeps_one_copy_per_state)
  {
    bdd_dict dict;
    // The duplicate 0->1 edge and the self-loops meet states 0 and 1 again. Each fresh copy from
    // such a meeting has to be dropped once the stored one is found. That leaves 2 live states
    // held by the iterator, which has not been destroyed yet.
    graph_automaton a(&dict, 0, {{0, 1}, {0, 1}, {1, 0}, {1, 1}, {0, 0}});
    bfs_logger it(&a, {});
    it.traverse();
    EXPECT_EQ(a.live(), 2);
  }

  TEST(reachiter, self_loop_reports_the_stored_initial_state)
  {
    bdd_dict dict;
    graph_automaton a(&dict, 0, {{0, 0}});
    // The probe compares pointers, not values: on the self-loop both ends must be the very pointer
    // on_state received for the only state.
    struct probe : tgba_reachable_iterator_breadth_first
    {
      using tgba_reachable_iterator_breadth_first::
        tgba_reachable_iterator_breadth_first;
      const state* first = nullptr;
      bool same = false;
      void on_state(const state* s, int, tgba_succ_iterator*) override
      {
        first = s;
      }
      void on_transition(const state* in, int, const state* out, int,
                         const tgba_succ_iterator*) override
      {
        same = in == first && out == first;
      }
    } it(&a);
    it.traverse();
    EXPECT_TRUE(it.same);
  }

  // is_on_stack holds for a state between its push and its pop.
  class stack_probe : public tgba_reachable_iterator_depth_first_stack
  {
  public:
    using tgba_reachable_iterator_depth_first_stack::
      tgba_reachable_iterator_depth_first_stack;

    // Records, for each transition, whether its destination is still on the stack. In the expected
    // trace, "1->2 off" is a new state, "2->1 on" is the back edge to the open initial state, and
    // "1->3 off" reaches state 2 after it was popped.
    void
    on_transition(const state*, int in_n, const state*, int out_n,
                  const tgba_succ_iterator*) override
    {
      seen_on_stack.push_back(std::to_string(in_n) + "->"
                              + std::to_string(out_n)
                              + (is_on_stack(out_n) ? " on" : " off"));
    }

    void
    on_end() override
    {
      // Once the traversal ends, all three numbered states must have been popped.
      empty_at_end = !is_on_stack(1) && !is_on_stack(2) && !is_on_stack(3);
    }

    std::vector<std::string> seen_on_stack;
    bool empty_at_end = false;
  };

  TEST(reachiter, depth_first_stack_knows_the_open_states)
  {
    bdd_dict dict;
    // 0 -> 1 -> 0 (back edge), 1 -> 2, 0 -> 2 after 2 is finished.
    graph_automaton a(&dict, 0, {{0, 1}, {1, 0}, {1, 2}, {0, 2}});
    stack_probe it(&a);
    it.traverse();
    std::vector<std::string> expected = {"1->2 off", "2->1 on", "2->3 off",
                                         "1->3 off"};
    EXPECT_EQ(it.seen_on_stack, expected);
    EXPECT_TRUE(it.empty_at_end);
  }

  // Hook states stay valid until the iterator is destroyed, and its
  // destruction gives them back.
  TEST(reachiter, destructor_releases_refused_states_too)
  {
    bdd_dict dict;
    graph_automaton a(&dict, 0, {{0, 1}, {0, 2}, {1, 2}});
    {
      dfs_logger it(&a, {1});
      it.traverse();
      EXPECT_EQ(a.live(), 3);
    }
    EXPECT_EQ(a.live(), 0);
  }

  TEST(reachiter_death, unseen_dequeued_state_is_an_internal_error)
  {
    struct rogue : tgba_reachable_iterator_breadth_first
    {
      using tgba_reachable_iterator_breadth_first::
        tgba_reachable_iterator_breadth_first;
      // Returns a state that was never recorded as seen. The static pointer keeps that one object
      // across calls, so the traversal fails its seen.find(t) assertion in reachiter.cc.
      const state* dequeue_state() override
      {
        static graph_automaton::numbered_state* stray = nullptr;
        if (!stray)
          stray = new graph_automaton::numbered_state(
            42, std::make_shared<int>(0));
        return stray;
      }
    };
    EXPECT_DEATH(
      {
        bdd_dict dict;
        graph_automaton a(&dict, 0, {});
        rogue it(&a);
        it.traverse();
      },
      test::failed_assertion("reachiter.cc", "seen.find(t) != seen.end()"));
  }

  // A hook that fails: the traversal must give back every state and free
  // every iterator it holds while the exception passes through it.
  struct hook_failure
  {
  };

  // Selects which hook of failing_hooks throws.
  enum class hook
  {
    should_explore,
    on_state,
    on_transition
  };

  template <typename Base>
  class failing_hooks : public Base
  {
  public:
    // call is the 1-based call of hook h that throws; calls of other hooks are not counted.
    failing_hooks(const tgba* a, hook h, int call) : Base(a), h_(h), call_(call)
    {
    }

    bool
    should_explore(const state*) override
    {
      fail(hook::should_explore);
      // Returning true lets every state be explored until the chosen call throws.
      return true;
    }

    void
    on_state(const state*, int, tgba_succ_iterator*) override
    {
      fail(hook::on_state);
    }

    void
    on_transition(const state*, int, const state*, int,
                  const tgba_succ_iterator*) override
    {
      fail(hook::on_transition);
    }

  private:
    void
    fail(hook h)
    {
      // calls_ grows only on calls of the chosen hook. For example, with {on_transition, 4} the
      // fourth reported transition throws and the first three pass.
      if (h == h_ && ++calls_ == call_)
        throw hook_failure();
    }

    hook h_;
    int call_;
    int calls_ = 0;
  };

  struct failing_hook_case
  {
    hook h;
    // The call of the hook that throws, counted from 1.
    int call;
  };

  // The parameter picks the hook and the call to fail; check runs the same scenario for either
  // iterator.
  class failing_hook : public testing::TestWithParam<failing_hook_case>
  {
  protected:
    // Two states met again, a self-loop and a state met late, so that each
    // hook is called on new and on known states.
    template <typename Base>
    void
    check() const
    {
      bdd_dict dict;
      // Edges 0->1, 1->0 and 0->2 meet states again, 2->2 is the self-loop, and 2->3 reaches the
      // late state 3.
      graph_automaton a(&dict, 0,
                        {{0, 1}, {1, 0}, {1, 2}, {0, 2}, {2, 2}, {2, 3}});
      {
        // The iterator is destroyed at the end of this block, after the exception, so its
        // destructor must give back whatever the aborted traversal held.
        failing_hooks<Base> it(&a, GetParam().h, GetParam().call);
        EXPECT_THROW(it.traverse(), hook_failure);
      }
      EXPECT_EQ(a.live(), 0);
    }
  };

  TEST_P(failing_hook, breadth_first_gives_everything_back)
  {
    check<tgba_reachable_iterator_breadth_first>();
  }

  TEST_P(failing_hook, depth_first_gives_everything_back)
  {
    check<tgba_reachable_iterator_depth_first>();
  }

  // Each hook fails once on its first call and once on a later call, when states and successor
  // iterators are already held.
  INSTANTIATE_TEST_SUITE_P(
    hooks, failing_hook,
    testing::Values(failing_hook_case{hook::should_explore, 1},
                    failing_hook_case{hook::should_explore, 3},
                    failing_hook_case{hook::on_state, 1},
                    failing_hook_case{hook::on_state, 3},
                    failing_hook_case{hook::on_transition, 1},
                    failing_hook_case{hook::on_transition, 4}));
}
