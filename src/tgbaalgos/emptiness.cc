/*
 * Implements the shared parts of emptiness checks: default behaviour of checks and results,
 * copying and printing accepting runs, turning a run into an automaton, and the name table from
 * which a check is built. Options are applied by parsing text into the object's option_values and
 * then calling the on_options_changed hook with the values held before. tgba_run holds duplicates
 * of its states, so copying duplicates each one and destruction releases them. run_to_automaton
 * replays the run against the automaton step by step, and emptiness_check_builder::parse resolves
 * a name and an optional option list against emptiness_check_registry.
 */
#include "tgbaalgos/emptiness.hh"

#include "tgba/bdddict.hh"
#include "tgba/bddprint.hh"
#include "tgba/state.hh"
#include "tgba/state_ptr.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/emptiness_stats.hh"
#include "tgbaalgos/gtec/gtec.hh"
#include "tgbaalgos/gv04.hh"
#include "tgbaalgos/magic.hh"
#include "tgbaalgos/se05.hh"
#include "tgbaalgos/tau03.hh"
#include "tgbaalgos/tau03opt.hh"

#include <cassert>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

namespace vesk
{
  // ---------------------------------------------------------------------
  // Checks and results

  tgba_run*
  emptiness_check_result::accepting_run()
  {
    // Results that cannot build a run keep this default.
    return nullptr;
  }

  const unsigned_statistics*
  emptiness_check_result::get_statistics() const
  {
    // Null unless the dynamic type also derives from unsigned_statistics.
    return dynamic_cast<const unsigned_statistics*>(this);
  }

  void
  emptiness_check_result::on_options_changed(const option_values&)
  {
  }

  const char*
  emptiness_check_result::apply_option_text(const char* text)
  {
    // The copy is taken before parsing so that the hook can compare old and new values.
    option_values previous = options_;
    const char* error = options_.parse_text(text);
    // The hook runs even when parsing fails, since options read before the fault stay set.
    on_options_changed(previous);
    return error;
  }

  bool
  emptiness_check::is_reliable() const
  {
    return true;
  }

  const unsigned_statistics*
  emptiness_check::get_statistics() const
  {
    return dynamic_cast<const unsigned_statistics*>(this);
  }

  std::ostream&
  emptiness_check::write_statistics(std::ostream& os) const
  {
    // By default nothing is written.
    return os;
  }

  void
  emptiness_check::on_options_changed(const option_values&)
  {
  }

  const char*
  emptiness_check::apply_option_text(const char* text)
  {
    option_values previous = options_;
    const char* error = options_.parse_text(text);
    on_options_changed(previous);
    return error;
  }

  // ---------------------------------------------------------------------
  // Runs

  tgba_run::tgba_run(const tgba_run& other)
  {
    copy_steps(other);
  }

  tgba_run&
  tgba_run::operator=(const tgba_run& other)
  {
    // Without this guard the states would be released before being copied from the same lists.
    if (&other != this)
      {
        // The steps hold the only pointers to the states, so they are released before the lists
        // are cleared.
        release_states();
        prefix.clear();
        cycle.clear();
        copy_steps(other);
      }
    return *this;
  }

  tgba_run::~tgba_run()
  {
    release_states();
  }

  void
  tgba_run::release_states()
  {
    for (step& s: prefix)
      s.s->release();
    for (step& s: cycle)
      s.s->release();
  }

  void
  tgba_run::copy_steps(const tgba_run& other)
  {
    for (const step& s: other.prefix)
      prefix.push_back({s.s->duplicate(), s.label, s.acc});
    for (const step& s: other.cycle)
      cycle.push_back({s.s->duplicate(), s.label, s.acc});
  }

  namespace
  {
    void
    write_steps(std::ostream& os, const tgba* a, const tgba_run::steps& l)
    {
      const bdd_dict* d = a->get_dict();
      for (const tgba_run::step& s: l)
        {
          os << "  " << a->state_to_string(s.s) << std::endl;
          os << "  |  ";
          print_bdd_as_formula(os, d, s.label) << '\t';
          print_bdd_acc_set(os, d, s.acc) << std::endl;
        }
    }
  }

