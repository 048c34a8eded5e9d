/*
 * Tests the random automaton generator by replaying its algorithm in plain form from the same seed
 * and comparing the result with what the built automaton holds. generate seeds the random source
 * and builds an automaton. reference draws the same sequence again, and read_back turns the
 * explicit automaton into the same drawn_automaton form, so one == compares edges, literal signs
 * and acceptance bits. seed_random must be called again between generate and reference, because
 * both consume the same random stream. The other tests check reachability, distinct successors,
 * density and probability extremes, identical dotty text for one seed, and the assertions on bad
 * arguments.
 */
#include "random_inputs.hh"
#include "ltlast/allnodes.hh"
#include "ltlvisit/apcollect.hh"
#include "misc/random.hh"
#include "parser/declarative_environment.hh"
#include "parser/default_environment.hh"
#include "support/death.hh"
#include "support/formula_reader.hh"
#include "support/formulas.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/dotty.hh"
#include "tgbaalgos/randomgraph.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace vesk;

namespace
{
  // Propositions "p0", "p1", ..., ordered by number.
  struct props : test::named_props
  {
    // n = 0 gives no propositions, which the cases with props 0 rely on.
    explicit props(int n) : named_props(numbered(n)) {}

    static std::vector<std::string>
    numbered(int n)
    {
      std::vector<std::string> res;
      for (int i = 0; i < n; ++i)
        res.push_back("p" + std::to_string(i));
      return res;
    }
  };

  // n states, d density, props and acc counts, a the chance of each acceptance bit, t the chance
  // of each positive literal, as draw_edge compares them against random_unit().
  struct params
  {
    int n;
    float d;
    int props;
    int acc;
    float a;
    float t;
  };

  std::ostream&
  operator<<(std::ostream& os, const params& p)
  {
    // a and t are left out of the printout.
    return os << "n=" << p.n << " d=" << p.d << " props=" << p.props
              << " acc=" << p.acc;
  }

  // One transition as a state number, literal signs and condition bits.
  struct drawn_edge
  {
    int dst;
    // One sign per proposition, in the order of props::held.
    std::vector<bool> positive;
    // One bit per acceptance condition a0, a1, and so on.
    std::vector<bool> accepting;

    bool operator==(const drawn_edge&) const = default;
  };

  using drawn_automaton = std::vector<std::vector<drawn_edge>>;

  // The generator written out plainly, with an ordered set whose j-th
  // member is found by walking it: the draws must be the same.
  drawn_automaton
  reference(const params& p)
  {
    // States are taken in increasing number from to_process, and each gets k+1 successors, where k
    // is a normal draw truncated to 0..n-1.
    drawn_automaton res(p.n);
    std::set<int> to_process{0};
    std::set<int> unreachable;
    // randomizer is a pool of state numbers: drawing slot j < m, then swapping it into slot m-1
    // and decrementing m, keeps a state from being drawn twice from the same source.
    std::vector<int> randomizer(p.n);
    std::iota(randomizer.begin(), randomizer.end(), 0);
    for (int i = 1; i < p.n; ++i)
      unreachable.insert(i);
    // Normal approximation of a binomial over n-1 states: for n=10 and d=0.2, mean = 1.8 and sd =
    // sqrt(0.8*1.8) = 1.2.
    double mean = (p.n - 1) * static_cast<double>(p.d);
    double sd = std::sqrt((1 - static_cast<double>(p.d)) * mean);
    auto draw_edge = [&](int src, int dst) {
      drawn_edge e{dst, {}, {}};
      for (int i = 0; i < p.props; ++i)
        e.positive.push_back(p.t > random_unit());
      for (int i = 0; i < p.acc; ++i)
        e.accepting.push_back(p.a > random_unit());
      res[src].push_back(e);
    };
    while (!to_process.empty())
      {
        int src = *to_process.begin();
        to_process.erase(to_process.begin());
        double r;
        // Redrawn until r is in [0, n), so a source gets between 1 and n edges; with d = 0 or 1,
        // sd is 0 and k is exactly 0 or n-1.
        do
          r = random_normal() * sd + mean;
        while (r < 0 || std::trunc(r) > p.n - 1);
        int k = static_cast<int>(r);
        int m = p.n;
        bool reached = false;
        for (int i = k; i >= 0; --i)
          {
            // On the last draw, if no earlier edge reached a new state, the edge goes to a random
            // unreachable state instead, so every state is eventually processed.
            if (i == 0 && !reached && !unreachable.empty())
              {
                int j = random_below(static_cast<int>(unreachable.size()));
                int u = *std::next(unreachable.begin(), j);
                draw_edge(src, u);
                unreachable.erase(u);
                to_process.insert(u);
                break;
              }
            int j = random_below(m);
            int dst = randomizer[j];
            std::swap(randomizer[j], randomizer[m - 1]);
            draw_edge(src, dst);
            // erase returns 1 only when dst was still unreachable.
            if (unreachable.erase(dst))
              {
                to_process.insert(dst);
                reached = true;
              }
            --m;
          }
      }
    return res;
  }

