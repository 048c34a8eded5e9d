#pragma once

#include "ltlast/formula.hh"
#include "misc/accconv.hh"
#include "misc/hashfunc.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddsupport.hh"
#include "tgba/formula2bdd.hh"
#include "tgba/resetcube.hh"
#include "tgba/sba.hh"
#include "tgba/tgba.hh"

#include <bdd.h>

#include <cassert>
#include <list>
#include <map>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace vesk
{
  // One transition of an explicit automaton, stored by value in its
  // source's list.
  struct explicit_transition
  {
    bdd condition = bddtrue;
    bdd acceptance_conditions = bddfalse;
    const state* destination = nullptr;
  };

  // A state of an explicit automaton: its label and the list of its
  // outgoing transitions, in insertion order.  The automaton owns it, so
  // duplicate() returns the state itself and release() does nothing.
  template <typename Label, typename LabelHash>
  class state_explicit : public state
  {
  public:
    using label_t = Label;
    using label_hash_t = LabelHash;
    using transitions_t = std::list<explicit_transition>;

    explicit state_explicit(const Label& l) : label_(l) {}
    state_explicit(const state_explicit&) = delete;
    state_explicit& operator=(const state_explicit&) = delete;
    ~state_explicit() override = default;

    int
    compare(const state* other) const override
    {
      // Hash lookups compare a state with itself most of the time: answer
      // that before the costlier type check.
      if (other == this)
        return 0;
      const state_explicit* s = dynamic_cast<const state_explicit*>(other);
      assert(s);
      return this < s ? 1 : -1;
    }

    std::size_t
    hash_value() const override
    {
      return reinterpret_cast<std::size_t>(this);
    }

    state*
    duplicate() const override
    {
      return const_cast<state_explicit*>(this);
    }

    void
    release() const override
    {
    }

    const Label& label() const { return label_; }
    transitions_t& transitions() { return transitions_; }
    const transitions_t& transitions() const { return transitions_; }

  private:
    transitions_t transitions_;
    Label label_;
  };

  class state_explicit_number : public state_explicit<int, identity_hash>
  {
  public:
    using state_explicit::state_explicit;
    static const int default_label;
  };

  class state_explicit_string
    : public state_explicit<std::string, std::hash<std::string>>
  {
  public:
    using state_explicit::state_explicit;
    static const std::string default_label;
  };

  // The automaton holds one reference per formula label.
  class state_explicit_formula
    : public state_explicit<const ltl::formula*, ltl::formula_ptr_hash>
  {
  public:
    using state_explicit::state_explicit;
    static const ltl::formula* const default_label;
  };

  // The default printers of the three label kinds.
  std::string explicit_label_text(int label);
  std::string explicit_label_text(const std::string& label);
  std::string explicit_label_text(const ltl::formula* label);

  template <typename State>
  class tgba_explicit_succ_iterator final : public tgba_succ_iterator
  {
  public:
    explicit tgba_explicit_succ_iterator(State* s)
      : start_(s), i_(s->transitions().end())
    {
    }

    void to_first() override { i_ = start_->transitions().begin(); }
    void to_next() override { ++i_; }
    bool done() const override { return i_ == start_->transitions().end(); }

    state*
    destination() const override
    {
      assert(!done());
      const State* res = dynamic_cast<const State*>(i_->destination);
      assert(res);
      return res->duplicate();
    }

    bdd
    transition_condition() const override
    {
      assert(!done());
      return i_->condition;
    }

    bdd
    transition_acceptance() const override
    {
      assert(!done());
      return i_->acceptance_conditions;
    }

    // The record under the iterator, modifiable in place.
    explicit_transition&
    current_transition() const
    {
      assert(!done());
      return *i_;
    }

  private:
    State* start_;
    typename State::transitions_t::iterator i_;
  };

  // The explicit automaton: states found by label, each with its list of
  // transitions.  The first state created is the initial state.  Type is
  // the interface it implements (tgba or sba).
  template <typename State, typename Type>
  class explicit_graph : public Type
  {
  public:
    using state_t = State;
    using label_t = typename State::label_t;
    using transition = explicit_transition;

    explicit explicit_graph(bdd_dict* dict)
      : init_state_(nullptr), dict_(dict), all_acceptance_cache_(bddfalse),
        all_acceptance_conditions_computed_(false),
        neg_acceptance_conditions_(bddtrue)
    {
    }

    ~explicit_graph() override
    {
      if constexpr (std::is_same_v<label_t, const ltl::formula*>)
        for (auto& [label, s] : label_map_)
          label->release();
      dict_->release_all_vars_of(this);
      // The states go away with label_map_, before the base destructor
      // could release the cached ones.
      this->forget_cached_states();
      sl_.clear();
      label_map_.clear();
    }

    // The state of label l, created (with no transition) when absent.  A
    // formula label passes the caller's reference to the automaton when a
    // state is created; otherwise the reference stays with the caller.
    State*
    intern_state(const label_t& l)
    {
      auto [i, inserted] = label_map_.try_emplace(l, l);
      State* s = &i->second;
      if (inserted)
        {
          sl_.emplace(s, l);
          if (!init_state_)
            init_state_ = s;
        }
      return s;
    }

    transition&
    append_transition(State* source, const State* dest)
    {
      auto& list = source->transitions();
      list.emplace_back();
      list.back().destination = dest;
      return list.back();
    }

    // The source label is interned first.
    transition&
    append_transition(const label_t& source, const label_t& dest)
    {
      State* s = intern_state(source);
      State* d = intern_state(dest);
      return append_transition(s, d);
    }

    // Takes over the reference of f.
    void
    conjoin_condition(transition& t, const ltl::formula* f)
    {
      t.condition &= bdd_of_formula(f, dict_, this);
      f->release();
    }

    void
    conjoin_condition(transition& t, const bdd& b)
    {
      t.condition &= b;
    }

    bool
    has_acceptance_condition(const ltl::formula* f) const
    {
      return dict_->holds_acceptance_var(f, this);
    }

    // Takes over the reference of f.  Existing transitions are patched so
    // that their sets stay minterms over the enlarged set of variables.
    void
    introduce_acceptance_condition(const ltl::formula* f)
    {
      bdd v = bdd_ithvar(dict_->claim_acceptance_var(f, this));
      f->release();
      neg_acceptance_conditions_ &= !v;
      for (auto& [label, s] : label_map_)
        for (transition& t : s.transitions())
          t.acceptance_conditions &= !v;
      all_acceptance_conditions_computed_ = false;
    }

    // The minterm of f; takes over the reference of f.
    bdd
    acceptance_condition_of(const ltl::formula* f) const
    {
      assert(this->has_acceptance_condition(f));
      bdd v = bdd_ithvar(dict_->acc_map.find(f)->second);
      f->release();
      return v & bdd_exist(neg_acceptance_conditions_, v);
    }

    // Takes over the reference of f.
    void
    mark_transition_acceptance(transition& t, const ltl::formula* f)
    {
      if (!has_acceptance_condition(f))
        introduce_acceptance_condition(f->share());
      t.acceptance_conditions |= acceptance_condition_of(f);
    }

    // Takes the acceptance conditions of a over, on an automaton that has
    // none yet.
    void
    import_acceptance_conditions(const tgba* a)
    {
      import_acceptance_conditions(a->negated_acceptance_conditions());
    }

    // The same from the other automaton's negated acceptance conditions.
    void
    import_acceptance_conditions(const bdd& n)
    {
      assert(neg_acceptance_conditions_ == bddtrue);
      assert(all_acceptance_conditions_computed_ == false);
      dict_->claim_acceptance_vars_in(n, this);
      neg_acceptance_conditions_ = n;
    }

    void
    adopt_acceptance_conditions(const bdd& all)
    {
      assert(neg_acceptance_conditions_ == bddtrue);
      assert(all_acceptance_conditions_computed_ == false);
      dict_->claim_acceptance_vars_in(support_cube(all), this);
      neg_acceptance_conditions_ = neg_acc_from_minterms(all);
      all_acceptance_cache_ = all;
      all_acceptance_conditions_computed_ = true;
    }

    // Registers the acceptance variables of acc for this automaton, adds
    // them to its set and ORs acc into the transition.
    void
    add_acceptance_conditions(transition& t, const bdd& acc)
    {
      bdd sup = support_cube(acc);
      dict_->claim_acceptance_vars_in(sup, this);
      bdd neg = neg_acceptance_conditions_;
      for (bdd v = sup; v != bddtrue; v = bdd_high(v))
        neg &= bdd_nithvar(bdd_var(v));
      if (neg != neg_acceptance_conditions_)
        {
          neg_acceptance_conditions_ = neg;
          // A new variable makes the cached set stale.
          all_acceptance_conditions_computed_ = false;
        }
      t.acceptance_conditions |= acc;
    }

    const label_t&
    get_label(const state* s) const
    {
      const State* se = dynamic_cast<const State*>(s);
      assert(se);
      auto i = sl_.find(se);
      assert(i != sl_.end());
      return i->second;
    }

    // The record under an explicit successor iterator of this automaton.
    transition&
    transition_at(const tgba_succ_iterator* si) const
    {
      auto tmp = dynamic_cast<const tgba_explicit_succ_iterator<State>*>(si);
      assert(tmp);
      return tmp->current_transition();
    }

    // Per state, transitions with the same destination, the same
    // acceptance conditions and the same clock resets become the first of
    // them, carrying the disjunction of their conditions.  Transitions
    // that reset different clocks stay apart: their disjunction would no
    // longer say which clocks the transition resets.
    void
    fuse_parallel_transitions()
    {
      // The key holds its BDDs, so that no node number it compares is
      // freed and reused while the state is fused.
      struct fuse_key
      {
        bdd acceptance;
        bdd resets;
        bool
        operator<(const fuse_key& o) const
        {
          return std::pair(acceptance.id(), resets.id())
            < std::pair(o.acceptance.id(), o.resets.id());
        }
      };
      using acc_map = std::map<fuse_key, transition*>;
      using dest_map = std::unordered_map<const state*, acc_map,
                                          pointer_hash>;
      for (auto& [label, s] : label_map_)
        {
          dest_map dests;
          auto& list = s.transitions();
          const state* last_dest = nullptr;
          acc_map* last_entry = nullptr;
          for (auto t = list.begin(); t != list.end();)
            {
              if (!last_entry || t->destination != last_dest)
                {
                  last_dest = t->destination;
                  last_entry = &dests[last_dest];
                }
              fuse_key key{t->acceptance_conditions,
                           reset_cube(t->condition, dict_)};
              auto [u, fresh] = last_entry->emplace(key, &*t);
              if (fresh)
                {
                  ++t;
                  continue;
                }
              u->second->condition |= t->condition;
              t = list.erase(t);
            }
        }
    }

    std::size_t state_count() const { return sl_.size(); }

    // The tgba interface.

    state*
    initial_state() const override
    {
      if (!init_state_)
        const_cast<explicit_graph*>(this)->intern_state(State::default_label);
      return init_state_;
    }

    tgba_succ_iterator*
    successors(const state* in, const state* = nullptr,
               const tgba* = nullptr) const override
    {
      const State* s = dynamic_cast<const State*>(in);
      assert(s);
      // The automaton owns its states, so it may hand out its own.
      return new tgba_explicit_succ_iterator<State>(const_cast<State*>(s));
    }

    bdd_dict* get_dict() const override { return dict_; }

    bdd
    all_acceptance_conditions() const override
    {
      if (!all_acceptance_conditions_computed_)
        {
          all_acceptance_cache_ =
            acc_minterms_from_neg(neg_acceptance_conditions_);
          all_acceptance_conditions_computed_ = true;
        }
      return all_acceptance_cache_;
    }

    bdd
    negated_acceptance_conditions() const override
    {
      return neg_acceptance_conditions_;
    }

  protected:
    bdd
    compute_condition_union(const state* in) const override
    {
      const State* s = dynamic_cast<const State*>(in);
      assert(s);
      bdd res = bddfalse;
      for (const transition& t : s->transitions())
        res |= t.condition;
      return res;
    }

    bdd
    compute_condition_variables(const state* in) const override
    {
      const State* s = dynamic_cast<const State*>(in);
      assert(s);
      bdd res = bddtrue;
      for (const transition& t : s->transitions())
        res &= support_cube(t.condition);
      return res;
    }

    // States never move while the automaton lives: transitions and
    // callers hold plain pointers to them.
    std::unordered_map<label_t, State, typename State::label_hash_t>
      label_map_;
    std::unordered_map<const State*, label_t, pointer_hash> sl_;
    State* init_state_;
    bdd_dict* dict_;
    mutable bdd all_acceptance_cache_;
    mutable bool all_acceptance_conditions_computed_;
    bdd neg_acceptance_conditions_;
  };

  template <typename State>
  class tgba_explicit : public explicit_graph<State, tgba>
  {
  public:
    using explicit_graph<State, tgba>::explicit_graph;
  };

  // The state-based variant: a state is accepting when its first
  // transition carries every acceptance condition.
  template <typename State>
  class sba_explicit : public explicit_graph<State, sba>
  {
  public:
    using explicit_graph<State, sba>::explicit_graph;

    bool
    is_accepting_state(const state* s) const override
    {
      const State* st = dynamic_cast<const State*>(s);
      assert(st);
      if (st->transitions().empty())
        return false;
      return st->transitions().front().acceptance_conditions
        == this->all_acceptance_conditions();
    }
  };

  // An explicit automaton with its label printer.
  template <typename Graph, typename State>
  class explicit_conf : public Graph
  {
  public:
    using label_t = typename State::label_t;
    using to_string_func_t = std::string (*)(const label_t&);

    explicit explicit_conf(bdd_dict* dict)
      : Graph(dict), to_string_func_(&default_text)
    {
    }

    std::string
    state_to_string(const state* s) const override
    {
      const label_t& l = this->get_label(s);
      assert(to_string_func_);
      return to_string_func_(l);
    }

  private:
    static std::string
    default_text(const label_t& l)
    {
      return explicit_label_text(l);
    }

    to_string_func_t to_string_func_;
  };

  using tgba_explicit_number =
    explicit_conf<tgba_explicit<state_explicit_number>, state_explicit_number>;
  using tgba_explicit_string =
    explicit_conf<tgba_explicit<state_explicit_string>, state_explicit_string>;
  using tgba_explicit_formula =
    explicit_conf<tgba_explicit<state_explicit_formula>,
                  state_explicit_formula>;
  using sba_explicit_number =
    explicit_conf<sba_explicit<state_explicit_number>, state_explicit_number>;
}
