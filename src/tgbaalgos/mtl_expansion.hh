#pragma once

#include "ltlast/formula.hh"
#include "ltlast/formula_holder.hh"
#include "ltlvisit/apcollect.hh"
#include "tgba/tgbaexplicit.hh"
#include "tgbaalgos/mtl_tableau.hh"

#include <bdd.h>

#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

namespace vesk
{
  class bdd_dict;

  // What the two timed translators share around their tableau: the
  // rewritten input, the registry and the state translator, the one-hot
  // event encoding of "-U", the pending states, the making of transitions
  // from a state's successor map, and the closing of the automaton.  They
  // differ only in how a state's translation becomes successors.
  class timed_expansion
  {
  public:
    timed_expansion(const ltl::formula* f, bdd_dict* dict,
                    bool fair_loop_approx,
                    const ltl::proposition_set* unobservable_props,
                    int reduce_options,
                    const ltl::proposition_set* observable_props,
                    bool one_transition_per_cube);
    timed_expansion(const timed_expansion&) = delete;
    timed_expansion& operator=(const timed_expansion&) = delete;
    ~timed_expansion();

    // Takes the smallest pending formula (by serial number) with its
    // reference, or nothing when none is left.
    ltl::formula_holder next_pending();

    // The translation of a state, with the unobservable self-loop.
    bdd state_translation(const ltl::formula* now);
    // The variables of the events and clock constraints of res, and the
    // letters res allows over them.
    bdd letter_vars_of(const bdd& res) const;
    bdd letters_of(const bdd& res) const;

    // The reset fix-up: afterwards every reset literal of the label means
    // that its clock is reset.
    bdd fix_resets(const bdd& label, const ltl::formula* dest);
    // Reduces dest with the caller's options less the containment ones;
    // nothing when the destination became false.
    ltl::formula_holder reduce_destination(ltl::formula_holder dest);
    // The first formula with the same translation as dest (taking dest's
    // reference and giving one of the representative).
    const ltl::formula* representative(ltl::formula_holder dest);

    // Turns a state's successor map into its transitions and puts the new
    // destinations into the pending set.  With merged_labels (labels that
    // join the promises and resets of several alternatives) or with
    // unobservable events, true may be reached under several keys: their
    // conditions are joined, since true runs no clock and every transition
    // to it carries every acceptance condition anyway.
    void make_transitions(const ltl::formula* now, successor_map& succ,
                          bool merged_labels = false);

    // Expands every pending state: each letter of its translation, each
    // cube of a letter, then the transitions of its successor map.  The
    // reset fix-up runs when fix_clock_resets is set.
    void expand_states(bool enumerate_letters, bool merge_equivalent_states,
                       bool merge_by_label, bool fix_clock_resets = true);

    // Complements the acceptance, fills the dictionary's cubes and clock
    // names when publish_events is set, drops the registry and hands the
    // automaton over.
    tgba_explicit_formula* finish(bool publish_events = true);

    translation_vars& vars() { return *vars_; }
    state_translator& states() { return *states_; }

  private:
    void encode_events(const ltl::formula* f,
                       const ltl::proposition_set* unobservable_props,
                       const ltl::proposition_set* observable_props);
    void add_state(const ltl::formula* f);
    void make_edges(const ltl::formula* now, const ltl::formula* dest,
                    const bdd& cond, const bdd* promises);
    explicit_transition& new_transition(const ltl::formula* now,
                                        const ltl::formula* dest);

    bdd_dict* dict_;
    bool fair_loop_approx_;
    bool unobservable_;
    unsigned destination_reduce_options_;
    bool one_transition_per_cube_;
    std::unique_ptr<translation_vars> vars_;
    std::unique_ptr<state_translator> states_;
    bdd obs_ = bddfalse;
    bdd unobs_ = bddfalse;
    bdd any_event_ = bddfalse;
    std::unique_ptr<tgba_explicit_formula> aut_;
    std::set<const ltl::formula*, ltl::formula_ptr_order> pending_;
    std::unordered_set<const ltl::formula*> states_made_;
    std::vector<explicit_transition*> transitions_;
  };
}