  std::ostream&
  write_run(std::ostream& os, const tgba* a, const tgba_run* run)
  {
    os << "Prefix:" << std::endl;
    write_steps(os, a, run->prefix);
    os << "Cycle:" << std::endl;
    write_steps(os, a, run->cycle);
    return os;
  }

  namespace
  {
    // The transition from here that the step took to next: the first with
    // the step's label and acceptance conditions whose destination is
    // next.  here is given back; the destination goes to the caller.
    state_ptr
    follow_step(const tgba* a, state_ptr here, const tgba_run::step& st,
                const state* next)
    {
      // The iterator is made before here is reset, so here is given back only once its successors
      // are available.
      std::unique_ptr<tgba_succ_iterator> j(a->successors(here.get()));
      here.reset();
      for (j->to_first(); !j->done(); j->to_next())
        {
          // Only a transition with exactly the step's label and acceptance conditions can be the
          // one taken.
          if (j->transition_condition() != st.label
              || j->transition_acceptance() != st.acc)
            continue;
          // Each destination is held by a state_ptr, so the rejected ones are given back when the
          // loop moves on.
          state_ptr dest(j->destination());
          if (dest->compare(next) == 0)
            return dest;
        }
      assert(!j->done());
      return nullptr;
    }

    // Names the result's states after the run states, with the serial
    // number of their first meeting.
    class run_state_names
    {
    public:
      run_state_names(const tgba* a, tgba_explicit_string* res)
        : a_(a), res_(res)
      {
      }

      state_explicit_string*
      state_of(const state* s)
      {
        // The lookup uses state equality, so equal states held by different objects share one
        // name.
        auto i = seen_.find(s);
        if (i != seen_.end())
          return i->second;
        std::string name = a_->state_to_string(s);
        name += " (";
        // Serial numbers start at 1: a walk s, t, s names s "s (1)", t "t (2)", and the second s
        // reuses "s (1)".
        name += std::to_string(serial_++);
        name += ")";
        state_explicit_string* r = res_->intern_state(name);
        // The key is the run's pointer, which the run keeps alive; the map owns neither side.
        seen_.emplace(s, r);
        return r;
      }

    private:
      const tgba* a_;
      tgba_explicit_string* res_;
      unsigned serial_ = 1;
      std::unordered_map<const state*, state_explicit_string*,
                         state_hash_functor, state_equal_functor> seen_;
    };
  }

  tgba_explicit_string*
  run_to_automaton(const tgba* a, const tgba_run* run)
  {
    // Without a cycle there is no lasso to follow.
    assert(!run->cycle.empty());
    // Held by unique_ptr until the end so that it is freed if a step throws.
    auto res = std::make_unique<tgba_explicit_string>(a->get_dict());
    res->import_acceptance_conditions(a);

    std::vector<const tgba_run::step*> walk;
    for (const tgba_run::step& st: run->prefix)
      walk.push_back(&st);
    for (const tgba_run::step& st: run->cycle)
      walk.push_back(&st);
    // Index in walk of the first cycle step; prefix steps come before it.
    std::size_t cycle_start = run->prefix.size();

    // The lasso must start at the initial state.
    auto i = run->prefix.empty() ? run->cycle.begin() : run->prefix.begin();
    state_ptr here(a->initial_state());
    const state* s = here.get();
    // Checks that the first step of the lasso is the initial state.
    assert(s->compare(i->s) == 0);
    run_state_names names(a, res.get());
    state_explicit_string* current = names.state_of(walk.front()->s);
    bdd seen_acc = bddfalse;
    bdd_dict* dict = a->get_dict();
    for (std::size_t k = 0; k < walk.size(); ++k)
      {
        const tgba_run::step& st = *walk[k];
        // The last step wraps to the first cycle step to close the loop: with prefix [a] and cycle
        // [b, c], walk is a, b, c, cycle_start is 1 and the edges are a→b, b→c, c→b.
        const state* next =
          k + 1 < walk.size() ? walk[k + 1]->s : walk[cycle_start]->s;
        // here follows the automaton along the run, and follow_step asserts that each step matches
        // a transition.
        here = follow_step(a, std::move(here), st, next);
        state_explicit_string* target = names.state_of(next);
        explicit_transition& t = res->append_transition(current, target);
        // The result shares a's dictionary, so it registers the propositions its labels use.
        dict->claim_proposition_vars_in(st.label, res.get());
        res->conjoin_condition(t, st.label);
        res->add_acceptance_conditions(t, st.acc);
        // Only cycle steps count, since acceptance must be met on the part repeated forever.
        if (k >= cycle_start)
          seen_acc |= st.acc;
        current = target;
      }
    // An accepting cycle must meet every acceptance condition of a.
    assert(seen_acc == a->all_acceptance_conditions());
    res->fuse_parallel_transitions();
    // Ownership passes to the caller.
    return res.release();
  }

