#include "fasttgba/fasttgba_product.hh"

#include "fasttgba/fasttgba_explicit.hh"
#include "misc/hashfunc.hh"

#include <bit>
#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
#include <typeinfo>
#include <utility>

namespace vesk
{
  namespace
  {
    // Records are carved out of a chunk one after another, so each one is
    // padded to the strictest fundamental alignment.
    constexpr std::size_t record_size =
      (sizeof(fast_product_state) + alignof(std::max_align_t) - 1)
      / alignof(std::max_align_t) * alignof(std::max_align_t);
    static_assert(record_size == 48, "a product state record is 48 bytes");
    // A search holds one per state on its stack: it stays small.
    static_assert(sizeof(fast_product_iterator) == 80,
                  "a product iterator is 80 bytes");

    const fast_product_state*
    new_product_state(product_state_pool* pool, const fasttgba_state* left,
                      const fasttgba_state* right, bool borrows_left,
                      bool borrows_right)
    {
      return new (pool->allocate())
        fast_product_state(left, right, pool, borrows_left, borrows_right);
    }

    // s as a product state, null when it is none.  Checks compare and
    // expand states all the time: the exact class is tested first, which
    // is much cheaper than a dynamic_cast.
    const fast_product_state*
    as_product(const fasttgba_state* s)
    {
      if (s && typeid(*s) == typeid(fast_product_state))
        return static_cast<const fast_product_state*>(s);
      return dynamic_cast<const fast_product_state*>(s);
    }

    // A record of a pool, given back unless released (a construction in
    // it failed).
    class pool_record
    {
    public:
      explicit pool_record(product_state_pool& pool)
        : pool_(pool), record_(pool.allocate())
      {
      }
      pool_record(const pool_record&) = delete;
      pool_record& operator=(const pool_record&) = delete;
      ~pool_record()
      {
        if (record_)
          pool_.release(record_);
      }
      void* get() const { return record_; }
      void release() { record_ = nullptr; }

    private:
      product_state_pool& pool_;
      void* record_;
    };

    // Destroys the explicit iterator made inside a product iterator whose
    // construction failed after it.
    struct local_guard
    {
      fast_explicit_iterator* made = nullptr;
      local_guard() = default;
      local_guard(const local_guard&) = delete;
      local_guard& operator=(const local_guard&) = delete;
      ~local_guard()
      {
        if (made)
          made->~fast_explicit_iterator();
      }
    };

    const fast_explicit_state*
    explicit_operand(const fasttgba_state* state)
    {
      auto s = explicit_state_of(state);
      assert(s);
      return s;
    }

    // An automaton of exactly the explicit class, whose iterators the
    // product may keep inside its own and whose states it may borrow.
    bool
    is_explicit(const fasttgba* a)
    {
      return typeid(*a) == typeid(fasttgbaexplicit);
    }

    // The last class of operand iterator asked about on one side of the
    // products of this thread, and whether it is explicit.
    struct iterator_class_memo
    {
      const std::type_info* last = nullptr;
      bool is_explicit = false;
    };

    // Whether it is of the explicit iterator class or derives from it.
    // That depends on its class alone, and an operand hands out iterators
    // of one class in practice: a failing dynamic_cast (a walk of the
    // class's bases comparing names) for every state that a search
    // expands was 2 % of the instructions of a search over a product with
    // an operand of another class.
    bool
    is_explicit_iterator(const fasttgba_succ_iterator* it,
                         iterator_class_memo& memo)
    {
      const std::type_info* c = &typeid(*it);
      if (c != memo.last)
        {
          memo.is_explicit = dynamic_cast<const fast_explicit_iterator*>(it);
          memo.last = c;
        }
      return memo.is_explicit;
    }

    thread_local iterator_class_memo left_iterator_class;
    thread_local iterator_class_memo right_iterator_class;
  }

  fast_product_state::fast_product_state(const fasttgba_state* left,
                                         const fasttgba_state* right,
                                         product_state_pool* pool,
                                         bool borrows_left, bool borrows_right)
    : left_(left), right_(right), refs_(1), borrows_left_(borrows_left),
      borrows_right_(borrows_right), pool_(pool),
      hash_(ordered_pair_hash(left->hash_value(), right->hash_value()))
  {
  }

  int
  fast_product_state::compare_to(const fasttgba_state* other) const
  {
    auto o = as_product(other);
    assert(o);
    // A component is equal to itself: shared components (always the case
    // for borrowed explicit ones) need no call.
    if (left_ != o->left_)
      if (int res = left_->compare_to(o->left_))
        return res;
    if (right_ == o->right_)
      return 0;
    return right_->compare_to(o->right_);
  }

  const fasttgba_state*
  fast_product_state::add_reference() const
  {
    refs_.fetch_add(1, std::memory_order_relaxed);
    return this;
  }

