/*
 * Implements the open-addressed lock-free hash table. Entries live in generations of 2^scale
 * entries. When a key finds no room within a generation's probe limit, that generation gets a
 * successor, and the copy code moves entries into it while other threads keep reading and writing.
 * Key words are set once by compare-and-swap and never cleared. Values change only by
 * compare-and-swap, and their top bit, MOVED, marks an entry taken over by the next generation, so
 * every operation that meets it continues in next. Lookups scan whole cache-line buckets, key
 * counts are striped per thread, and teardown releases each stored key once.
 */
#include "fasttgbaalgos/ec/concur/lockfree_table.hh"

#include "fasttgbaalgos/ec/concur/allocator.hh"
#include "fasttgbaalgos/ec/concur/cacheline.hh"
#include "fasttgbaalgos/ec/concur/hashes.hh"
#include "fasttgbaalgos/ec/concur/lockfree_table_internal.hh"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <vector>

namespace vesk
{
  using namespace lockfree_table_detail;

  namespace lockfree_table_detail
  {
    // With a 64-byte line this gives 4 entries. lookup's masks with per_bucket - 1 assume the
    // result is a power of two.
    std::uint64_t
    entries_per_bucket()
    {
      return l1_line_size() / sizeof(table_entry);
    }

    namespace
    {
      // The stripe of the calling thread: threads take the stripes in
      // turn as they first count, so that a check's workers, started
      // together, count apart.
      unsigned
      own_stripe()
      {
        static std::atomic<unsigned> next{0};
        // The stripe is fixed on a thread's first count; the 17th thread to count shares stripe 0
        // with the first.
        thread_local const unsigned stripe =
          next.fetch_add(1, std::memory_order_relaxed) % key_count_stripes;
        return stripe;
      }
    }

    void
    count_key(table_generation* g)
    {
      shared(g->key_counts[own_stripe()].n).fetch_add(1);
    }

    std::uint64_t
    key_count(table_generation* g)
    {
      // This is a sum of separate loads, not a snapshot: additions made while it runs may or may
      // not be included.
      std::uint64_t sum = 0;
      for (key_count_stripe& s : g->key_counts)
        sum += shared(s.n).load(acquire);
      return sum;
    }

    std::uint32_t
    key_hash(const key_traits* traits, const void* key, std::uint64_t context)
    {
      if (traits->hash)
        return traits->hash(key, context);
      // Without hash, the pointer value itself is hashed.
      auto word = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
      return murmur3_x86_32(&word, sizeof word, 0);
    }

    std::uint64_t
    key_word(const key_traits* traits, const void* stored, std::uint32_t hash,
             bool claimed)
    {
      auto word = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(stored));
      assert(word != 0 && word <= key_bits);
      // The claim bit marks the entry where a key was first claimed, so that teardown releases
      // each clone once.
      if (claims_marked(traits))
        {
          assert(!(word & claim_bit));
          if (claimed)
            word |= claim_bit;
        }
      // Bits 48..63 get the hash's top 16 bits: hash 0xABCD1234 stores 0xABCD there, and matches
      // checks this before calling compare.
      if (traits->compare)
        word |= std::uint64_t{hash >> 16} << 48;
      return word;
    }

    void
    release_key(const key_traits* traits, void* stored)
    {
      // With neither free nor clone, the stored key is the caller's own pointer and is left alone.
      if (traits->free)
        traits->free(stored);
      else if (traits->clone)
        poison_and_free(stored);
    }

    namespace
    {
      bool
      matches(const key_traits* traits, std::uint64_t word, const void* key,
              std::uint32_t hash)
      {
        if (!traits->compare)
          return word == reinterpret_cast<std::uintptr_t>(key);
        // The 16 stored hash bits reject most other keys before compare runs.
        return word >> 48 == hash >> 16
               && traits->compare(stored_key(traits, word), key) == 0;
      }
    }

    probe
    lookup(const table_generation* g, const key_traits* traits,
           const void* key, std::uint32_t hash)
    {
      const std::uint64_t mask = (std::uint64_t{1} << g->scale) - 1;
      const std::uint64_t per_bucket = entries_per_bucket();
      // Worked example with 4 entries per bucket, scale 10 and hash 0xABCD1234: i = 564, so
      // entries 564..567 are read first. The step is hash >> 22 = 687, so the next probe starts at
      // (564 + 687) & 1023 = 227 and reads 227, 224, 225, 226.
      std::uint64_t i = hash & mask;
      for (std::int32_t probes = 0; probes < g->probe_limit; ++probes)
        {
          // The whole cache line first, starting at i and wrapping round.
          std::uint64_t bucket = i & ~(per_bucket - 1);
          for (std::uint64_t j = 0; j < per_bucket; ++j)
            {
              table_entry& e = g->entries[bucket + ((i + j) & (per_bucket - 1))];
              std::uint64_t word = shared(e.key).load(acquire);
              // Key words are never cleared and an insertion takes the first empty entry on its
              // path, so an empty entry means the key is not further along.
              if (word == 0)
                return {&e, true};
              if (matches(traits, word, key, hash))
                return {&e, false};
            }
          // The high hash bits give the step, which the index bits do not
          // predict.
          std::uint64_t step = std::uint64_t{hash} >> (32 - g->scale);
          // A step under per_bucket could land back in the bucket just scanned, so it is raised by
          // per_bucket.
          if (step < per_bucket)
            step += per_bucket;
          i = (i + step) & mask;
        }
      // All probe_limit buckets held other keys: the caller looks in, or starts, the next
      // generation.
      return {nullptr, false};
    }

