/*
 * Converts between formulas and BDDs over a dictionary's proposition variables. bdd_of_formula
 * runs a visitor that maps Boolean connectives onto BDD operations and turns every other node into
 * one proposition variable claimed for the owner. Each child gets a fresh visitor through recurse,
 * whose result the parent combines. formula_of_bdd goes the other way: it enumerates an
 * irredundant cover of the BDD and builds a disjunction of one conjunction of literals per cube.
 */
#include "tgba/formula2bdd.hh"

#include "ltlast/allnodes.hh"
#include "misc/minato.hh"
#include "tgba/bdddict.hh"

#include <cassert>

namespace vesk
{
  namespace
  {
    class formula_to_bdd_visitor final : public ltl::const_visitor
    {
    public:
      formula_to_bdd_visitor(bdd_dict* d, const void* owner)
        : dict_(d), owner_(owner), result_(bddfalse)
      {
      }

      const bdd& result() const { return result_; }

      void
      handle(const ltl::atomic_prop* node) override
      {
        opaque(node);
      }

      void
      handle(const ltl::constant* node) override
      {
        // Only values 0 and 1 are handled; any other value reaches the assert.
        switch (node->value())
          {
          case 0:
            result_ = bddfalse;
            return;
          case 1:
            result_ = bddtrue;
            return;
          }
        assert(0);
      }

      void
      handle(const ltl::binop* node) override
      {
        // Both operands are converted first whatever the operator, so that
        // their propositions are claimed, left then right, before the node.
        bdd left = recurse(node->left_operand());
        bdd right = recurse(node->right_operand());
        switch (node->operation())
          {
          case ltl::binop::Xor:
            result_ = bdd_apply(left, right, bddop_xor);
            return;
          case ltl::binop::Implies:
            result_ = bdd_apply(left, right, bddop_imp);
            return;
          case ltl::binop::Equiv:
            result_ = bdd_apply(left, right, bddop_biimp);
            return;
          case ltl::binop::U:
          case ltl::binop::R:
          case ltl::binop::W:
          case ltl::binop::M:
            // A temporal binary node is not Boolean, so the whole node becomes one variable. Its
            // operands were still converted above, so their variables stay claimed as well.
            opaque(node);
            return;
          }
        assert(0);
      }

      void
      handle(const ltl::unop* node) override
      {
        switch (node->operation())
          {
          case ltl::unop::Not:
            result_ = !recurse(node->operand());
            return;
          case ltl::unop::X:
          case ltl::unop::F:
          case ltl::unop::G:
            opaque(node);
            return;
          case ltl::unop::Finish:
            assert(!"unsupported operator");
            return;
          }
        assert(0);
      }

      void
      handle(const ltl::multop* node) override
      {
        // op stays -1 for any other operation, which the assert catches.
        int op = -1;
        bdd acc;
        switch (node->operation())
          {
          case ltl::multop::Or:
            op = bddop_or;
            // Folding starts from the neutral element, false for Or and true for And. So And(a, b,
            // c) becomes ((true & a) & b) & c, and an empty operand list yields the neutral
            // element itself.
            acc = bddfalse;
            break;
          case ltl::multop::And:
            op = bddop_and;
            acc = bddtrue;
            break;
          }
        assert(op != -1);
        unsigned n = node->operand_count();
        for (unsigned i = 0; i < n; ++i)
          acc = bdd_apply(acc, recurse(node->operand(i)), op);
        result_ = acc;
      }

      void
      handle(const ltl::atomic_clock_constraint* node) override
      {
        opaque(node);
      }

      void
      handle(const ltl::clock_reset* node) override
      {
        opaque(node);
      }

      void
      handle(const ltl::timed_next* node) override
      {
        opaque(node);
      }

      void
      handle(const ltl::tbinop* node) override
      {
        opaque(node);
      }

      void
      handle(const ltl::automatop*) override
      {
        assert(!"unsupported operator");
      }

    private:
      void
      opaque(const ltl::formula* node)
      {
        // The node itself is registered, keyed by its pointer, so the same node always maps to the
        // same variable.
        result_ = bdd_ithvar(dict_->claim_proposition_var(node, owner_));
      }

      bdd
      recurse(const ltl::formula* f)
      {
        // A fresh visitor per child leaves this node's result_ untouched until the children are
        // combined.
        formula_to_bdd_visitor v(dict_, owner_);
        f->dispatch(v);
        return v.result_;
      }

      bdd_dict* dict_;
      const void* owner_;
      bdd result_;
    };

    // The conjunction of the literals of a cube, root first.
    ltl::formula*
    conjunction_of_cube(bdd b, const bdd_dict* d)
    {
      auto* literals = new ltl::multop::vec;
      while (b != bddtrue)
        {
          auto isi = d->var_formula_map.find(bdd_var(b));
          assert(isi != d->var_formula_map.end());
          // The registered formula gets a new reference, which the literal and then the
          // conjunction own.
          ltl::formula* lit = isi->second->share();
          // Example: for the cube a & !b, the root a has a non-false high child, giving a and
          // moving high. At b the high child is false, giving Not b and moving low to true, so the
          // result is And(a, Not b).
          if (bdd_high(b) == bddfalse)
            {
              lit = ltl::unop::intern(ltl::unop::Not, lit);
              b = bdd_low(b);
            }
          else
            {
              // A cube: one child of every node is false.
              assert(bdd_low(b) == bddfalse);
              b = bdd_high(b);
            }
          assert(b != bddfalse);
          literals->push_back(lit);
        }
      return ltl::multop::intern(ltl::multop::And, literals);
    }
  }

  bdd
  bdd_of_formula(const ltl::formula* f, bdd_dict* d, const void* owner)
  {
    formula_to_bdd_visitor v(d, owner);
    f->dispatch(v);
    return v.result();
  }

  ltl::formula*
  formula_of_bdd(bdd b, const bdd_dict* d)
  {
    // A false b is answered with the constant directly, before any cover is built. Otherwise
    // next_cube returns false after the last cube, which ends the loop.
    if (b == bddfalse)
      return ltl::constant::false_node();
    auto* disjuncts = new ltl::multop::vec;
    irredundant_cover cover(b);
    for (bdd cube = cover.next_cube(); cube != bddfalse;
         cube = cover.next_cube())
      disjuncts->push_back(conjunction_of_cube(cube, d));
    return ltl::multop::intern(ltl::multop::Or, disjuncts);
  }
}
