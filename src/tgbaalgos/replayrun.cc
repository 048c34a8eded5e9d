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
  }

  bool
  replay_run(std::ostream& os, const tgba* a, const tgba_run* run, bool debug)
  {
    if (run->cycle.empty())
      return false;
    const bdd_dict* d = a->get_dict();
    // s is the current state; owned holds it until the debug map takes it.
    state_ptr owned(a->initial_state());
    const state* s = owned.get();
    int serial = 1;
    bdd seen_acc = bddfalse;
    bdd all = a->all_acceptance_conditions();
    bool all_seen = false;
    const tgba_run::steps* l;
    const char* in;
    if (run->prefix.empty())
      {
        l = &run->cycle;
        in = "cycle";
        if (!debug)
          os << "No prefix.\nCycle:" << std::endl;
      }
    else
      {
        l = &run->prefix;
        in = "prefix";
        if (!debug)
          os << "Prefix:" << std::endl;
      }

    auto i = l->begin();
    if (s->compare(i->s) != 0)
      {
        if (debug)
          os << "ERROR: First state of run (in " << in << "): "
             << a->state_to_string(i->s) << std::endl
             << "does not match initial state of automata: "
             << a->state_to_string(s) << std::endl;
        return false;
      }

    state_serials seen;
    for (; i != l->end(); ++serial)
      {
        if (debug)
          {
            owned.release();
            std::string note = seen.meet(s, serial);
            os << "state " << serial << " in " << in << note << ": ";
          }
        else
          {
            os << "  ";
          }
        os << a->state_to_string(s) << std::endl;

        bdd label = i->label;
        bdd acc = i->acc;
        bool in_cycle = l == &run->cycle;
        const state* next;
        if (++i != l->end())
          {
            next = i->s;
          }
        else if (!in_cycle)
          {
            l = &run->cycle;
            in = "cycle";
            i = l->begin();
            next = i->s;
            if (!debug)
              os << "Cycle:" << std::endl;
          }
        else
          {
            next = l->front().s;
          }

        std::unique_ptr<tgba_succ_iterator> j(a->successors(s));
        // Without debug nobody else holds s; with debug the map does.
        owned.reset();
        state_ptr dest = matching_transition(j.get(), label, acc, next);
        if (!dest)
          {
            if (debug)
              {
                os << "ERROR: no transition with label="
                   << format_bdd_as_formula(d, label)
                   << " and acc=" << format_bdd_acc_set(d, acc)
                   << " leaving state " << serial << " for state "
                   << a->state_to_string(next) << std::endl
                   << "The following transitions leave state " << serial
                   << ":" << std::endl;
                list_transitions(os, a, j.get());
              }
            return false;
          }
        if (debug)
          {
            os << "transition" << annotation(a, j.get()) << " with label="
               << format_bdd_as_formula(d, label)
               << " and acc=" << format_bdd_acc_set(d, acc) << std::endl;
          }
        else
          {
            os << "  |  " << annotation(a, j.get());
            print_bdd_as_formula(os, d, label) << '\t';
            print_bdd_acc_set(os, d, acc) << std::endl;
          }
        s = dest.get();
        owned = std::move(dest);

        if (in_cycle)
          {
            seen_acc |= acc;
            if (!all_seen && seen_acc == all)
              {
                all_seen = true;
                if (debug)
                  os << "all acceptance conditions ("
                     << format_bdd_acc_set(d, seen_acc) << ") have been seen"
                     << std::endl;
              }
          }
      }
    owned.reset();

    if (seen_acc != all)
      {
        if (debug)
          os << "ERROR: The cycle's acceptance conditions ("
             << format_bdd_acc_set(d, seen_acc) << ") do not" << std::endl
             << "match those of the automata ("
             << format_bdd_acc_set(d, all) << std::endl;
        return false;
      }
    return true;
  }
}
