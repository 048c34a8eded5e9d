// Every check, in every option, against an independent reference (mutual
// reachability) on random automata: plain, products and conversions of
// random ordinary automata.

#include "fasttgba/fasttgba_product.hh"
#include "fasttgbaalgos/ec/check_table.hh"
#include "fasttgbaalgos/ec/ingoing.hh"
#include "fasttgbaalgos/tgba2fasttgba.hh"
#include "support/automata.hh"
#include "support/fast_automata.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vesk;
using test::fast_tables;

namespace
{
  // Runs every check on a, compares with the reference; leaves the states
  // given back (the caller's automata count them or LeakSanitizer does).
  void
  agree(const fasttgba& a, const std::string& what)
  {
    test::reference_answer expected = test::brute_force(a);
    simple_instance_factory factory(&a);
    for (const test::check_kind& k : test::all_checks())
      {
        if (a.number_of_acceptance_marks() > k.max_marks)
          continue;
        std::string default_line;
        std::string first_line;
        for (const std::string& option : k.options)
          {
            std::unique_ptr<ec> c = k.make(&factory, option);
            bool answer = c->check();
            std::string line = k.statistics(*c);
            if (k.decides)
              {
                EXPECT_EQ(answer, expected.nonempty)
                  << what << ' ' << k.name << " \"" << option << "\"";
              }
            else
              {
                EXPECT_FALSE(answer) << what << ' ' << k.name;
              }
            if (k.scc_column >= 0)
              {
                EXPECT_EQ(test::column(line, k.scc_column),
                          std::to_string(expected.scc_count))
                  << what << ' ' << k.name << " \"" << option << "\" "
                  << line;
              }
            // The empty option is the last default string of each row.
            if (option.empty())
              {
                EXPECT_EQ(line, default_line) << what << ' ' << k.name;
              }
            default_line = line;
            // Stacks and dead stores change the sizes (columns 2 to 4 and
            // 10), never the course of the search.
            if (first_line.empty())
              first_line = line;
            else if (std::count(line.begin(), line.end(), ',') == 10)
              for (int col : {0, 4, 5, 6, 7, 8, 10})
                {
                  EXPECT_EQ(test::column(line, col),
                            test::column(first_line, col))
                    << what << ' ' << k.name << " \"" << option << "\" "
                    << line << " / " << first_line;
                }
          }
      }
    ingoing in(&factory);
    EXPECT_FALSE(in.check());
  }

  int
  random_marks(std::mt19937& gen)
  {
    return gen() % 4;
  }
}

TEST(agreement, plain_automata)
{
  std::mt19937 gen(1);
  for (int round = 0; round < 1000; ++round)
    {
      fast_tables t(2, random_marks(gen));
      int n = 1 + gen() % 12;
      double density = std::uniform_real_distribution<double>(0.05, 0.4)(gen);
      test::counting_automaton a(t, 0,
                                 test::random_edges(gen, n, 2, t.accs.size(),
                                                    density));
      agree(a, "plain " + std::to_string(round));
      if (round % 4 == 0)
        {
          // An on-the-fly operand beside an explicit one.
          auto e = test::make_explicit(
            t, 0, test::random_edges(gen, 1 + gen() % 3, 2, t.accs.size(),
                                     0.4));
          fasttgba_product p(&a, e.get());
          agree(p, "mixed product " + std::to_string(round));
        }
      ASSERT_EQ(a.live(), 0) << round;
    }
}

// The sequential checks keep the product states they expanded packed,
// with the right state's id in the key's spare bits: ids past what those
// bits hold keep their states whole, in the same maps as packed ones.
TEST(agreement, products_whose_right_ids_straddle_the_packed_limit)
{
  std::mt19937 gen(4);
  const int first_id = 32768 - 3;
  for (int round = 0; round < 300; ++round)
    {
      fast_tables t(2, random_marks(gen));
      test::counting_automaton left(
        t, 0,
        test::random_edges(gen, 1 + gen() % 10, 2, t.accs.size(), 0.3));
      std::vector<test::fast_edge> edges =
        test::random_edges(gen, 1 + gen() % 7, 2, t.accs.size(), 0.4);
      for (test::fast_edge& e : edges)
        {
          e.src += first_id;
          e.dst += first_id;
        }
      auto right = test::make_explicit(t, first_id, edges);
      {
        fasttgba_product p(&left, right.get());
        agree(p, "product " + std::to_string(round));
      }
      ASSERT_EQ(left.live(), 0) << round;
    }
}

TEST(agreement, explicit_automata_and_products)
{
  std::mt19937 gen(2);
  for (int round = 0; round < 500; ++round)
    {
      fast_tables t(2, random_marks(gen));
      auto left = test::make_explicit(
        t, 0, test::random_edges(gen, 1 + gen() % 5, 2, t.accs.size(), 0.3));
      auto right = test::make_explicit(
        t, 0, test::random_edges(gen, 1 + gen() % 6, 2, t.accs.size(), 0.3));
      agree(*left, "left " + std::to_string(round));
      fasttgba_product p(left.get(), right.get());
      agree(p, "product " + std::to_string(round));
      fasttgba_product q(left.get(), right.get(), true);
      agree(q, "right-marks product " + std::to_string(round));
    }
}

