#pragma once

// Operations shared by the units of the lock-free table: probing,
// hashing, copying between generations.

#include "fasttgbaalgos/ec/concur/lockfree_table.hh"

#include <atomic>
#include <cstdint>

namespace vesk::lockfree_table_detail
{
  // Every word that several threads touch is read and written through an
  // atomic view: read-modify-writes sequentially consistent, loads acquire,
  // stores release.
  template <class T>
  std::atomic_ref<T>
  shared(T& word)
  {
    return std::atomic_ref<T>(word);
  }

  inline constexpr auto acquire = std::memory_order_acquire;
  inline constexpr auto release = std::memory_order_release;

  // Entries per bucket: one cache line of 16-byte entries.
  std::uint64_t entries_per_bucket();

  std::uint32_t key_hash(const key_traits* traits, const void* key,
                         std::uint64_t context);

  // The key word stored for key (hash bits on top when there is a compare).
  std::uint64_t key_word(const key_traits* traits, const void* stored,
                         std::uint32_t hash);

  inline void*
  stored_key(std::uint64_t key_word)
  {
    return reinterpret_cast<void*>(key_word & key_bits);
  }

  // Gives a stored key back through the traits (free, or poison and
  // checked_free when only clone is given).
  void release_key(const key_traits* traits, void* stored);

  struct probe
  {
    // Null when the generation has no room for the key.
    table_entry* entry;
    bool empty;
  };

  probe lookup(const table_generation* g, const key_traits* traits,
               const void* key, std::uint32_t hash);

  // A zeroed generation of 2^scale entries with the given probe limit and
  // one reference (the table's).
  table_generation* make_generation(lockfree_table* table, unsigned scale,
                                    std::int32_t probe_limit);
  void free_generation(table_generation* g);
  std::int32_t standard_probe_limit(unsigned scale);

  // Installs g's next generation unless there is one already.
  void start_copy(table_generation* g);

  // Moves one entry of a generation into target (hash 0: unknown); 1 when
  // this call finished the entry.
  int move_entry(const key_traits* traits, table_entry& e,
                 table_generation* target, std::uint32_t hash,
                 std::uint64_t context);

  // Moves one chunk of g into its next generation; true once every entry
  // of g has been moved.
  bool help_copy(table_generation* g, std::uint64_t context);

  // The value of key from generation g on, 0 when absent or erased.
  std::uint64_t get_from(table_generation* g, const void* key,
                         std::uint32_t hash);

  // The newest generation once every copy in progress is finished.
  table_generation* newest_generation(lockfree_table* table);
}
