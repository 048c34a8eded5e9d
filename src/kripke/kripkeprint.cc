/*
 * Prints the states reachable from a Kripke structure's initial state, one line per state, using a
 * breadth-first reachability traversal with one of two printers. kripke_printer writes each
 * state's name and condition, then walks that state's successor iterator itself.
 * kripke_printer_renumbered writes numbers instead and collects destinations through on_transition
 * callbacks, buffering them until the next state or the end of the traversal. Both entry points
 * first check for an initial state, so a structure without states prints nothing.
 */
#include "kripke/kripkeprint.hh"

#include "kripke/kripke.hh"
#include "misc/escape.hh"
#include "tgba/bddprint.hh"
#include "tgba/state_ptr.hh"
#include "tgbaalgos/reachiter.hh"

#include <cassert>
#include <ostream>
#include <string>

namespace vesk
{
  namespace
  {
    const kripke*
    as_kripke(const tgba* a)
    {
      // The cast is checked because only Kripke structures give a state a condition; any other
      // automaton stops at this assertion.
      const kripke* automata = dynamic_cast<const kripke*>(a);
      assert(automata);
      return automata;
    }

    // The escaped condition of s as a formula.
    void
    write_condition(std::ostream& os, const tgba* a, const state* s)
    {
      // The BDD is turned into formula text with the automaton's own dictionary before being
      // escaped into the output.
      bdd cond = as_kripke(a)->condition_of_state(s);
      write_backslash_escaped(os, format_bdd_as_formula(a->get_dict(), cond));
    }

    class kripke_printer final : public tgba_reachable_iterator_breadth_first
    {
    public:
      kripke_printer(const tgba* a, std::ostream& os)
        : tgba_reachable_iterator_breadth_first(a), os_(os)
      {
      }

      void
      on_state(const state* s, int, tgba_succ_iterator* si) override
      {
        os_ << '"';
        write_backslash_escaped(os_, automaton_->state_to_string(s));
        os_ << "\", \"";
        write_condition(os_, automaton_, s);
        os_ << "\",";
        // Each destination follows as a quoted name after a space, so a state s0 with condition a
        // and successors s1 and s2 prints as "s0", "a", "s1" "s2";.
        for (si->to_first(); !si->done(); si->to_next())
          {
            const state_ptr d(si->destination());
            os_ << " \"";
            write_backslash_escaped(os_, automaton_->state_to_string(d.get()));
            os_ << '"';
          }
        os_ << ";\n";
      }

    private:
      std::ostream& os_;
    };

    // A state's line is complete only once its transitions are known, so
    // the destinations wait in a buffer until the next state begins.
    class kripke_printer_renumbered final
      : public tgba_reachable_iterator_breadth_first
    {
    public:
      kripke_printer_renumbered(const tgba* a, std::ostream& os)
        : tgba_reachable_iterator_breadth_first(a), os_(os), started_(false)
      {
      }

      void
      on_state(const state* s, int n, tgba_succ_iterator*) override
      {
        // All transitions of a state arrive between its on_state call and the next one, so the
        // previous line is complete here; the first state has no earlier line to close.
        if (started_)
          flush_line();
        else
          started_ = true;
        os_ << 'S' << n << ", \"";
        write_condition(os_, automaton_, s);
        os_ << "\",";
      }

      void
      on_transition(const state*, int, const state*, int m,
                    const tgba_succ_iterator*) override
      {
        // For a state numbered 1 with successors 2 and 3, the buffer grows to " S2 S3", and the
        // finished line reads S1, "a", S2 S3;.
        successor_text_ += " S" + std::to_string(m);
      }

      void
      on_end() override
      {
        // The last state has no following on_state call, so its line is closed here.
        flush_line();
      }

    private:
      void
      flush_line()
      {
        os_ << successor_text_ << ";\n";
        successor_text_.clear();
      }

      std::ostream& os_;
      std::string successor_text_;
      bool started_;
    };

    // A structure without any state has no initial state to start from.
    bool
    has_initial_state(const tgba* a)
    {
      return state_ptr(a->initial_state()) != nullptr;
    }
  }

  std::ostream&
  print_kripke_reachable(std::ostream& os, const tgba* a)
  {
    // as_kripke asserts the kind of a before anything else, even when the structure turns out to
    // be empty.
    if (has_initial_state(as_kripke(a)))
      kripke_printer(a, os).traverse();
    return os;
  }

  std::ostream&
  print_kripke_reachable_renumbered(std::ostream& os, const tgba* a)
  {
    if (has_initial_state(as_kripke(a)))
      kripke_printer_renumbered(a, os).traverse();
    return os;
  }
}
