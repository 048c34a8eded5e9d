/*
 * Tests the interned, reference-counted formula nodes. Equal nodes are shared and each intern call
 * returns one reference, while the node keeps a single reference to each operand. Symmetric binops
 * and multops order their operands by creation serial rather than by address; multop also flattens
 * nested nodes of the same operation and drops duplicates. Constants are singletons that ignore
 * release, releasing a node gives back operands nothing else holds, and the live counts and dumps
 * show what remains; the death cases check the assertions on a zero count and on null pointers.
 */
#include "ltlast/allnodes.hh"
#include "parser/default_environment.hh"

#include "support/death.hh"
#include "support/formulas.hh"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vesk::ltl;
using vesk::test::prop;
using vesk::test::masked_dump;
using vesk::test::refs;

namespace
{
  // A counted node that can be built without a factory, to reach a count
  // of zero without the node being deleted.
  class probe final : public ref_formula
  {
  public:
    // Empty visitor hooks: the death case never visits a probe.
    void dispatch(visitor&) override {}
    void dispatch(const_visitor&) const override {}
    std::string debug_text() const override { return "probe"; }
  };
}

TEST(formula_nodes, unop_is_shared_and_counts_exactly)
{
  formula* p = prop("p");
  // prop returns a fresh node whose one reference is the caller's.
  ASSERT_EQ(refs(p), 1u);
  formula* x1 = unop::intern(unop::X, p->share());
  // The second intern finds the existing node and gives back the operand reference it was passed.
  formula* x2 = unop::intern(unop::X, p->share());
  EXPECT_EQ(x1, x2);
  EXPECT_EQ(refs(x1), 2u);
  // Two references to p: ours and the node's single one, not one per call.
  EXPECT_EQ(refs(p), 2u); // ours and the node's
  x1->release();
  x2->release();
  // The last release deletes the X node, which releases p once.
  EXPECT_EQ(refs(p), 1u);
  EXPECT_EQ(unop::live_count(), 0u);
  p->release();
  EXPECT_EQ(atomic_prop::live_count(), 0u);
}

TEST(formula_nodes, symmetric_binops_ignore_operand_order)
{
  formula* a = prop("a");
  formula* b = prop("b");
  struct row
  {
    binop::operation_kind op;
    bool same;
  };
  // Only Xor and Equiv are symmetric; the rest keep their operand order.
  for (row r : {row{binop::Xor, true}, row{binop::Equiv, true},
                row{binop::Implies, false}, row{binop::U, false},
                row{binop::R, false}, row{binop::W, false},
                row{binop::M, false}})
    {
      formula* ab = binop::intern(r.op, a->share(), b->share());
      formula* ba = binop::intern(r.op, b->share(), a->share());
      // The operation prints as a number on failure.
      EXPECT_EQ(ab == ba, r.same) << static_cast<int>(r.op);
      ab->release();
      ba->release();
    }
  EXPECT_EQ(binop::live_count(), 0u);
  a->release();
  b->release();
}

// The operand order of a symmetric binop follows the creation order of its
// operands, not their addresses: with the plain allocator a node made in a
// freed slot often lies below an older node (the sanitizer's quarantine
// delays such reuse), and the order must not move with it.
TEST(formula_nodes, symmetric_binops_put_the_older_operand_left)
{
  std::vector<formula*> olders;
  std::vector<formula*> newers;
  for (int i = 0; i < 8; ++i)
    {
      formula* dropped = prop("dropped" + std::to_string(i));
      olders.push_back(prop("old" + std::to_string(i)));
      dropped->release();
      newers.push_back(prop("new" + std::to_string(i)));
    }
  for (std::size_t i = 0; i < olders.size(); ++i)
    {
      formula* older = olders[i];
      formula* newer = newers[i];
      for (binop::operation_kind op : {binop::Xor, binop::Equiv})
        {
          // The newer operand is passed first; interning must move the older one, with the lower
          // serial, to the left.
          formula* f = binop::intern(op, newer->share(), older->share());
          const binop* b = dynamic_cast<const binop*>(f);
          ASSERT_NE(b, nullptr);
          EXPECT_EQ(b->left_operand(), older) << i;
          EXPECT_EQ(b->right_operand(), newer) << i;
          f->release();
        }
    }
  for (formula* f : olders)
    f->release();
  for (formula* f : newers)
    f->release();
  EXPECT_EQ(binop::live_count(), 0u);
}

