#include "tgba/tgbabddconcreteproduct.hh"

#include "misc/bddop.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbabddconcrete.hh"
#include "tgba/tgbabddfactory.hh"

#include <cassert>
#include <memory>

namespace vesk
{
  namespace
  {
    struct pair_deleter
    {
      void operator()(bddPair* p) const { bdd_freepair(p); }
    };

    // The record of right in which every acceptance variable that left
    // uses too is replaced by a clone claimed for owner.  An intersection
    // must see the conditions of each side infinitely often, so one
    // formula used by both sides names two conditions of the product, as
    // in the on-the-fly product.  Records on two dictionaries are left
    // alone: the product record reports them.
    tgba_bdd_encoding
    with_shared_conditions_cloned(const tgba_bdd_encoding& left,
                                  const tgba_bdd_encoding& right,
                                  const void* owner)
    {
      tgba_bdd_encoding res = right;
      if (left.dict != right.dict)
        return res;
      const std::unique_ptr<bddPair, pair_deleter> clones(bdd_newpair());
      bool shared = false;
      // acc_set is a cube of positive literals, in variable order.
      for (bdd c = right.acc_set; c != bddtrue; c = bdd_high(c))
        {
          int v = bdd_var(c);
          if (!bdd_entails(left.acc_set, bdd_ithvar(v)))
            continue;
          int clone = res.dict->claim_acceptance_copy_var(v, owner);
          bdd_setpair(clones.get(), v, clone);
          shared = true;
        }
      if (!shared)
        return res;
      for (bdd* b : {&res.acceptance, &res.acceptance_support,
                     &res.all_acceptance, &res.notnow_set, &res.notnext_set,
                     &res.notprop_set, &res.acc_set, &res.negacc_set})
        *b = bdd_replace(*b, clones.get());
      return res;
    }

    // Holds the product record for as long as the product automaton takes
    // to copy it, and claims the operands' variables (and the clones of
    // their shared conditions) so that the product automaton claims them
    // in turn.
    class tgba_bdd_product_factory final : public tgba_bdd_factory
    {
    public:
      tgba_bdd_product_factory(const tgba_bdd_concrete* left,
                               const tgba_bdd_concrete* right)
        : dict_(left->get_dict()), left_(left), right_(right),
          data_(left_->encoding(),
                with_shared_conditions_cloned(left_->encoding(),
                                              right_->encoding(), this)),
          init_(left_->initial_bdd() & right_->initial_bdd())
      {
        assert(dict_ == right->get_dict());
        dict_->claim_all_vars_of(left_, this);
        dict_->claim_all_vars_of(right_, this);
      }

      ~tgba_bdd_product_factory() override
      {
        dict_->release_all_vars_of(this);
      }

      const tgba_bdd_encoding&
      encoding() const override
      {
        return data_;
      }

      bdd initial_bdd() const { return init_; }

    private:
      bdd_dict* dict_;
      const tgba_bdd_concrete* left_;
      const tgba_bdd_concrete* right_;
      tgba_bdd_encoding data_;
      bdd init_;
    };
  }

  tgba_bdd_concrete*
  bdd_concrete_product(const tgba_bdd_concrete* left,
                       const tgba_bdd_concrete* right)
  {
    tgba_bdd_product_factory p(left, right);
    return new tgba_bdd_concrete(p, p.initial_bdd());
  }
}
