#include "fasttgba/fasttgba_product.hh"

#include "fasttgba/fasttgba_explicit.hh"

#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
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
                      const fasttgba_state* right)
    {
      return new (pool->allocate()) fast_product_state(left, right, pool);
    }
  }

  fast_product_state::fast_product_state(const fasttgba_state* left,
                                         const fasttgba_state* right,
                                         product_state_pool* pool)
    : left_(left), right_(right), refs_(1), pool_(pool)
  {
  }

  int
  fast_product_state::compare_to(const fasttgba_state* other) const
  {
    auto o = dynamic_cast<const fast_product_state*>(other);
    assert(o);
    int res = left_->compare_to(o->left_);
    if (res)
      return res;
    return right_->compare_to(o->right_);
  }

  std::size_t
  fast_product_state::hash_value() const
  {
    std::uint64_t l = mix(left_->hash_value());
    std::uint64_t r = mix(right_->hash_value());
    return l ^ r;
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
    left_->release_reference();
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

  fast_product_iterator::~fast_product_iterator()
  {
    delete left_;
    delete right_;
  }

  void
  fast_product_iterator::step()
  {
    right_->to_next();
    if (!right_->done())
      return;
    right_->to_first();
    left_->to_next();
  }

  bool
  fast_product_iterator::compatible_pair() const
  {
    if (left_explicit_ && right_explicit_)
      return left_explicit_->current_cube().compatible(
        right_explicit_->current_cube());
    return left_->condition_cube().compatible(right_->condition_cube());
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
    const fasttgba_state* l = left_->destination();
    const fasttgba_state* r = right_->destination();
    return new_product_state(pool_, l, r);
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
    if (left_explicit_ && right_explicit_)
      return left_explicit_->current_marks() | right_explicit_->current_marks();
    markset l = left_->acceptance_marks();
    l |= right_->acceptance_marks();
    return l;
  }

  fasttgba_product::fasttgba_product(const fasttgba* left,
                                     const fasttgba* right,
                                     bool right_marks_only)
    : left_(left), right_(right), pool_(record_size),
      right_marks_only_(right_marks_only)
  {
    assert(&(left_->get_dict()) == &(right_->get_dict()));
    assert(&(left_->get_acc()) == &(right_->get_acc()));
  }

  const fasttgba_state*
  fasttgba_product::initial_state() const
  {
    const fasttgba_state* l = left_->initial_state();
    const fasttgba_state* r = right_->initial_state();
    return new_product_state(&pool_, l, r);
  }

  namespace
  {
    // The iterator over the pairs of l's and r's transitions, which owns
    // both once made.
    fasttgba_succ_iterator*
    product_iterator(std::unique_ptr<fasttgba_succ_iterator> l,
                     std::unique_ptr<fasttgba_succ_iterator> r,
                     product_state_pool* pool, bool right_marks_only)
    {
      auto* res =
        new fast_product_iterator(l.get(), r.get(), pool, right_marks_only);
      l.release();
      r.release();
      return res;
    }
  }

  fasttgba_succ_iterator*
  fasttgba_product::successors(const fasttgba_state* state) const
  {
    auto s = dynamic_cast<const fast_product_state*>(state);
    assert(s);
    std::unique_ptr<fasttgba_succ_iterator> l(
      left_->successors(s->left_state()));
    std::unique_ptr<fasttgba_succ_iterator> r(
      right_->successors(s->right_state()));
    return product_iterator(std::move(l), std::move(r), &pool_,
                            right_marks_only_);
  }

  fasttgba_succ_iterator*
  fasttgba_product::shuffled_successors(const fasttgba_state* state,
                                        int seed) const
  {
    auto s = dynamic_cast<const fast_product_state*>(state);
    assert(s);
    std::unique_ptr<fasttgba_succ_iterator> l(
      left_->shuffled_successors(s->left_state(), seed));
    std::unique_ptr<fasttgba_succ_iterator> r(
      right_->shuffled_successors(s->right_state(), seed));
    return product_iterator(std::move(l), std::move(r), &pool_,
                            right_marks_only_);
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
    auto s = dynamic_cast<const fast_product_state*>(state);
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
