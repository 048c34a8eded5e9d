#include "fasttgbaalgos/ec/concur/unionfind.hh"

#include "fasttgbaalgos/ec/concur/allocator.hh"

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <new>

namespace vesk
{
  namespace
  {
    unionfind_node*
    new_node()
    {
      void* block = checked_malloc(sizeof(unionfind_node));
      auto node = new (block) unionfind_node;
      node->parent.store(node);
      node->marks.store(0);
      return node;
    }

    void
    free_node(unionfind_node* node)
    {
      poison_and_free(node);
    }

    void
    free_stored_node(std::uint64_t value, std::uint64_t)
    {
      // Nodes are stored values: anything else is no node.
      if (value != 0 && value != TOMBSTONE && !(value & MOVED))
        free_node(reinterpret_cast<unionfind_node*>(value));
    }

    // Gives the marks of a root just linked under another to the root of
    // its new set.  Marks or-ed into the linked root after this read go on
    // to the new root by themselves (add_marks retries when its node is no
    // longer a root).
    void
    carry_marks(unionfind* uf, unionfind_node* linked, unionfind_node* root)
    {
      if (std::uint32_t m = linked->marks.load())
        unionfind_add_marks(uf, root, m);
    }
  }

  unionfind*
  unionfind_create(const key_traits* traits, int scale, int thread_count)
  {
    assert(thread_count > 0);
    auto uf_ = static_cast<unionfind*>(checked_malloc(sizeof(unionfind)));
    uf_->table = lockfree_table_create(traits, scale);
    assert(uf_->table);
    uf_->dead = new_node();
    uf_->spares = static_cast<unionfind_spare*>(
      cacheline_calloc(sizeof(unionfind_spare) * thread_count));
    for (int i = 0; i < thread_count; ++i)
      uf_->spares[i].node = new_node();
    uf_->thread_count = thread_count;
    uf_->some_dead = false;
    return uf_;
  }

  unionfind_node*
  unionfind_make_set(unionfind* uf, const void* key, int* inserted, int thread)
  {
    assert(thread >= 0 && thread < uf->thread_count);
    unionfind_node* n = uf->spares[thread].node;
    void* stored = nullptr;
    std::uint64_t r = lockfree_table_compare_and_set(
      uf->table, key, EXPECT_ABSENT, reinterpret_cast<std::uintptr_t>(n),
      &stored, 0);
    if (r)
      {
        *inserted = 0;
        return reinterpret_cast<unionfind_node*>(r);
      }
    *inserted = 1;
    uf->spares[thread].node = new_node();
    return n;
  }

  unionfind_node*
  unionfind_find(unionfind_node* x)
  {
    // Two loops rather than a recursion: paths can be as long as a set.
    unionfind_node* root = x;
    for (unionfind_node* p; (p = root->parent.load()) != root;)
      root = p;
    // Every node on the path gets the root as parent.  Parents only ever
    // move to ancestors, so while root is still a root the parent just read
    // lies on the way to it; once root has been linked under another set,
    // a parent may already lie above it, and the compression stops.
    for (unionfind_node* y = x; y != root;)
      {
        unionfind_node* p = y->parent.load();
        if (p == root || root->parent.load() != root)
          break;
        unionfind_node* expected = p;
        y->parent.compare_exchange_strong(expected, root);
        y = p;
      }
    return root;
  }

  std::uint32_t
  unionfind_add_marks(unionfind* uf, unionfind_node* x, std::uint32_t marks)
  {
    x = unionfind_find(x);
    if (x == uf->dead)
      return 0;
    for (;;)
      {
        std::uint32_t current = x->marks.load();
        marks |= current;
        // The marks count only if x was still a root after the swap;
        // otherwise they are carried on to x's new root.
        if (x->marks.compare_exchange_strong(current, marks)
            && x->parent.load() == x)
          return marks;
        marks |= current;
        x = unionfind_find(x);
        if (x == uf->dead)
          return 0;
      }
  }

  void
  unionfind_make_dead(unionfind* uf, unionfind_node* x)
  {
    // Raised before any root is linked under the dead node, so that a test
    // that still reads it down has not missed a death yet.  Written once:
    // every dead test reads this line.
    std::atomic_ref<bool> some_dead(uf->some_dead);
    if (!some_dead.load())
      some_dead.store(true);
    for (;;)
      {
        unionfind_node* r = unionfind_find(x);
        if (r == uf->dead)
          return;
        unionfind_node* expected = r;
        if (r->parent.compare_exchange_strong(expected, uf->dead))
          return;
        x = r;
      }
  }

  unionfind_node*
  unionfind_unite(unionfind* uf, unionfind_node* a, unionfind_node* b)
  {
    if (a == b)
      return a;
    for (;;)
      {
        if (a == uf->dead)
          {
            unionfind_make_dead(uf, b);
            return uf->dead;
          }
        if (b == uf->dead)
          {
            unionfind_make_dead(uf, a);
            return uf->dead;
          }
        a = unionfind_find(a);
        b = unionfind_find(b);
        if (a == b)
          return a;
        if (a == uf->dead || b == uf->dead)
          continue;
        // The root at the lower address stays the root: one fixed
        // direction of linking for every pair of sets.
        unionfind_node* root = std::less<>{}(a, b) ? a : b;
        unionfind_node* child = root == a ? b : a;
        unionfind_node* expected = child;
        if (child->parent.compare_exchange_strong(expected, root))
          {
            carry_marks(uf, child, root);
            return root;
          }
      }
  }

  bool
  unionfind_is_dead(unionfind* uf, unionfind_node* x)
  {
    return unionfind_find(x)->parent.load() == uf->dead;
  }

  bool
  unionfind_some_dead(unionfind* uf)
  {
    return std::atomic_ref<bool>(uf->some_dead).load();
  }

  bool
  unionfind_is_dead_direct(unionfind* uf, unionfind_node* x)
  {
    return x->parent.load() == uf->dead;
  }

  void
  unionfind_dump(unionfind_node* pnode)
  {
    if (!pnode)
      return;
    assert(pnode && pnode->parent);
    unionfind_node* parent = pnode->parent.load();
    if (parent == pnode)
      std::printf("self [%zu]\n", reinterpret_cast<std::size_t>(pnode));
    else
      std::printf("     [%zu] ---> [%zu]\n", reinterpret_cast<std::size_t>(pnode),
                  reinterpret_cast<std::size_t>(parent));
  }

  void
  unionfind_destroy(unionfind* uf, bool verbose, int thread_count)
  {
    assert(thread_count == uf->thread_count);
    if (verbose)
      lockfree_table_dump(uf->table, false);
    free_node(uf->dead);
    lockfree_table_for_each_value(uf->table, free_stored_node);
    for (int i = 0; i < thread_count; ++i)
      free_node(uf->spares[i].node);
    poison_and_free(uf->spares);
    lockfree_table_destroy(uf->table);
    poison_and_free(uf);
  }
}
