#pragma once

#include "misc/optionmap.hh"
#include "tgba/tgbaexplicit.hh"

#include <bdd.h>

#include <iosfwd>
#include <list>
#include <utility>

namespace vesk
{
  class state;
  class tgba;
  class unsigned_statistics;
  struct tgba_run;

  // The result of an emptiness check that found an accepting cycle.  It
  // may refer to data of its check: delete it before the check.
  class emptiness_check_result
  {
  public:
    emptiness_check_result(const tgba* a, option_values o)
      : automaton_(a), options_(std::move(o))
    {
    }
    emptiness_check_result(const emptiness_check_result&) = delete;
    emptiness_check_result& operator=(const emptiness_check_result&) = delete;
    virtual ~emptiness_check_result() = default;

    // A new run owned by the caller, or null when none can be built.
    virtual tgba_run* accepting_run();
    virtual const unsigned_statistics* get_statistics() const;

    // Parses options from text into ours; null on success, else where the
    // text is wrong (the options read before it stay set).
    const char* apply_option_text(const char* text);

    const tgba* automaton() const { return automaton_; }
    const option_values& options() const { return options_; }

  protected:
    virtual void on_options_changed(const option_values& previous);

    const tgba* automaton_;
    option_values options_;
  };

  // Decides whether an automaton accepts some infinite word.  The
  // automaton must outlive the check and every result it returns.
  class emptiness_check
  {
  public:
    emptiness_check(const tgba* a, option_values o)
      : automaton_(a), options_(std::move(o))
    {
    }
    emptiness_check(const emptiness_check&) = delete;
    emptiness_check& operator=(const emptiness_check&) = delete;
    virtual ~emptiness_check() = default;

    // Whether an answer that no accepting run exists can be trusted.
    virtual bool is_reliable() const;
    // A new result owned by the caller when an accepting cycle exists,
    // null when the language is empty.
    virtual emptiness_check_result* check() = 0;
    virtual const unsigned_statistics* get_statistics() const;
    virtual std::ostream& write_statistics(std::ostream& os) const;

    const char* apply_option_text(const char* text);

    const tgba* automaton() const { return automaton_; }
    const option_values& options() const { return options_; }

  protected:
    virtual void on_options_changed(const option_values& previous);

    const tgba* automaton_;
    option_values options_;
  };

  // A row of the table through which a check is chosen by name: its
  // maker and the numbers of acceptance conditions it accepts (4294967295
  // for no bound).  The builder does not test the bounds: callers do.
  struct emptiness_check_registry_entry
  {
    const char* name;
    emptiness_check* (*make)(const tgba* a, option_values o);
    unsigned min_acceptance_sets;
    unsigned max_acceptance_sets;
  };

  // "Cou99", "CVWY90", "GV04", "SE05", "Tau03" and "Tau03_opt", in the
  // order names are looked up.
  extern const emptiness_check_registry_entry emptiness_check_registry[6];

  // Makes the check of one registry row with the options given with its
  // name.
  class emptiness_check_builder
  {
  public:
    emptiness_check_builder(option_values o,
                            const emptiness_check_registry_entry* entry)
      : options_(std::move(o)), entry_(entry)
    {
    }

    // Reads a row name, optionally followed by options in parentheses, as
    // in "SE05(bsh=4M)".  Returns a new builder owned by the caller and
    // sets *error to null, or returns null and points *error at the fault:
    // just after a '(' that is never closed, at the option item that does
    // not parse, or at the start of a name that no row has.
    static emptiness_check_builder* parse(const char* text,
                                          const char** error);

    // A new check on a, owned by the caller, with a copy of the options.
    emptiness_check* make_check(const tgba* a) const;

    unsigned min_acceptance_sets() const { return entry_->min_acceptance_sets; }
    unsigned max_acceptance_sets() const { return entry_->max_acceptance_sets; }
    const char* name() const { return entry_->name; }
    const option_values& options() const { return options_; }

  private:
    option_values options_;
    const emptiness_check_registry_entry* entry_;
  };

  // An accepting lasso: a prefix from the initial state, then a cycle
  // repeated forever.  The run owns its states and gives them back when it
  // is destroyed.
  struct tgba_run
  {
    struct step
    {
      const state* s;
      // The condition and the acceptance conditions of the transition
      // from s to the state of the next step.
      bdd label;
      bdd acc;
    };

    using steps = std::list<step>;

    steps prefix;
    steps cycle;

    tgba_run() = default;
    tgba_run(const tgba_run& other);
    tgba_run& operator=(const tgba_run& other);
    ~tgba_run();

  private:
    void release_states();
    void copy_steps(const tgba_run& other);
  };

  // "Prefix:" and "Cycle:" with two lines per step: the state's text, then
  // the label and the acceptance conditions of its transition.
  std::ostream& write_run(std::ostream& os, const tgba* a, const tgba_run* run);

  // An automaton whose only words are those that follow the lasso: one
  // state per distinct run state, named "text (k)" in the order the walk
  // meets them.  The caller owns it; it shares the dictionary of a.
  tgba_explicit_string* run_to_automaton(const tgba* a, const tgba_run* run);
}
