#include "fasttgbaalgos/ec/concur/uf.hh"

#include "fasttgbaalgos/ec/concur/hashes.hh"

#include <cassert>
#include <thread>

namespace vesk
{
  namespace
  {
    int
    compare_states(const void* l, const void* r)
    {
      assert(l && r);
      // Explicit states are unique objects: most matches are the object
      // itself, which needs no virtual call.
      if (l == r)
        return 0;
      return static_cast<const fasttgba_state*>(l)->compare_to(
        static_cast<const fasttgba_state*>(r));
    }

    // The table takes its home bucket from the low bits of the hash, the
    // step between buckets and the tag that spares most comparisons from
    // the high ones.  States often hash to small consecutive numbers (an
    // explicit state to its id), whose high bits are all alike: keys meeting
    // at one home would then probe the same crowded chain, bucket after
    // bucket, until copies that do not even grow the table.  Mixed, every
    // bit depends on the whole number.
    std::uint32_t
    hash_state(const void* key, std::uint64_t)
    {
      return static_cast<std::uint32_t>(murmur3_fmix64(
        static_cast<const fasttgba_state*>(key)->hash_value()));
    }

    void*
    clone_state(const void* key, std::uint64_t)
    {
      assert(key);
      return const_cast<fasttgba_state*>(
        static_cast<const fasttgba_state*>(key)->add_reference());
    }

    void
    free_state(void* elt)
    {
      assert(elt);
      static_cast<const fasttgba_state*>(elt)->release_reference();
    }

    // Values of a table that are stored pointers (not a tombstone or a
    // copy marker).
    bool
    holds_pointer(std::uint64_t value)
    {
      return value != 0 && value != TOMBSTONE && !(value & MOVED);
    }
  }

  const key_traits state_key_traits = {compare_states, hash_state,
                                       clone_state, free_state};

  // Most checks meet a few states, some a million.  A large first table
  // would spare the large ones a chain of nine copies (each one stalls
  // every worker that meets it, and before each the lookups run long
  // probe chains in a nearly full table), but every small check would then
  // map, fault in and unmap it (the threaded tests, thousands of tiny
  // checks, became several times slower).  The table starts small and
  // grows eightfold up to a million entries.
  constexpr int first_scale = 12;
  constexpr int fast_growth_scale = 20;

  uf_lock_free::uf_lock_free(int thread_count)
    : uf_(unionfind_create(&state_key_traits, first_scale, thread_count)),
      thread_count_(thread_count), inserted_(thread_count)
  {
    lockfree_table_set_fast_growth(uf_->table, fast_growth_scale);
  }

  uf_lock_free::~uf_lock_free()
  {
    unionfind_destroy(uf_, inserted_.total() != 0, thread_count_);
  }

  unionfind_node*
  uf_lock_free::node(const fasttgba_state* s)
  {
    return reinterpret_cast<unionfind_node*>(
      lockfree_table_get(uf_->table, s));
  }

  unionfind_node*
  uf_lock_free::insert(const fasttgba_state* key, int thread, bool* added)
  {
    assert(key);
    int inserted = 0;
    unionfind_node* n = unionfind_make_set(uf_, key, &inserted, thread);
    if (inserted)
      inserted_.add(thread);
    if (added)
      *added = inserted;
    return n;
  }

  bool
  uf_lock_free::make_set(const fasttgba_state* key, int thread)
  {
    bool inserted = false;
    insert(key, thread, &inserted);
    return inserted;
  }

  void
  uf_lock_free::make_dead(const fasttgba_state* key)
  {
    assert(key);
    unionfind_node* n = node(key);
    assert(n);
    unionfind_make_dead(uf_, n);
  }

  bool
  uf_lock_free::is_dead(const fasttgba_state* s)
  {
    if (!unionfind_some_dead(uf_))
      return false;
    unionfind_node* n = node(s);
    return n && unionfind_is_dead(uf_, n);
  }

  bool
  uf_lock_free::is_dead_direct(const fasttgba_state* s)
  {
    if (!unionfind_some_dead(uf_))
      return false;
    unionfind_node* n = node(s);
    return n && unionfind_is_dead_direct(uf_, n);
  }