TEST(formula_nodes, multop_flattens_same_operation_only)
{
  formula* a = prop("a");
  formula* b = prop("b");
  formula* c = prop("c");
  // Passed without share, bc's only reference goes to abc, which flattens it away.
  formula* bc = multop::intern(multop::And, b->share(), c->share());
  formula* abc = multop::intern(multop::And, a->share(), bc);
  const multop* m = dynamic_cast<const multop*>(abc);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->operand_count(), 3u);
  EXPECT_EQ(m->operand(0), a);
  EXPECT_EQ(m->operand(1), b);
  EXPECT_EQ(m->operand(2), c);
  // The inner And had no other holder: flattening released it.
  EXPECT_EQ(multop::live_count(), 1u);

  formula* or_bc = multop::intern(multop::Or, b->share(), c->share());
  // An Or under an And is not flattened: it stays one operand.
  formula* a_and_or = multop::intern(multop::And, a->share(), or_bc->share());
  const multop* m2 = dynamic_cast<const multop*>(a_and_or);
  ASSERT_EQ(m2->operand_count(), 2u);
  // a is older than or_bc, so or_bc sorts second.
  EXPECT_EQ(m2->operand(1), or_bc);

  for (formula* f : {abc, or_bc, a_and_or, a, b, c})
    f->release();
  EXPECT_EQ(multop::live_count(), 0u);
  EXPECT_EQ(atomic_prop::live_count(), 0u);
}

TEST(formula_nodes, multop_sorts_by_creation_and_deduplicates)
{
  formula* a = prop("a");
  formula* b = prop("b");
  formula* c = prop("c");
  formula* f = multop::intern(multop::And,
                              new multop::vec{c->share(), b->share(),
                                              a->share(), b->share()});
  // Operands sort by creation, a, b, c, and the repeated b is dropped.
  EXPECT_EQ(f->debug_text(), "multop(And, AP(a), AP(b), AP(c))");
  EXPECT_EQ(refs(b), 2u); // the duplicate reference was given back
  formula* g = multop::intern(multop::And,
                              new multop::vec{a->share(), c->share(),
                                              b->share()});
  // The same operands in another order give the same node, so f and g are each released.
  EXPECT_EQ(f, g);
  for (formula* h : {f, g, a, b, c})
    h->release();
}

TEST(formula_nodes, multop_degenerate_lists)
{
  formula* a = prop("a");
  // An empty Or is false and an empty And is true; either way the vector is consumed.
  EXPECT_EQ(multop::intern(multop::Or, new multop::vec), constant::false_node());
  EXPECT_EQ(multop::intern(multop::And, new multop::vec), constant::true_node());
  // A single operand is returned itself, with the reference that was passed in.
  formula* one = multop::intern(multop::Or, new multop::vec{a->share()});
  EXPECT_EQ(one, a);
  EXPECT_EQ(refs(a), 2u);
  // a | a reduces to a, keeping one of the two references passed: refs goes from 2 to 3.
  formula* twice = multop::intern(multop::Or, a->share(), a->share());
  EXPECT_EQ(twice, a);
  EXPECT_EQ(refs(a), 3u);
  one->release();
  twice->release();
  a->release();
  EXPECT_EQ(atomic_prop::live_count(), 0u);
}

TEST(formula_nodes, order_is_creation_order)
{
  formula* z = prop("z");
  formula* a = prop("a");
  formula_ptr_order lt;
  // The order is strict, and z comes first because it was made first, despite its name.
  EXPECT_FALSE(lt(z, z));
  EXPECT_TRUE(lt(z, a));
  EXPECT_FALSE(lt(a, z));
  // The hash of a node is its serial.
  EXPECT_EQ(formula_ptr_hash()(z), z->serial_);
  EXPECT_LT(z->serial_, a->serial_);
  z->release();
  a->release();
}