  // ---------------------------------------------------------------------
  // Registry

  namespace
  {
    // Gives new_couvreur99_check the signature of a registry row's maker.
    emptiness_check*
    make_couvreur99_check(const tgba* a, option_values o)
    {
      return new_couvreur99_check(a, std::move(o));
    }

    // The largest 32-bit unsigned value, which the table uses to mean no upper bound.
    constexpr unsigned no_bound = 4294967295U;

    bool
    is_blank(char c)
    {
      // Only space, tab and newline count as blanks.
      return c == ' ' || c == '\t' || c == '\n';
    }
  }

  // Each row gives name, maker, minimum and maximum numbers of acceptance sets: Tau03 needs at
  // least one set, while CVWY90, GV04 and SE05 take at most one.
  const emptiness_check_registry_entry emptiness_check_registry[6] = {
    {"Cou99", make_couvreur99_check, 0, no_bound},
    {"CVWY90", new_magic_search, 0, 1},
    {"GV04", new_gv04_check, 0, 1},
    {"SE05", new_se05_search, 0, 1},
    {"Tau03", new_tau03_search, 1, no_bound},
    {"Tau03_opt", new_tau03_opt_search, 0, no_bound},
  };

  emptiness_check_builder*
  emptiness_check_builder::parse(const char* text, const char** error)
  {
    const char* start = text;
    // Leading blanks are skipped, so *error and the name both start after them.
    while (is_blank(*start))
      ++start;
    option_values o;
    // Without parentheses the name runs to the end of the text.
    const char* name_end = start + std::strlen(start);
    if (const char* open = std::strchr(start, '('))
      {
        // The first ')' after '(' closes the list; any text after it is ignored.
        const char* close = std::strchr(open + 1, ')');
        if (!close)
          {
            *error = open + 1;
            return nullptr;
          }
        // The list is copied so that parse_text sees only the characters between the parentheses.
        std::string list(open + 1, close);
        if (const char* fault = o.parse_text(list.c_str()))
          {
            *error = open + 1 + (fault - list.c_str());
            return nullptr;
          }
        name_end = open;
      }
    // Trailing blanks are trimmed, so "SE05 (bsh=4M)" names "SE05".
    while (name_end > start && is_blank(name_end[-1]))
      --name_end;
    // An empty name keeps one character, which no row name matches.
    std::string name(start, name_end == start ? start + 1 : name_end);
    // Rows are tried in table order; the first equal name wins.
    for (const emptiness_check_registry_entry& e: emptiness_check_registry)
      if (name == e.name)
        {
          *error = nullptr;
          return new emptiness_check_builder(std::move(o), &e);
        }
    *error = start;
    return nullptr;
  }

  emptiness_check*
  emptiness_check_builder::make_check(const tgba* a) const
  {
    // The maker receives its own copy of the builder's options.
    return entry_->make(a, options_);
  }
}
