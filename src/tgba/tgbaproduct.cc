/*
 * Builds the synchronous product of two automata. Its states live in a pool of fixed-size slots
 * and are shared by reference count. A successor iterator combines one iterator per operand, pairs
 * every right transition with every left one, and keeps the pairs whose conditions can both hold.
 * Acceptance sets are joined after renaming the right's shared acceptance variables to clones,
 * which keeps the two sides apart. A Kripke operand is placed on the left, acceptance then comes
 * from the other side alone, and a lighter iterator is used. tgba_product_init starts from given
 * operand states.
 */
#include "tgba/tgbaproduct.hh"

#include "kripke/kripke.hh"
#include "misc/bddop.hh"
#include "misc/hashfunc.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddsupport.hh"
#include "tgba/state_ptr.hh"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace vesk
{
  // A free slot stores the link to the next free slot, so each slot holds at least a pointer.
  state_product_pool::state_product_pool(std::size_t slot_size)
    : slot_size_(std::max(slot_size, sizeof(void*))), free_list_(nullptr),
      free_start_(nullptr), free_end_(nullptr), chunks_(nullptr)
  {
  }

  state_product_pool::~state_product_pool()
  {
    while (chunks_)
      {
        // The first slot of each chunk links to the previous chunk. Only the memory is freed;
        // objects still in it are not destroyed.
        void* previous = *static_cast<void**>(chunks_);
        ::operator delete(chunks_);
        chunks_ = previous;
      }
  }

  void*
  state_product_pool::allocate()
  {
    // Freed slots are reused first, the last one freed coming back first.
    if (free_list_)
      {
        void* slot = free_list_;
        free_list_ = *static_cast<void**>(slot);
        return slot;
      }
    // A new chunk is taken when what remains of the current one cannot hold a slot; that remainder
    // goes unused. For a 40-byte slot the chunk is 128 * 8192 - 64 = 1048512 bytes, and its first
    // slot holds the chunk link.
    if (static_cast<std::size_t>(free_end_ - free_start_) < slot_size_)
      {
        const std::size_t size = std::max<std::size_t>(slot_size_, 128)
          * 8192 - 64;
        // Allocation failure throws before anything changes.
        char* chunk = static_cast<char*>(::operator new(size));
        *reinterpret_cast<void**>(chunk) = chunks_;
        chunks_ = chunk;
        free_start_ = chunk + slot_size_;
        free_end_ = chunk + size;
      }
    void* slot = free_start_;
    free_start_ += slot_size_;
    return slot;
  }

  void
  state_product_pool::deallocate(void* slot)
  {
    *static_cast<void**>(slot) = free_list_;
    free_list_ = slot;
  }

  state_product::state_product(const state* left, const state* right,
                               state_product_pool* pool)
    : left_(left), right_(right), count_(1), pool_(pool)
  {
  }

  state_product::~state_product()
  {
    // Destruction gives back the one reference held on each operand state.
    left_->release();
    right_->release();
  }

  state_product*
  state_product::create(const state* left, const state* right,
                        state_product_pool* pool)
  {
    // Built in place in a pool slot with one reference for the caller; it takes over the
    // references on left and right.
    return new (pool->allocate()) state_product(left, right, pool);
  }

  int
  state_product::compare(const state* other) const
  {
    const state_product* o = dynamic_cast<const state_product*>(other);
    assert(o);
    // Lexicographic, left operand states first. Only product states may be compared with a product
    // state.
    int res = left_->compare(o->left_);
    if (res != 0)
      return res;
    return right_->compare(o->right_);
  }

  std::size_t
  state_product::hash_value() const
  {
    return ordered_pair_hash(left_->hash_value(), right_->hash_value());
  }

  state*
  state_product::duplicate() const
  {
    // No new state is made: the same object gains one reference.
    ++count_;
    return const_cast<state_product*>(this);
  }

  void
  state_product::release() const
  {
    if (--count_ > 0)
      return;
    // The pool pointer is saved before the destructor runs, then the slot returns to the pool's
    // free list.
    state_product_pool* pool = pool_;
    state_product* self = const_cast<state_product*>(this);
    self->~state_product();
    pool->deallocate(self);
  }

  namespace
  {
    // The product state of l and r, which it owns once made.
    state*
    product_of(state_ptr l, state_ptr r, state_product_pool* pool)
    {
      // If the pool's allocation throws, l and r still hold their states; they let go only once
      // the product state exists.
      state* res = state_product::create(l.get(), r.get(), pool);
      l.release();
      r.release();
      return res;
    }

    // The part of the successor iteration that both kinds of products
    // share: the right operand's transitions in the outer loop, the left
    // operand's in the inner loop.
    class tgba_succ_iterator_product_common : public tgba_succ_iterator
    {
    public:
      tgba_succ_iterator_product_common(
        std::unique_ptr<tgba_succ_iterator> left,
        std::unique_ptr<tgba_succ_iterator> right, state_product_pool* pool)
        : left_(std::move(left)), right_(std::move(right)), pool_(pool),
          current_cond_(bddfalse)
      {
      }

      void
      to_first() override
      {
        // A null right_ marks an iterator already found empty.
        if (!right_)
          return;
        left_->to_first();
        right_->to_first();
        // Without a transition on one side there is none at all; the
        // iterator then stays done for good.
        if (left_->done() || right_->done())
          {
            right_.reset();
            return;
          }
        skip_to_nonempty();
      }

      bool
      done() const override
      {
        // The right iterator is the outer loop, so the pairs run out when it does.
        return !right_ || right_->done();
      }

      state*
      destination() const override
      {
        state_ptr l(left_->destination());
        state_ptr r(right_->destination());
        // Each call makes a new product state owned by the caller.
        return product_of(std::move(l), std::move(r), pool_);
      }

      bdd
      transition_condition() const override
      {
        return current_cond_;
      }

      const tgba_succ_iterator* left_iterator() const { return left_.get(); }
      const tgba_succ_iterator* right_iterator() const { return right_.get(); }

    protected:
      virtual void skip_to_nonempty() = 0;

      std::unique_ptr<tgba_succ_iterator> left_;
      std::unique_ptr<tgba_succ_iterator> right_;
      state_product_pool* pool_;
      bdd current_cond_;
    };

    class tgba_succ_iterator_product final
      : public tgba_succ_iterator_product_common
    {
    public:
      tgba_succ_iterator_product(std::unique_ptr<tgba_succ_iterator> left,
                                 std::unique_ptr<tgba_succ_iterator> right,
                                 state_product_pool* pool,
                                 const bdd& left_neg, const bdd& right_neg,
                                 bddPair* acc_clone_pair)
        : tgba_succ_iterator_product_common(std::move(left),
                                            std::move(right), pool),
          left_neg_(left_neg), right_neg_(right_neg),
          acc_clone_pair_(acc_clone_pair)
      {
      }

      void
      to_next() override
      {
        advance();
        skip_to_nonempty();
      }

      bdd
      transition_acceptance() const override
      {
        // Each side's acceptance is completed with the other side's negated variables, the right's
        // variables renamed to their clones first, giving full assignments over both sets.
        bdd left_part = left_->transition_acceptance() & right_neg_;
        bdd right_acc =
          bdd_replace(right_->transition_acceptance(), acc_clone_pair_);
        return left_part | (right_acc & left_neg_);
      }

    protected:
      void
      skip_to_nonempty() override
      {
        // Stops at the first pair whose conditions overlap and stores the conjunction for
        // transition_condition; if no pair remains, the iterator ends done.
        while (!done())
          {
            bdd l = left_->transition_condition();
            bdd c = l & right_->transition_condition();
            if (c != bddfalse)
              {
                current_cond_ = c;
                return;
              }
            advance();
          }
      }

    private:
      void
      advance()
      {
        // Left is the fast counter: after its last transition it starts over and the right
        // iterator moves on.
        left_->to_next();
        if (!left_->done())
          return;
        left_->to_first();
        right_->to_next();
      }

      bdd left_neg_;
      bdd right_neg_;
      bddPair* acc_clone_pair_;
    };

    // The left operand is a Kripke structure: all transitions leaving one
    // of its states read that state's condition, so the conjunction is
    // computed once per right transition.
    class tgba_succ_iterator_product_kripke final
      : public tgba_succ_iterator_product_common
    {
    public:
      using tgba_succ_iterator_product_common::
        tgba_succ_iterator_product_common;

      void
      to_next() override
      {
        // Once a pair matches, every left transition pairs with the same right transition, so the
        // left side steps without a test. For example, three left successors with right
        // transitions r1 (no match) and r2 (match) give (l1,r2), (l2,r2), (l3,r2).
        left_->to_next();
        if (!left_->done())
          return;
        left_->to_first();
        right_->to_next();
        skip_to_nonempty();
      }

      bdd
      transition_acceptance() const override
      {
        // The automaton's acceptance sets are the right operand's alone.
        return right_->transition_acceptance();
      }

    protected:
      void
      skip_to_nonempty() override
      {
        // The left condition is read while left_ is at its first transition, which both to_first
        // and to_next ensure before calling this.
        bdd l = left_->transition_condition();
        while (!right_->done())
          {
            bdd c = l & right_->transition_condition();
            if (c != bddfalse)
              {
                current_cond_ = c;
                return;
              }
            right_->to_next();
          }
      }
    };

    const state_product*
    product_state(const state* s)
    {
      return dynamic_cast<const state_product*>(s);
    }
  }

  tgba_product::tgba_product(const tgba* left, const tgba* right)
    : dict_(left->get_dict()), left_(left), right_(right),
      left_kripke_(false), left_neg_(bddfalse), right_neg_(bddfalse),
      all_acceptance_conditions_(bddfalse),
      neg_acceptance_conditions_(bddfalse), acc_clone_pair_(nullptr),
      pool_(sizeof(state_product))
  {
    assert(dict_ == right_->get_dict());

    // A Kripke operand is moved to the left, where the Kripke iterator expects it;
    // tgba_product_init follows the swap.
    if (dynamic_cast<const kripke*>(left_))
      {
        left_kripke_ = true;
      }
    else if (dynamic_cast<const kripke*>(right_))
      {
        std::swap(left_, right_);
        left_kripke_ = true;
      }

    // Both operands' variables stay claimed for as long as the product exists.
    dict_->claim_all_vars_of(left_, this);
    dict_->claim_all_vars_of(right_, this);

    if (left_kripke_)
      {
        all_acceptance_conditions_ = right_->all_acceptance_conditions();
        neg_acceptance_conditions_ = right_->negated_acceptance_conditions();
        return;
      }

    bdd lna = left_->negated_acceptance_conditions();
    bdd rna = right_->negated_acceptance_conditions();
    acc_clone_pair_ = bdd_newpair();

    // lna is a conjunction of negative literals: walking down the low
    // children meets each left acceptance variable once, in order.
    bdd tmp = lna;
    while (tmp != bddtrue)
      {
        assert(bdd_high(tmp) == bddfalse);
        int v = bdd_var(tmp);
        // A left acceptance variable that the right also uses gets a clone on the right side. For
        // example, with left {a} and right {a, b}, a is cloned to a' and the right negation
        // becomes !a' & !b.
        if (bdd_entails(rna, bdd_nithvar(v)))
          {
            int clone = dict_->claim_acceptance_copy_var(v, this);
            bdd_setpair(acc_clone_pair_, v, clone);
          }
        tmp = bdd_low(tmp);
      }

    bdd la = left_->all_acceptance_conditions();
    bdd ra = right_->all_acceptance_conditions();
    rna = bdd_replace(rna, acc_clone_pair_);
    ra = bdd_replace(ra, acc_clone_pair_);

    left_neg_ = lna;
    right_neg_ = rna;
    // The package quantifies over a cube of positive literals: the
    // variables of a negated set are those of its support.
    {
      bdd rna = support_cube(right_neg_);
      assert(bdd_exist(lna, rna) == lna);
    }
    {
      bdd lna = support_cube(left_neg_);
      assert(bdd_exist(rna, lna) == rna);
    }

    // Each accepting set of one side comes with none of the other's. With left {a} and right {a',
    // b}, this gives a & !a' & !b, a' & !a & !b and b & !a & !a'.
    bdd left_part = la & right_neg_;
    bdd right_part = ra & left_neg_;
    all_acceptance_conditions_ = left_part | right_part;
    neg_acceptance_conditions_ = lna & rna;
  }

  tgba_product::~tgba_product()
  {
    // The pair exists only when neither operand is a Kripke structure.
    if (!left_kripke_)
      bdd_freepair(acc_clone_pair_);
    dict_->release_all_vars_of(this);
    // The cached states live in the pool, which goes away first.
    release_cached_states();
  }

  state*
  tgba_product::initial_state() const
  {
    // The operand states are held by state_ptr until the product takes them.
    state_ptr l(left_->initial_state());
    state_ptr r(right_->initial_state());
    return product_of(std::move(l), std::move(r), &pool_);
  }

  tgba_succ_iterator*
  tgba_product::successors(const state* local_state, const state* global_state,
                           const tgba* global_automaton) const
  {
    const state_product* s = product_state(local_state);
    assert(s);
    // When called on its own, this product and this state become the global context passed to both
    // operands; inside a larger product, the caller's context is kept.
    if (!global_automaton)
      {
        global_state = local_state;
        global_automaton = this;
      }
    std::unique_ptr<tgba_succ_iterator> li(
      left_->successors(s->left(), global_state, global_automaton));
    std::unique_ptr<tgba_succ_iterator> ri(
      right_->successors(s->right(), global_state, global_automaton));
    // Both iterators build their destinations in this automaton's pool.
    if (left_kripke_)
      return new tgba_succ_iterator_product_kripke(std::move(li),
                                                   std::move(ri), &pool_);
    return new tgba_succ_iterator_product(std::move(li), std::move(ri),
                                          &pool_, left_neg_, right_neg_,
                                          acc_clone_pair_);
  }

  bdd_dict*
  tgba_product::get_dict() const
  {
    return dict_;
  }

  std::string
  tgba_product::state_to_string(const state* in) const
  {
    const state_product* s = product_state(in);
    assert(s);
    std::string res = left_->state_to_string(s->left());
    res += " * ";
    res += right_->state_to_string(s->right());
    return res;
  }

  std::string
  tgba_product::transition_to_string(const tgba_succ_iterator* it) const
  {
    const tgba_succ_iterator_product_common* i =
      dynamic_cast<const tgba_succ_iterator_product_common*>(it);
    assert(i);
    std::string l = left_->transition_to_string(i->left_iterator());
    std::string r = right_->transition_to_string(i->right_iterator());
    // A side with an empty description is left out; only two non-empty descriptions are shown as
    // <l, r>.
    if (l.empty())
      return r;
    if (r.empty())
      return l;
    return "<" + l + ", " + r + ">";
  }

  state*
  tgba_product::projected_state(const state* s, const tgba* t) const
  {
    const state_product* s2 = product_state(s);
    assert(s2);
    // For this product, the result is a new reference to s itself. Otherwise the left operand is
    // tried first, and the right's answer is returned as it is.
    if (t == this)
      return s2->duplicate();
    state* res = left_->projected_state(s2->left(), t);
    if (res)
      return res;
    return right_->projected_state(s2->right(), t);
  }

  bdd
  tgba_product::all_acceptance_conditions() const
  {
    return all_acceptance_conditions_;
  }

  bdd
  tgba_product::negated_acceptance_conditions() const
  {
    return neg_acceptance_conditions_;
  }

  bdd
  tgba_product::compute_condition_union(const state* in) const
  {
    const state_product* s = product_state(in);
    assert(s);
    // A letter must be offered by both operands, so the unions are conjoined, and likewise the
    // variables.
    bdd l = left_->condition_union(s->left());
    return l & right_->condition_union(s->right());
  }

  bdd
  tgba_product::compute_condition_variables(const state* in) const
  {
    const state_product* s = product_state(in);
    assert(s);
    bdd l = left_->condition_variables(s->left());
    return l & right_->condition_variables(s->right());
  }

  tgba_product_init::tgba_product_init(const tgba* left, const tgba* right,
                                       const state* left_init,
                                       const state* right_init)
    : tgba_product(left, right), left_init_(left_init),
      right_init_(right_init)
  {
    // The base constructor may have swapped the operands to put a Kripke structure on the left, so
    // the initial states swap with them.
    if (left_ != left)
      std::swap(left_init_, right_init_);
  }

  state*
  tgba_product_init::initial_state() const
  {
    // Each call takes a new reference on both given states, and the product state takes them over.
    const state* l = left_init_->duplicate();
    const state* r = right_init_->duplicate();
    return state_product::create(l, r, &pool_);
  }
}
