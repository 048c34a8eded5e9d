#pragma once

#include "ltlast/formula.hh"
#include "ltlast/visitor.hh"
#include "ltlvisit/postfix.hh"
#include "misc/bdd_id_less.hh"
#include "tgba/tgbaexplicit.hh"

#include <bdd.h>

#include <cstddef>
#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

namespace vesk
{
  class bdd_dict;

  // The BDD variables of one translation.  Every dictionary variable is
  // claimed with this object as owner; the cubes tell the kinds apart.
  class translation_vars
  {
  public:
    explicit translation_vars(bdd_dict* d);
    translation_vars(const translation_vars&) = delete;
    translation_vars& operator=(const translation_vars&) = delete;
    ~translation_vars();

    int next_var_of(const ltl::formula* f);
    int add_prop_var(const ltl::formula* p);
    int add_promise_var(const ltl::formula* g);
    int add_constraint_var(const ltl::formula* c);
    int add_reset_var(const ltl::formula* reset, int kind);
    // Registers the reset of a clock with the kind the clock tables give.
    int add_clock_reset_var(int clock);
    // Registers the reset of every clock of f and gives the conjunction of
    // their literals.
    bdd clock_resets_of(const ltl::formula* f);
    // The same for the clocks of f whose reset literal is inverted (it
    // lets the clock run on): those of until with an upper bound and of
    // release with a lower bound.
    bdd inverted_clock_resets_of(const ltl::formula* f);

    // A new reference to the formula of var.
    ltl::formula* lookup_var_formula(int var) const;
    ltl::formula* cube_as_formula(bdd cube) const;
    ltl::formula* bdd_as_disjunction(bdd b) const;

    void attach_promises(tgba_explicit_formula* aut, bdd promises,
                         explicit_transition& t) const;

    bdd_dict* dict;
    std::map<const ltl::formula*, int> next_var_map;
    std::map<int, const ltl::formula*> next_formula_map;
    bdd promise_cube = bddtrue;
    bdd prop_cube = bddtrue;
    bdd constraint_cube = bddtrue;
    bdd direct_reset_cube = bddtrue;
    bdd inverted_reset_cube = bddtrue;
    bdd next_cube = bddtrue;

  private:
    ltl::formula* literal_formula(int var, bool negative) const;
    bdd resets_of(const ltl::formula* f, bool inverted_only);
  };

  // Translates a formula into what it demands of the current step.
  class ltl_trad_visitor : public ltl::const_visitor
  {
  public:
    explicit ltl_trad_visitor(translation_vars* v) : v_(v) {}
    ~ltl_trad_visitor() override = default;

    void handle(const ltl::atomic_prop* node) override;
    void handle(const ltl::constant* node) override;
    void handle(const ltl::binop* node) override;
    void handle(const ltl::unop* node) override;
    void handle(const ltl::multop* node) override;
    void handle(const ltl::atomic_clock_constraint* node) override;
    void handle(const ltl::clock_reset* node) override;
    void handle(const ltl::timed_next* node) override;
    void handle(const ltl::tbinop* node) override;
    void handle(const ltl::automatop* node) override;

    const bdd& result() const { return res_; }

  private:
    bdd next(const ltl::formula* f);
    bdd promise(const ltl::formula* f);
    bdd translate(const ltl::formula* f);
    bdd timed_rule(const ltl::tbinop* f, const ltl::formula* timed,
                   bool first_step);

    translation_vars* v_;
    bdd res_ = bddfalse;
  };

  bdd translate_subformula(translation_vars& v, const ltl::formula* f);

  // Collects the promise of every eventuality of a formula.
  class ltl_promise_visitor : public ltl::postfix_visitor
  {
  public:
    explicit ltl_promise_visitor(translation_vars* v) : v_(v) {}

    using ltl::postfix_visitor::after_children;
    void after_children(ltl::tbinop* node) override;
    void after_children(ltl::unop* node) override;
    void after_children(ltl::binop* node) override;

    bdd all_promises = bddtrue;

  private:
    void add(const ltl::formula* g);

    translation_vars* v_;
  };

  // Whether a fair loop may close through a formula without any promise.
  class ltl_possible_fair_loop_visitor : public ltl::const_visitor
  {
  public:
    ~ltl_possible_fair_loop_visitor() override = default;

    void handle(const ltl::atomic_prop* node) override;
    void handle(const ltl::constant* node) override;
    void handle(const ltl::binop* node) override;
    void handle(const ltl::unop* node) override;
    void handle(const ltl::multop* node) override;
    void handle(const ltl::atomic_clock_constraint* node) override;
    void handle(const ltl::clock_reset* node) override;
    void handle(const ltl::timed_next* node) override;
    void handle(const ltl::tbinop* node) override;
    void handle(const ltl::automatop* node) override;

    bool result() const { return flag_; }

  private:
    bool flag_ = false;
  };

  // Whole state formulas, translated once per translation.
  class state_translator
  {
  public:
    state_translator(translation_vars& v, bool fair_loop_approx,
                     bdd all_promises);
    state_translator(const state_translator&) = delete;
    state_translator& operator=(const state_translator&) = delete;
    ~state_translator();

    bdd translation_of(const ltl::formula* f, bool* is_new = nullptr);
    // The first formula whose translation was b (not shared); b must be
    // the translation of some formula.
    const ltl::formula* representative_of(const bdd& b) const;

    bdd all_promises;
    bool fair_loop_approx;

  private:
    ltl_trad_visitor trad_;
    std::map<const ltl::formula*, bdd> translations_;
    std::unordered_map<const ltl::formula*, bool, ltl::formula_ptr_hash>
      fair_loop_flags_;
    std::map<bdd, const ltl::formula*, bdd_id_less> b2f_;
  };

  // The successors of one state: destination -> (promises and resets ->
  // condition).  A chained hash table of our own, because the order of the
  // transitions is the order in which it is read: 11 buckets at first,
  // grown through the standard library's prime list at load factor 1,
  // entries pushed at the front of their chain, read bucket by bucket.
  class successor_map
  {
  public:
    using condition_map = std::map<bdd, bdd, bdd_id_less>;

    // Shaped like the pair of a map: destination and its conditions.
    struct entry
    {
      const ltl::formula* first;
      condition_map second;
      entry* next;
    };

    successor_map();
    successor_map(const successor_map&) = delete;
    successor_map& operator=(const successor_map&) = delete;

    entry* find(const ltl::formula* f);
    // f must not be in the map yet.
    condition_map& insert(const ltl::formula* f);
    std::size_t size() const { return size_; }
    std::size_t bucket_count() const { return buckets_.size(); }

    // Entries in reading order.
    template<class F>
    void
    for_each(F fun)
    {
      for (entry* head: buckets_)
        for (entry* e = head; e; e = e->next)
          fun(*e);
    }

  private:
    void grow();

    std::vector<entry*> buckets_;
    std::deque<entry> storage_;
    std::size_t size_ = 0;
  };

  // Takes over the caller's reference of dest.
  void add_successor(translation_vars& v, successor_map& m, const bdd& label,
                     const ltl::formula* dest);
}
