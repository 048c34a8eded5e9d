/*
 * Fills a format with measures of an automaton. The constructor binds each directive letter to a
 * printable field and records which letters the format uses. write_for then computes only the used
 * measures into those fields before expand prints the format.
 */
#include "tgbaalgos/statsprinter.hh"

#include "ltlvisit/tostring.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/isdet.hh"
#include "tgbaalgos/scc.hh"
#include "tgbaalgos/stats.hh"

namespace vesk
{
  void
  printable_formula::write_to(std::ostream& os, const char*) const
  {
    ltl::print_formula(value, os, false);
  }

  stat_printer::stat_printer(std::ostream& os, const char* format)
    : format_(format)
  {
    out_stream = &os;
    bind_directive('f', &form_);
    bind_directive('s', &states_);
    bind_directive('e', &edges_);
    bind_directive('t', &trans_);
    bind_directive('a', &acc_);
    bind_directive('c', &scc_);
    // %c and %S print the same SCC count.
    bind_directive('S', &scc_);
    bind_directive('n', &nondetstates_);
    bind_directive('d', &deterministic_);
    bind_directive('p', &complete_);
    bind_directive('r', &run_time_);
    note_directives(format);
  }

  bool
  stat_printer::uses(char c) const
  {
    // The cast keeps letters above 127 from indexing with a negative value.
    return directive_seen[static_cast<unsigned char>(c)];
  }

  std::ostream&
  stat_printer::write_for(const tgba* aut, const ltl::formula* f,
                          double run_time)
  {
    form_.value = f;
    run_time_.value = run_time;

    // %t needs the sub-transition walk, and that same walk also fills %s and %e.
    if (uses('t'))
      {
        reachable_sub_counts s = count_reachable_with_subtransitions(aut);
        states_.value = s.states;
        edges_.value = s.transitions;
        trans_.value = s.sub_transitions;
      }
    else if (uses('s') || uses('e'))
      {
        reachable_sub_counts s = count_reachable_with_subtransitions(aut);
        states_.value = s.states;
        edges_.value = s.transitions;
      }

    if (uses('a'))
      acc_.value = aut->number_of_acceptance_conditions();

    if (uses('c') || uses('S'))
      {
        scc_decomposition m(aut);
        m.compute();
        scc_.value = m.component_count();
      }

    // %n already decides determinism (no nondeterministic state), so %d needs its own check only
    // when %n is absent.
    if (uses('n'))
      {
        nondetstates_.value = nondeterministic_state_total(aut);
        deterministic_.value = nondetstates_.value == 0;
      }
    else if (uses('d'))
      {
        deterministic_.value = is_deterministic_automaton(aut);
      }

    if (uses('p'))
      complete_.value = is_complete_automaton(aut);

    return expand(format_);
  }
}