TEST(agreement, converted_automata)
{
  std::mt19937 gen(3);
  for (int round = 0; round < 500; ++round)
    {
      bdd_dict dict;
      int conds = random_marks(gen);
      int n = 1 + gen() % 10;
      std::unique_ptr<test::graph_automaton> g;
      {
        int owner;
        bdd a = test::prop_var(dict, "a", &owner);
        bdd b = test::prop_var(dict, "b", &owner);
        std::vector<bdd> acc;
        for (int k = 0; k < conds; ++k)
          acc.push_back(test::acc_var(dict, test::numbered("A", k), &owner));
        auto minterm = [&](int k) {
          bdd res = bddtrue;
          for (int i = 0; i < conds; ++i)
            res &= i == k ? acc[i] : !acc[i];
          return res;
        };
        bdd all = bddfalse;
        bdd neg = bddtrue;
        for (int k = 0; k < conds; ++k)
          {
            all |= minterm(k);
            neg &= !acc[k];
          }
        bdd letters[] = {a & b, a & (!b), (!a) & b, (!a) & (!b)};
        std::vector<test::graph_edge> edges;
        for (int e = 0, m = gen() % (3 * n); e < m; ++e)
          {
            test::graph_edge ge{int(gen() % n), int(gen() % n), bddfalse,
                                bddfalse};
            for (bdd l : letters)
              if (gen() % 2)
                ge.cond |= l;
            for (int k = 0; k < conds; ++k)
              if (gen() % 2)
                ge.acc |= minterm(k);
            edges.push_back(ge);
          }
        g = std::make_unique<test::graph_automaton>(&dict, 0, edges, all, neg);
        dict.claim_all_vars_of(&owner, g.get());
        dict.release_all_vars_of(&owner);
      }
      ap_dict aps;
      acc_dict accs;
      std::unique_ptr<fasttgbaexplicit> f(fasttgba_from_tgba(g.get(), aps,
                                                             accs));
      agree(*f, "converted " + std::to_string(round));
      // Its product with itself, on the same tables.
      fasttgba_product p(f.get(), f.get());
      if (round % 3 == 0)
        agree(p, "converted product " + std::to_string(round));
      // Converted states are strong or non-accepting, and a product state
      // counts once, through its right component.
      for (const fasttgba* a : {static_cast<const fasttgba*>(f.get()),
                                static_cast<const fasttgba*>(&p)})
        {
          std::string line = test::run<stats>(*a, std::string("")).line;
          EXPECT_EQ(test::column(line, 8), "0") << line;
          EXPECT_EQ(test::column(line, 9), "0") << line;
          EXPECT_EQ(std::stoi(test::column(line, 7))
                      + std::stoi(test::column(line, 10)),
                    std::stoi(test::column(line, 0)))
            << line;
        }
      EXPECT_EQ(g->live(), 0);
    }
}

TEST(agreement, conversions_sharing_tables_that_grew_between_them)
{
  // The first conversion builds its marks when the acceptance table is
  // empty, the second registers a mark: their product unites mark sets of
  // both sizes.
  bdd_dict dict;
  ap_dict aps;
  acc_dict accs;
  std::unique_ptr<test::graph_automaton> plain;
  std::unique_ptr<test::graph_automaton> gfa;
  {
    int owner;
    bdd a = test::prop_var(dict, "a", &owner);
    bdd f = test::acc_var(dict, "F", &owner);
    plain = std::make_unique<test::graph_automaton>(
      &dict, 0, std::vector<test::graph_edge>{{0, 1, a}, {1, 1}, {1, 0, !a}});
    test::prop_var(dict, "a", plain.get());
    // G F a: the loop on a carries the mark.
    gfa = std::make_unique<test::graph_automaton>(
      &dict, 0,
      std::vector<test::graph_edge>{{0, 0, a, f}, {0, 0, !a, bddfalse}}, f,
      !f);
    dict.claim_all_vars_of(&owner, gfa.get());
    dict.release_all_vars_of(&owner);
  }
  std::unique_ptr<fasttgbaexplicit> left(fasttgba_from_tgba(plain.get(), aps,
                                                            accs));
  EXPECT_EQ(accs.size(), 0u);
  std::unique_ptr<fasttgbaexplicit> right(fasttgba_from_tgba(gfa.get(), aps,
                                                             accs));
  EXPECT_EQ(accs.size(), 1u);
  fasttgba_product p(left.get(), right.get());
  EXPECT_TRUE(test::brute_force(p).nonempty);
  agree(p, "grown tables");
  fasttgba_product q(right.get(), left.get());
  agree(q, "grown tables, swapped");
}
