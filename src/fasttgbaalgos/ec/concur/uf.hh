#pragma once

#include "fasttgba/fasttgba_state.hh"
#include "fasttgba/markset.hh"
#include "fasttgbaalgos/ec/concur/cacheline.hh"
#include "fasttgbaalgos/ec/concur/lockfree_table.hh"
#include "fasttgbaalgos/ec/concur/unionfind.hh"

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <vector>

namespace vesk
{
  // Key operations of the shared tables whose keys are fast states:
  // compared and hashed as states.  A stored key holds one reference on
  // the state object stored (taken when the entry is claimed, given back
  // when the table is destroyed): two threads inserting equal product
  // states may claim the key and set the value apart, so the caller whose
  // insertion counted is not always the one whose object was kept.
  extern const key_traits state_key_traits;

  // A count to which each thread adds in a slot of its own line (one shared
  // counter would move between the cores at every insertion), read as the
  // sum of the slots.
  class per_thread_count
  {
  public:
    explicit per_thread_count(int thread_count) : slots_(thread_count) {}
    void
    add(int thread)
    {
      slots_[thread].n.fetch_add(1, std::memory_order_relaxed);
    }
    int
    total() const
    {
      int sum = 0;
      for (const slot& s : slots_)
        sum += s.n.load(std::memory_order_relaxed);
      return sum;
    }

  private:
    // Padded on both sides, so that the first and the last slots keep off
    // the blocks beside the array as well.
    struct slot
    {
      line_padding<std::atomic<int>> before_;
      std::atomic<int> n{0};
      line_padding<std::atomic<int>> after_;
    };
    std::vector<slot> slots_;
  };

  // The union-find of states shared by the parallel workers: sets with
  // acceptance marks (as 32-bit words, bit i for mark i) that die as a
  // whole.  States must be inserted by make_set before any other use but
  // is_dead and is_dead_direct, which answer false for unknown states.
  class uf
  {
  public:
    uf() = default;
    uf(const uf&) = delete;
    uf& operator=(const uf&) = delete;
    virtual ~uf() = default;
    // True when this call inserted the state.
    virtual bool make_set(const fasttgba_state* s, int thread) = 0;
    virtual void make_dead(const fasttgba_state* s) = 0;
    virtual bool is_dead(const fasttgba_state* s) = 0;
    // Unites the sets of a and b; *dead tells whether the union is dead.
    // With marks m, the union's marks (as a mark set of m's dictionary);
    // with no marks, or a dead union, m itself.
    virtual markset unite(const fasttgba_state* a, const fasttgba_state* b,
                          const markset& m, bool* dead) = 0;
    // make_set of a and b, then unite; the marks as a word.
    virtual int make_and_unite(const fasttgba_state* a,
                               const fasttgba_state* b, int marks, bool* dead,
                               int thread) = 0;
    // Whether the state's own node hangs under the dead set (no walk).
    virtual bool is_dead_direct(const fasttgba_state* s) = 0;
    virtual int inserted_count() = 0;
    virtual void make_set_dead(const fasttgba_state* s, int thread) = 0;
    // make_set, then is_dead; *inserted tells whether s was inserted.  A
    // union-find may do both in one search of its table.
    virtual bool
    make_set_is_dead(const fasttgba_state* s, int thread, bool* inserted)
    {
      *inserted = make_set(s, thread);
      return is_dead(s);
    }
  };

  // Over the lock-free union-find.
  class uf_lock_free : public uf
  {
  public:
    explicit uf_lock_free(int thread_count);
    // Prints the table summary when something was inserted.
    ~uf_lock_free() override;

    bool make_set(const fasttgba_state* s, int thread) override;
    void make_dead(const fasttgba_state* s) override;
    bool is_dead(const fasttgba_state* s) override;
    markset unite(const fasttgba_state* a, const fasttgba_state* b,
                  const markset& m, bool* dead) override;
    int make_and_unite(const fasttgba_state* a, const fasttgba_state* b,
                       int marks, bool* dead, int thread) override;
    bool is_dead_direct(const fasttgba_state* s) override;
    int inserted_count() override;
    void make_set_dead(const fasttgba_state* s, int thread) override;
    bool make_set_is_dead(const fasttgba_state* s, int thread,
                          bool* inserted) override;

  private:
    unionfind_node* node(const fasttgba_state* s);
    // Inserts s when unknown (counting it); its node.
    unionfind_node* insert(const fasttgba_state* s, int thread,
                           bool* added = nullptr);

    unionfind* uf_;
    int thread_count_;
    per_thread_count inserted_;
  };

  // An element of the fine-grained union-find; rank, marks and dead are
  // meaningful at roots.
  struct uf_element
  {
    std::atomic<uf_element*> parent;
    pthread_mutex_t mutex;
    std::atomic<int> rank;
    std::atomic<std::uint32_t> marks;
    std::atomic<bool> dead;
  };

  // A union-find whose roots are locked (with try-lock only, so that no
  // two threads wait for each other) while they are linked.  It supports
  // only make_set, make_dead, is_dead, unite and inserted_count.  A root's
  // marks and dead flag change only under its mutex, and a linked root's
  // are read under it and handed to the new root: the marks a set ever
  // showed at any of its roots are all at its current root.
  class uf_fine_grain : public uf
  {
  public:
    explicit uf_fine_grain(int thread_count);
    ~uf_fine_grain() override;

    bool make_set(const fasttgba_state* s, int thread) override;
    void make_dead(const fasttgba_state* s) override;
    bool is_dead(const fasttgba_state* s) override;
    markset unite(const fasttgba_state* a, const fasttgba_state* b,
                  const markset& m, bool* dead) override;
    int make_and_unite(const fasttgba_state* a, const fasttgba_state* b,
                       int marks, bool* dead, int thread) override;
    bool is_dead_direct(const fasttgba_state* s) override;
    int inserted_count() override;
    void make_set_dead(const fasttgba_state* s, int thread) override;

  private:
    uf_element* element(const fasttgba_state* s);

    // Each thread's spare element, alone on its line (replaced at each of
    // the thread's insertions), padded as per_thread_count's slots.
    struct spare
    {
      line_padding<uf_element*> before_;
      uf_element* element;
      line_padding<uf_element*> after_;
    };

    lockfree_table* table_;
    int thread_count_;
    per_thread_count inserted_;
    std::vector<spare> spares_;
    // Set once, before the first set dies.  Until then no state is dead,
    // and a dead test needs neither a table search nor a walk to a root:
    // inside one large component that closes last, every new state's test
    // would otherwise pay both for nothing.
    std::atomic<bool> some_dead_{false};
  };
}
