#include "tgbaalgos/powerset.hh"

#include "ltlast/formula_holder.hh"
#include "ltlast/unop.hh"
#include "misc/hashfunc.hh"
#include "misc/optionmap.hh"
#include "tgba/state_ptr.hh"
#include "tgba/tgbaproduct.hh"
#include "tgbaalgos/copying.hh"
#include "tgbaalgos/dtgbacomp.hh"
#include "tgbaalgos/emptiness.hh"
#include "tgbaalgos/gtec/gtec.hh"
#include "tgbaalgos/gtec/nsheap.hh"
#include "tgbaalgos/ltl2tgba_fm.hh"
#include "tgbaalgos/scc.hh"
#include "tgbaalgos/sccfilter.hh"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vesk
{
  subset_map::~subset_map()
  {
    subsets.clear();
    release_states(canonical_states);
  }

  namespace
  {
    // The members of a subset in subset order, without repeats: what a
    // letter leads to is looked up in this form, so that a std::set is
    // built only for a new subset.
    using member_list = std::vector<const state*>;

    // Subsets hold canonical pointers, so they hash and compare by them,
    // in subset order.
    struct subset_hash
    {
      using is_transparent = void;

      template <typename Range>
      static std::size_t
      of(const Range& r)
      {
        std::size_t h = r.size();
        for (const state* m : r)
          h = h * 31 + pointer_hash()(m);
        return h;
      }

      std::size_t operator()(const state_subset* s) const { return of(*s); }
      std::size_t operator()(const member_list& v) const { return of(v); }
    };

    struct subset_equal
    {
      using is_transparent = void;

      bool
      operator()(const state_subset* l, const state_subset* r) const
      {
        return *l == *r;
      }

      bool
      operator()(const member_list& l, const state_subset* r) const
      {
        return std::equal(l.begin(), l.end(), r->begin(), r->end());
      }

      bool
      operator()(const state_subset* l, const member_list& r) const
      {
        return (*this)(r, l);
      }
    };

    // A transition leaving a member of the subset being expanded.  The
    // destination is made canonical only when some letter takes the
    // transition, so that canonical_states holds exactly the states that
    // occur in subsets; copy is null once canonical() has taken it.
    struct member_transition
    {
      bdd condition;
      state_ptr copy;
      const state* canonical = nullptr;
    };

    class subset_builder
    {
    public:
      subset_builder(const tgba* aut, subset_map& m)
        : aut_(aut), m_(m),
          out_(std::make_unique<tgba_explicit_number>(aut->get_dict()))
      {
      }

      tgba_explicit_number*
      run()
      {
        const state* init = canonical(state_ptr(aut_->initial_state()));
        number_of(member_list{init});
        while (!pending_.empty())
          {
            int src = pending_.front();
            pending_.pop_front();
            expand(src);
          }
        return out_.release();
      }

    private:
      // The stored copy equal to s; s is kept or given back.
      const state*
      canonical(state_ptr s)
      {
        auto [i, fresh] = m_.canonical_states.insert(s.get());
        if (fresh)
          s.release();
        return *i;
      }

      // The number of the subset of the members v, given the next one (and
      // queued) when new.
      int
      number_of(const member_list& v)
      {
        auto found = numbers_.find(v);
        if (found != numbers_.end())
          return found->second;
        int n = ++last_;
        const state_subset* stored =
          &m_.subsets.emplace(n, state_subset(v.begin(), v.end()))
             .first->second;
        numbers_.emplace(stored, n);
        pending_.push_back(n);
        return n;
      }

      void
      expand(int src)
      {
        const state_subset& members = m_.subsets.at(src);
        bdd support = bddtrue;
        std::vector<member_transition> out;
        for (const state* s : members)
          {
            support &= aut_->condition_variables(s);
            std::unique_ptr<tgba_succ_iterator> it(aut_->successors(s));
            for (it->to_first(); !it->done(); it->to_next())
              out.push_back(member_transition{it->transition_condition(),
                                              state_ptr(it->destination())});
          }
        bdd letters_left = bddtrue;
        while (letters_left != bddfalse)
          {
            bdd letter = bdd_satoneset(letters_left, support, bddtrue);
            letters_left &= !letter;
            member_list dest;
            for (member_transition& t : out)
              if (bdd_imp(letter, t.condition) == bddtrue)
                {
                  if (!t.canonical)
                    t.canonical = canonical(std::move(t.copy));
                  dest.push_back(t.canonical);
                }
            if (dest.empty())
              continue;
            std::sort(dest.begin(), dest.end(), state_less_functor());
            dest.erase(std::unique(dest.begin(), dest.end()), dest.end());
            int dst = number_of(dest);
            explicit_transition& tr = out_->append_transition(src, dst);
            set_copied_condition(out_.get(), tr, letter);
          }
        // The copies no letter took go with out.
      }

      const tgba* aut_;
      subset_map& m_;
      std::unique_ptr<tgba_explicit_number> out_;
      std::unordered_map<const state_subset*, int, subset_hash, subset_equal>
        numbers_;
      std::deque<int> pending_;
      int last_ = 0;
    };
  }

  tgba_explicit_number*
  subset_construction(const tgba* aut, subset_map& m, bool merge)
  {
    tgba_explicit_number* res = subset_builder(aut, m).run();
    if (merge)
      res->fuse_parallel_transitions();
    return res;
  }

  tgba_explicit_number*
  subset_construction(const tgba* aut)
  {
    subset_map m;
    return subset_construction(aut, m, true);
  }

  namespace
  {
    // A new SCC-based emptiness check of a, owned by the caller.
    std::unique_ptr<emptiness_check>
    new_check(const tgba* a)
    {
      return std::unique_ptr<emptiness_check>(new_couvreur99_check(
        a, option_values(),
        numbered_state_heap_hash_map_factory::shared_instance()));
    }

    // Runs ec; the result, if any, goes before the check.
    bool
    finds_accepting_run(emptiness_check& ec)
    {
      std::unique_ptr<emptiness_check_result> res(ec.check());
      return res != nullptr;
    }

    // Whether the product of left and right accepts some word.
    bool
    intersect(const tgba* left, const tgba* right)
    {
      tgba_product product(left, right);
      return finds_accepting_run(*new_check(&product));
    }

    // An automaton of the negation of f, without the states that cannot
    // reach an accepting component; owned by the caller.
    tgba*
    translate_negation(const ltl::formula* f, bdd_dict* dict)
    {
      std::unique_ptr<tgba_explicit_formula> translation;
      {
        const ltl::formula_holder not_f(
          ltl::unop::intern(ltl::unop::Not, f->share()));
        translation.reset(ltl2tgba_fm(not_f.get(), dict, false, true, false,
                                      false, nullptr, 0));
      }
      return prune_sccs(translation.get(), true, nullptr, bddtrue, false,
                        bddtrue);
    }

    // Runs fix_scc_acceptance over every non-trivial component of det, the
    // subset automaton of aut described by m, and marks the transitions it
    // finds accepting.  False when a component spends its cycle budget.
    // The enumerator goes before the decomposition it reads.
    bool
    make_cycles_accepting(tgba_explicit_number* det, const tgba* aut,
                          const subset_map& m, unsigned threshold_cycles)
    {
      scc_decomposition sm(det);
      sm.compute();
      fix_scc_acceptance fix(sm, aut, m, threshold_cycles);
      bdd all = det->all_acceptance_conditions();
      for (unsigned scc = 0; scc < sm.component_count(); ++scc)
        {
          if (sm.is_trivial(scc))
            continue;
          bool within_budget = fix.decide_component(scc);
          fix.mark_accepting(all);
          if (!within_budget)
            return false;
        }
      return true;
    }
  }

  fix_scc_acceptance::fix_scc_acceptance(const scc_decomposition& sm,
                                         const tgba* reference,
                                         const subset_map& subsets,
                                         unsigned threshold)
    : enumerate_cycles(sm), reference_(reference), subsets_(subsets),
      threshold_(threshold),
      subset_automaton_(
        dynamic_cast<const tgba_explicit_number*>(sm.decomposed_automaton()))
  {
  }

  fix_scc_acceptance::~fix_scc_acceptance() = default;

  bool
  fix_scc_acceptance::decide_component(unsigned scc)
  {
    rejected_.clear();
    cycles_left_ = threshold_;
    enumerate_in(scc);
    return threshold_ == 0 || cycles_left_ != 0;
  }

  void
  fix_scc_acceptance::mark_accepting(const bdd& acc) const
  {
    for (explicit_transition* t : accepting_transitions_)
      t->acceptance_conditions = acc;
  }

  bool
  fix_scc_acceptance::on_cycle(const state* start)
  {
    auto i = entry_of(start);
    auto n = static_cast<int>(dfs_.end() - i);

    // The cycle alone, as an automaton that reads its letters in turn.
    tgba_explicit_number loop_a(automaton_->get_dict());
    transition_set candidates;
    for (int k = 0; k < n; ++k, ++i)
      {
        // The lookup reads only the iterator, and refuses one that is not
        // an iterator of an integer-labelled explicit automaton.
        explicit_transition& t = loop_a.transition_at(i->iterator);
        loop_a.append_transition(k, (k + 1) % n).condition = t.condition;
        if (!rejected_.count(&t))
          candidates.insert(&t);
      }
    assert(i == dfs_.end());
    const state_ptr loop_a_owner(loop_a.initial_state());
    const state* loop_a_init = loop_a_owner.get();
    assert(loop_a.get_label(loop_a_init) == 0);

    bool accepting = false;
    assert(subset_automaton_);
    const state_subset& members =
      subsets_.subsets.at(subset_automaton_->get_label(start));
    for (const state* s : members)
      {
        tgba_product_init product(&loop_a, reference_, loop_a_init, s);
        std::unique_ptr<emptiness_check> check = new_check(&product);
        auto* ec = dynamic_cast<couvreur99_check*>(check.get());
        assert(ec);
        if (finds_accepting_run(*ec))
          {
            accepting = true;
            break;
          }
      }

    for (explicit_transition* t : candidates)
      if (accepting)
        accepting_transitions_.insert(t);
      else
        {
          rejected_.insert(t);
          accepting_transitions_.erase(t);
        }

    if (cycles_left_ == 0)
      return true;
    return --cycles_left_ != 0;
  }

  tgba_explicit_number*
  determinize_tba(const tgba* aut, unsigned threshold_states,
                  unsigned threshold_cycles)
  {
    subset_map m;
    std::unique_ptr<tgba_explicit_number> det(
      subset_construction(aut, m, false));
    if (threshold_states != 0
        && m.subsets.size()
             > std::uint64_t{threshold_states} * m.canonical_states.size())
      return nullptr;
    det->import_acceptance_conditions(aut->negated_acceptance_conditions());
    if (!make_cycles_accepting(det.get(), aut, m, threshold_cycles))
      return nullptr;
    det->fuse_parallel_transitions();
    return det.release();
  }

  const tgba*
  determinize_tba_checked(const tgba* aut, unsigned threshold_states,
                          unsigned threshold_cycles, const ltl::formula* f,
                          const tgba* neg_aut)
  {
    if ((!f && !neg_aut) || aut->number_of_acceptance_conditions() > 1)
      return nullptr;
    std::unique_ptr<tgba_explicit_number> det(
      determinize_tba(aut, threshold_states, threshold_cycles));
    if (!det)
      return nullptr;
    // Declared after det, so that it goes first.
    std::unique_ptr<tgba> owned_neg;
    if (!neg_aut)
      {
        owned_neg.reset(translate_negation(f, aut->get_dict()));
        neg_aut = owned_neg.get();
      }
    // A word of det outside the language of f.
    if (intersect(det.get(), neg_aut))
      return aut;
    // A word of aut that det rejects.
    bool missed;
    {
      std::unique_ptr<tgba> comp(complement_deterministic(det.get()));
      missed = intersect(aut, comp.get());
    }
    owned_neg.reset();
    if (missed)
      return aut;
    return det.release();
  }
}