TEST(formula_nodes, constants_are_singletons_and_never_counted)
{
  formula* t = constant::true_node();
  EXPECT_EQ(t, constant::true_node());
  EXPECT_NE(t, constant::false_node());
  // Releasing a constant any number of times leaves it alive and unchanged.
  for (int i = 0; i < 5; ++i)
    t->release();
  EXPECT_EQ(t->debug_text(), "constant(1)");
  EXPECT_EQ(constant::false_node()->debug_text(), "constant(0)");
  EXPECT_EQ(dynamic_cast<constant*>(t)->value(), 1);
  EXPECT_STREQ(dynamic_cast<constant*>(t)->value_text(), "1");
}

TEST(formula_nodes, first_node_has_serial_one)
{
  // Each test case runs in a process of its own, so this is the first node.
  formula* p = prop("p");
  EXPECT_EQ(p->serial_, 1u);
  // The constant is made on first use, so it takes the next serial, 2.
  EXPECT_EQ(constant::true_node()->serial_, 2u);
  p->release();
}

TEST(formula_nodes, release_cascades_through_unshared_operands)
{
  formula* a = prop("a");
  formula* b = prop("b");
  // No share is made here: u takes over the only references to a, b and c.
  formula* u = binop::intern(binop::U, unop::intern(unop::Not, a),
                             multop::intern(multop::Or, b, prop("c")));
  EXPECT_EQ(atomic_prop::live_count(), 3u);
  EXPECT_EQ(unop::live_count(), 1u);
  EXPECT_EQ(multop::live_count(), 1u);
  // One release deletes u and, in cascade, every node below it.
  u->release();
  EXPECT_EQ(binop::live_count(), 0u);
  EXPECT_EQ(unop::live_count(), 0u);
  EXPECT_EQ(multop::live_count(), 0u);
  EXPECT_EQ(atomic_prop::live_count(), 0u);
}

TEST(formula_nodes, debug_texts)
{
  // A name with a space prints unquoted in debug text.
  formula* a = prop("a b");
  formula* f = binop::intern(binop::Implies, unop::intern(unop::G, a->share()),
                             unop::intern(unop::Finish, a->share()));
  EXPECT_EQ(f->debug_text(),
            "binop(Implies, unop(G, AP(a b)), unop(Finish, AP(a b)))");
  f->release();
  a->release();
}

TEST(formula_nodes, live_node_dump)
{
  formula* a = prop("a");
  formula* x = unop::intern(unop::X, a->share());
  std::ostringstream os;
  atomic_prop::print_live_nodes(os);
  // masked_dump replaces the address; a has 2 references, the test's and the X node's.
  EXPECT_EQ(masked_dump(os.str()), "ADDR = 2 * atomic_prop(a, default environment)\n");
  std::ostringstream os2;
  unop::print_live_nodes(os2);
  // The X node is held only by the test.
  EXPECT_EQ(masked_dump(os2.str()), "ADDR = 1 * unop(X, AP(a))\n");
  x->release();
  a->release();
}

TEST(formula_nodes_death, release_at_zero_count_asserts)
{
  // A probe built directly starts at count zero, so releasing it asserts instead of deleting it.
  EXPECT_DEATH(
    {
      const formula* p = new probe;
      p->release();
    },
    vesk::test::failed_assertion_in("refformula.cc",
                                    "ref_formula::drop_reference"));
}

TEST(formula_nodes_death, null_pointers_in_order_and_hash_assert)
{
  formula* a = prop("a");
  // A null operand on either side of the order asserts.
  EXPECT_DEATH(formula_ptr_order()(nullptr, a),
               vesk::test::failed_assertion("formula.hh", "left"));
  EXPECT_DEATH(formula_ptr_order()(a, nullptr),
               vesk::test::failed_assertion("formula.hh", "right"));
  // Hashing null asserts as well.
  EXPECT_DEATH(formula_ptr_hash()(nullptr),
               vesk::test::failed_assertion("formula.hh", "that"));
  a->release();
}