  markset
  uf_lock_free::unite(const fasttgba_state* a, const fasttgba_state* b,
                      const markset& m, bool* dead)
  {
    std::uint32_t x = m.to_word();
    unionfind_node* na = node(a);
    unionfind_node* nb = node(b);
    assert(na && nb);
    unionfind_node* r = unionfind_unite(uf_, na, nb);
    *dead = r == uf_->dead;
    if (!x || *dead)
      return m;
    std::uint32_t y = unionfind_add_marks(uf_, r, x);
    // 0: the set died meanwhile.
    if (!y || y == x)
      return m;
    return markset(m.get_acc()) | y;
  }

  int
  uf_lock_free::make_and_unite(const fasttgba_state* a,
                               const fasttgba_state* b, int marks, bool* dead,
                               int thread)
  {
    unionfind_node* na = insert(a, thread);
    unionfind_node* nb = insert(b, thread);
    unionfind_node* r = unionfind_unite(uf_, na, nb);
    *dead = r == uf_->dead;
    if (marks && !*dead)
      marks = static_cast<int>(
        unionfind_add_marks(uf_, r, static_cast<std::uint32_t>(marks)));
    return marks;
  }

  void
  uf_lock_free::make_set_dead(const fasttgba_state* s, int thread)
  {
    unionfind_make_dead(uf_, insert(s, thread));
  }

  bool
  uf_lock_free::make_set_is_dead(const fasttgba_state* s, int thread,
                                 bool* inserted)
  {
    unionfind_node* n = insert(s, thread, inserted);
    return unionfind_some_dead(uf_) && unionfind_is_dead(uf_, n);
  }

  int
  uf_lock_free::inserted_count()
  {
    return inserted_.total();
  }

  namespace
  {
    uf_element*
    fresh_element()
    {
      auto e = new uf_element;
      pthread_mutex_init(&e->mutex, nullptr);
      e->parent.store(nullptr);
      e->rank.store(0);
      e->dead.store(false);
      e->marks.store(0);
      e->parent.store(e);
      return e;
    }

    void
    delete_element(uf_element* e)
    {
      pthread_mutex_destroy(&e->mutex);
      delete e;
    }

    void
    delete_stored_element(std::uint64_t value, std::uint64_t)
    {
      if (holds_pointer(value))
        delete_element(reinterpret_cast<uf_element*>(value));
    }

    // The root of e's set, changing nothing.
    uf_element*
    root(uf_element* e)
    {
      for (uf_element* p; (p = e->parent.load()) != e;)
        e = p;
      return e;
    }

    // Every element from e up to r, r locked and a root, gets parent r.
    void
    compress(uf_element* e, uf_element* r)
    {
      while (e != r)
        {
          uf_element* p = e->parent.load();
          e->parent.store(r);
          e = p;
        }
    }

    // Holds a root's mutex for one scope.
    class root_lock
    {
    public:
      explicit root_lock(uf_element* e) : e_(e) { pthread_mutex_lock(&e_->mutex); }
      ~root_lock() { pthread_mutex_unlock(&e_->mutex); }
      root_lock(const root_lock&) = delete;
      root_lock& operator=(const root_lock&) = delete;

    private:
      uf_element* e_;
    };

    // Between attempts of a union whose try-lock failed: a few quick
    // retries, then a yield now and then.  The holder of a contended root
    // may have lost its core to another thread (more threads than free
    // cores), and spinning on would only keep it from releasing the lock.
    class retry_pause
    {
    public:
      void
      operator()()
      {
        if (++failures_ % yield_every == 0)
          std::this_thread::yield();
      }

    private:
      static constexpr unsigned yield_every = 32;
      unsigned failures_ = 0;
    };
  }

  uf_fine_grain::uf_fine_grain(int thread_count)
    : table_(lockfree_table_create(&state_key_traits, first_scale)),
      thread_count_(thread_count), inserted_(thread_count)
  {
    lockfree_table_set_fast_growth(table_, fast_growth_scale);
    spares_.resize(thread_count);
    for (spare& s : spares_)
      s.element = fresh_element();
  }

  uf_fine_grain::~uf_fine_grain()
  {
    lockfree_table_for_each_value(table_, delete_stored_element);
    lockfree_table_destroy(table_);
    for (spare& e : spares_)
      delete_element(e.element);
  }

  uf_element*
  uf_fine_grain::element(const fasttgba_state* s)
  {
    auto n = reinterpret_cast<uf_element*>(lockfree_table_get(table_, s));
    assert(n);
    return n;
  }

