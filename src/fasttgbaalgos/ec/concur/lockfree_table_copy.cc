#include "fasttgbaalgos/ec/concur/allocator.hh"
#include "fasttgbaalgos/ec/concur/cacheline.hh"
#include "fasttgbaalgos/ec/concur/lockfree_table_internal.hh"

#include <algorithm>
#include <cassert>

namespace vesk::lockfree_table_detail
{
  std::int32_t
  standard_probe_limit(unsigned scale)
  {
    auto limit = static_cast<std::int32_t>(scale * 1.5) + 2;
    std::uint64_t quarter = (std::uint64_t{1} << scale >> 2) / entries_per_bucket();
    if (static_cast<std::uint64_t>(limit) > quarter && quarter > 4)
      limit = static_cast<std::int32_t>(quarter);
    return limit;
  }

  table_generation*
  make_generation(lockfree_table* table, unsigned scale,
                  std::int32_t probe_limit)
  {
    assert(scale <= 32);
    auto g = static_cast<table_generation*>(
      cacheline_calloc(sizeof(table_generation)));
    g->entries = static_cast<table_entry*>(
      zeroed_aligned_alloc(l1_line_size(), sizeof(table_entry) << scale));
    std::uint64_t blocks =
      std::max<std::uint64_t>(1, std::uint64_t{1} << scale >> block_shift);
    g->filled_blocks = static_cast<std::uint64_t*>(
      cacheline_calloc((blocks + 63) / 64 * sizeof(std::uint64_t)));
    g->table = table;
    g->probe_limit = probe_limit;
    g->references = 1;
    g->scale = static_cast<std::uint8_t>(scale);
    return g;
  }

  void
  free_generation(table_generation* g)
  {
    poison_and_free(g->filled_blocks);
    poison_and_free(g->entries);
    poison_and_free(g);
  }

  namespace
  {
    // Probe limit and scale of the generation a copy out of g fills.  A
    // copy grows when more than three eighths of the entries hold keys
    // (eightfold below the table's fast growth scale).  Otherwise it keeps
    // the scale, drops erased entries and doubles the probe limit (up to
    // every bucket), so that keys crowding one probe sequence find room
    // instead of starting copy after copy; a second same-scale copy in a
    // row that cannot widen the probes any more grows after all.
    table_generation*
    successor(table_generation* g)
    {
      std::uint64_t size = std::uint64_t{1} << g->scale;
      std::uint64_t keys = key_count(g);
      std::uint64_t buckets = size / entries_per_bucket();
      auto limit = static_cast<std::uint64_t>(g->probe_limit);
      bool stuck = g->widened && limit >= buckets;
      if (keys * 8 > size * 3 || stuck)
        {
          unsigned scale = g->scale + 1u;
          if (g->scale < g->table->fast_growth_scale)
            scale = g->scale + 3u;
          return make_generation(g->table, scale, standard_probe_limit(scale));
        }
      auto wider = static_cast<std::int32_t>(
        std::max(limit, std::min(2 * limit, buckets)));
      table_generation* t = make_generation(g->table, g->scale, wider);
      t->widened = 1;
      return t;
    }
  }

  void
  start_copy(table_generation* g)
  {
    if (shared(g->next).load(acquire))
      return;
    table_generation* t = successor(g);
    table_generation* none = nullptr;
    if (!shared(g->next).compare_exchange_strong(none, t))
      {
        // Never published: nobody else can hold it.
        free_generation(t);
        return;
      }
    lockfree_table* table = g->table;
    shared(table->copies_started).fetch_add(1);
    shared(table->probe_limit).store(g->probe_limit, release);
    double keys = static_cast<double>(key_count(g));
    double size = static_cast<double>(std::uint64_t{1} << g->scale);
    shared(table->density).store(keys / size * 100, release);
  }

  namespace
  {
    // Gives the payload of a moved entry (key word k) its place in t or a
    // later generation; true when this call set the value there.
    bool
    place(const key_traits* traits, std::uint64_t k, std::uint64_t payload,
          table_generation* t, std::uint32_t hash)
    {
      const void* key = stored_key(traits, k);
      // A moved key is no new claim.
      if (claims_marked(traits))
        k &= ~claim_bit;
      for (;;)
        {
          probe p = lookup(t, traits, key, hash);
          if (!p.entry)
            {
              start_copy(t);
              t = shared(t->next).load(acquire);
              continue;
            }
          if (p.empty)
            {
              std::uint64_t none = 0;
              if (!shared(p.entry->key).compare_exchange_strong(none, k))
                continue;
              note_filled(t, static_cast<std::uint64_t>(p.entry - t->entries));
              count_key(t);
            }
          std::uint64_t seen = 0;
          if (shared(p.entry->value).compare_exchange_strong(seen, payload))
            return true;
          if (seen != MOVED)
            return false;
          // t is being copied in turn and closed this entry first.
          t = shared(t->next).load(acquire);
          assert(t);
        }
    }
  }

  int
  move_entry(const key_traits* traits, table_entry& e,
             table_generation* target, std::uint32_t hash,
             std::uint64_t context)
  {
    std::atomic_ref<std::uint64_t> value = shared(e.value);
    std::uint64_t v = value.load(acquire);
    if (v == MOVED || v == CLOSED_TOMBSTONE)
      return 0;
    if (v == 0 && value.compare_exchange_strong(v, MOVED))
      return 1;
    std::uint64_t old = v;
    while (!value.compare_exchange_weak(old, old | MOVED))
      continue;
    if (old == MOVED || old == CLOSED_TOMBSTONE)
      return 0;
    if (old == TOMBSTONE)
      return 1;
    std::uint64_t k = shared(e.key).load(acquire);
    if (hash == 0)
      hash = key_hash(traits, stored_key(traits, k), context);
    bool mine = place(traits, k, old & ~MOVED, target, hash);
    value.store(MOVED, release);
    return mine ? 1 : 0;
  }

  bool
  help_copy(table_generation* g, std::uint64_t context)
  {
    const std::uint64_t size = std::uint64_t{1} << g->scale;
    std::uint64_t copied = shared(g->copied).load(acquire);
    if (copied == size)
      return true;
    const std::uint64_t chunk = 2 * entries_per_bucket();
    std::uint64_t begin = 0;
    std::uint64_t count = size;
    std::uint64_t scan = shared(g->copy_scan).load(acquire);
    if (scan < 2 * size)
      {
        begin = scan & (size - 1);
        count = chunk;
        shared(g->copy_scan).store(scan + chunk, release);
      }
    table_generation* t = shared(g->next).load(acquire);
    const key_traits* traits = g->table->traits;
    std::uint64_t moved = 0;
    for (std::uint64_t i = begin; i < begin + count; ++i)
      moved += move_entry(traits, g->entries[i], t, 0, context);
    if (moved)
      copied = shared(g->copied).fetch_add(moved) + moved;
    else
      copied = shared(g->copied).load(acquire);
    assert(copied <= size);
    return copied == size;
  }

  table_generation*
  newest_generation(lockfree_table* table)
  {
    table_generation* g = shared(table->current).load(acquire);
    while (table_generation* t = shared(g->next).load(acquire))
      {
        while (!help_copy(g, 0))
          continue;
        g = t;
      }
    return g;
  }
}
