/*
 * Assigns BDD variable numbers to formulas and records which owners hold each number. A claim
 * looks up or registers the formula in a forward map (formula to variable) and its reverse table,
 * takes numbers from the inherited allocator on first use, and adds the owner to the variable's
 * owner set in var_refs. A release removes the owner; once the set is empty it erases both map
 * entries, gives the numbers back and drops the formula reference. Anonymous variables come from
 * per-owner free lists, which anon_free_list::obtain_fresh keeps in step. Owners are expected to
 * release everything before the dictionary is destroyed, since the destructor reports and asserts
 * on leftovers.
 */
#include "tgba/bdddict.hh"

#include "ltlast/atomic_prop.hh"
#include "ltlast/formula_holder.hh"
#include "ltlvisit/tostring.hh"
#include "parser/default_environment.hh"
#include "tgba/formula2bdd.hh"

#include <cassert>
#include <iostream>
#include <string>
#include <unordered_set>

namespace vesk
{
  int
  bdd_dict::anon_free_list::obtain_fresh(int n)
  {
    assert(dict_);
    // Only the other lists receive the range as free here; how this list uses it is left to the
    // caller of obtain_fresh.
    int first = dict_->take_vars(n);
    // Fresh numbers are free for every other owner: anonymous variables
    // are shared, an owner only never gets one it already holds.
    for (auto& [owner, list] : dict_->anon_lists_by_owner)
      if (&list != this)
        list.add_free(first, n);
    return first;
  }

  bdd_dict::bdd_dict()
    : var_set(bddtrue),
      cc_var_set(bddtrue),
      next_into_now_pair(bdd_newpair()),
      now_into_next_pair(bdd_newpair())
  {
    // The list under the null owner serves as the prototype that claim_anonymous_vars copies for
    // each new owner. As an "other" list in obtain_fresh, it collects every fresh number.
    anon_lists_by_owner.emplace(nullptr, anon_free_list(this));
  }

  bdd_dict::~bdd_dict()
  {
    // The check runs while the maps still hold their entries, so a report on standard error can
    // print them. The releases below then drop this dictionary's own anonymous list.
    check_all_released();
    bdd_freepair(next_into_now_pair);
    bdd_freepair(now_into_next_pair);
    release_all_vars_of(this);
  }

  int
  bdd_dict::claim_formula_var(formula_var_map& forward,
                              var_formula_table& back, const ltl::formula* f,
                              const void* owner)
  {
    int v;
    auto i = forward.find(f);
    if (i != forward.end())
      v = i->second;
    else
      {
        // The dictionary keeps one reference to f for as long as the variable exists;
        // release_var_at drops it when the last owner leaves.
        f->share();
        v = take_vars(1);
        forward.emplace(f, v);
        back.emplace(v, f);
      }
    // Owners form a set, so claiming the same formula twice for one owner adds nothing. A single
    // release then frees it for that owner.
    var_refs[v].insert(owner);
    return v;
  }

  int
  bdd_dict::claim_proposition_var(const ltl::formula* f, const void* owner)
  {
    return claim_formula_var(var_map, var_formula_map, f, owner);
  }

  int
  bdd_dict::claim_acceptance_var(const ltl::formula* f, const void* owner)
  {
    return claim_formula_var(acc_map, acc_formula_map, f, owner);
  }

  int
  bdd_dict::claim_state_var_pair(const ltl::formula* f, const void* owner)
  {
    int v;
    auto i = now_map.find(f);
    if (i != now_map.end())
      v = i->second;
    else
      {
        f->share();
        // Example: if take_vars(2) returns 6, f gets Now 6 and Next 7, next_into_now renames 7 to
        // 6, and now_into_next renames 6 to 7. Owners are recorded only under 6, so the Next
        // number has no var_refs entry of its own.
        v = take_vars(2);
        now_map.emplace(f, v);
        now_formula_map.emplace(v, f);
        bdd_setpair(next_into_now_pair, v + 1, v);
        bdd_setpair(now_into_next_pair, v, v + 1);
      }
    var_refs[v].insert(owner);
    return v;
  }