  bool
  uf_fine_grain::make_set(const fasttgba_state* key, int thread)
  {
    assert(key);
    assert(thread >= 0 && thread < thread_count_);
    void* stored = nullptr;
    if (lockfree_table_compare_and_set(
          table_, key, EXPECT_ABSENT,
          reinterpret_cast<std::uintptr_t>(spares_[thread].element), &stored,
          0))
      return false;
    inserted_.add(thread);
    spares_[thread].element = fresh_element();
    return true;
  }

  bool
  uf_fine_grain::is_dead(const fasttgba_state* s)
  {
    if (!some_dead_.load())
      return false;
    auto n = reinterpret_cast<uf_element*>(lockfree_table_get(table_, s));
    return n && root(n)->dead.load();
  }

  void
  uf_fine_grain::make_dead(const fasttgba_state* key)
  {
    assert(key);
    // The flag is set under the root's mutex: a union that read both
    // roots' flags under their mutexes cannot then hand the old flag to
    // its new root after this one was set.  Only one mutex is waited for
    // at a time and unions never wait, so nobody deadlocks.
    uf_element* e = element(key);
    // Raised before any root's flag: a dead test that reads it lowered
    // comes before this death.  Written once only: every dead test reads
    // its line, which a store at each death would take from them all.
    if (!some_dead_.load())
      some_dead_.store(true);
    for (uf_element* r = root(e);; r = root(r))
      {
        root_lock held(r);
        if (r->parent.load() == r)
          {
            r->dead.store(true);
            return;
          }
      }
  }

  markset
  uf_fine_grain::unite(const fasttgba_state* a, const fasttgba_state* b,
                       const markset& m, bool* dead)
  {
    std::uint32_t x = m.to_word();
    uf_element* ea = element(a);
    uf_element* eb = element(b);
    for (retry_pause pause;; pause())
      {
        uf_element* ra = root(ea);
        uf_element* rb = root(eb);
        if (ra == rb)
          {
            *dead = ra->dead.load();
            if (!x)
              return m;
            // Inside one component every union meets one root: marks it
            // already holds are at the set's root whatever happened since
            // they were read (see the class), and need no lock, unless a's
            // path to the root wants the compression the lock allows (the
            // dead tests walk these paths).
            std::uint32_t known = ra->marks.load();
            if (!(x & ~known) && (ea == ra || ea->parent.load() == ra))
              return markset(m.get_acc()) | known;
            if (pthread_mutex_trylock(&ra->mutex))
              continue;
            if (ra->parent.load() != ra)
              {
                pthread_mutex_unlock(&ra->mutex);
                continue;
              }
            x |= ra->marks.load();
            ra->marks.store(x);
            compress(ea, ra);
            pthread_mutex_unlock(&ra->mutex);
            return markset(m.get_acc()) | x;
          }
        if (pthread_mutex_trylock(&ra->mutex))
          continue;
        if (pthread_mutex_trylock(&rb->mutex))
          {
            pthread_mutex_unlock(&ra->mutex);
            continue;
          }
        if (ra->parent.load() != ra || rb->parent.load() != rb)
          {
            pthread_mutex_unlock(&rb->mutex);
            pthread_mutex_unlock(&ra->mutex);
            continue;
          }
        compress(ea, ra);
        compress(eb, rb);
        bool d = ra->dead.load() || rb->dead.load();
        *dead = d;
        x |= ra->marks.load() | rb->marks.load();
        uf_element* w;
        int rank_a = ra->rank.load();
        int rank_b = rb->rank.load();
        if (rank_a <= rank_b)
          {
            ra->parent.store(rb);
            if (rank_a == rank_b)
              rb->rank.store(rank_b + 1);
            w = rb;
          }
        else
          {
            rb->parent.store(ra);
            w = ra;
          }
        w->dead.store(d);
        w->marks.store(x);
        pthread_mutex_unlock(&rb->mutex);
        pthread_mutex_unlock(&ra->mutex);
        return markset(m.get_acc()) | x;
      }
  }

  int
  uf_fine_grain::make_and_unite(const fasttgba_state*, const fasttgba_state*,
                                int, bool*, int)
  {
    assert(false);
    return 0;
  }

  bool
  uf_fine_grain::is_dead_direct(const fasttgba_state*)
  {
    assert(false);
    return false;
  }

  int
  uf_fine_grain::inserted_count()
  {
    return inserted_.total();
  }

  void
  uf_fine_grain::make_set_dead(const fasttgba_state*, int)
  {
    assert(false);
  }
}
