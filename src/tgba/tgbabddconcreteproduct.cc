#include "tgba/tgbabddconcreteproduct.hh"

#include "tgba/bdddict.hh"
#include "tgba/tgbabddconcrete.hh"
#include "tgba/tgbabddfactory.hh"

#include <cassert>

namespace vesk
{
  namespace
  {
    // Holds the product record for as long as the product automaton takes
    // to copy it, and claims the operands' variables so that the product
    // automaton claims them in turn.
    class tgba_bdd_product_factory final : public tgba_bdd_factory
    {
    public:
      tgba_bdd_product_factory(const tgba_bdd_concrete* left,
                               const tgba_bdd_concrete* right)
        : dict_(left->get_dict()), left_(left), right_(right),
          data_(left_->encoding(), right_->encoding()),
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
