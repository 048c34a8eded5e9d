/*
 * Tests for the timed binary operator nodes and the clock machinery around them. Interning parses
 * a clock spec into a clock name and a bound. Calling allocate_clock records each clock in the
 * global clock tables. The constraint and reset formulas an operator hands out are then built on
 * the clock it was given, and the tests check that these nodes are shared and counted.
 */
#include "ltlast/allnodes.hh"
#include "parser/default_environment.hh"

#include "support/formulas.hh"

#include <gtest/gtest.h>

#include <sstream>

using namespace vesk::ltl;
using vesk::test::prop;
using vesk::test::masked_dump;

namespace
{

  // Takes the spec by value so that string literals can be passed: intern rewrites its spec
  // argument in place, and here only the local copy is changed.
  tbinop*
  timed(tbinop::operation_kind op, std::string spec, formula* l, formula* r)
  {
    return dynamic_cast<tbinop*>(tbinop::intern(op, spec, l, r));
  }
}

TEST(timed_nodes, missing_clock_name_becomes_x)
{
  formula* a = prop("a");
  formula* b = prop("b");
  std::string spec = "<=5";
  // The spec is passed as an lvalue so that the test can then check how intern rewrote it.
  tbinop* t = dynamic_cast<tbinop*>(
    tbinop::intern(tbinop::TU_LEQ, spec, a->share(), b->share()));
  // A spec with no clock name is rewritten with the default name x, so "<=5" becomes "x<=5".
  EXPECT_EQ(spec, "x<=5");
  EXPECT_EQ(t->clock_name(), "x");
  EXPECT_EQ(t->bound(), 5);
  EXPECT_EQ(t->spec_text(), "x<=5");
  EXPECT_EQ(t->bound_text(), "5");

  // An equal operation, spec and pair of operands give back the same interned node. That means t
  // and same are one node holding two references.
  tbinop* same = timed(tbinop::TU_LEQ, "x<=5", a->share(), b->share());
  EXPECT_EQ(same, t);
  tbinop* y = timed(tbinop::TU_LEQ, "y<=5", a->share(), b->share());
  EXPECT_NE(y, t);
  EXPECT_EQ(y->clock_name(), "y");
  // The clock name is not part of the structural text.
  EXPECT_EQ(y->debug_text(), t->debug_text());
  EXPECT_EQ(t->debug_text(), "tbinop(TU_LEQ, 5, AP(a), AP(b))");
  // The loop releases every reference taken above, including both references to the node shared by
  // t and same. This is why no tbinop is left alive afterwards.
  for (const formula* f : {(formula*) t, (formula*) same, (formula*) y, a, b})
    f->release();
  EXPECT_EQ(tbinop::live_count(), 0u);
}

TEST(timed_nodes, spec_parsing_table)
{
  struct row
  {
    const char* spec;
    const char* clock_name;
    int bound;
  };
  // The rows cover edge cases. A missing bound after the relation reads as 0, as in "x<=". A spec
  // with no relation at all is taken whole as the clock name, with bound 0, as in "abc".
  for (row r : {row{"x<=5", "x", 5}, row{"clk>=12", "clk", 12},
                row{"<3", "x", 3}, row{"z>0", "z", 0}, row{"x<=", "x", 0},
                row{"abc", "abc", 0}})
    {
      tbinop* t = timed(tbinop::TR_LT, r.spec, constant::true_node(),
                        constant::false_node());
      EXPECT_EQ(t->clock_name(), r.clock_name) << r.spec;
      EXPECT_EQ(t->bound(), r.bound) << r.spec;
      t->release();
    }
}