  void
  fast_product_state::release_reference() const
  {
    if (!last_reference(refs_))
      return;
    if (!borrows_left_)
      left_->release_reference();
    if (!borrows_right_)
      right_->release_reference();
    product_state_pool* pool = pool_;
    this->~fast_product_state();
    pool->release(const_cast<fast_product_state*>(this));
  }

  std::optional<fast_product_state::packed_form>
  fast_product_state::pack(packing_test fits) const
  {
    // Acquire: a reference given back by another thread happened before
    // the record is reused.  The right component's exact class is what
    // lets packed_hash() find the hash again from its id.
    if (!borrows_right_ || borrows_left_
        || typeid(*right_) != typeid(fast_explicit_state)
        || refs_.load(std::memory_order_acquire) != 1)
      return std::nullopt;
    packed_form res{left_, explicit_operand(right_)->id()};
    if (fits && !fits(res))
      return std::nullopt;
    // Maps find a packed state again by this hash.
    assert(packed_hash(res) == hash_);
    product_state_pool* pool = pool_;
    this->~fast_product_state();
    pool->release(const_cast<fast_product_state*>(this));
    return res;
  }

  std::size_t
  fast_product_state::packed_hash(const packed_form& p)
  {
    return ordered_pair_hash(p.left->hash_value(),
                             fast_explicit_state::hash_of_id(p.right_id));
  }

  fast_product_iterator::fast_product_iterator(
    const fasttgba* left, const fasttgba* right, bool left_explicit,
    bool right_explicit, const fast_product_state* s, bool swarm, int seed,
    product_state_pool* pool, bool right_marks_only)
    : pool_(pool), right_marks_only_(right_marks_only),
      borrows_left_(left_explicit), borrows_right_(right_explicit)
  {
    // Left first: shuffled explicit iterators draw from the thread's one
    // generator in the order they are made.  The right iterator is the
    // one kept inside when both are explicit.
    std::unique_ptr<fasttgba_succ_iterator> l;
    local_guard kept;
    if (left_explicit && !right_explicit)
      kept.made = new (&local_)
        fast_explicit_iterator(explicit_operand(s->left_state()), swarm, seed);
    else
      l.reset(swarm ? left->shuffled_successors(s->left_state(), seed)
                    : left->successors(s->left_state()));
    if (right_explicit)
      {
        new (&local_) fast_explicit_iterator(explicit_operand(s->right_state()),
                                             swarm, seed);
        inside_ = right_inside;
        heap_ = l.release();
      }
    else
      {
        fasttgba_succ_iterator* r =
          swarm ? right->shuffled_successors(s->right_state(), seed)
                : right->successors(s->right_state());
        if (kept.made)
          {
            kept.made = nullptr;
            inside_ = left_inside;
            heap_ = r;
          }
        else
          {
            heap_ = l.release();
            second_ = r;
          }
      }
    classify();
  }

  fast_product_iterator::~fast_product_iterator()
  {
    if (!by_places_)
      delete left_cube_;
    if (inside_ == none_inside)
      delete second_;
    else
      local_.~fast_explicit_iterator();
    delete heap_;
  }

  void
  fast_product_iterator::operator delete(fast_product_iterator* it,
                                         std::destroying_delete_t)
  {
    product_state_pool* home = it->home_;
    it->~fast_product_iterator();
    if (home)
      home->release(it);
    else
      ::operator delete(it, sizeof(fast_product_iterator));
  }

  void
  fast_product_iterator::classify()
  {
    // An explicit automaton's iterators are of the explicit class; other
    // iterators are tested as the caller's used to be.
    left_explicit_ =
      borrows_left_ || is_explicit_iterator(left(), left_iterator_class);
    right_explicit_ =
      borrows_right_ || is_explicit_iterator(right(), right_iterator_class);
    by_places_ = right_explicit_ && explicit_right()->count() <= 64;
    if (by_places_)
      fitting_ = 0;
    else
      left_cube_ = nullptr;
  }

  bool
  fast_product_iterator::left_done()
  {
    done_ = left()->done();
    return done_;
  }

  const cube&
  fast_product_iterator::left_cube() const
  {
    return left_explicit_ ? explicit_left()->current_cube() : *left_cube_;
  }

  std::uint64_t
  fast_product_iterator::fitting_places() const
  {
    const fast_explicit_iterator* r = explicit_right();
    std::uint32_t n = r->count();
    std::uint64_t res = 0;
    auto fit = [&](const cube& l) {
      for (std::uint32_t p = 0; p < n; ++p)
        if (l.compatible(r->cube_at(p)))
          res |= std::uint64_t(1) << p;
    };
    if (left_explicit_)
      fit(explicit_left()->current_cube());
    else
      fit(left()->condition_cube());
    return res;
  }

  void
  fast_product_iterator::settle()
  {
    if (by_places_)
      {
        while (!(fitting_ = fitting_places()))
          {
            left()->to_next();
            if (left_done())
              return;
          }
        explicit_right()->to_place(std::countr_zero(fitting_));
        return;
      }
    if (!left_explicit_)
      {
        if (left_cube_)
          *left_cube_ = left()->condition_cube();
        else
          left_cube_ = new cube(left()->condition_cube());
      }
    while (!done_ && !compatible_pair())
      step();
  }