    std::uint64_t
    get_from(table_generation* g, const void* key, std::uint32_t hash)
    {
      const key_traits* traits = g->table->traits;
      for (;;)
        {
          probe p = lookup(g, traits, key, hash);
          if (!p.entry)
            {
              // Every probed entry holds another key, so the key can only be in a later
              // generation.
              g = shared(g->next).load(acquire);
              if (!g)
                return 0;
              continue;
            }
          if (p.empty)
            return 0;
          std::uint64_t v = shared(p.entry->value).load(acquire);
          // A payload that still carries MOVED is mid-move. The reader finishes the move itself
          // with the hash it already has, counts the entry toward the copy when its call placed
          // the value, and then searches the next generation.
          if (v & MOVED)
            {
              table_generation* t = shared(g->next).load(acquire);
              if (v != MOVED && v != CLOSED_TOMBSTONE
                  && move_entry(traits, *p.entry, t, hash, 0))
                shared(g->copied).fetch_add(1);
              g = t;
              continue;
            }
          return v == TOMBSTONE ? 0 : v;
        }
    }
  }

  namespace
  {
    void
    check_key(const key_traits* traits, const void* key)
    {
      // Without compare a key is its own key word.
      assert(traits->compare
             || reinterpret_cast<std::uintptr_t>(key) <= key_bits);
      (void) traits;
      (void) key;
    }

    // The arguments of one compare_and_set, carried unchanged through every generation it visits.
    struct update
    {
      const void* key;
      std::uint32_t hash;
      std::uint64_t expected;
      std::uint64_t value;
      void** out_key;
      std::uint64_t context;
    };

    // Fills an empty entry with a key for u; false when another thread
    // filled it first (the lookup is then repeated).
    bool
    claim_entry(table_generation* g, table_entry& e, const update& u)
    {
      const key_traits* traits = g->table->traits;
      // The clone is made before the exchange, so a lost race costs one clone and its release.
      void* stored = traits->clone ? traits->clone(u.key, u.context)
                                   : const_cast<void*>(u.key);
      std::uint64_t none = 0;
      if (!shared(e.key).compare_exchange_strong(
            none, key_word(traits, stored, u.hash, true)))
        {
          // A key of our own making that nobody saw; a caller's key is
          // not ours to release.
          if (traits->clone)
            release_key(traits, stored);
          return false;
        }
      // The block is recorded for teardown and iteration, and the key is counted for the copy
      // code's growth decision.
      note_filled(g, static_cast<std::uint64_t>(&e - g->entries));
      count_key(g);
      if (u.out_key)
        *u.out_key = stored;
      return true;
    }

    // The update in one generation; MOVED sends it on to the next one.
    std::uint64_t
    update_in(table_generation* g, const update& u)
    {
      const key_traits* traits = g->table->traits;
      for (;;)
        {
          probe p = lookup(g, traits, u.key, u.hash);
          if (!p.entry)
            {
              // The generation is too crowded for this key. A successor is ensured and the caller
              // retries there.
              start_copy(g);
              return MOVED;
            }
          table_entry& e = *p.entry;
          if (p.empty)
            {
              // A call that needs a specific present value, or that erases, has nothing to do
              // here: it reports absent without claiming an entry.
              if ((u.expected != EXPECT_ANY && u.expected != EXPECT_ABSENT)
                  || u.value == 0)
                return 0;
              // The winning claim may have been for this same key, so the lookup is repeated.
              if (!claim_entry(g, e, u))
                continue;
            }
          else if (u.out_key)
            *u.out_key = stored_key(traits, shared(e.key).load(acquire));
          std::uint64_t v = shared(e.value).load(acquire);
          // The entry is moved or moving: the move is helped to finish, and the caller then
          // retries in next.
          if (v & MOVED)
            {
              if (v != MOVED && v != CLOSED_TOMBSTONE
                  && move_entry(traits, e, shared(g->next).load(acquire),
                                u.hash, u.context))
                shared(g->copied).fetch_add(1);
              return MOVED;
            }
          bool existed = v != 0 && v != TOMBSTONE;
          // expected passes when it is EXPECT_ANY, the exact current value, or v's presence class
          // (EXPECT_ABSENT is 0, so a plain 0 also matches). For example, EXPECT_PRESENT against
          // TOMBSTONE returns TOMBSTONE, which the caller reports as 0.
          if (u.expected != EXPECT_ANY && u.expected != v
              && u.expected != (existed ? EXPECT_PRESENT : EXPECT_ABSENT))
            return v;
          // These are no-ops: erasing an absent key, or writing the value already there.
          if ((u.value == 0 && !existed) || v == u.value)
            return v;
          std::uint64_t seen = v;
          // A failed exchange means another writer or a move changed the value, so the loop starts
          // over with a fresh lookup.
          if (shared(e.value).compare_exchange_strong(
                seen, u.value == 0 ? TOMBSTONE : u.value))
            return v;
        }
    }
  }

  lockfree_table*
  lockfree_table_create(const key_traits* traits, int scale)
  {
    assert(traits);
    assert(scale >= 2 && scale <= 32);
    // With 4 entries per bucket, scale 3 is the smallest allowed.
    assert((std::uint64_t{1} << scale) >= 2 * entries_per_bucket());
    // The handle is zeroed, so fast growth is off and copies_started and density start at 0.
    auto table =
      static_cast<lockfree_table*>(cacheline_calloc(sizeof(lockfree_table)));
    table->traits = traits;
    table_generation* g = make_generation(
      table, static_cast<unsigned>(scale),
      standard_probe_limit(static_cast<unsigned>(scale)));
    table->current = g;
    table->first = g;
    return table;
  }

  void
  lockfree_table_set_fast_growth(lockfree_table* table, int scale)
  {
    // A limit of 29 keeps an eightfold copy, which only generations below this scale make, at
    // scale 31 or less.
    assert(scale >= 0 && scale <= 29);
    assert(!table->first->next);
    table->fast_growth_scale = static_cast<std::uint8_t>(scale);
  }

  std::uint64_t
  lockfree_table_get(lockfree_table* table, const void* key)
  {
    check_key(table->traits, key);
    return get_from(shared(table->current).load(acquire), key,
                    key_hash(table->traits, key, 0));
  }

  std::uint64_t
  lockfree_table_compare_and_set(lockfree_table* table, const void* key,
                                 std::uint64_t expected, std::uint64_t value,
                                 void** out_key, std::uint64_t context)
  {
    check_key(table->traits, key);
    assert(value < MOVED && value != TOMBSTONE);
    table_generation* g = shared(table->current).load(acquire);
    // While a copy runs, each writer moves one chunk first. The thread that sees the copy complete
    // advances current and drops the old generation's reference. A failed exchange reloads g with
    // the newer current; on success g is still the old generation, and update_in is sent on by its
    // MOVED entries.
    if (table_generation* t = shared(g->next).load(acquire))
      if (help_copy(g, context)
          && shared(table->current).compare_exchange_strong(g, t))
        shared(g->references).fetch_sub(1);
    update u{key, key_hash(table->traits, key, context), expected, value,
             out_key, context};
    std::uint64_t result;
    // MOVED is only returned once next exists, so the walk follows a real link.
    while ((result = update_in(g, u)) == MOVED)
      g = shared(g->next).load(acquire);
    return result == TOMBSTONE ? 0 : result;
  }

  std::uint64_t
  lockfree_table_erase(lockfree_table* table, const void* key, void** out_key)
  {
    return lockfree_table_compare_and_set(table, key, EXPECT_ANY, 0, out_key, 0);
  }

  std::size_t
  lockfree_table_count(const lockfree_table*)
  {
    return 0;
  }

  std::size_t
  lockfree_table_entry_bytes(const lockfree_table* table)
  {
    std::size_t bytes = 0;
    // For example, generations of scale 10 and 11 give 16384 + 32768 = 49152 bytes.
    for (table_generation* g = table->first; g;
         g = shared(g->next).load(acquire))
      bytes += sizeof(table_entry) << g->scale;
    return bytes;
  }

  void
  lockfree_table_destroy(lockfree_table* table)
  {
    const key_traits* traits = table->traits;
    std::vector<table_generation*> generations;
    // Plain reads are used here, since teardown runs with no other thread using the table.
    for (table_generation* g = table->first; g; g = g->next)
      generations.push_back(g);
    // Keys are released only now, when no thread can compare them any
    // more: each clone once, in the entry it claimed.
    if (claims_marked(traits))
      for (table_generation* g : generations)
        for_each_filled_index(g, [&](std::uint64_t i) {
          // place clears the claim bit on moved copies, so only the entry that claim_entry filled
          // carries it.
          if (g->entries[i].key & claim_bit)
            release_key(traits, stored_key(traits, g->entries[i].key));
        });
    // Other stored keys may sit in several generations (moves keep the key
    // word): the words of every generation, sorted, give each key once (a
    // sort costs far less than a hash set of a million words).
    if (!claims_marked(traits) && (traits->free || traits->clone))
      {
        std::vector<std::uint64_t> words;
        for (table_generation* g : generations)
          for_each_filled_index(g, [&](std::uint64_t i) {
            // Only the 48 pointer bits are kept, so copies of one key always give equal words.
            if (std::uint64_t word = g->entries[i].key & key_bits)
              words.push_back(word);
          });
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        for (std::uint64_t word : words)
          release_key(traits, stored_key(traits, word));
      }
    // Generations are freed last, because the loops above read their entries.
    for (table_generation* g : generations)
      free_generation(g);
    poison_and_free(table);
  }
}
