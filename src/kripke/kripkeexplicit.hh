#pragma once

#include "kripke/kripke.hh"
#include "ltlast/formula.hh"
#include "tgba/state.hh"

#include <bdd.h>

#include <list>
#include <map>
#include <string>

namespace vesk
{
  class bdd_dict;

  // A state of an explicit Kripke structure: its condition and its
  // successors, in the order they were added (repeats allowed).  The
  // structure owns its states, so duplicate() returns the state itself and
  // release() does nothing.
  class state_kripke : public state
  {
  public:
    using successor_list_t = std::list<const state_kripke*>;

    state_kripke();
    state_kripke(const state_kripke&) = delete;
    state_kripke& operator=(const state_kripke&) = delete;
    ~state_kripke() override;

    // 0 for the same object, otherwise the sign of the distance between
    // the two objects in memory.
    int compare(const state* other) const override;
    std::size_t hash_value() const override;
    state* duplicate() const override;
    void release() const override;

    bdd condition() const { return bdd_; }
    void add_condition(const bdd& b);
    void add_successor(const state_kripke* to_add);
    const successor_list_t& successor_list() const { return succ_list_; }

  private:
    bdd bdd_;
    successor_list_t succ_list_;
  };

  class kripke_explicit_succ_iterator final : public kripke_succ_iterator
  {
  public:
    kripke_explicit_succ_iterator(const state_kripke* s, const bdd& cond);

    void to_first() override;
    void to_next() override;
    bool done() const override;
    state* destination() const override;

  private:
    const state_kripke* state_;
    state_kripke::successor_list_t::const_iterator pos_;
  };

  // A Kripke structure of named states, grown state by state and never
  // shrunk.  The first state added becomes the initial state unless the
  // constructor was given one.
  class kripke_explicit : public kripke
  {
  public:
    using name_state_map = std::map<std::string, state_kripke*>;
    using state_name_map = std::map<const state_kripke*, std::string>;

    explicit kripke_explicit(bdd_dict* dict);
    // init is neither named nor owned by the structure.
    kripke_explicit(bdd_dict* dict, state_kripke* init);
    ~kripke_explicit() override;

    // Null while the structure has no state.
    state* initial_state() const override;
    tgba_succ_iterator*
    successors(const state* s, const state* global_state = nullptr,
               const tgba* global_automaton = nullptr) const override;
    bdd_dict* get_dict() const override;
    std::string state_to_string(const state* s) const override;
    bdd condition_of_state(const state* s) const override;

    bdd condition_of_named_state(const std::string& name) const;
    const state_name_map& state_names() const { return sn_nodes_; }

    // The structure takes s over and returns true, unless the name is
    // already taken: then nothing changes, s stays the caller's and the
    // answer is false.
    bool add_state(const std::string& name, state_kripke* s);
    // A new state without condition or successor, unless the name exists.
    void add_state(const std::string& name);

    void add_transition(state_kripke* source, const state_kripke* dest);
    void add_transition(const std::string& source,
                        const state_kripke* dest);
    // The destination is created when its name is new.
    void add_transition(const std::string& source, const std::string& dest);

    void add_condition(const bdd& b, state_kripke* s);
    void add_condition(const bdd& b, const std::string& name);
    // The structure claims the variables of f; takes over the reference of
    // f.
    void add_condition(const ltl::formula* f, const std::string& name);

  private:
    state_kripke* named_state(const std::string& name) const;

    bdd_dict* dict_;
    state_kripke* init_;
    name_state_map ns_nodes_;
    state_name_map sn_nodes_;
  };
}
