/*
 * Checks the two environments that turn names into atomic propositions. The default environment is
 * one shared instance that accepts any name and returns the same node for each name, adding a
 * reference on each lookup. The declarative environment accepts only names added to it beforehand,
 * keeps its own nodes for them, and holds references to them until it is destroyed.
 */
#include "ltlast/atomic_prop.hh"
#include "parser/declarative_environment.hh"
#include "parser/default_environment.hh"

#include <gtest/gtest.h>

using namespace vesk::ltl;

TEST(environment, default_environment_accepts_and_shares)
{
  environment& env = default_environment::singleton();
  EXPECT_EQ(&env, &default_environment::singleton());
  EXPECT_EQ(env.environment_name(), "default environment");
  formula* a1 = env.lookup("a");
  formula* a2 = env.lookup("a");
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(a1, a2);
  auto* ap = dynamic_cast<atomic_prop*>(a1);
  // Each lookup added one reference, so each must be released.
  EXPECT_EQ(ap->reference_count(), 2u);
  EXPECT_EQ(ap->prop_name(), "a");
  EXPECT_EQ(&ap->owning_environment(), &env);
  a1->release();
  a2->release();
}

TEST(environment, declarative_environment_accepts_declared_names_only)
{
  formula* from_default = default_environment::singleton().lookup("a");
  {
    declarative_environment env;
    EXPECT_EQ(env.environment_name(), "declarative environment");
    EXPECT_TRUE(env.add_name("a"));
    formula* declared = env.lookup("a");
    EXPECT_FALSE(env.add_name("a"));
    formula* again = env.lookup("a");
    EXPECT_EQ(declared, again);
    // The same name gives different nodes in different environments.
    EXPECT_NE(declared, from_default);
    EXPECT_EQ(env.lookup("b"), nullptr);
    EXPECT_EQ(env.declared_names().size(), 1u);
    // The two live propositions are the default environment's a and this environment's a.
    EXPECT_EQ(atomic_prop::live_count(), 2u);
    declared->release();
    again->release();
    EXPECT_TRUE(env.add_name("c"));
    // Adding c creates its node at once, even though nothing has looked it up.
    EXPECT_EQ(atomic_prop::live_count(), 3u);
  }
  // The environment held the last references on its propositions.
  EXPECT_EQ(atomic_prop::live_count(), 1u);
  from_default->release();
}
