#pragma once

#include "ltlast/formula.hh"
#include "ltlvisit/tostring.hh"
#include "misc/hashfunc.hh"
#include "tgba/bdddict.hh"
#include "tgba/state.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"

#include <bdd.h>

#include <cassert>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace vesk
{
  // A transition-based alternating automaton seen as a tgba.  Each state
  // owns a list of transitions; a transition leads to a set of states that
  // must all be followed, and a list of several transitions is a
  // nondeterministic choice.  A state of the tgba is a set of states; its
  // successors choose one transition of every member and combine them.  A
  // transition carries acceptance marks, and reports as its acceptance
  // conditions the conditions it is not marked with.
  class taa_tgba : public tgba
  {
  public:
    struct transition;

    // States number themselves in creation order, which orders the
    // members of every set.
    class state
    {
    public:
      explicit state(unsigned serial) : serial_(serial) {}
      state(const state&) = delete;
      state& operator=(const state&) = delete;

      std::vector<transition*>& transitions() { return transitions_; }
      const std::vector<transition*>& transitions() const
      {
        return transitions_;
      }
      unsigned serial() const { return serial_; }

    private:
      std::vector<transition*> transitions_;
      unsigned serial_;
    };

    struct state_order
    {
      bool
      operator()(const state* l, const state* r) const
      {
        return l->serial() < r->serial();
      }
    };

    using state_set = std::set<const state*, state_order>;

    struct transition
    {
      bdd condition;
      // Marks combine by disjunction of their variables.
      bdd acceptance_conditions;
      const state_set* destination;
    };

    explicit taa_tgba(bdd_dict* dict);
    ~taa_tgba() override;

    vesk::state* initial_state() const override;
    tgba_succ_iterator*
    successors(const vesk::state* local_state,
               const vesk::state* global_state = nullptr,
               const tgba* global_automaton = nullptr) const override;
    bdd_dict* get_dict() const override;
    bdd all_acceptance_conditions() const override;
    bdd negated_acceptance_conditions() const override;

    // The transition reads f too; its variables are claimed by the
    // automaton.  Takes over the reference of f.
    void conjoin_condition(transition* t, const ltl::formula* f);

  protected:
    // Every letter of a successor satisfies one transition of every
    // member: the conjunction, over the members, of the disjunction of
    // their transitions' conditions (true for the empty set).
    bdd compute_condition_union(const vesk::state* s) const override;
    bdd compute_condition_variables(const vesk::state* s) const override;

    // A new set, owned by the automaton.
    state_set* new_state_set();
    state* new_state();
    // The mark f on t; takes over the reference of f.
    void mark_transition(transition* t, const ltl::formula* f);

    bdd_dict* dict_;
    mutable bdd all_acceptance_conditions_;
    mutable bool all_acceptance_computed_;
    bdd neg_acceptance_conditions_;
    const state_set* init_;
    std::vector<state_set*> state_sets_;

  private:
    unsigned state_count_;
  };

  // A state of a taa_tgba: a set of its states, owned or not.
  class set_state final : public state
  {
  public:
    set_state(const taa_tgba::state_set* s, bool owns_set);
    set_state(const set_state&) = delete;
    set_state& operator=(const set_state&) = delete;

    // Smaller sets first, then the first differing members in set order.
    int compare(const state* other) const override;
    std::size_t hash_value() const override;
    state* duplicate() const override;

    const taa_tgba::state_set* members() const { return set_; }

  private:
    ~set_state() override;

    const taa_tgba::state_set* set_;
    bool owns_set_;
  };

  // The combined transitions of a set of states, computed at once.
  class taa_succ_iterator final : public tgba_succ_iterator
  {
  public:
    taa_succ_iterator(const taa_tgba::state_set* s, const bdd& all_acc);
    taa_succ_iterator(const taa_succ_iterator&) = delete;
    taa_succ_iterator& operator=(const taa_succ_iterator&) = delete;
    ~taa_succ_iterator() override;

    void to_first() override;
    void to_next() override;
    bool done() const override;
    // A state on a copy of the destination set, which it owns.
    state* destination() const override;
    bdd transition_condition() const override;
    // The conditions the transition's marks do not cover.
    bdd transition_acceptance() const override;

  private:
    // Adds t, or merges it into a kept transition to the same set.
    void keep(taa_tgba::transition* t);

    struct set_state_hash
    {
      std::size_t operator()(const set_state* s) const
      {
        return s->hash_value();
      }
    };
    struct set_state_equal
    {
      bool operator()(const set_state* l, const set_state* r) const
      {
        return l->compare(r) == 0;
      }
    };

    std::vector<taa_tgba::transition*> transitions_;
    std::vector<taa_tgba::transition*>::const_iterator pos_;
    bdd all_acc_;
    std::unordered_map<const set_state*, std::vector<taa_tgba::transition*>,
                       set_state_hash, set_state_equal>
      seen_;
  };

  // A taa_tgba whose states are named by labels, used in state texts
  // "{l1,l2}".  States, transitions and sets come in through
  // set_init_state and create_transition; conditions and marks through
  // conjoin_condition and add_acceptance_condition.
  template <typename Label, typename LabelHash>
  class taa_tgba_labelled : public taa_tgba
  {
  public:
    using label_t = Label;

    explicit taa_tgba_labelled(bdd_dict* dict) : taa_tgba(dict) {}

    ~taa_tgba_labelled() override
    {
      for (auto& [label, s] : label_state_map_)
        {
          for (transition* t : s->transitions())
            delete t;
          delete s;
        }
      if constexpr (std::is_same_v<Label, const ltl::formula*>)
        for (auto& [label, s] : label_state_map_)
          label->release();
    }

    void
    set_init_state(const Label& label)
    {
      set_init_state(std::vector<Label>{label});
    }

    void
    set_init_state(const std::vector<Label>& labels)
    {
      init_ = add_state_set(labels);
    }

    // A transition from the state of source to the set of the states of
    // dest, with condition true and no mark.  States are created as their
    // labels appear; the caller keeps its labels.
    transition*
    create_transition(const Label& source, const std::vector<Label>& dest)
    {
      state* s = add_state(source);
      auto* t = new transition{bddtrue, bddfalse, add_state_set(dest)};
      s->transitions().push_back(t);
      return t;
    }

    transition*
    create_transition(const Label& source, const Label& dest)
    {
      return create_transition(source, std::vector<Label>{dest});
    }

    // Marks t with the acceptance condition f; takes over the reference
    // of f.
    void
    add_acceptance_condition(transition* t, const ltl::formula* f)
    {
      mark_transition(t, f);
    }

    std::string
    state_to_string(const vesk::state* s) const override
    {
      const set_state* se = dynamic_cast<const set_state*>(s);
      assert(se);
      std::string res = "{";
      const char* sep = "";
      for (const state* m : *se->members())
        {
          auto i2 = state_name_map_.find(m);
          assert(i2 != state_name_map_.end());
          res += sep;
          res += label_text(i2->second);
          sep = ",";
        }
      return res + "}";
    }

    virtual std::string label_text(const Label& label) const = 0;
    virtual Label copy_label(const Label& label) const = 0;

  protected:
    state*
    add_state(const Label& label)
    {
      auto i = label_state_map_.find(label);
      if (i != label_state_map_.end())
        return i->second;
      state* s = new_state();
      Label copy = copy_label(label);
      label_state_map_.emplace(copy, s);
      state_name_map_.emplace(s, copy);
      return s;
    }

    const state_set*
    add_state_set(const std::vector<Label>& labels)
    {
      state_set* res = new_state_set();
      for (const Label& l : labels)
        res->insert(add_state(l));
      return res;
    }

  private:
    std::unordered_map<Label, state*, LabelHash> label_state_map_;
    std::unordered_map<const state*, Label, pointer_hash> state_name_map_;
  };

  class taa_tgba_string final
    : public taa_tgba_labelled<std::string, std::hash<std::string>>
  {
  public:
    using taa_tgba_labelled::taa_tgba_labelled;

    std::string
    label_text(const std::string& label) const override
    {
      return label;
    }

    std::string
    copy_label(const std::string& label) const override
    {
      return label;
    }
  };

  // Each formula label of a state holds one reference.
  class taa_tgba_formula final
    : public taa_tgba_labelled<const ltl::formula*, ltl::formula_ptr_hash>
  {
  public:
    using taa_tgba_labelled::taa_tgba_labelled;

    std::string
    label_text(const ltl::formula* const& label) const override
    {
      return ltl::formula_text(label, false);
    }

    const ltl::formula*
    copy_label(const ltl::formula* const& label) const override
    {
      return label->share();
    }
  };
}