  // The automaton read back in the same form.
  drawn_automaton
  read_back(const tgba_explicit_string* a, const props& ps, const params& p)
  {
    drawn_automaton res(p.n);
    bdd_dict* d = a->get_dict();
    std::vector<bdd> accs;
    for (int i = 0; i < p.acc; ++i)
      {
        // Acceptance variables are found through the formulas a0, a1, and so on in acc_map, and
        // each formula is released once its variable is known.
        ltl::formula* f = test::prop("a" + std::to_string(i));
        accs.push_back(bdd_ithvar(d->acc_map.at(f)));
        f->release();
      }
    for (int s = 0; s < p.n; ++s)
      {
        // States are named "S" plus their number, and the destination is found by parsing the
        // digits after the S.
        auto* st = const_cast<tgba_explicit_string*>(a)->intern_state(
          "S" + std::to_string(s));
        for (const explicit_transition& t : st->transitions())
          {
            std::string name = a->get_label(t.destination);
            drawn_edge e{std::stoi(name.substr(1)), {}, {}};
            for (const ltl::atomic_prop* q : ps.held)
              {
                bdd v = bdd_ithvar(d->var_map.at(q));
                // A full valuation makes exactly one of v and !v compatible with the condition, so
                // pos and neg must differ.
                bool pos = (t.condition & v) != bddfalse;
                bool neg = (t.condition & !v) != bddfalse;
                EXPECT_NE(pos, neg) << "not a full valuation";
                e.positive.push_back(pos);
              }
            for (const bdd& v : accs)
              e.accepting.push_back((t.acceptance_conditions & v) != bddfalse);
            res[s].push_back(e);
          }
      }
    return res;
  }

  std::unique_ptr<tgba_explicit_string>
  generate(bdd_dict& dict, const props& ps, const params& p, int seed)
  {
    // a goes in as the acceptance chance and t as the proposition chance, the order that params::a
    // and params::t follow.
    seed_random(seed);
    return std::unique_ptr<tgba_explicit_string>(
      random_automaton(p.n, p.d, &ps.set, &dict, p.acc, p.a, p.t,
                       &ltl::default_environment::singleton()));
  }
}

TEST(randomgraph, draws_follow_the_plain_algorithm)
{
  // The cases cover a single state, densities 0 and 1, no propositions or conditions, and
  // proposition counts of 32, 33 and 64.
  const params cases[] = {
    {1, 0.5f, 0, 0, 0.5f, 0.5f},   {10, 0.2f, 2, 2, 0.3f, 0.5f},
    {40, 0.05f, 3, 3, 0.2f, 0.4f}, {8, 1.0f, 1, 1, 0.5f, 0.5f},
    {8, 0.0f, 2, 0, 0.5f, 0.5f},   {5, 0.5f, 32, 1, 0.5f, 0.5f},
    {5, 0.5f, 33, 2, 0.5f, 0.7f},  {4, 0.3f, 64, 0, 0.5f, 0.2f},
    {200, 0.01f, 1, 1, 0.1f, 0.5f},
  };
  for (const params& p : cases)
    {
      bdd_dict dict;
      props ps(p.props);
      for (int seed : {1, 2, 3})
        {
          auto a = generate(dict, ps, p, seed);
          // Seeding again with the same value makes reference repeat the draws that generate made.
          seed_random(seed);
          EXPECT_EQ(read_back(a.get(), ps, p), reference(p))
            << p << " seed " << seed;
        }
    }
}

TEST(randomgraph, states_are_reachable_with_distinct_successors)
{
  bdd_dict dict;
  props ps(2);
  for (int seed = 0; seed < 60; ++seed)
    {
      // n runs over 1..17, d over 0 to 0.98 in steps of 0.07, and acc over 0..2.
      params p{1 + seed % 17, 0.07f * (seed % 15), 2, seed % 3, 0.5f, 0.5f};
      auto a = generate(dict, ps, p, seed);
      ASSERT_EQ(a->state_count(), static_cast<std::size_t>(p.n));
      drawn_automaton got = read_back(a.get(), ps, p);
      std::set<int> reached{0};
      std::vector<int> todo{0};
      // A depth-first walk from S0 checks that each reached state has between 1 and n edges, all
      // to distinct states, and that all n states are reached.
      while (!todo.empty())
        {
          int s = todo.back();
          todo.pop_back();
          std::set<int> dests;
          for (const drawn_edge& e : got[s])
            {
              dests.insert(e.dst);
              if (reached.insert(e.dst).second)
                todo.push_back(e.dst);
            }
          EXPECT_GE(got[s].size(), 1u) << p << " S" << s;
          EXPECT_LE(got[s].size(), static_cast<std::size_t>(p.n));
          EXPECT_EQ(dests.size(), got[s].size()) << p << " S" << s;
        }
      EXPECT_EQ(reached.size(), static_cast<std::size_t>(p.n)) << p;
    }
}

