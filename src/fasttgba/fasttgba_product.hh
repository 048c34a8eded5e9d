#pragma once

#include "fasttgba/fasttgba.hh"
#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgba/fasttgba_state.hh"
#include "fasttgba/product_state_pool.hh"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace vesk
{
  // A state of a product: a pair of operand states, on each of which it
  // owns one reference.  Records come from the product's pool; the count
  // changes atomically and the thread whose release reaches zero gives the
  // components back and the record to the pool.
  //
  // A component from an explicit operand is borrowed instead: explicit
  // states live as long as their automaton, which outlives the product and
  // so every product state, and skipping their counts spares every
  // product state two atomic operations on words that all threads share
  // (the property automaton has few states).
  class fast_product_state : public fasttgba_state
  {
  public:
    // Takes over one reference on each component that is not borrowed.
    fast_product_state(const fasttgba_state* left, const fasttgba_state* right,
                       product_state_pool* pool, bool borrows_left = false,
                       bool borrows_right = false);

    int compare_to(const fasttgba_state* other) const override;
    std::size_t hash_value() const override { return hash_; }
    const fasttgba_state* add_reference() const override;
    void release_reference() const override;

    virtual const fasttgba_state* left_state() const { return left_; }
    virtual const fasttgba_state* right_state() const { return right_; }

    // A state that is only ever compared again (a check's closed states)
    // may be kept without its record: its left component and the id of
    // its right one, an explicit state.  A check closes nearly every state
    // it enters, and each record it keeps is 48 bytes and a cache miss on
    // every comparison.
    struct packed_form
    {
      const fasttgba_state* left;
      int right_id;
    };
    // Whether a packed form can be kept by the caller's encoding.
    using packing_test = bool (*)(const packed_form&);
    // When the caller holds the only reference, the right component is a
    // borrowed explicit state and the left one is not borrowed, and fits
    // (when given) accepts the packed form: gives the record back to the
    // pool, handing the record's reference on the left component to the
    // caller.  Otherwise nothing changes.
    std::optional<packed_form> pack(packing_test fits = nullptr) const;
    // The hash of the state kept as p: the same as its record's.
    static std::size_t packed_hash(const packed_form& p);
    // This state equals the packed state p.
    bool
    equals(const packed_form& p) const
    {
      const fast_explicit_state* r = explicit_state_of(right_);
      return r && r->id() == p.right_id
        && (left_ == p.left || left_->compare_to(p.left) == 0);
    }

  private:
    // Records are never destroyed one by one: the pool frees them all.
    ~fast_product_state() override = default;

    const fasttgba_state* left_;
    const fasttgba_state* right_;
    mutable std::atomic<int> refs_;
    bool borrows_left_;
    bool borrows_right_;
    product_state_pool* pool_;
    // Every check hashes each state it meets at least once; the record
    // has room for the hash, which then costs no virtual call nor a visit
    // to the components.
    std::size_t hash_;
  };

  // Pairs every left transition with every right transition, left
  // outermost, skipping the pairs whose cubes contradict each other.
  //
  // A search keeps one of these for every state on its depth-first stack,
  // which on a large strongly connected component holds nearly every
  // state: the iterator is kept small.  An operand iterator of the
  // explicit class lives inside it (the right one when both are explicit,
  // that being where property automata go) and is read in place.  When
  // the right iterator is explicit with at most 64 transitions, the cube
  // of each left transition is compared with the whole round of right
  // cubes at once, and the places that fit are kept as bits; otherwise the
  // left cube is kept (on the heap, which only iterators over two
  // automata of other classes need) and each pair is compared in turn.
  class fast_product_iterator : public fasttgba_succ_iterator
  {
  public:
    // The iterator over the successors of s, whose operands left and
    // right are explicit automata when left_explicit and right_explicit
    // say so: one iterator of those is kept inside this one instead of on
    // the heap, and their states are borrowed.
    fast_product_iterator(const fasttgba* left, const fasttgba* right,
                          bool left_explicit, bool right_explicit,
                          const fast_product_state* s, bool swarm, int seed,
                          product_state_pool* pool, bool right_marks_only);
    fast_product_iterator(const fast_product_iterator&) = delete;
    fast_product_iterator& operator=(const fast_product_iterator&) = delete;
    ~fast_product_iterator() override;

    // A product iterator lives either on the heap or in a record of a
    // pool (see fasttgba_product::successors()); deleting it gives the
    // record back to its pool.
    void operator delete(fast_product_iterator* it, std::destroying_delete_t);
    // The iterator, made in a record of this pool, goes back to it.
    void set_home(product_state_pool* home) { home_ = home; }

    void to_first() override;
    void to_next() override;
    bool done() const override { return done_; }
    const fasttgba_state* destination() const override;
    cube condition_cube() const override;
    markset acceptance_marks() const override;

    virtual fasttgba_succ_iterator* left_iterator() const { return left(); }
    virtual fasttgba_succ_iterator* right_iterator() const { return right(); }

  private:
    // Notes which operand iterators are explicit and how pairs are
    // matched; the operand iterators are in place.
    void classify();
    // The left iterator was moved: done_ when it is done.
    bool left_done();
    // From the left transition in hand on (and the right iterator on its
    // first transition), stops at the first pair whose cubes fit.
    void settle();
    // The places of the right round whose cubes fit the left transition's.
    std::uint64_t fitting_places() const;
    // Pair by pair: the next pair, and whether the current one fits.
    void step();
    bool compatible_pair() const;
    const cube& left_cube() const;
    const fast_explicit_iterator*
    explicit_left() const
    {
      return static_cast<const fast_explicit_iterator*>(left());
    }
    fast_explicit_iterator*
    explicit_right() const
    {
      return static_cast<fast_explicit_iterator*>(right());
    }

    // The operand iterators: one may be kept inside (local_), the other
    // is on the heap (heap_); without one inside, the right one is
    // second_.
    fasttgba_succ_iterator*
    left() const
    {
      return inside_ == left_inside
        ? const_cast<fast_explicit_iterator*>(&local_) : heap_;
    }
    fasttgba_succ_iterator*
    right() const
    {
      if (inside_ == right_inside)
        return const_cast<fast_explicit_iterator*>(&local_);
      return inside_ == left_inside ? heap_ : second_;
    }

    // The iterator keeps every word it can spare: a search holds one for
    // every state on its stack, each in an 80-byte record of a pool.
    fasttgba_succ_iterator* heap_ = nullptr;
    product_state_pool* pool_;
    // The pool whose record holds the iterator, null on the heap.
    product_state_pool* home_ = nullptr;
    union
    {
      // By places: the places of the right round not yet visited whose
      // cubes fit the current left transition; the lowest is the current.
      std::uint64_t fitting_;
      // Pair by pair, when the left iterator is not explicit: its current
      // cube, read once per left transition (owned, null until then).
      cube* left_cube_;
    };
    bool right_marks_only_;
    // The destinations of explicit operands are borrowed.
    bool borrows_left_ = false;
    bool borrows_right_ = false;
    // The operand iterators are of the explicit class, read in place.
    bool left_explicit_ = false;
    bool right_explicit_ = false;
    bool by_places_ = false;
    bool done_ = false;
    // Which operand iterator is local_.
    enum : std::uint8_t
    {
      none_inside,
      left_inside,
      right_inside,
    } inside_ = none_inside;
    union
    {
      // The explicit iterator kept inside.
      fast_explicit_iterator local_;
      // Without one, the right operand iterator, on the heap.
      fasttgba_succ_iterator* second_;
    };
  };

  // The synchronous product of two fast automata sharing their proposition
  // and acceptance tables, computed on the fly.  With right_marks_only a
  // product transition carries the marks of its right transition alone.
  // Every product state must be given back before the product is
  // destroyed; the operands must outlive it.
  class fasttgba_product : public fasttgba
  {
  public:
    fasttgba_product(const fasttgba* left, const fasttgba* right,
                     bool right_marks_only = false);

    const fasttgba_state* initial_state() const override;
    fasttgba_succ_iterator*
    successors(const fasttgba_state* state) const override;
    fasttgba_succ_iterator*
    shuffled_successors(const fasttgba_state* state, int seed) const override;
    ap_dict& get_dict() const override;
    acc_dict& get_acc() const override;
    std::string state_to_string(const fasttgba_state* state) const override;
    std::string
    transition_to_string(const fasttgba_succ_iterator* it) const override;
    markset full_markset() const override;
    unsigned number_of_acceptance_marks() const override;

    const product_state_pool& pool() const { return pool_; }

  private:
    // The iterator over s's successors, shuffled with seed when swarm.
    fasttgba_succ_iterator*
    iterator_of(const fasttgba_state* s, bool swarm, int seed) const;

    const fasttgba* left_;
    const fasttgba* right_;
    mutable product_state_pool pool_;
    // A search keeps an iterator for each state on its stack and makes one
    // for every state it enters: records of a pool come back hot and cost
    // no call to the heap.
    mutable product_state_pool iterator_pool_;
    bool right_marks_only_;
    // The operands are explicit automata, whose states the product borrows.
    bool left_explicit_;
    bool right_explicit_;
  };
}
