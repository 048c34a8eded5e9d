#pragma once

#include "fasttgba/fasttgba.hh"
#include "fasttgba/fasttgba_state.hh"
#include "fasttgba/product_state_pool.hh"

#include <atomic>
#include <cstddef>
#include <string>

namespace vesk
{
  class fast_explicit_iterator;

  // A state of a product: a pair of operand states, on each of which it
  // owns one reference.  Records come from the product's pool; the count
  // changes atomically and the thread whose release reaches zero gives the
  // components back and the record to the pool.
  class fast_product_state : public fasttgba_state
  {
  public:
    // Takes over one reference on each component.
    fast_product_state(const fasttgba_state* left, const fasttgba_state* right,
                       product_state_pool* pool);

    int compare_to(const fasttgba_state* other) const override;
    std::size_t hash_value() const override;
    const fasttgba_state* add_reference() const override;
    void release_reference() const override;

    virtual const fasttgba_state* left_state() const { return left_; }
    virtual const fasttgba_state* right_state() const { return right_; }

  private:
    // Records are never destroyed one by one: the pool frees them all.
    ~fast_product_state() override = default;

    const fasttgba_state* left_;
    const fasttgba_state* right_;
    mutable std::atomic<int> refs_;
    product_state_pool* pool_;
  };

  // Pairs every left transition with every right transition, left
  // outermost, skipping the pairs whose cubes contradict each other.
  class fast_product_iterator : public fasttgba_succ_iterator
  {
  public:
    // Takes over both operand iterators.
    fast_product_iterator(fasttgba_succ_iterator* left,
                          fasttgba_succ_iterator* right,
                          product_state_pool* pool, bool right_marks_only);
    ~fast_product_iterator() override;

    void to_first() override;
    void to_next() override;
    bool done() const override;
    const fasttgba_state* destination() const override;
    cube condition_cube() const override;
    markset acceptance_marks() const override;

    virtual fasttgba_succ_iterator* left_iterator() const { return left_; }
    virtual fasttgba_succ_iterator* right_iterator() const { return right_; }

  private:
    void step();
    void skip_contradictions();
    // The cubes of the current pair do not contradict each other.
    bool compatible_pair() const;

    fasttgba_succ_iterator* left_;
    fasttgba_succ_iterator* right_;
    // The operand iterators when they are explicit ones, whose cubes and
    // marks can be read without copies; null otherwise.
    const fast_explicit_iterator* left_explicit_;
    const fast_explicit_iterator* right_explicit_;
    product_state_pool* pool_;
    bool right_marks_only_;
    // to_first() found an operand without successors.
    bool no_pair_ = false;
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
    const fasttgba* left_;
    const fasttgba* right_;
    mutable product_state_pool pool_;
    bool right_marks_only_;
  };
}