TEST(randomgraph, extreme_densities)
{
  bdd_dict dict;
  props ps(1);
  // d = 0: one transition per state, a chain through every state.
  {
    params p{12, 0.0f, 1, 0, 0.5f, 0.5f};
    drawn_automaton got = read_back(generate(dict, ps, p, 4).get(), ps, p);
    std::set<int> seen{0};
    int s = 0;
    // With one successor per state, following it n-1 times must meet a new state each time, so the
    // edges form a chain through every state.
    for (int i = 0; i + 1 < p.n; ++i)
      {
        ASSERT_EQ(got[s].size(), 1u);
        s = got[s][0].dst;
        EXPECT_TRUE(seen.insert(s).second);
      }
    // The last state still draws one edge, from the whole pool, because no state is left
    // unreachable.
    EXPECT_EQ(got[s].size(), 1u);
  }
  // d = 1: every state goes everywhere.
  {
    params p{9, 1.0f, 1, 0, 0.5f, 0.5f};
    drawn_automaton got = read_back(generate(dict, ps, p, 4).get(), ps, p);
    for (const auto& edges : got)
      {
        std::set<int> dests;
        for (const drawn_edge& e : edges)
          dests.insert(e.dst);
        // With d = 1, k is n-1, so each state has all n states as successors.
        EXPECT_EQ(dests.size(), static_cast<std::size_t>(p.n));
      }
  }
}

TEST(randomgraph, probabilities_zero_and_one)
{
  bdd_dict dict;
  for (int n_props : {0, 1, 32, 33, 64})
    {
      props ps(n_props);
      for (float t : {0.0f, 1.0f})
        {
          // a = 0 is expected to leave every acceptance bit clear, and t decides every sign, while
          // the automaton still declares 2 conditions.
          params p{6, 0.4f, n_props, 2, 0.0f, t};
          auto a = generate(dict, ps, p, 9);
          EXPECT_EQ(a->number_of_acceptance_conditions(), 2u);
          for (const auto& edges : read_back(a.get(), ps, p))
            for (const drawn_edge& e : edges)
              {
                EXPECT_EQ(e.positive, std::vector<bool>(n_props, t == 1.0f))
                  << n_props;
                EXPECT_EQ(e.accepting, std::vector<bool>(2, false));
              }
        }
    }
}

TEST(randomgraph, one_seed_gives_one_text)
{
  bdd_dict dict;
  props ps(3);
  params p{15, 0.2f, 3, 2, 0.4f, 0.5f};
  auto text = [&](int seed) {
    std::ostringstream os;
    write_dotty(os, generate(dict, ps, p, seed).get());
    return os.str();
  };
  // Seed 21 must give the same dotty text twice and a different text from seed 22.
  std::string first = text(21);
  EXPECT_EQ(text(21), first);
  EXPECT_NE(text(22), first);
  EXPECT_NE(first.find("\"S0\""), std::string::npos);
}

TEST(randomgraph, no_acceptance_condition_below_one)
{
  bdd_dict dict;
  props ps(1);
  // A negative condition count is expected to give no conditions, so all_acceptance_conditions is
  // bddfalse.
  params p{5, 0.5f, 1, -3, 1.0f, 0.5f};
  auto a = generate(dict, ps, p, 2);
  EXPECT_EQ(a->number_of_acceptance_conditions(), 0u);
  EXPECT_EQ(a->all_acceptance_conditions(), bddfalse);
}

TEST(randomgraph_death, bad_arguments_stop_the_program)
{
  bdd_dict dict;
  props ps(1);
  auto* env = &ltl::default_environment::singleton();
  EXPECT_DEATH(random_automaton(0, 0.5f, &ps.set, &dict, 0, 0.5f, 0.5f, env),
               test::failed_assertion("randomgraph.cc", "n > 0"));
  // NaN fails both comparisons, so it trips the same assertion as -0.5 and 1.5.
  for (float d : {-0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN()})
    EXPECT_DEATH(random_automaton(3, d, &ps.set, &dict, 0, 0.5f, 0.5f, env),
                 test::failed_assertion("randomgraph.cc", "d >= 0 && d <= 1"))
      << d;
}

TEST(randomgraph_death, conditions_need_an_environment_that_names_them)
{
  bdd_dict dict;
  props ps(1);
  // This environment names only a0, so asking for two conditions fails when a1 is looked up, and a
  // null environment fails at once.
  ltl::declarative_environment only_a0;
  only_a0.add_name("a0");
  EXPECT_DEATH(
    random_automaton(3, 0.5f, &ps.set, &dict, 2, 0.5f, 0.5f, &only_a0),
    test::failed_assertion("randomgraph.cc", "f != nullptr"));
  EXPECT_DEATH(random_automaton(3, 0.5f, &ps.set, &dict, 1, 0.5f, 0.5f, nullptr),
               test::failed_assertion(
                 "randomgraph.cc",
                 "env != nullptr"));
}
