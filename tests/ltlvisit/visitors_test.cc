/*
 * Tests the visitor framework: the traversal order of postfix_visitor, clone_visitor returning the
 * same node and rewriting right operands first, and the collectors of propositions, clock indices
 * and formula length. Formulas are built by hand with prop and intern. Each test releases what it
 * created, and one checks that atomic_prop::live_count falls back to zero.
 */
#include "ltlast/allnodes.hh"
#include "ltlvisit/apcollect.hh"
#include "ltlvisit/clockcollect.hh"
#include "ltlvisit/clone.hh"
#include "ltlvisit/length.hh"
#include "ltlvisit/postfix.hh"
#include "parser/default_environment.hh"

#include "support/formulas.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk::ltl;
using vesk::test::prop;

namespace
{

  // Records the debug text of each node as the visit finishes it. A node that occurs twice is
  // recorded twice, as "AP(a)" is at 587.
  struct recorder : postfix_visitor
  {
    std::vector<std::string> seen;
    void after_children_default(formula* f) override
    {
      seen.push_back(f->debug_text());
    }
  };

  // Records the order in which operands are rewritten.
  struct order_recorder : clone_visitor
  {
    std::vector<std::string> calls;
    formula* rewrite_subformula(const formula* f) override
    {
      // Logs first and then delegates, so the rewritten result is what a plain clone gives.
      calls.push_back(f->debug_text());
      return clone_visitor::rewrite_subformula(f);
    }
  };
}

TEST(postfix_visitor, walks_the_tree_operands_first)
{
  formula* a = prop("a");
  // The And holds a and X a, so a is visited once on its own and once under X.
  formula* f = multop::intern(multop::And, a->share(),
                              unop::intern(unop::X, a->share()));
  recorder r;
  f->dispatch(r);
  EXPECT_EQ(r.seen, (std::vector<std::string>{
                      "AP(a)", "AP(a)", "unop(X, AP(a))",
                      "multop(And, AP(a), unop(X, AP(a)))"}));
  f->release();

  formula* b = prop("b");
  std::string spec = "<=2";
  formula* g = binop::intern(binop::U, tbinop::intern(tbinop::TU_LEQ, spec,
                                                      a->share(), b->share()),
                             b->share());
  recorder r2;
  g->dispatch(r2);
  // The timed operator's left subtree is finished before the outer right operand b. Its debug text
  // shows the spec "<=2" as 2.
  EXPECT_EQ(r2.seen, (std::vector<std::string>{
                       "AP(a)", "AP(b)", "tbinop(TU_LEQ, 2, AP(a), AP(b))",
                       "AP(b)", "binop(U, tbinop(TU_LEQ, 2, AP(a), AP(b)), AP(b))"}));
  g->release();
  a->release();
  b->release();
}

TEST(clone_visitor, plain_clone_returns_the_same_node_with_one_more_reference)
{
  formula* a = prop("a");
  formula* b = prop("b");
  std::string spec = "y>3";
  formula* f = multop::intern(
    multop::Or,
    binop::intern(binop::Xor, a->share(), unop::intern(unop::G, b->share())),
    timed_next::intern(tbinop::intern(tbinop::TSR_GT, spec, b->share(),
                                      a->share())));
  // f is an Or node; the cast is there only to read its reference count.
  auto before = dynamic_cast<ref_formula*>(f)->reference_count();
  clone_visitor v;
  f->dispatch(v);
  // With nothing overridden, the clone is f itself with one extra reference, which the caller must
  // release, as at 622.
  EXPECT_EQ(v.rewritten(), f);
  EXPECT_EQ(dynamic_cast<ref_formula*>(f)->reference_count(), before + 1);
  v.rewritten()->release();
  f->release();
  a->release();
  b->release();
  // Zero means every proposition, including those inside f, was freed by the releases above.
  EXPECT_EQ(atomic_prop::live_count(), 0u);
}

TEST(clone_visitor, right_operand_is_rewritten_before_left)
{
  formula* a = prop("a");
  formula* b = prop("b");
  std::string spec = "x<=1";
  for (formula* f : {binop::intern(binop::Implies, a->share(), b->share()),
                     tbinop::intern(tbinop::TU_LEQ, spec, a->share(), b->share())})
    {
      order_recorder v;
      f->dispatch(v);
      // Both binop and tbinop rewrite b before a.
      EXPECT_EQ(v.calls, (std::vector<std::string>{"AP(b)", "AP(a)"}));
      v.rewritten()->release();
      f->release();
    }
  a->release();
  b->release();
}

