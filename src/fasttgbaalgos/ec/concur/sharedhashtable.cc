/*
 * A set of states on a lock-free table with state key traits and a first scale of 12. Insert
 * reports whether this call added the state and which stored state the table holds.
 */
#include "fasttgbaalgos/ec/concur/sharedhashtable.hh"

#include "fasttgbaalgos/ec/concur/uf.hh"

namespace vesk
{
  sharedhashtable::sharedhashtable(int thread_count)
    : thread_count_(thread_count),
      table_(lockfree_table_create(&state_key_traits, 12)), inserted_(0)
  {
  }

  sharedhashtable::~sharedhashtable()
  {
    // A summary is printed only when something was inserted.
    if (inserted_.load())
      lockfree_table_dump(table_, false);
    lockfree_table_destroy(table_);
  }

  bool
  sharedhashtable::insert(const fasttgba_state* s,
                          const fasttgba_state** stored)
  {
    void* key = nullptr;
    // A true result means an equal state was present. key receives the table's stored state.
    bool added = !lockfree_table_compare_and_set(table_, s, EXPECT_ABSENT, 1,
                                                 &key, 0);
    if (added)
      inserted_.fetch_add(1);
    *stored = static_cast<const fasttgba_state*>(key);
    return added;
  }

  bool
  sharedhashtable::contains(const fasttgba_state* s)
  {
    // Present states hold value 1, and 0 means absent.
    return lockfree_table_get(table_, s) != 0;
  }
}
