/*
 * Walks a lock-free table from outside. The two for_each functions visit the newest generation,
 * fetched once every copy in progress is finished. A cursor pins one generation through its
 * reference count and steps through all of its entries, following moved values into later
 * generations. A cursor holds its pin until it is closed. dump prints a summary line and, when
 * verbose, the first 32 entries of each generation from current on.
 */
#include "fasttgbaalgos/ec/concur/allocator.hh"
#include "fasttgbaalgos/ec/concur/lockfree_table.hh"
#include "fasttgbaalgos/ec/concur/lockfree_table_internal.hh"

#include <cstdio>

namespace vesk
{
  using namespace lockfree_table_detail;

  void
  lockfree_table_for_each_value(lockfree_table* table,
                                void (*fn)(std::uint64_t value,
                                           std::uint64_t key_word))
  {
    // A copy left unfinished keeps entries in older generations only.
    table_generation* g = newest_generation(table);
    // Only blocks whose filled bit is set are scanned, and entries with a zero key word are
    // skipped. The value goes to fn as read, so erased and moved entries reach fn too.
    for_each_filled_index(g, [&](std::uint64_t i) {
      if (std::uint64_t word = shared(g->entries[i].key).load(acquire))
        fn(shared(g->entries[i].value).load(acquire), word);
    });
  }

  void
  lockfree_table_for_each_key(lockfree_table* table,
                              void (*fn)(void* key, const key_traits* traits))
  {
    table_generation* g = newest_generation(table);
    for_each_filled_index(g, [&](std::uint64_t i) {
      // An erased entry's key still reaches fn, since only the key word is tested.
      if (std::uint64_t word = shared(g->entries[i].key).load(acquire))
        fn(stored_key(table->traits, word), table->traits);
    });
  }

  lockfree_table_cursor*
  lockfree_table_cursor_open(lockfree_table* table)
  {
    for (;;)
      {
        table_generation* g = newest_generation(table);
        // Pin g unless it was released meanwhile.
        std::int32_t refs = shared(g->references).load(acquire);
        // The count is raised only while it is nonzero; zero means the generation is already
        // released, so the loop fetches the newest generation again.
        while (refs != 0
               && !shared(g->references).compare_exchange_weak(refs, refs + 1))
          continue;
        if (refs == 0)
          continue;
        auto cursor = static_cast<lockfree_table_cursor*>(
          cacheline_calloc(sizeof(lockfree_table_cursor)));
        cursor->generation = g;
        // Starts at -1 so that the pre-increment in next reads entry 0 first.
        cursor->index = -1;
        return cursor;
      }
  }

  std::uint64_t
  lockfree_table_cursor_next(lockfree_table_cursor* cursor, void** out_key)
  {
    table_generation* g = cursor->generation;
    // Signed, so it compares with an index that starts at -1.
    const auto size = static_cast<std::int64_t>(std::uint64_t{1} << g->scale);
    while (++cursor->index < size)
      {
        table_entry& e = g->entries[cursor->index];
        std::uint64_t word = shared(e.key).load(acquire);
        if (!word)
          continue;
        std::uint64_t v = shared(e.value).load(acquire);
        // 0 means no value was ever set, and TOMBSTONE means the entry was erased; neither is
        // reported.
        if (v == 0 || v == TOMBSTONE)
          continue;
        void* key = stored_key(g->table->traits, word);
        // The entry left (or is leaving) for a copy begun after open: its
        // value lives on in the next generation.  The read starts from the
        // entry itself, so that a move another thread has tagged but not
        // yet placed is finished first instead of reading as absent.
        if (v & MOVED)
          {
            v = get_from(g, key, key_hash(g->table->traits, key, 0));
            // get_from gives 0 when the key is absent or erased in the newer generations.
            if (!v)
              continue;
          }
        if (out_key)
          *out_key = key;
        return v;
      }
    // Left at size so that later calls return 0 at once.
    cursor->index = size;
    return 0;
  }

  void
  lockfree_table_cursor_close(lockfree_table_cursor* cursor)
  {
    // Drops the pin taken by open; the cursor is freed and must not be used afterwards.
    shared(cursor->generation->references).fetch_sub(1);
    poison_and_free(cursor);
  }

  void
  lockfree_table_dump(const lockfree_table* table, bool verbose)
  {
    lockfree_table* t = const_cast<lockfree_table*>(table);
    // The count field always prints 0.
    std::printf("probe:%-2d density:%.1f%% count:%-8zu ",
                shared(t->probe_limit).load(acquire),
                shared(t->density).load(acquire), std::size_t{0});
    if (!verbose)
      return;
    for (table_generation* g = shared(t->current).load(acquire); g;
         g = shared(g->next).load(acquire))
      for (std::size_t i = 0; i < std::size_t{1} << g->scale; ++i)
        {
          std::printf("[0x%zu] 0x%zu:0x%zu\n", i,
                      static_cast<std::size_t>(
                        shared(g->entries[i].key).load(acquire)),
                      static_cast<std::size_t>(
                        shared(g->entries[i].value).load(acquire)));
          // Stops each generation after index 31, so at most 32 entries per generation are
          // printed.
          if (i == 31)
            {
              std::puts("...");
              break;
            }
        }
  }
}
