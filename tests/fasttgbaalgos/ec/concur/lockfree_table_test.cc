#include "fasttgbaalgos/ec/concur/lockfree_table.hh"

#include "fasttgbaalgos/ec/concur/cacheline.hh"
#include "fasttgbaalgos/ec/concur/keys.hh"
#include "fasttgbaalgos/ec/concur/mapped_region.hh"
#include "support/death.hh"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
  using namespace vesk;
  using namespace vesk::test;

  const key_traits word_keys{nullptr, nullptr, nullptr, nullptr};
  const key_traits cloned_boxes{compare_boxes, box_hash, clone_box, free_box};

  std::uint64_t
  identity_hash_of(const void* key, std::uint64_t)
  {
    return reinterpret_cast<std::uintptr_t>(key);
  }

  std::uint32_t
  identity_hash(const void* key, std::uint64_t context)
  {
    return static_cast<std::uint32_t>(identity_hash_of(key, context));
  }

  std::uint64_t
  insert(lockfree_table* t, const void* key, std::uint64_t value,
         void** out = nullptr)
  {
    return lockfree_table_compare_and_set(t, key, EXPECT_ABSENT, value, out, 0);
  }

  // Every (key, value) a cursor yields.
  std::map<std::uint64_t, std::uint64_t>
  cursor_contents(lockfree_table* t, bool boxed)
  {
    std::map<std::uint64_t, std::uint64_t> seen;
    lockfree_table_cursor* c = lockfree_table_cursor_open(t);
    void* key = nullptr;
    while (std::uint64_t v = lockfree_table_cursor_next(c, &key))
      {
        std::uint64_t k = boxed ? static_cast<box*>(key)->n
                                : reinterpret_cast<std::uintptr_t>(key);
        EXPECT_TRUE(seen.emplace(k, v).second) << "key twice: " << k;
      }
    EXPECT_EQ(lockfree_table_cursor_next(c, &key), 0u);
    lockfree_table_cursor_close(c);
    return seen;
  }

  std::vector<std::pair<std::uint64_t, std::uint64_t>> visited;

  void
  visit_value(std::uint64_t value, std::uint64_t key_word)
  {
    visited.emplace_back(key_word, value);
  }

  std::vector<void*> visited_keys;

  void
  visit_key(void* key, const key_traits*)
  {
    visited_keys.push_back(key);
  }

  TEST(lockfree_table, insert_then_find_the_stored_clone)
  {
    clones = 0;
    frees = 0;
    lockfree_table* t = lockfree_table_create(&cloned_boxes, 12);
    box_pool pool(2);
    box twin{1};
    EXPECT_EQ(lockfree_table_get(t, pool[1]), 0u);

    void* out = nullptr;
    EXPECT_EQ(insert(t, pool[1], 11, &out), 0u);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, pool[1]);
    EXPECT_EQ(static_cast<box*>(out)->n, 1u);
    EXPECT_EQ(clones, 1);

    void* again = nullptr;
    EXPECT_EQ(insert(t, &twin, 99, &again), 11u);
    EXPECT_EQ(again, out);
    EXPECT_EQ(clones, 1);
    EXPECT_EQ(lockfree_table_get(t, pool[1]), 11u);
    EXPECT_EQ(lockfree_table_get(t, pool[2]), 0u);
    EXPECT_EQ(lockfree_table_count(t), 0u);

    lockfree_table_destroy(t);
    EXPECT_EQ(frees, 1);
  }

  // The expectations of compare-and-set on an absent, present (5) and
  // erased key.
  TEST(lockfree_table, compare_and_set_expectations)
  {
    enum start
    {
      absent,
      present,
      erased
    };
    struct row
    {
      start from;
      std::uint64_t expected;
      std::uint64_t value;
      std::uint64_t result;
      std::uint64_t after;
    };
    const row rows[] = {
      {absent, EXPECT_ANY, 7, 0, 7},      {absent, EXPECT_ABSENT, 7, 0, 7},
      {absent, EXPECT_PRESENT, 7, 0, 0},  {absent, 5, 7, 0, 0},
      {absent, EXPECT_ANY, 0, 0, 0},      {present, EXPECT_ABSENT, 7, 5, 5},
      {present, EXPECT_PRESENT, 7, 5, 7}, {present, 5, 7, 5, 7},
      {present, 6, 7, 5, 5},              {present, EXPECT_ANY, 0, 5, 0},
      {present, EXPECT_ANY, 5, 5, 5},     {present, EXPECT_ANY, 8, 5, 8},
      {erased, EXPECT_ABSENT, 7, 0, 7},   {erased, EXPECT_PRESENT, 7, 0, 0},
      {erased, EXPECT_ANY, 0, 0, 0},      {erased, 5, 7, 0, 0},
    };
    int line = 0;
    for (const row& r : rows)
      {
        SCOPED_TRACE(line++);
        lockfree_table* t = lockfree_table_create(&word_keys, 4);
        if (r.from != absent)
          insert(t, word(42), 5);
        if (r.from == erased)
          {
            EXPECT_EQ(lockfree_table_erase(t, word(42), nullptr), 5u);
          }
        EXPECT_EQ(lockfree_table_compare_and_set(t, word(42), r.expected,
                                                 r.value, nullptr, 0),
                  r.result);
        EXPECT_EQ(lockfree_table_get(t, word(42)), r.after);
        // A key absent at the start is inserted only along with a value.
        visited.clear();
        lockfree_table_for_each_value(t, visit_value);
        EXPECT_EQ(visited.size(), r.from == absent && r.after == 0 ? 0u : 1u);
        lockfree_table_destroy(t);
      }
  }

  TEST(lockfree_table, erase_and_insert_again)
  {
    lockfree_table* t = lockfree_table_create(&word_keys, 4);
    insert(t, word(3), 30);
    void* out = nullptr;
    EXPECT_EQ(lockfree_table_erase(t, word(3), &out), 30u);
    EXPECT_EQ(out, word(3));
    EXPECT_EQ(lockfree_table_get(t, word(3)), 0u);
    EXPECT_EQ(insert(t, word(3), 31), 0u);
    EXPECT_EQ(lockfree_table_get(t, word(3)), 31u);

    void* untouched = &out;
    EXPECT_EQ(lockfree_table_erase(t, word(4), &untouched), 0u);
    EXPECT_EQ(untouched, &out);
    EXPECT_EQ(cursor_contents(t, false),
              (std::map<std::uint64_t, std::uint64_t>{{3, 31}}));
    lockfree_table_destroy(t);
  }

  // Random operations from a scale-4 table on, through many growing and
  // non-growing copies, against an ordinary map.
  TEST(lockfree_table, random_operations_agree_with_a_map)
  {
    for (bool boxed : {false, true})
      {
        SCOPED_TRACE(boxed);
        clones = 0;
        frees = 0;
        lockfree_table* t =
          lockfree_table_create(boxed ? &cloned_boxes : &word_keys, 4);
        box_pool pool(600);
        std::map<std::uint64_t, std::uint64_t> model;
        std::mt19937 rng(17);
        for (int step = 0; step < 20000; ++step)
          {
            std::uint64_t n = 1 + rng() % 600;
            const void* key = boxed ? static_cast<const void*>(pool[n]) : word(n);
            auto found = model.find(n);
            std::uint64_t now = found == model.end() ? 0 : found->second;
            std::uint64_t value = rng() % 4 == 0 ? 0 : 1 + rng() % 1000;
            std::uint64_t expected;
            switch (rng() % 5)
              {
              case 0: expected = EXPECT_ANY; break;
              case 1: expected = EXPECT_ABSENT; break;
              case 2: expected = EXPECT_PRESENT; break;
              case 3: expected = now; break;
              default: expected = 1 + rng() % 1000; break;
              }
            bool meets = expected == EXPECT_ANY || expected == now
                         || (expected == EXPECT_PRESENT && now != 0);
            ASSERT_EQ(lockfree_table_compare_and_set(t, key, expected, value,
                                                     nullptr, 0),
                      now)
              << step;
            if (meets)
              {
                if (value)
                  model[n] = value;
                else
                  model.erase(n);
              }
            std::uint64_t probe = 1 + rng() % 600;
            auto other = model.find(probe);
            ASSERT_EQ(lockfree_table_get(t, boxed ? static_cast<const void*>(pool[probe])
                                                  : word(probe)),
                      other == model.end() ? 0 : other->second)
              << step;
          }
        EXPECT_GE(t->copies_started, 6);
        EXPECT_EQ(cursor_contents(t, boxed), model);
        lockfree_table_destroy(t);
        EXPECT_EQ(frees, clones);
      }
  }

  // Keys whose hash is their number: key i lies at index i.
  const key_traits numbered{nullptr, identity_hash, nullptr, nullptr};

  // Fills the 16 entries of a scale-4 table; key 17 has no room and starts
  // a copy (scale 5: more than 3/8 of the entries hold keys) before it is
  // inserted there.
  lockfree_table*
  full_scale_4_table()
  {
    lockfree_table* t = lockfree_table_create(&numbered, 4);
    for (std::uint64_t k = 1; k <= 17; ++k)
      insert(t, word(k), 10 * k);
    return t;
  }

  TEST(lockfree_table, dump_of_a_new_table)
  {
    if (l1_line_size() != 64)
      GTEST_SKIP() << "layouts worked out for 64-byte lines";
    lockfree_table* t = lockfree_table_create(&numbered, 5);
    insert(t, word(3), 30);
    testing::internal::CaptureStdout();
    lockfree_table_dump(t, false);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "probe:0  density:0.0% count:0        ");

    std::string expected = "probe:0  density:0.0% count:0        ";
    for (int i = 0; i < 32; ++i)
      expected += i == 3 ? entry_line(3, 3, 30) : entry_line(i, 0, 0);
    expected += "...\n";
    testing::internal::CaptureStdout();
    lockfree_table_dump(t, true);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    lockfree_table_destroy(t);
  }

  TEST(lockfree_table, dump_during_a_copy)
  {
    if (l1_line_size() != 64)
      GTEST_SKIP() << "layouts worked out for 64-byte lines";
    lockfree_table* t = full_scale_4_table();
    ASSERT_EQ(t->copies_started, 1);
    std::string expected = "probe:8  density:100.0% count:0        ";
    for (int i = 0; i < 16; ++i)
      {
        int k = i == 0 ? 16 : i;
        expected += entry_line(i, k, 10 * k);
      }
    for (int i = 0; i < 32; ++i)
      expected += i == 17 ? entry_line(17, 17, 170) : entry_line(i, 0, 0);
    expected += "...\n";
    testing::internal::CaptureStdout();
    lockfree_table_dump(t, true);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_EQ(lockfree_table_entry_bytes(t), 16u * (16 + 32));
    lockfree_table_destroy(t);
  }

  // A copy left unfinished by the last insertion: every value is still
  // visited, entry 0 included, and read from the newest generation.
  TEST(lockfree_table, for_each_finishes_an_unfinished_copy)
  {
    lockfree_table* t = full_scale_4_table();
    ASSERT_NE(t->current->next, nullptr);
    visited.clear();
    lockfree_table_for_each_value(t, visit_value);
    std::map<std::uint64_t, std::uint64_t> values(visited.begin(), visited.end());
    EXPECT_EQ(values.size(), visited.size());
    std::map<std::uint64_t, std::uint64_t> expected;
    for (std::uint64_t k = 1; k <= 17; ++k)
      expected[k] = 10 * k;
    EXPECT_EQ(values, expected);

    visited_keys.clear();
    lockfree_table_for_each_key(t, visit_key);
    EXPECT_EQ(visited_keys.size(), 17u);
    EXPECT_EQ(cursor_contents(t, false), expected);
    lockfree_table_destroy(t);
  }

  // A cursor pins its generation; entries moved or closed by a later copy
  // are read from the next generation, and an erased entry closed by the
  // copy never comes out as a value.
  TEST(lockfree_table, cursor_reads_through_a_later_copy)
  {
    lockfree_table* t = lockfree_table_create(&numbered, 4);
    for (std::uint64_t k = 1; k <= 5; ++k)
      insert(t, word(k), 10 * k);
    lockfree_table_cursor* c = lockfree_table_cursor_open(t);
    lockfree_table_erase(t, word(2), nullptr);
    lockfree_table_compare_and_set(t, word(3), EXPECT_ANY, 33, nullptr, 0);
    for (std::uint64_t k = 6; k <= 40; ++k)
      insert(t, word(k), 10 * k);
    ASSERT_GE(t->copies_started, 2);
    std::map<std::uint64_t, std::uint64_t> seen;
    void* key = nullptr;
    while (std::uint64_t v = lockfree_table_cursor_next(c, &key))
      {
        EXPECT_EQ(v & MOVED, 0u);
        seen[reinterpret_cast<std::uintptr_t>(key)] = v;
      }
    lockfree_table_cursor_close(c);
    // The cursor's generation of 16 entries filled up with keys 1..16
    // (key i at index i, 16 at 0) before key 17 started the first copy.
    std::map<std::uint64_t, std::uint64_t> expected{{1, 10}, {3, 33}};
    for (std::uint64_t k = 4; k <= 16; ++k)
      expected[k] = 10 * k;
    EXPECT_EQ(seen, expected);
    lockfree_table_destroy(t);
  }

  // A mover that tagged an entry (bit 63 over its value) and was preempted
  // before placing it in the next generation: the key is still in the
  // table, and a cursor over the old generation yields it, finishing the
  // move.
  TEST(lockfree_table, cursor_finishes_a_move_caught_half_way)
  {
    lockfree_table* t = lockfree_table_create(&numbered, 4);
    for (std::uint64_t k = 1; k <= 16; ++k)
      insert(t, word(k), 10 * k);
    lockfree_table_cursor* c = lockfree_table_cursor_open(t);
    // No room for 17: a copy starts, and no entry has moved yet.
    insert(t, word(17), 170);
    table_generation* g = t->current;
    ASSERT_NE(g->next, nullptr);
    ASSERT_EQ(g->copied, 0u);
    g->entries[5].value |= MOVED;

    std::map<std::uint64_t, std::uint64_t> seen;
    void* key = nullptr;
    while (std::uint64_t v = lockfree_table_cursor_next(c, &key))
      seen[reinterpret_cast<std::uintptr_t>(key)] = v;
    lockfree_table_cursor_close(c);
    std::map<std::uint64_t, std::uint64_t> expected;
    for (std::uint64_t k = 1; k <= 16; ++k)
      expected[k] = 10 * k;
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(g->entries[5].value, MOVED);
    EXPECT_EQ(lockfree_table_get(t, word(5)), 50u);
    lockfree_table_destroy(t);
  }

  // With a compare, key words carry hash bits; the keys handed back are
  // the stored pointers, also when nothing clones them.
  TEST(lockfree_table, keys_come_back_without_hash_bits)
  {
    const key_traits shared_boxes{compare_boxes, box_hash, nullptr, nullptr};
    box_pool pool(50);
    lockfree_table* t = lockfree_table_create(&shared_boxes, 4);
    for (std::uint64_t k = 1; k <= 50; ++k)
      insert(t, pool[k], k);
    visited.clear();
    lockfree_table_for_each_value(t, visit_value);
    ASSERT_EQ(visited.size(), 50u);
    for (auto [key_word, value] : visited)
      {
        EXPECT_EQ(key_word & key_bits,
                  reinterpret_cast<std::uintptr_t>(pool[value]));
        EXPECT_EQ(key_word >> 48, box_hash(pool[value], 0) >> 16);
      }
    visited_keys.clear();
    lockfree_table_for_each_key(t, visit_key);
    std::set<const void*> keys(visited_keys.begin(), visited_keys.end());
    lockfree_table_cursor* c = lockfree_table_cursor_open(t);
    void* key = nullptr;
    while (std::uint64_t v = lockfree_table_cursor_next(c, &key))
      EXPECT_EQ(key, pool[v]);
    lockfree_table_cursor_close(c);
    for (std::uint64_t k = 1; k <= 50; ++k)
      EXPECT_EQ(keys.count(pool[k]), 1u);
    lockfree_table_destroy(t);
  }

  // Keys that all hash to 0 crowd one probe sequence, which holds 80 keys
  // at scale 12: a copy that keeps the scale widens the probes instead of
  // starting copy after copy.
  TEST(lockfree_table, crowded_keys_widen_the_probes)
  {
    if (l1_line_size() != 64)
      GTEST_SKIP() << "probe limits worked out for 64-byte lines";
    const key_traits crowded{nullptr, zero_hash, nullptr, nullptr};
    lockfree_table* t = lockfree_table_create(&crowded, 12);
    for (std::uint64_t k = 1; k <= 100; ++k)
      ASSERT_EQ(insert(t, word(k), k), 0u) << k;
    EXPECT_EQ(t->copies_started, 1);
    table_generation* g = t->current->next;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->scale, 12);
    EXPECT_EQ(g->probe_limit, 40);
    for (std::uint64_t k = 1; k <= 100; ++k)
      EXPECT_EQ(lockfree_table_get(t, word(k)), k);

    // Far more: widening reaches the growth threshold and the table grows
    // with copies nested into copies.
    for (std::uint64_t k = 101; k <= 3000; ++k)
      ASSERT_EQ(insert(t, word(k), k), 0u) << k;
    EXPECT_LT(t->copies_started, 20);
    std::map<std::uint64_t, std::uint64_t> expected;
    for (std::uint64_t k = 1; k <= 3000; ++k)
      expected[k] = k;
    EXPECT_EQ(cursor_contents(t, false), expected);
    lockfree_table_destroy(t);
  }

  // Below its fast growth scale a table grows eightfold, from there on
  // twofold; a copy that only widens the probes keeps its scale.  Keys and
  // values survive each step.
  TEST(lockfree_table, fast_growth_up_to_its_scale)
  {
    const key_traits boxes{compare_boxes, box_hash, nullptr, nullptr};
    box_pool pool(2000);
    lockfree_table* t = lockfree_table_create(&boxes, 4);
    lockfree_table_set_fast_growth(t, 7);
    std::uint64_t n = 0;
    while (!t->first->next)
      {
        ++n;
        ASSERT_EQ(insert(t, pool[n], n), 0u);
      }
    EXPECT_EQ(t->first->next->scale, 7);
    for (int scale : {8, 9})
      {
        table_generation* g = t->current;
        while (g->next)
          g = g->next;
        while (!g->next)
          {
            ++n;
            ASSERT_EQ(insert(t, pool[n], n), 0u);
          }
        EXPECT_EQ(g->next->scale, scale);
      }
    std::map<std::uint64_t, std::uint64_t> expected;
    for (std::uint64_t k = 1; k <= n; ++k)
      expected[k] = k;
    EXPECT_EQ(cursor_contents(t, true), expected);
    lockfree_table_destroy(t);

    const key_traits crowded{nullptr, zero_hash, nullptr, nullptr};
    t = lockfree_table_create(&crowded, 12);
    lockfree_table_set_fast_growth(t, 20);
    for (std::uint64_t k = 1; k <= 100; ++k)
      ASSERT_EQ(insert(t, word(k), k), 0u) << k;
    ASSERT_NE(t->first->next, nullptr);
    EXPECT_EQ(t->first->next->scale, 12);
    for (std::uint64_t k = 1; k <= 100; ++k)
      EXPECT_EQ(lockfree_table_get(t, word(k)), k);
    lockfree_table_destroy(t);
  }

  // Whether p is a live block of the allocation layer's mappings.
  bool
  mapped_block(const void* p)
  {
    for (const mapped_region& r : mapped_regions().records)
      if (r.aligned.load() == reinterpret_cast<std::uintptr_t>(p))
        return true;
    return false;
  }

  // Entry arrays of 1 MiB and more are mappings: destroy gives back every
  // generation's, the one unlinked when the table moved on included.
  TEST(lockfree_table, destroy_unmaps_every_generation)
  {
    const key_traits crowded{nullptr, zero_hash, nullptr, nullptr};
    lockfree_table* t = lockfree_table_create(&crowded, 16);
    table_generation* first = t->first;
    ASSERT_TRUE(mapped_block(first->entries));
    std::uint64_t k = 0;
    while (!first->next)
      {
        ++k;
        insert(t, word(k), k);
      }
    table_generation* second = first->next;
    ASSERT_TRUE(mapped_block(second->entries));
    // Finish the copy; the next update swings the table to the second
    // generation.
    visited.clear();
    lockfree_table_for_each_value(t, visit_value);
    EXPECT_EQ(visited.size(), k);
    insert(t, word(k + 1), k + 1);
    ASSERT_EQ(t->current, second);
    table_entry* arrays[] = {first->entries, second->entries};
    lockfree_table_destroy(t);
    for (table_entry* a : arrays)
      EXPECT_FALSE(mapped_block(a));
  }

  // A box's number is its home entry.
  std::uint32_t
  home_hash(const void* key, std::uint64_t)
  {
    return static_cast<std::uint32_t>(static_cast<const box*>(key)->n);
  }

  // Iteration and teardown skip the parts of a table where no key was
  // ever written: keys at both ends of the table and on each side of the
  // boundaries of those parts must still be visited and given back, with
  // cloned keys (released from the entries that claimed them) and with
  // the caller's keys (released once each through free).
  TEST(lockfree_table, sparse_keys_of_a_large_table_are_all_visited_and_freed)
  {
    const key_traits cloned{compare_boxes, home_hash, clone_box, free_box};
    const key_traits owned{nullptr, home_hash, nullptr, free_box};
    const std::vector<std::uint64_t> homes{0,    1,    255,  256,   257,
                                           511,  4095, 4096, 16384, 65279,
                                           65280, 65535};
    for (const key_traits* traits : {&cloned, &owned})
      {
        clones = 0;
        frees = 0;
        lockfree_table* t = lockfree_table_create(traits, 16);
        std::vector<box> keys;
        for (std::uint64_t n : homes)
          keys.push_back({n});
        for (box& k : keys)
          {
            void* key = &k;
            if (traits == &owned)
              key = clone_box(&k, 0);
            ASSERT_EQ(insert(t, key, k.n + 1), 0u) << k.n;
          }
        ASSERT_EQ(t->current, t->first) << "no copy expected";
        visited.clear();
        lockfree_table_for_each_value(t, visit_value);
        std::set<std::uint64_t> values;
        for (auto [word, value] : visited)
          values.insert(value);
        std::set<std::uint64_t> wanted;
        for (std::uint64_t n : homes)
          wanted.insert(n + 1);
        EXPECT_EQ(values, wanted) << (traits == &cloned ? "cloned" : "owned");
        EXPECT_EQ(visited.size(), homes.size());
        lockfree_table_destroy(t);
        EXPECT_EQ(frees, static_cast<long>(homes.size()));
        EXPECT_EQ(clones, frees);
      }
  }

  TEST(lockfree_table_death, keys_and_values_out_of_range)
  {
    lockfree_table* t = lockfree_table_create(&word_keys, 4);
    EXPECT_DEATH(insert(t, word(std::uint64_t{1} << 48), 1),
                 test::failed_assertion(
                   "lockfree_table.cc",
                   "traits->compare || "
                   "reinterpret_cast<std::uintptr_t>(key) <= key_bits"));
    EXPECT_DEATH(insert(t, word(1), MOVED),
                 test::failed_assertion(
                   "lockfree_table.cc",
                   "value < MOVED && value != TOMBSTONE"));
    EXPECT_DEATH(insert(t, word(1), TOMBSTONE),
                 test::failed_assertion(
                   "lockfree_table.cc",
                   "value < MOVED && value != TOMBSTONE"));
    EXPECT_DEATH(insert(t, word(0), 1),
                 test::failed_assertion("lockfree_table.cc",
                                        "word != 0 && word <= key_bits"));
    lockfree_table_destroy(t);
  }
}