TEST(collectors, propositions_in_creation_order)
{
  formula* b = prop("b");
  formula* a = prop("a");
  formula* f = multop::intern(multop::And, b->share(),
                              binop::intern(binop::U, a->share(), b->share()));
  // The caller owns the returned set and deletes it at 664. b was created before a, so b comes
  // first, whatever its place in f.
  proposition_set* s = collect_atomic_props(f);
  ASSERT_EQ(s->size(), 2u);
  EXPECT_EQ(*s->begin(), b);
  EXPECT_EQ(*s->rbegin(), a);

  // A constant has no propositions. Passing an existing set adds to it and returns it, so t grows
  // to c and a.
  proposition_set* t = collect_atomic_props(constant::true_node());
  EXPECT_TRUE(t->empty());
  formula* c = prop("c");
  EXPECT_EQ(collect_atomic_props(c, t), t);
  collect_atomic_props(a, t);
  EXPECT_EQ(t->size(), 2u);
  delete s;
  delete t;
  for (formula* g : {f, a, b, c})
    g->release();
}

TEST(collectors, clocks_of_constraints_and_timed_nexts)
{
  std::string s1 = "x<=1";
  std::string s2 = "y>2";
  auto* t1 = dynamic_cast<tbinop*>(
    tbinop::intern(tbinop::TU_LEQ, s1, prop("a"), prop("b")));
  auto* t2 = dynamic_cast<tbinop*>(
    tbinop::intern(tbinop::TR_GT, s2, prop("a"), prop("b")));
  // Clock numbering starts at 0 here; cc and rs are made from t2 after its clock is set.
  EXPECT_EQ(t2->allocate_clock(), 0);
  formula* cc = t2->constraint_formula();
  formula* rs = t2->reset_formula();
  // t1 has no clock yet; the collection gives it the next one.
  formula* f = multop::intern(
    multop::And, new multop::vec{timed_next::intern(t1->share()), cc, rs,
                                 t2->share()});
  clock_index_set* clocks = collect_clock_indices(f);
  // 0 comes from cc and 1 from the timed_next over t1. Per the comment at 690, neither rs nor the
  // bare t2 adds anything.
  EXPECT_EQ(*clocks, (clock_index_set{0, 1}));
  // A second allocate_clock returns the index already given, 1.
  EXPECT_EQ(t1->allocate_clock(), 1);
  delete clocks;

  // A bare timed operator and a reset contribute nothing.
  clock_index_set none;
  // The second argument is a set to add into instead of a new one.
  collect_clock_indices(t1, &none);
  EXPECT_TRUE(none.empty());
  f->release();
  t1->release();
  t2->release();
}

TEST(collectors, formula_length)
{
  formula* a = prop("a");
  formula* b = prop("b");
  formula* c = prop("c");
  // A proposition counts 1 and each operator counts 1. An And or Or over k operands counts k-1, so
  // a & b & c is 3+2=5 and a | X a is 1+2+1=4.
  struct row
  {
    formula* f;
    int length;
  };
  std::string spec = "<=3";
  // Each row owns one reference, the bare a row through share(), and releases it after the check.
  for (row r : {row{a->share(), 1},
                row{binop::intern(binop::U, a->share(), b->share()), 3},
                row{unop::intern(unop::F, a->share()), 2},
                row{multop::intern(multop::And, a->share(), b->share()), 3},
                row{multop::intern(multop::And,
                                   new multop::vec{a->share(), b->share(),
                                                   c->share()}),
                    5},
                row{unop::intern(unop::X, unop::intern(unop::X, a->share())), 3},
                row{multop::intern(multop::Or, a->share(),
                                   unop::intern(unop::X, a->share())),
                    4},
                row{tbinop::intern(tbinop::TU_LEQ, spec, a->share(), c->share()), 3}})
    {
      EXPECT_EQ(formula_length(r.f), r.length) << r.f->debug_text();
      r.f->release();
    }
  for (formula* g : {a, b, c})
    g->release();
}