  int
  bdd_dict::claim_acceptance_copy_var(int acc_var, const void* owner)
  {
    auto i = acc_formula_map.find(acc_var);
    assert(i != acc_formula_map.end());
    // The per-variable counter starts at zero, so the first copy of a condition printed as f is
    // named "f$1" and the second "f$2". Releasing a copy does not reset the count.
    int n = ++acc_copy_counts[acc_var];
    std::string name =
      ltl::formula_text(i->second, false) + "$" + std::to_string(n);
    // The holder drops the reference from lookup after claim_acceptance_var has taken its own,
    // which it does only when the name was new.
    const ltl::formula_holder copy(
      ltl::default_environment::singleton().lookup(name));
    return claim_acceptance_var(copy.get(), owner);
  }

  int
  bdd_dict::claim_anonymous_vars(int n, const void* owner)
  {
    auto i = anon_lists_by_owner.find(owner);
    if (i == anon_lists_by_owner.end())
      {
        auto proto = anon_lists_by_owner.find(nullptr);
        assert(proto != anon_lists_by_owner.end());
        // A new owner starts from a copy of the prototype, so its free numbers are those the
        // null-owner list holds at this moment.
        i = anon_lists_by_owner.emplace(owner, proto->second).first;
      }
    int first = i->second.take_run(n);
    // Each of the n variables gets its own var_refs entry, so release_var can free them one at a
    // time.
    for (int v = first + n - 1; v >= first; --v)
      var_refs[v].insert(owner);
    return first;
  }

  namespace
  {
    // Walks the nodes of b, high child first, each node once: a shared
    // node would otherwise be visited once per path, which grows
    // exponentially with the depth of the BDD.
    template<class visit_var>
    void
    for_each_node_var(const bdd& b, std::unordered_set<int>& seen,
                      visit_var& visit)
    {
      // Constants carry no variable, and the id set stops the walk at any node already reached by
      // another path.
      if (b == bddtrue || b == bddfalse || !seen.insert(b.id()).second)
        return;
      visit(bdd_var(b));
      for_each_node_var(bdd_high(b), seen, visit);
      for_each_node_var(bdd_low(b), seen, visit);
    }
  }

  void
  bdd_dict::claim_acceptance_vars_in(const bdd& b, const void* owner)
  {
    std::unordered_set<int> seen;
    // Every variable met in b must already be a registered acceptance variable; the lambda only
    // adds owner to its owner set and registers nothing.
    auto claim = [this, owner](int var) {
      auto i = acc_formula_map.find(var);
      assert(i != acc_formula_map.end());
      var_refs[i->first].insert(owner);
    };
    for_each_node_var(b, seen, claim);
  }

  void
  bdd_dict::claim_proposition_vars_in(const bdd& b, const void* owner)
  {
    std::unordered_set<int> seen;
    auto claim = [this, owner](int var) {
      auto i = var_formula_map.find(var);
      assert(i != var_formula_map.end());
      var_refs[i->first].insert(owner);
    };
    for_each_node_var(b, seen, claim);
  }

  void
  bdd_dict::claim_all_vars_of(const void* other_owner, const void* owner)
  {
    // Each variable other_owner holds gains owner as well, so each needs a separate release by
    // owner later. If other_owner holds nothing, nothing changes.
    for (auto& [var, owners] : var_refs)
      if (owners.count(other_owner))
        owners.insert(owner);
    auto i = anon_lists_by_owner.find(other_owner);
    if (i != anon_lists_by_owner.end())
      {
        // The copy replaces any list owner already had, so owner's free anonymous numbers become
        // exactly other_owner's.
        anon_free_list copy = i->second;
        anon_lists_by_owner.insert_or_assign(owner, copy);
      }
  }

  void
  bdd_dict::release_var(int var, const void* owner)
  {
    auto i = var_refs.find(var);
    assert(i != var_refs.end());
    release_var_at(i, owner);
  }

