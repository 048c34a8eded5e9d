#pragma once

#include "tgba/state.hh"
#include "tgba/tgba.hh"

#include <bdd.h>

#include <cstddef>
#include <string>

namespace vesk
{
  // Fixed-size slots for the states of one product.  Returned slots are
  // reused last in, first out; the chunks are freed together with the
  // pool, never one slot at a time.
  class state_product_pool
  {
  public:
    explicit state_product_pool(std::size_t slot_size);
    state_product_pool(const state_product_pool&) = delete;
    state_product_pool& operator=(const state_product_pool&) = delete;
    ~state_product_pool();

    void* allocate();
    void deallocate(void* slot);

  private:
    std::size_t slot_size_;
    void* free_list_;
    char* free_start_;
    char* free_end_;
    void* chunks_;
  };

  // A pair (left state, right state) of a product.  The pair owns one
  // reference on each part.  Records are shared by reference counting:
  // duplicate() counts one more holder, release() one less, and the last
  // release gives both parts back and returns the slot to the pool.
  class state_product final : public state
  {
  public:
    // Takes over left and right.
    static state_product* create(const state* left, const state* right,
                                 state_product_pool* pool);

    int compare(const state* other) const override;
    std::size_t hash_value() const override;
    state* duplicate() const override;
    void release() const override;

    const state* left() const { return left_; }
    const state* right() const { return right_; }

  private:
    state_product(const state* left, const state* right,
                  state_product_pool* pool);
    ~state_product() override;

    const state* left_;
    const state* right_;
    mutable int count_;
    state_product_pool* pool_;
  };

  // The synchronised product of two automata over one dictionary, on the
  // fly.  Successors pair the transitions of both operands whose
  // conditions intersect, the right operand's transitions in the outer
  // loop and the left operand's in the inner loop.  Acceptance variables
  // used by both operands are cloned on the right, so each condition of the
  // product belongs to one operand.  When one operand is a Kripke
  // structure it becomes the left operand and only the other's acceptance
  // counts.  The operands are not owned and must outlive the product;
  // every product state and iterator must be given back before the product
  // is destroyed.
  class tgba_product : public tgba
  {
  public:
    tgba_product(const tgba* left, const tgba* right);
    ~tgba_product() override;

    state* initial_state() const override;
    tgba_succ_iterator*
    successors(const state* local_state, const state* global_state = nullptr,
               const tgba* global_automaton = nullptr) const override;
    bdd_dict* get_dict() const override;
    std::string state_to_string(const state* s) const override;
    std::string
    transition_to_string(const tgba_succ_iterator* it) const override;
    state* projected_state(const state* s, const tgba* t) const override;
    bdd all_acceptance_conditions() const override;
    bdd negated_acceptance_conditions() const override;

  protected:
    bdd compute_condition_union(const state* s) const override;
    bdd compute_condition_variables(const state* s) const override;

    bdd_dict* dict_;
    const tgba* left_;
    const tgba* right_;
    bool left_kripke_;
    bdd left_neg_;
    bdd right_neg_;
    bdd all_acceptance_conditions_;
    bdd neg_acceptance_conditions_;
    bddPair* acc_clone_pair_;
    mutable state_product_pool pool_;
  };

  // The product started from a given pair of states instead of the
  // operands' initial states.  The start states stay the caller's, who
  // keeps them alive while the product lives and releases them afterwards.
  class tgba_product_init final : public tgba_product
  {
  public:
    tgba_product_init(const tgba* left, const tgba* right,
                      const state* left_init, const state* right_init);

    state* initial_state() const override;

  private:
    const state* left_init_;
    const state* right_init_;
  };
}
