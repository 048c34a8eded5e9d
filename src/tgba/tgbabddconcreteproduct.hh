#pragma once

namespace vesk
{
  class tgba_bdd_concrete;

  // The synchronised product of two BDD-encoded automata over one
  // dictionary, as a new BDD-encoded automaton owned by the caller.  It
  // claims the variables of both operands, so it may outlive them.  An
  // acceptance condition that both operands use becomes two conditions of
  // the product (the right operand's is cloned), so that a run is accepted
  // only when both operands accept it.
  tgba_bdd_concrete* bdd_concrete_product(const tgba_bdd_concrete* left,
                                          const tgba_bdd_concrete* right);
}