  void
  bdd_dict::release_var_at(ref_map::iterator i, const void* owner)
  {
    owner_set& owners = i->second;
    // Releasing a variable the owner does not hold does nothing.
    if (!owners.erase(owner))
      return;
    const int var = i->first;
    auto prop = var_formula_map.find(var);
    auto state = now_formula_map.find(var);
    auto acc = acc_formula_map.find(var);
    // A number is anonymous when none of the three reverse tables knows it. For a state pair, only
    // the Now number is looked up, and it is also the key in var_refs.
    const bool anonymous = prop == var_formula_map.end()
                           && state == now_formula_map.end()
                           && acc == acc_formula_map.end();
    if (anonymous)
      {
        // While others still hold an anonymous variable, the releasing owner may reuse it: it
        // becomes free in that owner's list only.
        auto list = anon_lists_by_owner.find(owner);
        if (list != anon_lists_by_owner.end())
          list->second.add_free(var, 1);
      }
    if (!owners.empty())
      return;

    // Reached only once the last owner is gone: the entries are erased, the numbers returned, and
    // the reference taken at claim time dropped.
    const ltl::formula* f = nullptr;
    int count = 1;
    if (prop != var_formula_map.end())
      {
        f = prop->second;
        var_map.erase(f);
        var_formula_map.erase(prop);
      }
    else if (state != now_formula_map.end())
      {
        f = state->second;
        now_map.erase(f);
        now_formula_map.erase(state);
        // Mapping both numbers to themselves takes the pair out of the two renamings. A count of 2
        // returns the Next number together with Now.
        bdd_setpair(next_into_now_pair, var + 1, var + 1);
        bdd_setpair(next_into_now_pair, var, var);
        bdd_setpair(now_into_next_pair, var, var);
        bdd_setpair(now_into_next_pair, var + 1, var + 1);
        count = 2;
      }
    else if (acc != acc_formula_map.end())
      {
        f = acc->second;
        acc_map.erase(f);
        acc_formula_map.erase(acc);
      }
    else
      {
        // The number goes back to the allocator, so it must leave every owner's free list.
        // Otherwise a list could hand it out again after the allocator reissues it.
        for (auto& [list_owner, list] : anon_lists_by_owner)
          list.remove_range(var, 1);
      }
    give_back_vars(var, count);
    if (f)
      f->release();
    var_refs.erase(i);
  }

  void
  bdd_dict::release_all_vars_of(const void* owner)
  {
    auto i = var_refs.begin();
    while (i != var_refs.end())
      {
        // The entry may be erased: step first.
        auto current = i++;
        release_var_at(current, owner);
      }
    // The owner's free list goes last, so a later claim by the same pointer starts again from the
    // prototype.
    anon_lists_by_owner.erase(owner);
  }

  bool
  bdd_dict::holds(const formula_var_map& m, const ltl::formula* f,
                  const void* owner) const
  {
    auto i = m.find(f);
    if (i == m.end())
      return false;
    auto r = var_refs.find(i->second);
    // Returns false both when f has no variable and when that variable has no owner entry.
    return r != var_refs.end() && r->second.count(owner);
  }

  bool
  bdd_dict::holds_proposition_var(const ltl::formula* f,
                                  const void* owner) const
  {
    return holds(var_map, f, owner);
  }

  // Callers match the failure report of the assertion below by its line.
  const ltl::formula*
  bdd_dict::acceptance_formula_of_var(int var) const
  {
    auto i = acc_formula_map.find(var);
    if (i == acc_formula_map.end())
      {
        assert(0);
        return nullptr;
      }
    return i->second->share();
  }

  bool
  bdd_dict::holds_state_var_pair(const ltl::formula* f,
                                 const void* owner) const
  {
    return holds(now_map, f, owner);
  }

  bool
  bdd_dict::holds_acceptance_var(const ltl::formula* f,
                                 const void* owner) const
  {
    return holds(acc_map, f, owner);
  }

  const ltl::formula*
  bdd_dict::acceptance_formula_of_minterm(bdd oneacc) const
  {
    // The walk skips negative literals by following low children while the high child is false.
    // Example: for !a & b, the root a has a false high child, so the walk moves to b, whose high
    // child is not false, and b's formula is returned.
    assert(oneacc != bddfalse);
    while (bdd_high(oneacc) == bddfalse)
      {
        oneacc = bdd_low(oneacc);
        assert(oneacc != bddfalse);
      }
    return acceptance_formula_of_var(bdd_var(oneacc));
  }

