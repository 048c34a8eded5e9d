#pragma once

#include "ltlast/formula.hh"
#include "misc/formater.hh"
#include "misc/printable.hh"

#include <cstdint>
#include <ostream>

namespace vesk
{
  class tgba;

  // Prints a formula (not owned) without full parentheses.
  class printable_formula final : public printable
  {
  public:
    const ltl::formula* value = nullptr;

    void write_to(std::ostream& os, const char* pos) const override;
  };

  // Fills a %-format with measurements of an automaton, computing only
  // what the format asks for:
  //   %f the formula, %s states, %e transitions, %t sub-transitions,
  //   %a acceptance conditions, %c or %S SCCs, %n nondeterministic states,
  //   %d deterministic (0 or 1), %p complete (0 or 1), %r run time.
  // The format text is not copied and must outlive the printer.
  class stat_printer : public formater
  {
  public:
    stat_printer(std::ostream& os, const char* format);

    std::ostream& write_for(const tgba* aut, const ltl::formula* f = nullptr,
                            double run_time = 0);

  private:
    bool uses(char c) const;

    const char* format_;
    printable_formula form_;
    printable_value<unsigned> states_;
    printable_value<unsigned> edges_;
    printable_value<std::uint64_t> trans_;
    printable_value<unsigned> acc_;
    printable_value<unsigned> scc_;
    printable_value<unsigned> nondetstates_;
    printable_value<unsigned> deterministic_;
    printable_value<unsigned> complete_;
    printable_value<double> run_time_;
  };
}
