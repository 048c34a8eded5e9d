#pragma once

#include "fasttgbaalgos/ec/concur/cacheline.hh"
#include "fasttgbaalgos/ec/concur/lockfree_table.hh"

#include <atomic>
#include <cstdint>

namespace vesk
{
  // A root is its own parent; marks are meaningful at roots.
  struct unionfind_node
  {
    std::atomic<unionfind_node*> parent;
    std::atomic<std::uint32_t> marks;
  };

  // The spare node of one thread, alone on its line: a thread replaces its
  // spare at each insertion, which must not slow down the others' reads of
  // theirs.
  struct unionfind_spare
  {
    unionfind_node* node;
    line_padding<unionfind_node*> end_;
  };
  static_assert(sizeof(unionfind_spare) == false_sharing_span);

  // Lock-free union-find over keys (a lockfree_table from key to node)
  // with acceptance marks and a dead set: a set is dead once its root is
  // linked under the dead node, which is its own parent.
  struct unionfind
  {
    lockfree_table* table;
    unionfind_node* dead;
    // One spare node per thread, taken by its next insertion.
    unionfind_spare* spares;
    int thread_count;
    // Set once, before the first set dies.  Until then no state is dead,
    // and a dead test needs no table search: inside one large component
    // that closes last, every test of a new state would otherwise pay a
    // probe for nothing.
    bool some_dead;
  };

  unionfind* unionfind_create(const key_traits* traits, int scale,
                              int thread_count);
  // The key's node; *inserted tells whether this call added the key.
  unionfind_node* unionfind_make_set(unionfind* uf, const void* key,
                                     int* inserted, int thread);
  // The root of x's set, compressing the path to it.
  unionfind_node* unionfind_find(unionfind_node* x);
  // The marks of x's set once marks are or-ed in; 0 when the set is dead.
  std::uint32_t unionfind_add_marks(unionfind* uf, unionfind_node* x,
                                    std::uint32_t marks);
  // The root of the union, the dead node when either set is or becomes
  // dead.  The new root also gets the marks of the root linked under it.
  unionfind_node* unionfind_unite(unionfind* uf, unionfind_node* a,
                                  unionfind_node* b);
  void unionfind_make_dead(unionfind* uf, unionfind_node* x);
  bool unionfind_is_dead(unionfind* uf, unionfind_node* x);
  // False while no set has died yet; true from the start of the first
  // death on.
  bool unionfind_some_dead(unionfind* uf);
  // Whether x's own parent is the dead node (no find).
  bool unionfind_is_dead_direct(unionfind* uf, unionfind_node* x);
  // One line on standard output naming the node and its parent.
  void unionfind_dump(unionfind_node* pnode);
  // Verbose prints the table summary first.
  void unionfind_destroy(unionfind* uf, bool verbose, int thread_count);
}