  std::ostream&
  bdd_dict::print_tables(std::ostream& os) const
  {
    // A variable without a var_refs entry counts as zero owners. The Next line reuses the count of
    // its Now variable, where owners are recorded.
    auto owner_count = [this](int v) {
      auto i = var_refs.find(v);
      return i == var_refs.end() ? std::size_t(0) : i->second.size();
    };
    os << "Atomic Propositions:\n";
    for (const auto& [f, v] : var_map)
      os << "  " << v << " (x" << owner_count(v)
         << "): " << ltl::formula_text(f, false) << '\n';
    os << "States:\n";
    for (const auto& [f, v] : now_map)
      {
        std::string text = ltl::formula_text(f, false);
        os << "  " << v << " (x" << owner_count(v) << "): Now[" << text
           << "]\n";
        os << "  " << v + 1 << " (x" << owner_count(v) << "): Next[" << text
           << "]\n";
      }
    os << "Acceptance Conditions:\n";
    for (const auto& [f, v] : acc_map)
      os << "  " << v << " (x" << owner_count(v)
         << "): Acc[" << ltl::formula_text(f, false) << "]\n";
    os << "Ref counts:\n";
    for (const auto& [v, owners] : var_refs)
      {
        os << "  " << v << " :";
        for (const void* owner : owners)
          os << ' ' << owner;
        os << '\n';
      }
    os << "Anonymous lists:\n";
    for (const auto& [owner, list] : anon_lists_by_owner)
      {
        os << "  [" << owner << "] ";
        list.print_intervals(os) << '\n';
      }
    os << "Free list:\n";
    // The unqualified print_intervals is the inherited allocator's, not any owner's list.
    print_intervals(os) << '\n';
    return os;
  }

  std::ostream&
  bdd_dict::print_translation_tables(std::ostream& os) const
  {
    auto write_formula_of = [&os, this](const bdd& b) {
      // formula_of_bdd expects proposition variables of this dictionary only, so the sets printed
      // here must use no other kind.
      const ltl::formula_holder f(formula_of_bdd(b, this));
      os << ltl::formula_text(f.get(), false);
    };
    if (var_set != bddtrue)
      {
        os << "\nvar_set is : ";
        write_formula_of(var_set);
      }
    if (cc_var_set != bddtrue)
      {
        os << "\ncc_var_set is : ";
        write_formula_of(cc_var_set);
      }
    if (!set_of_clocks.empty())
      {
        os << "\nthe set_of_clocks is : ";
        const char* sep = "";
        for (const std::string& c : set_of_clocks)
          {
            os << sep << c;
            sep = ",  ";
          }
      }
    if (!var_formula_map.empty())
      {
        os << "\nthe var_formula_map is: \n";
        for (const auto& [v, f] : var_formula_map)
          os << "    " << v << " ---> " << ltl::formula_text(f, false) << '\n';
      }
    if (!acc_formula_map.empty())
      {
        os << "\nthe acc_formula_map is: \n";
        for (const auto& [v, f] : acc_formula_map)
          os << "    " << v << " ---> " << ltl::formula_text(f, false) << '\n';
      }
    os << '\n';
    return os;
  }

  void
  bdd_dict::check_all_released() const
  {
    bool reported = false;
    // The reverse tables are checked only when the forward maps are empty. One report covers every
    // finding, after which the tables are printed and the assert stops the program.
    if (!var_map.empty() || !now_map.empty() || !acc_map.empty())
      {
        std::cerr << "some maps are not empty\n";
        reported = true;
      }
    else
      {
        if (!var_formula_map.empty())
          {
            std::cerr << "var_map is empty but var_formula_map is not\n";
            reported = true;
          }
        if (!now_formula_map.empty())
          {
            std::cerr << "now_map is empty but now_formula_map is not\n";
            reported = true;
          }
        if (!acc_formula_map.empty())
          {
            std::cerr << "acc_map is empty but acc_formula_map is not\n";
            reported = true;
          }
        if (!var_refs.empty())
          {
            std::cerr << "maps are empty but var_refs is not";
            for (const auto& [v, owners] : var_refs)
              std::cerr << ' ' << v << ':' << owners.size();
            std::cerr << '\n';
            reported = true;
          }
      }
    if (reported)
      {
        print_tables(std::cerr);
        assert(0);
      }
  }
}
