#pragma once

#include "ltlast/formula.hh"
#include "misc/bddalloc.hh"
#include "misc/freelist.hh"

#include <bdd.h>

#include <iosfwd>
#include <map>
#include <set>
#include <string>

namespace vesk
{
  // The one registry of BDD variables shared by every automaton of a run.
  // It maps proposition-like formulas to one variable each, state formulas
  // to a pair of consecutive variables (Now v, Next v+1), acceptance
  // conditions to one variable each, and hands out anonymous variables.
  // Every variable has a set of owners; it goes back to the free list when
  // its last owner releases it.  Variables are numbered in claim order, so
  // the order of the claims fixes the order of every output edge.
  class bdd_dict : public bdd_allocator
  {
  public:
    using formula_var_map = std::map<const ltl::formula*, int>;
    using var_formula_table = std::map<int, const ltl::formula*>;
    using owner_set = std::set<const void*>;
    using ref_map = std::map<int, owner_set>;

    // One owner's view of the free anonymous variables.  When it cannot
    // serve a request it takes fresh numbers from its dictionary and makes
    // them free in every other owner's list as well.
    class anon_free_list : public free_list
    {
    public:
      explicit anon_free_list(bdd_dict* dict = nullptr) : dict_(dict) {}

    protected:
      int obtain_fresh(int n) override;

    private:
      bdd_dict* dict_;
    };

    using anon_map = std::map<const void*, anon_free_list>;

    bdd_dict();
    bdd_dict(const bdd_dict&) = delete;
    bdd_dict& operator=(const bdd_dict&) = delete;
    // Checks that everything was released (a leak stops the program after
    // a report on standard error), then gives every variable back.
    ~bdd_dict() override;

    int claim_proposition_var(const ltl::formula* f, const void* owner);
    int claim_acceptance_var(const ltl::formula* f, const void* owner);
    // The Now variable v of f; its Next variable is v+1.
    int claim_state_var_pair(const ltl::formula* f, const void* owner);
    // A fresh acceptance variable for a copy of the condition acc_var,
    // named after it with "$" and the copy's number.
    int claim_acceptance_copy_var(int acc_var, const void* owner);
    // The first of n consecutive anonymous variables for owner.
    int claim_anonymous_vars(int n, const void* owner);
    void claim_acceptance_vars_in(const bdd& b, const void* owner);
    void claim_proposition_vars_in(const bdd& b, const void* owner);
    // owner becomes an owner of everything other_owner owns.
    void claim_all_vars_of(const void* other_owner, const void* owner);

    void release_var(int var, const void* owner);
    void release_all_vars_of(const void* owner);

    bool holds_proposition_var(const ltl::formula* f,
                               const void* owner) const;
    bool holds_state_var_pair(const ltl::formula* f, const void* owner) const;
    bool holds_acceptance_var(const ltl::formula* f, const void* owner) const;

    // A new reference to the acceptance formula of var.
    const ltl::formula* acceptance_formula_of_var(int var) const;
    // The acceptance formula of the first variable positive on some path.
    const ltl::formula* acceptance_formula_of_minterm(bdd oneacc) const;

    std::ostream& print_tables(std::ostream& os) const;
    std::ostream& print_translation_tables(std::ostream& os) const;

    // Filled by the timed translators, read by the writers.
    bdd var_set;
    bdd cc_var_set;
    std::set<std::string> set_of_clocks;

    formula_var_map now_map;
    var_formula_table now_formula_map;
    formula_var_map var_map;
    var_formula_table var_formula_map;
    formula_var_map acc_map;
    var_formula_table acc_formula_map;
    std::map<int, int> acc_copy_counts;
    bddPair* next_into_now_pair;
    bddPair* now_into_next_pair;
    ref_map var_refs;
    anon_map anon_lists_by_owner;

  private:
    int claim_formula_var(formula_var_map& forward, var_formula_table& back,
                          const ltl::formula* f, const void* owner);
    bool holds(const formula_var_map& m, const ltl::formula* f,
               const void* owner) const;
    void release_var_at(ref_map::iterator i, const void* owner);
    void check_all_released() const;
  };
}
