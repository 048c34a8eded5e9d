/*
 * Exercises the concurrent union-find over word keys. make_set hands a thread's spare node to the
 * first inserter of a key and returns that same node to every later caller. unite hangs the
 * higher-address root under the lower one, and a sentinel dead node absorbs any set united with
 * it. The tests check how marks merge at the root, path compression on a very long chain,
 * agreement with a sequential reference under 1 to 8 threads, teardown freeing every block through
 * counting hooks, and the dump text. Each test creates the union-find with a thread count and
 * destroys it with the same count.
 */
#include "fasttgbaalgos/ec/concur/unionfind.hh"

#include "fasttgbaalgos/ec/concur/keys.hh"
#include "support/death.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{
  using namespace vesk;
  using namespace vesk::test;

  // All four hooks are null; every key below is built with word() and goes through these traits.
  const key_traits word_keys{nullptr, nullptr, nullptr, nullptr};

  // Returns the node for key, taking it from the given thread's spare when the key is new. Callers
  // that need to know whether a node was created call unionfind_make_set directly and read the
  // flag.
  unionfind_node*
  make(unionfind* uf, std::uint64_t key, int thread = 0)
  {
    int inserted = -1;
    return unionfind_make_set(uf, word(key), &inserted, thread);
  }

  TEST(unionfind, make_set_hands_out_the_spare_node)
  {
    // Scale 12 and two threads: the spares array holds one spare node per thread index.
    unionfind* uf = unionfind_create(&word_keys, 12, 2);
    unionfind_node* spare = uf->spares[0].node;
    int inserted = -1;
    // The first insertion of key 5 by thread 0 consumes that thread's spare and sets inserted to
    // 1. The slot is then refilled with a different node.
    EXPECT_EQ(unionfind_make_set(uf, word(5), &inserted, 0), spare);
    EXPECT_EQ(inserted, 1);
    EXPECT_NE(uf->spares[0].node, spare);
    unionfind_node* other_spare = uf->spares[1].node;
    // Thread 1 asking for the same key gets the existing node and inserted becomes 0. Its own
    // spare stays in place because it was not consumed.
    EXPECT_EQ(unionfind_make_set(uf, word(5), &inserted, 1), spare);
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(uf->spares[1].node, other_spare);
    // A freshly made set is its own root.
    EXPECT_EQ(unionfind_find(spare), spare);
    // The false flag skips the statistics line that dump_lines shows being printed when the flag
    // is true.
    unionfind_destroy(uf, false, 2);
  }

  TEST(unionfind, lower_address_root_and_dead_sets)
  {
    unionfind* uf = unionfind_create(&word_keys, 12, 1);
    unionfind_node* a = make(uf, 1);
    unionfind_node* b = make(uf, 2);
    // The root is chosen by address, not by argument order, so the expected root is computed from
    // the two pointers.
    unionfind_node* low = std::min(a, b, std::less<>{});
    unionfind_node* high = low == a ? b : a;
    EXPECT_EQ(unionfind_unite(uf, a, b), low);
    EXPECT_EQ(high->parent.load(), low);
    // Uniting the already joined pair in the other order returns the same root and relinks
    // nothing.
    EXPECT_EQ(unionfind_unite(uf, b, a), low);

    EXPECT_FALSE(unionfind_is_dead(uf, high));
    // Dead tests may skip the table until the first death.
    EXPECT_FALSE(unionfind_some_dead(uf));
    // Uniting with the dead node returns the dead node as the new root, even though high's root
    // was low.
    EXPECT_EQ(unionfind_unite(uf, high, uf->dead), uf->dead);
    EXPECT_TRUE(unionfind_some_dead(uf));
    // Only the old root points at the dead node until a find compresses
    // the member's path.
    EXPECT_TRUE(unionfind_is_dead_direct(uf, low));
    EXPECT_FALSE(unionfind_is_dead_direct(uf, high));
    EXPECT_TRUE(unionfind_is_dead(uf, high));
    EXPECT_TRUE(unionfind_is_dead_direct(uf, high));
    // Adding marks to a dead set returns 0 instead of accumulating them.
    EXPECT_EQ(unionfind_add_marks(uf, high, 3), 0u);

    // A live set united with a dead one dies.
    unionfind_node* c = make(uf, 3);
    // c is live and a is already in the dead set, so the union is dead. The next unite checks the
    // same rule with the dead node as the first argument.
    EXPECT_EQ(unionfind_unite(uf, c, a), uf->dead);
    EXPECT_TRUE(unionfind_is_dead(uf, c));
    unionfind_node* d = make(uf, 4);
    EXPECT_EQ(unionfind_unite(uf, uf->dead, d), uf->dead);
    EXPECT_TRUE(unionfind_is_dead(uf, d));
    unionfind_node* e = make(uf, 5);
    unionfind_make_dead(uf, e);
    EXPECT_TRUE(unionfind_is_dead(uf, e));
    // Killing an already dead set a second time is accepted.
    unionfind_make_dead(uf, e);
    unionfind_destroy(uf, false, 1);
  }

  // Whatever the direction of linking, the marks of both sets end at the
  // root of the union.
  TEST(unionfind, unite_keeps_the_marks_of_both_sets)
  {
    // The two mark masks given to the two sets before they are united.
    struct row
    {
      std::uint32_t first;
      std::uint32_t second;
    };
    // {0,2} and {2,0} put an empty mask on either side; {1,2} and {5,10} merge disjoint bits into
    // 3 and 15; {0,0} stays 0. swap reverses the argument order of unite.
    for (row r : {row{0, 2}, row{2, 0}, row{1, 2}, row{5, 10}, row{0, 0}})
      for (bool swap : {false, true})
        {
          SCOPED_TRACE(std::to_string(r.first) + " " + std::to_string(r.second)
                       + (swap ? " swapped" : ""));
          unionfind* uf = unionfind_create(&word_keys, 12, 1);
          unionfind_node* a = make(uf, 1);
          unionfind_node* b = make(uf, 2);
          // add_marks returns the set's marks after the addition, so on a fresh set it echoes the
          // argument.
          EXPECT_EQ(unionfind_add_marks(uf, a, r.first), r.first);
          EXPECT_EQ(unionfind_add_marks(uf, b, r.second), r.second);
          unionfind_node* root =
            swap ? unionfind_unite(uf, b, a) : unionfind_unite(uf, a, b);
          // Adding 0 reads the root's marks without changing them.
          EXPECT_EQ(unionfind_add_marks(uf, root, 0), r.first | r.second);
          // Marks added through a non-root member still land at the root. For {5,10} the result is
          // 15 | 1 = 15, and for {0,2} it is 2 | 1 = 3.
          EXPECT_EQ(unionfind_add_marks(uf, a, 1), r.first | r.second | 1);
          unionfind_destroy(uf, false, 1);
        }
  }

  // Linking by address under a search that meets the states by rising
  // address builds a chain as long as the set; find walks it without
  // recursion and leaves every node on it pointing at the root.
  TEST(unionfind, find_on_a_million_long_chain)
  {
#ifdef __SANITIZE_THREAD__
    // Single-threaded: a shorter chain keeps the threaded stage fast.
    constexpr std::uint64_t n = 100000;
#else
    constexpr std::uint64_t n = 1000000;
#endif
    unionfind* uf = unionfind_create(&word_keys, 12, 1);
    std::vector<unionfind_node*> nodes;
    // Keys 1 to n give n distinct nodes. Sorting them by address fixes the order in which linking
    // will follow.
    for (std::uint64_t k = 1; k <= n; ++k)
      nodes.push_back(make(uf, k));
    std::sort(nodes.begin(), nodes.end(), std::less<>{});
    // Going from the top pair down, the second argument is always still a root and the lower
    // address wins. Each node therefore becomes the child of its predecessor, forming a chain of n
    // - 1 links from nodes[n-1] to nodes[0].
    for (std::uint64_t i = n - 1; i > 0; --i)
      ASSERT_EQ(unionfind_unite(uf, nodes[i - 1], nodes[i]), nodes[i - 1]);
    // No compression happened during the unions: every parent is still the immediate predecessor.
    for (std::uint64_t i = 1; i < n; ++i)
      ASSERT_EQ(nodes[i]->parent.load(), nodes[i - 1]);

    // A single find from the deepest node returns nodes[0], walking the whole chain without
    // recursing once per level.
    EXPECT_EQ(unionfind_find(nodes[n - 1]), nodes[0]);
    // After that one find, every node, nodes[0] included, points straight at the root.
    for (unionfind_node* x : nodes)
      ASSERT_EQ(x->parent.load(), nodes[0]);
    unionfind_destroy(uf, false, 1);
  }

  // A sequential union-find with a dead element, as the reference.
  class reference_sets
  {
  public:
    // Index 0 is kept for the dead set, so n keys need n + 1 slots. iota makes every element its
    // own root.
    explicit reference_sets(std::size_t n) : parent_(n + 1)
    {
      std::iota(parent_.begin(), parent_.end(), 0);
    }

    std::size_t
    find(std::size_t x)
    {
      // Path halving: each step points x at its grandparent and moves there, so later finds on the
      // same path get shorter.
      while (parent_[x] != x)
        x = parent_[x] = parent_[parent_[x]];
      return x;
    }

    // The root of a goes under the root of b. kill passes 0 as b, and no unite ever makes 0 a
    // child, so 0 stays the dead set's root.
    void unite(std::size_t a, std::size_t b) { parent_[find(a)] = find(b); }

    // Element 0 stands for the dead set.
    void kill(std::size_t a) { unite(a, 0); }
    bool dead(std::size_t a) { return find(a) == find(0); }

  private:
    std::vector<std::size_t> parent_;
  };

  // One random step of the workload. For mark, b holds a single-bit mask; for kill, b is unused.
  struct operation
  {
    enum
    {
      unite,
      kill,
      mark
    } what;
    std::uint64_t a;
    std::uint64_t b;
  };

  // Threads share out random unions, deaths and marks: the sets, dead
  // sets and marks are those of the same operations done sequentially.
  TEST(unionfind, threads_agree_with_a_sequential_union_find)
  {
    constexpr std::uint64_t keys = 3000;
    for (int threads : {1, 2, 4, 8})
      for (unsigned seed : {1u, 2u})
        {
          SCOPED_TRACE(std::to_string(threads) + " threads, seed "
                       + std::to_string(seed));
          std::mt19937 rng(seed);
          std::vector<operation> ops;
          // There are 2600 random unions over 3000 keys, 15 kills and 400 single-bit marks. The
          // shuffle interleaves all three kinds of operation.
          for (int i = 0; i < 2600; ++i)
            ops.push_back({operation::unite, 1 + rng() % keys, 1 + rng() % keys});
          for (int i = 0; i < 15; ++i)
            ops.push_back({operation::kill, 1 + rng() % keys, 0});
          for (int i = 0; i < 400; ++i)
            ops.push_back({operation::mark, 1 + rng() % keys, 1u << (rng() % 32)});
          std::shuffle(ops.begin(), ops.end(), rng);

          // Scale 4, and one spare per thread index.
          unionfind* uf = unionfind_create(&word_keys, 4, threads);
          std::vector<int> inserted(threads);
          std::vector<std::vector<unionfind_node*>> nodes(
            threads, std::vector<unionfind_node*>(keys + 1));
          run_threads(threads, [&](int i) {
            // Every thread meets every state, in an order of its own.
            std::vector<std::uint64_t> order(keys);
            std::iota(order.begin(), order.end(), 1);
            std::shuffle(order.begin(), order.end(), std::mt19937(seed + i));
            for (std::uint64_t k : order)
              {
                int added = 0;
                // Every thread inserts every key. Only one insertion per key may report added,
                // which the sum checked afterwards confirms.
                nodes[i][k] = unionfind_make_set(uf, word(k), &added, i);
                inserted[i] += added;
              }
            const std::vector<unionfind_node*>& n = nodes[i];
            // Operations are dealt round-robin, so thread i takes indices i, i + threads, and so
            // on. Each thread uses its own node vector, which the checks below prove equal across
            // threads.
            for (std::size_t j = i; j < ops.size(); j += threads)
              switch (const operation& op = ops[j]; op.what)
                {
                case operation::unite:
                  unionfind_unite(uf, n[op.a], n[op.b]);
                  break;
                case operation::kill:
                  unionfind_make_dead(uf, n[op.a]);
                  break;
                case operation::mark:
                  unionfind_add_marks(uf, n[op.a],
                                      static_cast<std::uint32_t>(op.b));
                  break;
                }
          });
          // Each key was created exactly once overall, so the added flags sum to keys.
          EXPECT_EQ(std::accumulate(inserted.begin(), inserted.end(), 0),
                    static_cast<int>(keys));
          // Every thread received the same node for every key.
          for (int i = 1; i < threads; ++i)
            ASSERT_EQ(nodes[i], nodes[0]);

          // The sequential replay applies unions and kills in list order. Final membership and
          // deadness do not depend on that order.
          reference_sets ref(keys);
          for (const operation& op : ops)
            if (op.what == operation::unite)
              ref.unite(op.a, op.b);
            else if (op.what == operation::kill)
              ref.kill(op.a);
          // Marks are collected only after every union, keyed by the final reference root. In the
          // union-find, the marks of merged sets end at the common root whenever they were added.
          // Marks on dead sets are gathered too, but they are never compared.
          std::map<std::size_t, std::uint32_t> marks;
          for (const operation& op : ops)
            if (op.what == operation::mark)
              marks[ref.find(op.a)] |= static_cast<std::uint32_t>(op.b);

          const std::vector<unionfind_node*>& n = nodes[0];
          std::map<std::size_t, unionfind_node*> root_of;
          for (std::uint64_t k = 1; k <= keys; ++k)
            {
              // Dead keys are checked only for deadness, since add_marks on a dead set returns 0.
              bool dead = ref.dead(k);
              ASSERT_EQ(unionfind_is_dead(uf, n[k]), dead) << k;
              if (dead)
                continue;
              unionfind_node* root = unionfind_find(n[k]);
              // The first key of each reference set records its root, and every later key of that
              // set must find the same node.
              auto [at, fresh] = root_of.emplace(ref.find(k), root);
              ASSERT_EQ(at->second, root) << k;
              // Read through any member, the marks must equal the OR of every mask added to any
              // member of its final set.
              ASSERT_EQ(unionfind_add_marks(uf, n[k], 0), marks[ref.find(k)])
                << k;
            }
          // Distinct reference sets have distinct roots.
          std::map<unionfind_node*, std::size_t> back;
          // The reverse map fails if two reference sets share one root, which would mean the
          // union-find merged sets the sequence kept apart.
          for (auto [set, root] : root_of)
            ASSERT_TRUE(back.emplace(root, set).second);
          unionfind_destroy(uf, false, threads);
        }
  }

  // Allocations through hooks, to see that teardown frees everything.
  std::map<void*, std::size_t> live_blocks;

  // Every block is recorded by address and size. malloc and the aligned path insert an entry,
  // realloc moves it, and free erases it. The aligned path also zero-fills the block.
  allocator_hooks counting_hooks{
    nullptr,
    [](void*, std::size_t n) {
      void* p = std::malloc(n);
      live_blocks[p] = n;
      return p;
    },
    [](void*, std::size_t a, std::size_t n) {
      void* p = nullptr;
      // If posix_memalign fails, the hook returns null and records nothing.
      if (posix_memalign(&p, a, n) != 0)
        return static_cast<void*>(nullptr);
      std::fill_n(static_cast<char*>(p), n, 0);
      live_blocks[p] = n;
      return p;
    },
    [](void*, void* p, std::size_t n) {
      // The entry is erased before realloc, because the block may move. The address realloc
      // returns is then recorded.
      live_blocks.erase(p);
      void* q = std::realloc(p, n);
      live_blocks[q] = n;
      return q;
    },
    [](void*, void* p) {
      live_blocks.erase(p);
      std::free(p);
    }};

  // One thread fills a scale-4 union-find until its table starts a copy,
  // which nothing finishes: teardown still frees every node.
  TEST(unionfind, destroy_after_an_unfinished_copy)
  {
    // The hooks are installed before create so that every block of this union-find passes through
    // them. They are cleared at the end so later tests allocate directly.
    allocator_hooks_set(&counting_hooks);
    unionfind* uf = unionfind_create(&word_keys, 4, 1);
    std::uint64_t k = 0;
    // Fresh keys are inserted until the current table has a successor, meaning a copy has started.
    // Nothing completes that copy, so destroy faces both tables.
    while (!uf->table->current->next)
      make(uf, ++k);
    // More than six keys fit before the scale-4 table starts its copy.
    EXPECT_GT(k, 6u);
    unionfind_destroy(uf, false, 1);
    // Any block still in the map was allocated through the hooks and never freed.
    EXPECT_TRUE(live_blocks.empty()) << live_blocks.size() << " blocks left";
    allocator_hooks_set(nullptr);
  }

  TEST(unionfind, dump_lines)
  {
    unionfind* uf = unionfind_create(&word_keys, 12, 1);
    unionfind_node* a = make(uf, 1);
    unionfind_node* b = make(uf, 2);
    // Which node becomes the root depends on addresses, so root and child are read back from the
    // result.
    unionfind_node* root = unionfind_unite(uf, a, b);
    unionfind_node* child = root == a ? b : a;
    testing::internal::CaptureStdout();
    unionfind_dump(root);
    unionfind_dump(child);
    // A null node prints nothing; the expected text has only two lines.
    unionfind_dump(nullptr);
    std::fflush(stdout);
    // Addresses print as decimal integers.
    auto address = [](const void* p) {
      return std::to_string(reinterpret_cast<std::uintptr_t>(p));
    };
    // A root prints "self [addr]". A child prints its own address, padded to line up with the root
    // line, then an arrow and its parent's address.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "self [" + address(root) + "]\n     [" + address(child)
                + "] ---> [" + address(root) + "]\n");

    testing::internal::CaptureStdout();
    // With true, destroy prints the statistics line. Here it reads probe 0, density 0.0% and count
    // 0, with no trailing newline.
    unionfind_destroy(uf, true, 1);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "probe:0  density:0.0% count:0        ");
  }

  TEST(unionfind_death, dump_of_a_node_without_parent)
  {
    // The node is built on the stack with a null parent. dump asserts that the parent is set, and
    // the death test matches that assertion from unionfind.cc.
    unionfind_node orphan;
    orphan.parent.store(nullptr);
    orphan.marks.store(0);
    EXPECT_DEATH(unionfind_dump(&orphan),
                 test::failed_assertion("unionfind.cc",
                                        "pnode && pnode->parent"));
  }
}