TEST(timed_nodes, clocks_are_numbered_named_and_kinded_in_allocation_order)
{
  formula* a = prop("a");
  formula* b = prop("b");
  // t2 has the same spec as t1 but its operands are swapped, so it is a separate node and gets its
  // own clock.
  tbinop* t1 = timed(tbinop::TU_LEQ, "x<=5", a->share(), b->share());
  tbinop* t2 = timed(tbinop::TU_LEQ, "x<=5", b->share(), a->share());
  tbinop* t3 = timed(tbinop::TR_GEQ, "y>=2", a->share(), b->share());
  EXPECT_EQ(clock_count, 0);
  EXPECT_EQ(t1->allocate_clock(), 0);
  EXPECT_EQ(t2->allocate_clock(), 1);
  EXPECT_EQ(t3->allocate_clock(), 2);
  // A node that already has a clock returns that same index, and nothing is appended to the clock
  // tables.
  EXPECT_EQ(t1->allocate_clock(), 0); // idempotent
  EXPECT_EQ(clock_count, 3);
  EXPECT_EQ(clock_kinds, (std::vector<int>{0, 0, 3}));
  EXPECT_EQ(clock_names, (std::vector<std::string>{"x", "x", "y"}));
  // Each entry counts the earlier clocks with the same name. The labels below join the name and
  // this count: x,x,y gives x0, x1, y0.
  EXPECT_EQ(clock_name_repeats, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(clock_bounds, (std::vector<int>{5, 5, 2}));
  EXPECT_EQ(clock_label_of(0), "x0");
  EXPECT_EQ(clock_label_of(1), "x1");
  EXPECT_EQ(clock_label_of(2), "y0");
  EXPECT_EQ(tbinop::number_of_clocks(), 3);
  EXPECT_EQ(tbinop::kind_of_clock(2), 3);
  for (const formula* f : {(formula*) t1, (formula*) t2, (formula*) t3, a, b})
    f->release();
}

TEST(timed_nodes, operation_labels_relations_and_kinds)
{
  const char* labels[16] = {"TU_LEQ", "TU_GEQ", "TU_LT", "TU_GT",
                            "TR_LEQ", "TR_GEQ", "TR_LT", "TR_GT",
                            "TSU_LEQ", "TSU_GEQ", "TSU_LT", "TSU_GT",
                            "TSR_LEQ", "TSR_GEQ", "TSR_LT", "TSR_GT"};
  const char* relations[4] = {"<=", ">=", "<", ">"};
  int kinds[16] = {0, 2, 0, 2, 1, 3, 1, 3, 0, 2, 0, 2, 1, 3, 1, 3};
  for (int op = 0; op < 16; ++op)
    {
      auto k = static_cast<tbinop::operation_kind>(op);
      // Every node uses the spec "x<=1", yet its relation comes from the operation kind. The
      // relation cycles with op % 4, so TR_GT (op 7) gives ">".
      tbinop* t = timed(k, "x<=1", constant::true_node(), constant::true_node());
      EXPECT_STREQ(t->operation_label(), labels[op]);
      EXPECT_STREQ(relation_of(k), relations[op % 4]);
      EXPECT_EQ(t->allocate_clock(), op);
      EXPECT_EQ(clock_kinds[op], kinds[op]) << labels[op];
      formula* cc = t->constraint_formula();
      EXPECT_EQ(dynamic_cast<atomic_clock_constraint*>(cc)->relation(),
                relations[op % 4]);
      cc->release();
      t->release();
    }
  // All sixteen clocks are named x, so the last one has fifteen earlier namesakes.
  EXPECT_EQ(clock_name_repeats.back(), 15);
}

TEST(timed_nodes, constraint_texts)
{
  tbinop* t0 = timed(tbinop::TU_LEQ, "x<=1", constant::true_node(),
                     constant::true_node());
  tbinop* t1 = timed(tbinop::TSR_GT, ">3", constant::true_node(),
                     constant::false_node());
  t0->allocate_clock();
  // The spec ">3" has no name, so it defaults to x. As the second clock allocated, it gets index 1
  // and the label x1.
  ASSERT_EQ(t1->allocate_clock(), 1);
  formula* cc = t1->constraint_formula();
  auto* c = dynamic_cast<atomic_clock_constraint*>(cc);
  EXPECT_EQ(c->constraint_text(), "x1>3");
  EXPECT_EQ(c->negated_text(), "x1<=3");
  EXPECT_EQ(c->debug_text(), "CC(x1>3)");
  EXPECT_EQ(c->clock(), 1);
  EXPECT_EQ(c->bound(), 3);
  EXPECT_EQ(c->relation_code(), 2);
  std::ostringstream os;
  atomic_clock_constraint::print_live_nodes(os);
  // The dump shows the reference count and then the node by clock index and bound. masked_dump
  // hides the address.
  EXPECT_EQ(masked_dump(os.str()), "ADDR = 1 * atomic_clock_constraint(1>3)\n");

  struct row
  {
    const char* rel;
    const char* text;
    const char* negated;
  };
  for (row r : {row{"<=", "x0<=7", "x0>7"}, row{">=", "x0>=7", "x0<7"},
                row{"<", "x0<7", "x0>=7"}, row{">", "x0>7", "x0<=7"}})
    {
      formula* f = atomic_clock_constraint::intern(0, r.rel, 7);
      auto* k = dynamic_cast<atomic_clock_constraint*>(f);
      EXPECT_EQ(k->constraint_text(), r.text);
      EXPECT_EQ(k->negated_text(), r.negated);
      f->release();
    }
  cc->release();
  t0->release();
  t1->release();
}

TEST(timed_nodes, constraint_dies_with_its_last_reference)
{
  tbinop* t = timed(tbinop::TU_LT, "x<2", constant::true_node(),
                    constant::true_node());
  t->allocate_clock();
  formula* c1 = t->constraint_formula();
  formula* c2 = t->constraint_formula();
  EXPECT_EQ(c1, c2);
  EXPECT_EQ(atomic_clock_constraint::live_count(), 1u);
  // The serial number shows whether a later call builds a new node or returns the old one.
  auto serial = c1->serial_;
  c1->release();
  c2->release();
  EXPECT_EQ(atomic_clock_constraint::live_count(), 0u);
  // With its last reference gone, the constraint is no longer live. The next request builds a new
  // node, which has a larger serial.
  formula* c3 = t->constraint_formula();
  EXPECT_GT(c3->serial_, serial);
  c3->release();
  t->release();
}

TEST(timed_nodes, resets_are_shared_per_clock)
{
  tbinop* t = timed(tbinop::TR_LEQ, "y<=4", constant::true_node(),
                    constant::true_node());
  t->allocate_clock();
  formula* r1 = t->reset_formula();
  formula* r2 = t->reset_formula();
  EXPECT_EQ(r1, r2);
  auto* r = dynamic_cast<clock_reset*>(r1);
  EXPECT_EQ(r->clock_label(), "y0");
  EXPECT_EQ(r->clock(), 0);
  EXPECT_EQ(r->debug_text(), "Reset(y0)");
  std::ostringstream os;
  clock_reset::print_live_nodes(os);
  // Both reset_formula calls returned the same node, so the dump shows it with two references.
  EXPECT_EQ(masked_dump(os.str()), "ADDR = 2 * reset(0)\n");
  r1->release();
  r2->release();
  t->release();
  EXPECT_EQ(clock_reset::live_count(), 0u);
}

TEST(timed_nodes, a_reborn_operator_gets_a_new_clock)
{
  tbinop* t = timed(tbinop::TU_GT, "x>1", constant::true_node(),
                    constant::true_node());
  EXPECT_EQ(t->allocate_clock(), 0);
  t->release();
  tbinop* again = timed(tbinop::TU_GT, "x>1", constant::true_node(),
                        constant::true_node());
  // Clocks belong to node instances. Once the first node has been released, re-interning the same
  // operator makes a new node, which gets the next index, 1, and the label x1.
  EXPECT_EQ(again->allocate_clock(), 1);
  EXPECT_EQ(clock_label_of(1), "x1");
  again->release();
}

TEST(timed_nodes, timed_next_is_shared)
{
  tbinop* t = timed(tbinop::TU_LEQ, "x<=5", prop("a"), prop("b"));
  formula* n1 = timed_next::intern(t->share());
  formula* n2 = timed_next::intern(t->share());
  EXPECT_EQ(n1, n2);
  // Each share adds one reference, yet the count is only 2. So when interning finds an existing
  // timed_next, it drops the operand reference it was handed.
  EXPECT_EQ(t->reference_count(), 2u);
  EXPECT_EQ(n1->debug_text(), "timed_next(tbinop(TU_LEQ, 5, AP(a), AP(b)))");
  n1->release();
  n2->release();
  t->release();
  EXPECT_EQ(timed_next::live_count(), 0u);
  EXPECT_EQ(tbinop::live_count(), 0u);
  EXPECT_EQ(atomic_prop::live_count(), 0u);
}
