#include "tgbaalgos/replayrun.hh"

#include "tgba/bddprint.hh"
#include "tgba/state.hh"
#include "tgba/state_ptr.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/emptiness.hh"
#include "tgbaalgos/heldstates.hh"

#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>

namespace vesk
{
  namespace
  {
    // The serial numbers at which each state was met (debug only); the
    // map owns its keys.
    class state_serials
    {
    public:
      state_serials() = default;
      state_serials(const state_serials&) = delete;
      state_serials& operator=(const state_serials&) = delete;

      ~state_serials() { release_states(map_); }

      // Records serial for s, which becomes the map's own copy, and
      // returns " == n" for each earlier serial of s.
      std::string
      meet(const state*& s, int serial)
      {
        auto i = find_held(map_, s);
        if (i == map_.end())
          {
            map_[s].insert(serial);
            return "";
          }
        std::ostringstream note;
        for (int n: i->second)
          note << " == " << n;
        i->second.insert(serial);
        return note.str();
      }

    private:
      std::unordered_map<const state*, std::set<int>, state_hash_functor,
                         state_equal_functor> map_;
    };

    std::string
    annotation(const tgba* a, const tgba_succ_iterator* j)
    {
      std::string note = a->transition_to_string(j);
      return note.empty() ? note : " " + note;
    }

    // The destination of the first transition of j with the label and
    // acceptance conditions whose destination is next, or null.
    state_ptr
    matching_transition(tgba_succ_iterator* j, const bdd& label,
                        const bdd& acc, const state* next)
    {
      for (j->to_first(); !j->done(); j->to_next())
        {
          if (j->transition_condition() != label
              || j->transition_acceptance() != acc)
            continue;
          state_ptr d(j->destination());
          if (d->compare(next) == 0)
            return d;
        }
      return nullptr;
    }

    void
    list_transitions(std::ostream& os, const tgba* a, tgba_succ_iterator* j)
    {
      const bdd_dict* d = a->get_dict();
      for (j->to_first(); !j->done(); j->to_next())
        {
          const state_ptr dest(j->destination());
          os << "  *" << annotation(a, j) << " label="
             << format_bdd_as_formula(d, j->transition_condition())
             << " and acc="
             << format_bdd_acc_set(d, j->transition_acceptance())
             << " going to " << a->state_to_string(dest.get()) << std::endl;
        }
    }

    // One replay: where it stands in the run and on the automaton, and
    // what the cycle has shown so far.
    class run_replay
    {
    public:
      // run must have a cycle.
      run_replay(std::ostream& os, const tgba* a, const tgba_run* run,
                 bool debug)
        : os_(os), a_(a), run_(run), debug_(debug), d_(a->get_dict()),
          owned_(a->initial_state()), s_(owned_.get()),
          all_(a->all_acceptance_conditions())
      {
      }
      run_replay(const run_replay&) = delete;
      run_replay& operator=(const run_replay&) = delete;

      bool
      replay()
      {
        start();
        if (!starts_at_initial_state())
          return false;
        for (; step_ != steps_->end(); ++serial_)
          if (!take_step())
            return false;
        owned_.reset();
        return cycle_accepts();
      }

    private:
      void
      enter(const tgba_run::steps& steps, const char* part)
      {
        steps_ = &steps;
        part_ = part;
        step_ = steps.begin();
      }

      void
      start()
      {
        if (run_->prefix.empty())
          {
            enter(run_->cycle, "cycle");
            if (!debug_)
              os_ << "No prefix.\nCycle:" << std::endl;
          }
        else
          {
            enter(run_->prefix, "prefix");
            if (!debug_)
              os_ << "Prefix:" << std::endl;
          }
      }

      bool
      starts_at_initial_state() const
      {
        if (s_->compare(step_->s) == 0)
          return true;
        if (debug_)
          os_ << "ERROR: First state of run (in " << part_
              << "): " << a_->state_to_string(step_->s) << std::endl
              << "does not match initial state of automata: "
              << a_->state_to_string(s_) << std::endl;
        return false;
      }

      bool
      take_step()
      {
        print_state();
        const tgba_run::step& st = *step_;
        bool in_cycle = steps_ == &run_->cycle;
        const state* next = advance();
        if (!follow(st, next))
          return false;
        if (in_cycle)
          see_acceptance(st.acc);
        return true;
      }

