#pragma once

// Hand-built automata for the tests of the automaton model.

#include "ltlast/formula_holder.hh"
#include "support/formulas.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddsupport.hh"
#include "tgba/tgba.hh"

#include <bdd.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace vesk::test
{
  // The variable of proposition name in d, claimed for owner.
  inline bdd
  prop_var(bdd_dict& d, const std::string& name, const void* owner)
  {
    ltl::formula* f = prop(name);
    int v = d.claim_proposition_var(f, owner);
    f->release();
    return bdd_ithvar(v);
  }

  // The variable of acceptance condition name in d, claimed for owner.
  inline bdd
  acc_var(bdd_dict& d, const std::string& name, const void* owner)
  {
    ltl::formula* f = prop(name);
    int v = d.claim_acceptance_var(f, owner);
    f->release();
    return bdd_ithvar(v);
  }

  // The variable of acceptance condition name, already registered in d.
  inline bdd
  registered_acc_var(const bdd_dict& d, const std::string& name)
  {
    ltl::formula_holder f(prop(name));
    return bdd_ithvar(d.acc_map.at(f.get()));
  }

  struct graph_edge
  {
    int src;
    int dst;
    bdd cond = bddtrue;
    bdd acc = bddfalse;
  };

  // An on-the-fly automaton over a fixed graph of numbered states.  Every
  // query allocates a new state and release() deletes it, so a state that
  // is given back twice is a double free and one never given back shows in
  // live().
  class graph_automaton : public tgba
  {
  public:
    graph_automaton(bdd_dict* dict, int initial, std::vector<graph_edge> edges,
                    bdd all = bddfalse, bdd neg = bddtrue)
      : dict_(dict), initial_(initial), edges_(std::move(edges)), all_(all),
        neg_(neg)
    {
    }

    ~graph_automaton() override
    {
      if (dict_)
        dict_->release_all_vars_of(this);
    }

    class numbered_state final : public state
    {
    public:
      numbered_state(int n, std::shared_ptr<int> live)
        : n_(n), live_(std::move(live))
      {
        ++*live_;
      }
      ~numbered_state() override { --*live_; }

      int
      compare(const state* other) const override
      {
        auto o = dynamic_cast<const numbered_state*>(other);
        return n_ - o->n_;
      }

      std::size_t hash_value() const override { return n_; }
      state*
      duplicate() const override
      {
        return new numbered_state(n_, live_);
      }
      int number() const { return n_; }

    private:
      int n_;
      std::shared_ptr<int> live_;
    };

    state*
    initial_state() const override
    {
      return new numbered_state(initial_, live_);
    }

    tgba_succ_iterator*
    successors(const state* s, const state*, const tgba*) const override
    {
      return new iterator(this, dynamic_cast<const numbered_state*>(s)->number());
    }

    bdd_dict* get_dict() const override { return dict_; }

    std::string
    state_to_string(const state* s) const override
    {
      std::string res = "s";
      res += std::to_string(number_of(s));
      return res;
    }

    bdd
    all_acceptance_conditions() const override
    {
      ++all_queries;
      return all_;
    }
    bdd negated_acceptance_conditions() const override { return neg_; }

    static int
    number_of(const state* s)
    {
      return dynamic_cast<const numbered_state*>(s)->number();
    }

    // States handed out and not given back yet.
    int live() const { return *live_; }
    mutable int union_computations = 0;
    mutable int all_queries = 0;

  protected:
    bdd
    compute_condition_union(const state* s) const override
    {
      ++union_computations;
      bdd res = bddfalse;
      for (const graph_edge& e : edges_)
        if (e.src == number_of(s))
          res |= e.cond;
      return res;
    }

    bdd
    compute_condition_variables(const state* s) const override
    {
      bdd res = bddtrue;
      for (const graph_edge& e : edges_)
        if (e.src == number_of(s))
          res &= support_cube(e.cond);
      return res;
    }

  private:
    class iterator final : public tgba_succ_iterator
    {
    public:
      iterator(const graph_automaton* a, int src) : a_(a), src_(src) {}

      void
      to_first() override
      {
        i_ = 0;
        skip();
      }

      void
      to_next() override
      {
        ++i_;
        skip();
      }

      bool done() const override { return i_ >= a_->edges_.size(); }

      state*
      destination() const override
      {
        return new numbered_state(a_->edges_[i_].dst, a_->live_);
      }

      bdd transition_condition() const override { return a_->edges_[i_].cond; }
      bdd transition_acceptance() const override { return a_->edges_[i_].acc; }

    private:
      void
      skip()
      {
        while (i_ < a_->edges_.size() && a_->edges_[i_].src != src_)
          ++i_;
      }

      const graph_automaton* a_;
      int src_;
      std::size_t i_ = 0;
    };

    bdd_dict* dict_;
    int initial_;
    std::vector<graph_edge> edges_;
    bdd all_;
    bdd neg_;
    // Shared with the states: the automaton base gives back the state it
    // caches for its condition queries after this class is destroyed.
    std::shared_ptr<int> live_ = std::make_shared<int>(0);
  };

  // The shape of random automata: states 0..states-1 (0 is initial),
  // conditions over the propositions, acceptance conditions named by
  // acceptance (each used on some transitions at random).
  struct random_graph_shape
  {
    int states = 3;
    std::vector<std::string> propositions = {"a", "b"};
    std::vector<std::string> acceptance = {};
    // Chance of each ordered pair of states being joined.
    double density = 0.4;
  };

  // A random graph_automaton.  Its variables are claimed for the
  // automaton itself, as an automaton of the library would.
  inline std::unique_ptr<graph_automaton>
  random_graph_automaton(std::mt19937& gen, bdd_dict& d,
                         const random_graph_shape& shape)
  {
    int token = 0;
    std::vector<bdd> props;
    for (const std::string& p: shape.propositions)
      props.push_back(prop_var(d, p, &token));
    std::vector<bdd> vars;
    bdd neg = bddtrue;
    for (const std::string& c: shape.acceptance)
      {
        vars.push_back(acc_var(d, c, &token));
        neg &= !vars.back();
      }
    bdd all = bddfalse;
    std::vector<bdd> minterms;
    for (const bdd& v: vars)
      {
        minterms.push_back(v & bdd_exist(neg, v));
        all |= minterms.back();
      }
    // A random non-empty function of the propositions, as a truth table.
    auto random_condition = [&]() {
      std::size_t rows = std::size_t{1} << props.size();
      std::uniform_int_distribution<unsigned long> pick(1, (1ul << rows) - 1);
      unsigned long table = pick(gen);
      bdd res = bddfalse;
      for (std::size_t r = 0; r < rows; ++r)
        if (table >> r & 1)
          {
            bdd row = bddtrue;
            for (std::size_t k = 0; k < props.size(); ++k)
              row &= (r >> k & 1) ? props[k] : !props[k];
            res |= row;
          }
      return res;
    };
    std::bernoulli_distribution joined(shape.density);
    std::vector<graph_edge> edges;
    for (int i = 0; i < shape.states; ++i)
      for (int j = 0; j < shape.states; ++j)
        if (joined(gen))
          {
            bdd acc = bddfalse;
            for (const bdd& m: minterms)
              if (gen() % 2)
                acc |= m;
            edges.push_back({i, j, random_condition(), acc});
          }
    auto res = std::make_unique<graph_automaton>(&d, 0, std::move(edges),
                                                 all, neg);
    d.claim_all_vars_of(&token, res.get());
    d.release_all_vars_of(&token);
    return res;
  }

  // A transition as the tests list it: the destination's text, the
  // condition and the acceptance conditions.
  struct listed_transition
  {
    std::string dest;
    bdd cond;
    bdd acc;

    bool operator==(const listed_transition&) const = default;
  };

  inline void
  PrintTo(const listed_transition& t, std::ostream* os)
  {
    *os << t.dest << " (condition node " << t.cond.id()
        << ", acceptance node " << t.acc.id() << ")";
  }

  // The transitions leaving s, in the automaton's order.
  inline std::vector<listed_transition>
  transitions_from(const tgba& a, const state* s)
  {
    std::vector<listed_transition> res;
    std::unique_ptr<tgba_succ_iterator> it(a.successors(s));
    for (it->to_first(); !it->done(); it->to_next())
      {
        state* d = it->destination();
        res.push_back({a.state_to_string(d), it->transition_condition(),
                       it->transition_acceptance()});
        d->release();
      }
    return res;
  }
}
