#pragma once

#include "fasttgbaalgos/ec/concur/cacheline.hh"

#include <cstddef>
#include <cstdint>

namespace vesk
{
  // Key operations of a lockfree_table.  Each pointer may be null: without
  // compare, key words are compared for equality and carry no hash bits;
  // without hash, a key hashes as MurmurHash3 x86_32 of its 8 bytes (seed
  // 0); without clone, the key itself is stored.  Stored keys are released
  // by free, or, when only clone is given, poisoned and given to
  // checked_free.
  struct key_traits
  {
    // 0 when the stored key equals the searched one.
    int (*compare)(const void* stored, const void* key);
    std::uint32_t (*hash)(const void* key, std::uint64_t context);
    void* (*clone)(const void* key, std::uint64_t context);
    void (*free)(void* stored);
  };

  // Value words with a meaning of their own.  Stored values must be
  // non-zero, below 2^63 and different from TOMBSTONE.
  inline constexpr std::uint64_t TOMBSTONE = 0x7FFFFFFFFFFFFFFFu;
  inline constexpr std::uint64_t MOVED = 0x8000000000000000u;
  // An erased entry closed by a copy.
  inline constexpr std::uint64_t CLOSED_TOMBSTONE = 0xFFFFFFFFFFFFFFFFu;

  // Expected-value arguments of lockfree_table_compare_and_set; any other
  // number requires exactly that value.
  inline constexpr std::uint64_t EXPECT_ANY = static_cast<std::uint64_t>(-2);
  inline constexpr std::uint64_t EXPECT_ABSENT = 0;
  inline constexpr std::uint64_t EXPECT_PRESENT = static_cast<std::uint64_t>(-1);

  // Keys must lie below 2^48: the top 16 bits of a key word hold hash bits.
  inline constexpr std::uint64_t key_bits = 0x0000FFFFFFFFFFFFu;

  // {key word, value word}; a key word is 0 while the entry is empty and
  // never changes once filled.
  struct table_entry
  {
    std::uint64_t key;
    std::uint64_t value;
  };

  struct lockfree_table;

  // One stripe of a generation's key count, alone on its line.
  struct key_count_stripe
  {
    std::uint64_t n;
    line_padding<std::uint64_t> end_;
  };
  static_assert(sizeof(key_count_stripe) == false_sharing_span);

  // Stripes of a key count: each thread adds to one of its own choosing.
  inline constexpr unsigned key_count_stripes = 16;

  // One array of entries.  A generation whose next link is set is being
  // copied into it; shared words are only touched through atomic
  // operations.  Every lookup reads the entries, next link, probe limit and
  // scale; every insertion adds to the key count, and copies move the copy
  // scan and count: each group has a line of its own, so that insertions
  // do not make every other thread's next lookup miss.  The key count is
  // striped: with one word, every insertion of every thread took its line
  // from the others (two thirds of an insertion's time at 8 threads).
  struct table_generation
  {
    table_entry* entries;
    lockfree_table* table;
    table_generation* next;
    // One bit per block of entries, set once a key word lands in the
    // block: teardown and iteration visit these blocks only.  A large
    // first generation then costs a small check its few pages, not a scan.
    std::uint64_t* filled_blocks;
    line_padding<std::uint64_t*> read_mostly_end_;
    // Summed by lockfree_table_detail::key_count.
    key_count_stripe key_counts[key_count_stripes];
    std::uint64_t copy_scan;
    std::uint64_t copied;
    line_padding<std::uint64_t> copy_end_;
    std::int32_t probe_limit;
    std::int32_t references;
    std::uint8_t scale;
    // Made by a copy that kept the scale.
    std::uint8_t widened;
  };
  // Each group's last word a span from the next group.
  static_assert(a_span_apart(offsetof(table_generation, filled_blocks),
                             offsetof(table_generation, key_counts))
                && a_span_apart(offsetof(table_generation, copied),
                                offsetof(table_generation, probe_limit)));

  struct lockfree_table
  {
    table_generation* current;
    table_generation* first;
    const key_traits* traits;
    std::int32_t copies_started;
    // Percentage of the entries holding keys, and probe limit, of the
    // generation whose copy was started last.
    double density;
    std::int32_t probe_limit;
    // Below this scale a growing copy makes eight times the entries.
    std::uint8_t fast_growth_scale;
  };

  struct lockfree_table_cursor
  {
    table_generation* generation;
    std::int64_t index;
  };

  // A table of 2^scale entries; the scale must give at least two buckets.
  lockfree_table* lockfree_table_create(const key_traits* traits, int scale);

  // A copy that grows a generation of fewer than 2^scale entries makes
  // eight times the entries, not twice: a table that starts small for the
  // many checks of a few states reaches a million keys in three copies
  // instead of nine.  Only before the table is shared.
  void lockfree_table_set_fast_growth(lockfree_table* table, int scale);

  // The key's value, 0 when absent or erased.
  std::uint64_t lockfree_table_get(lockfree_table* table, const void* key);

  // Replaces the key's value by value (0: erase) when the current one meets
  // expected, inserting an absent key first.  Returns the value current
  // before the call, 0 meaning absent or erased.  out_key (may be null)
  // receives the key as stored in the table; it is left alone when the key
  // was absent and nothing was inserted.  context goes to hash and clone.
  std::uint64_t lockfree_table_compare_and_set(lockfree_table* table,
                                               const void* key,
                                               std::uint64_t expected,
                                               std::uint64_t value,
                                               void** out_key,
                                               std::uint64_t context);

  std::uint64_t lockfree_table_erase(lockfree_table* table, const void* key,
                                     void** out_key);

  // The table keeps no count of its values: 0.
  std::size_t lockfree_table_count(const lockfree_table* table);

  // 16 bytes for each entry of every generation ever made.
  std::size_t lockfree_table_entry_bytes(const lockfree_table* table);

  // Finishes any copy in progress, then calls fn(value word, key word) for
  // every entry with a key in the newest generation, in index order.
  void lockfree_table_for_each_value(lockfree_table* table,
                                     void (*fn)(std::uint64_t value,
                                                std::uint64_t key_word));
  // The same entries, with the stored key (the low 48 bits).
  void lockfree_table_for_each_key(lockfree_table* table,
                                   void (*fn)(void* key,
                                              const key_traits* traits));

  // Iteration over the keys with a value.  Open finishes any copy in
  // progress and pins the newest generation until close.
  lockfree_table_cursor* lockfree_table_cursor_open(lockfree_table* table);
  // The next value (0 at the end); its key through out_key when non-null.
  std::uint64_t lockfree_table_cursor_next(lockfree_table_cursor* cursor,
                                           void** out_key);
  void lockfree_table_cursor_close(lockfree_table_cursor* cursor);

  // Summary on standard output, without line end; verbose adds up to 32
  // entries of each generation.
  void lockfree_table_dump(const lockfree_table* table, bool verbose);

  // Single-threaded teardown: releases every stored key once and frees
  // every generation and the handle.
  void lockfree_table_destroy(lockfree_table* table);
}
