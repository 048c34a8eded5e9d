#include "fasttgba/fasttgba_product.hh"

#include "fasttgba/fasttgba_explicit.hh"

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

    // Thomas Wang's 32-bit integer mix, on the 64-bit hash.
    std::uint64_t
    mix(std::uint64_t k)
    {
      k += ~(k << 15);
      k ^= k >> 10;
      k += k << 3;
      k ^= k >> 6;
      k += ~(k << 11);
      k ^= k >> 16;
      return k;
    }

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
  }

  fast_product_state::fast_product_state(const fasttgba_state* left,
                                         const fasttgba_state* right,
                                         product_state_pool* pool,
                                         bool borrows_left, bool borrows_right)
    : left_(left), right_(right), refs_(1), borrows_left_(borrows_left),
      borrows_right_(borrows_right), pool_(pool),
      hash_(mix(left->hash_value()) ^ mix(right->hash_value()))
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
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) != 1)
      return;
    if (!borrows_left_)
      left_->release_reference();
    if (!borrows_right_)
      right_->release_reference();
    product_state_pool* pool = pool_;
    this->~fast_product_state();
    pool->release(const_cast<fast_product_state*>(this));
  }

  fast_product_iterator::fast_product_iterator(fasttgba_succ_iterator* left,
                                               fasttgba_succ_iterator* right,
                                               product_state_pool* pool,
                                               bool right_marks_only)
    : left_(left), right_(right),
      left_explicit_(dynamic_cast<const fast_explicit_iterator*>(left)),
      right_explicit_(dynamic_cast<const fast_explicit_iterator*>(right)),
      pool_(pool), right_marks_only_(right_marks_only)
  {
  }

  fast_product_iterator::fast_product_iterator(
    const fasttgba* left, const fasttgba* right, bool left_explicit,
    bool right_explicit, const fast_product_state* s, bool swarm, int seed,
    product_state_pool* pool, bool right_marks_only)
    : left_(nullptr), right_(nullptr), left_explicit_(nullptr),
      right_explicit_(nullptr), pool_(pool),
      right_marks_only_(right_marks_only), borrows_left_(left_explicit),
      borrows_right_(right_explicit)
  {
    // Left first: shuffled explicit iterators draw from the thread's one
    // generator in the order they are made.
    std::unique_ptr<fasttgba_succ_iterator> l;
    if (left_explicit)
      left_explicit_ = &left_local_.emplace<fast_explicit_iterator>(
        explicit_operand(s->left_state()), swarm, seed);
    else
      l.reset(swarm ? left->shuffled_successors(s->left_state(), seed)
                    : left->successors(s->left_state()));
    if (right_explicit)
      right_explicit_ = &right_local_.emplace(
        explicit_operand(s->right_state()), swarm, seed);
    else
      right_ = swarm ? right->shuffled_successors(s->right_state(), seed)
                     : right->successors(s->right_state());
    if (left_explicit)
      left_ = &std::get<fast_explicit_iterator>(left_local_);
    else
      {
        left_ = l.release();
        left_explicit_ = dynamic_cast<const fast_explicit_iterator*>(left_);
      }
    if (right_explicit)
      right_ = &*right_local_;
    else
      right_explicit_ = dynamic_cast<const fast_explicit_iterator*>(right_);
  }

  fast_product_iterator::~fast_product_iterator()
  {
    if (!borrows_left_)
      delete left_;
    if (!borrows_right_)
      delete right_;
  }

  void
  fast_product_iterator::read_left_cube()
  {
    if (!left_explicit_ && !left_->done())
      left_local_.emplace<cube>(left_->condition_cube());
  }

  void
  fast_product_iterator::step()
  {
    right_->to_next();
    if (!right_->done())
      return;
    right_->to_first();
    left_->to_next();
    read_left_cube();
  }

  bool
  fast_product_iterator::compatible_pair() const
  {
    const cube& l = left_explicit_ ? left_explicit_->current_cube()
                                   : std::get<cube>(left_local_);
    if (right_explicit_)
      return l.compatible(right_explicit_->current_cube());
    return l.compatible(right_->condition_cube());
  }

  void
  fast_product_iterator::skip_contradictions()
  {
    while (!done() && !compatible_pair())
      step();
  }

  void
  fast_product_iterator::to_first()
  {
    left_->to_first();
    right_->to_first();
    no_pair_ = left_->done() || right_->done();
    if (!no_pair_)
      read_left_cube();
    skip_contradictions();
  }

  void
  fast_product_iterator::to_next()
  {
    step();
    skip_contradictions();
  }

  bool
  fast_product_iterator::done() const
  {
    return no_pair_ || left_->done();
  }

  const fasttgba_state*
  fast_product_iterator::destination() const
  {
    const fasttgba_state* l = borrows_left_
      ? left_explicit_->current_destination() : left_->destination();
    const fasttgba_state* r = borrows_right_
      ? right_explicit_->current_destination() : right_->destination();
    return new_product_state(pool_, l, r, borrows_left_, borrows_right_);
  }

  cube
  fast_product_iterator::condition_cube() const
  {
    assert(!done());
    return left_->condition_cube() & right_->condition_cube();
  }

  markset
  fast_product_iterator::acceptance_marks() const
  {
    if (right_marks_only_)
      return right_->acceptance_marks();
    markset l = left_explicit_ ? left_explicit_->current_marks()
                               : left_->acceptance_marks();
    if (right_explicit_)
      l |= right_explicit_->current_marks();
    else
      l |= right_->acceptance_marks();
    return l;
  }

  fasttgba_product::fasttgba_product(const fasttgba* left,
                                     const fasttgba* right,
                                     bool right_marks_only)
    : left_(left), right_(right), pool_(record_size),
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
    return new fast_product_iterator(left_, right_, left_explicit_,
                                     right_explicit_, s, swarm, seed, &pool_,
                                     right_marks_only_);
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
