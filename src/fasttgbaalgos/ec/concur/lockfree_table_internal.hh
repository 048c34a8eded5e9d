#pragma once

// Operations shared by the units of the lock-free table: probing,
// hashing, copying between generations.

#include "fasttgbaalgos/ec/concur/lockfree_table.hh"

#include <algorithm>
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

  // Counts one key word filled in g, in the calling thread's stripe.
  void count_key(table_generation* g);
  // The keys counted in g: exact once no thread fills any more, else some
  // count of the keys filled while it was summed.
  std::uint64_t key_count(table_generation* g);

  // Entries per bucket: one cache line of 16-byte entries.
  std::uint64_t entries_per_bucket();

  std::uint32_t key_hash(const key_traits* traits, const void* key,
                         std::uint64_t context);

  // The clones of a table that clones and compares keys are counted in
  // their key words: the lowest bit (clones are aligned blocks or objects)
  // is set in the entry that a clone claimed and clear in the copies that
  // moves make.  Each clone is then given back once however many
  // generations its word reached, also when its entry was closed before it
  // got a value and the key was claimed again in the next generation, with
  // a clone that may be the very same object (states clone to themselves
  // with one more reference).
  inline constexpr std::uint64_t claim_bit = 1;

  inline bool
  claims_marked(const key_traits* traits)
  {
    return traits->clone && traits->compare;
  }

  // The key word stored for key (hash bits on top when there is a compare;
  // the claim bit when claimed marks it).
  std::uint64_t key_word(const key_traits* traits, const void* stored,
                         std::uint32_t hash, bool claimed = false);

  inline void*
  stored_key(const key_traits* traits, std::uint64_t key_word)
  {
    std::uint64_t bits = key_word & key_bits;
    if (claims_marked(traits))
      bits &= ~claim_bit;
    return reinterpret_cast<void*>(bits);
  }

  // Gives a stored key back through the traits (free, or poison and
  // checked_free when only clone is given).
  void release_key(const key_traits* traits, void* stored);

  // Entries per block of filled_blocks: one 4 KiB page.
  inline constexpr unsigned block_shift = 8;

  // Records that a key word was written into entry i of g.  The bit is
  // read first: once set, the word stays shared in every cache.
  inline void
  note_filled(table_generation* g, std::uint64_t i)
  {
    std::uint64_t block = i >> block_shift;
    std::uint64_t bit = std::uint64_t{1} << (block & 63);
    std::atomic_ref<std::uint64_t> word(g->filled_blocks[block >> 6]);
    if (!(word.load(std::memory_order_relaxed) & bit))
      word.fetch_or(bit);
  }

  // Calls fn(i) for every entry index of a block of g where a key word was
  // written, in index order.  Only for a generation no thread writes any
  // more.
  template <typename Fn>
  void
  for_each_filled_index(const table_generation* g, Fn fn)
  {
    const std::uint64_t size = std::uint64_t{1} << g->scale;
    const std::uint64_t per_block =
      std::min(size, std::uint64_t{1} << block_shift);
    for (std::uint64_t b = 0; b * per_block < size; ++b)
      if (std::atomic_ref<std::uint64_t>(g->filled_blocks[b >> 6])
            .load(acquire) & (std::uint64_t{1} << (b & 63)))
        for (std::uint64_t i = b * per_block; i < (b + 1) * per_block; ++i)
          fn(i);
  }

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
