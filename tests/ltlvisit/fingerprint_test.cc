/*
 * Checks structural_fingerprint, a 64-bit value computed from a formula's shape. The value must
 * come out the same when a formula is freed and parsed again, and it must differ across formulas
 * that differ in one place. fingerprint_of parses the text, fingerprints it, and drops the node
 * again before it returns.
 */
#include "ltlvisit/fingerprint.hh"

#include "reduce_test_support.hh"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::ltl
{
  namespace
  {
    using namespace test;

    std::uint64_t
    fingerprint_of(const std::string& text)
    {
      // The owned holder releases f when the call returns, so each call builds a fresh node.
      owned f = hold(text);
      return structural_fingerprint(f.get());
    }

    // A formula freed and built again is another node, with another serial
    // number, but the same structure.
    TEST(structural_fingerprint, survives_the_node)
    {
      for (const char* text : {"a", "G(a & F b) | X !c", "a U[x<=5] (b R c)",
                               "p xor (q <-> r)", "\"a b\" W false"})
        {
          std::size_t live = live_nodes();
          std::uint64_t first = fingerprint_of(text);
          // The live count coming back to its old value shows the first node was freed, so the
          // second call really sees a new node.
          EXPECT_EQ(live_nodes(), live);
          EXPECT_EQ(fingerprint_of(text), first) << text;
        }
    }

    // Formulas that differ in one place only, pairwise distinct.
    TEST(structural_fingerprint, tells_formulas_apart)
    {
      // The timed entries each change one thing: the bound, the clock, the comparison, or the
      // operator. b U a checks that operand order counts.
      const std::vector<std::string> texts = {
        "a", "b", "\"a \"", "1", "0", "!a", "X a", "F a", "G a", "a U b",
        "b U a", "a R b", "a W b", "a M b", "a -> b", "a <-> b", "a xor b",
        "a & b", "a | b", "a & b & c", "(a & b) | c", "a U[x<=5] b",
        "a U[x<=6] b", "a U[y<=5] b", "a U[x<5] b", "a R[x<=5] b",
        "a SU[x<=5] b", "a SR[x<=5] b", "<>[x<=5] a", "[][x<=5] a",
        "G G a", "G F a", "F G a"};
      std::vector<std::uint64_t> seen;
      for (const std::string& t : texts)
        seen.push_back(fingerprint_of(t));
      // Every pair i < j is compared once: 33 texts give 528 checks.
      for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
          EXPECT_NE(seen[i], seen[j]) << texts[i] << " / " << texts[j];
    }
  }
}
