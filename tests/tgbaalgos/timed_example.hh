#pragma once

#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"
#include "support/timed_vocabulary.hh"

#include <memory>

namespace vesk::test
{
  // Events a and b in that order, one clock x0 with x0<=5 and its reset.
  // T1 -> T2 on a & !b & x0<=5 resetting x0, T1 -> T1 on b & !a, and an
  // accepting self-loop on T2 with condition true.
  struct timed_example
  {
    timed_example()
    {
      a = vocab.event("a");
      b = vocab.event("b");
      auto [cc, x] = vocab.constraint(ltl::tbinop::TU_LEQ, "x<=5");
      c = cc;
      r = vocab.reset(x);
      aut = std::make_unique<tgba_explicit_string>(&dict);
      auto* t1 = aut->intern_state("T1");
      auto* t2 = aut->intern_state("T2");
      aut->conjoin_condition(aut->append_transition(t1, t2), a & !b & c & r);
      aut->conjoin_condition(aut->append_transition(t1, t1), b & !a);
      auto& loop = aut->append_transition(t2, t2);
      aut->mark_transition_acceptance(loop, prop("acc"));
    }

    bdd_dict dict;
    timed_vocabulary vocab{dict};
    bdd a, b, c, r;
    std::unique_ptr<tgba_explicit_string> aut;
  };
}