      void
      print_state()
      {
        if (debug_)
          {
            // The debug map takes the state over.
            owned_.release();
            std::string note = seen_.meet(s_, serial_);
            os_ << "state " << serial_ << " in " << part_ << note << ": ";
          }
        else
          {
            os_ << "  ";
          }
        os_ << a_->state_to_string(s_) << std::endl;
      }

      // Moves to the next step, from the prefix's last into the cycle, and
      // returns its state: after the cycle's last, the cycle's first.
      const state*
      advance()
      {
        if (++step_ != steps_->end())
          return step_->s;
        if (steps_ == &run_->cycle)
          return steps_->front().s;
        enter(run_->cycle, "cycle");
        if (!debug_)
          os_ << "Cycle:" << std::endl;
        return step_->s;
      }

      // Takes the transition of st from the current state to next.
      bool
      follow(const tgba_run::step& st, const state* next)
      {
        std::unique_ptr<tgba_succ_iterator> j(a_->successors(s_));
        // Without debug nobody else holds s_; with debug the map does.
        owned_.reset();
        state_ptr dest = matching_transition(j.get(), st.label, st.acc, next);
        if (!dest)
          {
            if (debug_)
              report_missing_transition(j.get(), st, next);
            return false;
          }
        print_transition(j.get(), st);
        s_ = dest.get();
        owned_ = std::move(dest);
        return true;
      }

      void
      report_missing_transition(tgba_succ_iterator* j,
                                const tgba_run::step& st,
                                const state* next) const
      {
        os_ << "ERROR: no transition with label="
            << format_bdd_as_formula(d_, st.label)
            << " and acc=" << format_bdd_acc_set(d_, st.acc)
            << " leaving state " << serial_ << " for state "
            << a_->state_to_string(next) << std::endl
            << "The following transitions leave state " << serial_ << ":"
            << std::endl;
        list_transitions(os_, a_, j);
      }

      void
      print_transition(const tgba_succ_iterator* j,
                       const tgba_run::step& st) const
      {
        if (debug_)
          {
            os_ << "transition" << annotation(a_, j)
                << " with label=" << format_bdd_as_formula(d_, st.label)
                << " and acc=" << format_bdd_acc_set(d_, st.acc) << std::endl;
          }
        else
          {
            os_ << "  |  " << annotation(a_, j);
            print_bdd_as_formula(os_, d_, st.label) << '\t';
            print_bdd_acc_set(os_, d_, st.acc) << std::endl;
          }
      }

      // Adds the acceptance conditions of a cycle step; the moment they
      // cover all of them is told once.
      void
      see_acceptance(const bdd& acc)
      {
        seen_acc_ |= acc;
        if (all_seen_ || seen_acc_ != all_)
          return;
        all_seen_ = true;
        if (debug_)
          os_ << "all acceptance conditions ("
              << format_bdd_acc_set(d_, seen_acc_) << ") have been seen"
              << std::endl;
      }

      bool
      cycle_accepts() const
      {
        if (seen_acc_ == all_)
          return true;
        if (debug_)
          os_ << "ERROR: The cycle's acceptance conditions ("
              << format_bdd_acc_set(d_, seen_acc_) << ") do not" << std::endl
              << "match those of the automata ("
              << format_bdd_acc_set(d_, all_) << std::endl;
        return false;
      }

      std::ostream& os_;
      const tgba* a_;
      const tgba_run* run_;
      bool debug_;
      const bdd_dict* d_;
      // s_ is the current state; owned_ holds it until the debug map takes
      // it.
      state_ptr owned_;
      const state* s_;
      bdd all_;
      int serial_ = 1;
      bdd seen_acc_ = bddfalse;
      bool all_seen_ = false;
      // The part of the run being walked (its name in part_) and its step.
      const tgba_run::steps* steps_ = nullptr;
      const char* part_ = nullptr;
      tgba_run::steps::const_iterator step_;
      state_serials seen_;
    };
  }

  bool
  replay_run(std::ostream& os, const tgba* a, const tgba_run* run, bool debug)
  {
    if (run->cycle.empty())
      return false;
    return run_replay(os, a, run, debug).replay();
  }
}