  void
  fast_product_iterator::step()
  {
    right()->to_next();
    if (!right()->done())
      return;
    right()->to_first();
    left()->to_next();
    if (left_done())
      return;
    if (!left_explicit_)
      *left_cube_ = left()->condition_cube();
  }

  bool
  fast_product_iterator::compatible_pair() const
  {
    const cube& l = left_cube();
    if (right_explicit_)
      return l.compatible(explicit_right()->current_cube());
    return l.compatible(right()->condition_cube());
  }

  void
  fast_product_iterator::to_first()
  {
    left()->to_first();
    right()->to_first();
    done_ = left()->done() || right()->done();
    if (!done_)
      settle();
  }

  void
  fast_product_iterator::to_next()
  {
    if (!by_places_)
      {
        step();
        while (!done_ && !compatible_pair())
          step();
        return;
      }
    fitting_ &= fitting_ - 1;
    if (!fitting_)
      {
        explicit_right()->to_place(0);
        left()->to_next();
        if (left_done())
          return;
        settle();
        return;
      }
    explicit_right()->to_place(std::countr_zero(fitting_));
  }

  const fasttgba_state*
  fast_product_iterator::destination() const
  {
    const fasttgba_state* l = borrows_left_
      ? explicit_left()->current_destination() : left()->destination();
    const fasttgba_state* r = borrows_right_
      ? explicit_right()->current_destination() : right()->destination();
    return new_product_state(pool_, l, r, borrows_left_, borrows_right_);
  }

  cube
  fast_product_iterator::condition_cube() const
  {
    assert(!done());
    return left()->condition_cube() & right()->condition_cube();
  }

  markset
  fast_product_iterator::acceptance_marks() const
  {
    if (right_marks_only_)
      return right()->acceptance_marks();
    markset l = left_explicit_ ? explicit_left()->current_marks()
                               : left()->acceptance_marks();
    if (right_explicit_)
      l |= explicit_right()->current_marks();
    else
      l |= right()->acceptance_marks();
    return l;
  }

  fasttgba_product::fasttgba_product(const fasttgba* left,
                                     const fasttgba* right,
                                     bool right_marks_only)
    : left_(left), right_(right), pool_(record_size),
      iterator_pool_(sizeof(fast_product_iterator)),
      right_marks_only_(right_marks_only), left_explicit_(is_explicit(left)),
      right_explicit_(is_explicit(right))
  {
    assert(&(left_->get_dict()) == &(right_->get_dict()));
    assert(&(left_->get_acc()) == &(right_->get_acc()));
  }

  const fasttgba_state*
  fasttgba_product::initial_state() const
  {
    const fasttgba_state* l = left_->initial_state();
    const fasttgba_state* r = right_->initial_state();
    // A borrowed state stays alive through its automaton's reference.
    if (left_explicit_)
      l->release_reference();
    if (right_explicit_)
      r->release_reference();
    return new_product_state(&pool_, l, r, left_explicit_, right_explicit_);
  }

  fasttgba_succ_iterator*
  fasttgba_product::iterator_of(const fasttgba_state* state, bool swarm,
                                int seed) const
  {
    auto s = as_product(state);
    assert(s);
    pool_record record(iterator_pool_);
    auto* it = new (record.get())
      fast_product_iterator(left_, right_, left_explicit_, right_explicit_, s,
                            swarm, seed, &pool_, right_marks_only_);
    it->set_home(&iterator_pool_);
    record.release();
    return it;
  }

  fasttgba_succ_iterator*
  fasttgba_product::successors(const fasttgba_state* state) const
  {
    return iterator_of(state, false, 0);
  }

  fasttgba_succ_iterator*
  fasttgba_product::shuffled_successors(const fasttgba_state* state,
                                        int seed) const
  {
    return iterator_of(state, true, seed);
  }

  ap_dict&
  fasttgba_product::get_dict() const
  {
    return left_->get_dict();
  }

  acc_dict&
  fasttgba_product::get_acc() const
  {
    return left_->get_acc();
  }

  std::string
  fasttgba_product::state_to_string(const fasttgba_state* state) const
  {
    auto s = as_product(state);
    assert(s);
    std::string res = left_->state_to_string(s->left_state());
    res += " -- ";
    res += right_->state_to_string(s->right_state());
    return res;
  }

  std::string
  fasttgba_product::transition_to_string(const fasttgba_succ_iterator* it) const
  {
    return transition_text(it->condition_cube(), it->acceptance_marks());
  }

  markset
  fasttgba_product::full_markset() const
  {
    return left_->full_markset();
  }

  unsigned
  fasttgba_product::number_of_acceptance_marks() const
  {
    return left_->number_of_acceptance_marks();
  }
}
