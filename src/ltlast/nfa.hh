#pragma once

#include <memory>
#include <list>
#include <set>
#include <string>
#include <unordered_map>

namespace vesk::ltl
{
  namespace formula_tree
  {
    struct node;
  }

  // A finite automaton over numbered states whose transitions are labelled
  // by formula templates; the automaton operators apply it to formulas.
  class nfa
  {
  public:
    using ptr = std::shared_ptr<nfa>;
    using label = std::shared_ptr<formula_tree::node>;

    struct state;
    struct transition
    {
      label lbl;
      const state* dst;
    };
    struct state
    {
      std::list<transition> transitions;
    };
    using iterator = std::list<transition>::const_iterator;

    nfa() = default;
    nfa(const nfa&) = delete;
    nfa& operator=(const nfa&) = delete;
    ~nfa();

    // The state of that number, created on first use; the first state
    // created becomes the initial state.
    state* state_numbered(int n);
    void set_initial(int n);
    void add_edge(int src, int dst, const label& lbl);
    void mark_final(int n);

    bool is_final_state(const state* s) const;
    int state_number(const state* s) const;
    const state* initial_state() const;
    bool has_no_final_state() const { return finals_.empty(); }
    unsigned label_arity() const { return arity_; }
    const std::string& name() const { return name_; }
    void rename(const std::string& name) { name_ = name; }

    iterator transitions_begin(const state* s) const;
    iterator transitions_end(const state* s) const;

  private:
    std::unordered_map<int, state*> states_;
    std::unordered_map<const state*, int> si_;
    unsigned arity_ = 0;
    std::string name_;
    state* init_ = nullptr;
    std::set<int> finals_;
  };
}
