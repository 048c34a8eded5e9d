#include "tgbaalgos/mtl_expansion.hh"

#include "ltlast/allnodes.hh"
#include "ltlvisit/prepare.hh"
#include "ltlvisit/reduce.hh"
#include "misc/bdd_id_less.hh"
#include "misc/bddop.hh"
#include "misc/minato.hh"
#include "tgba/bdddict.hh"

#include <map>
#include <utility>

namespace vesk
{
  using namespace ltl;

  namespace
  {
    // A destination is the conjunction of what its source promised, and
    // its acceptance rests on the eventualities it still shows: the tableau
    // registers a promise only for an eventuality it meets.  The
    // containment rules may absorb one conjunct into another of the same
    // language (F a & G X F a becomes G X F a), and the promise of F a,
    // pending from the source, would then never be kept.  The input has
    // no pending promise, so it may take every rule.
    unsigned
    without_containment(int reduce_options)
    {
      return static_cast<unsigned>(reduce_options)
        & ~(opt_containment | opt_containment_stronger);
    }
  }

  timed_expansion::timed_expansion(const formula* f, bdd_dict* dict,
                                   bool fair_loop_approx,
                                   const proposition_set* unobservable_props,
                                   int reduce_options,
                                   const proposition_set* observable_props,
                                   bool one_transition_per_cube)
    : dict_(dict), fair_loop_approx_(fair_loop_approx),
      unobservable_(unobservable_props != nullptr),
      destination_reduce_options_(without_containment(reduce_options)),
      one_transition_per_cube_(one_transition_per_cube)
  {
    formula_holder start(prepare_for_tableau(f, reduce_options));
    vars_ = std::make_unique<translation_vars>(dict);

    bdd all_promises = bddtrue;
    if (fair_loop_approx || unobservable_)
      {
        ltl_promise_visitor promises(vars_.get());
        start->dispatch(promises);
        all_promises = promises.all_promises;
      }
    states_ = std::make_unique<state_translator>(*vars_, fair_loop_approx,
                                                 all_promises);
    if (unobservable_)
      encode_events(f, unobservable_props, observable_props);

    aut_ = std::make_unique<tgba_explicit_formula>(dict);
    add_state(start.get());
    pending_.insert(start.take());
  }

  timed_expansion::~timed_expansion()
  {
    // The covers' remembered sub-problems hold nodes of this translation:
    // they go with it, so that no memory outlives the translation.
    irredundant_cover::forget_subproblems();
    for (const formula* f: pending_)
      f->release();
    // The state translator holds the registry: it goes first.
    states_.reset();
    vars_.reset();
  }

  // One event at a time: obs holds when exactly one observable event is
  // true and no other, unobs likewise for the unobservable ones.  Here and
  // below, BDD operations whose operands both build nodes are split into
  // steps, left before right, since C++ leaves the operands' order open
  // and node numbers order the label and key maps.
  void
  timed_expansion::encode_events(const formula* f,
                                 const proposition_set* unobservable_props,
                                 const proposition_set* observable_props)
  {
    std::unique_ptr<proposition_set> own(collect_atomic_props(f));
    std::vector<const atomic_prop*> events(own->begin(), own->end());
    if (observable_props)
      for (const atomic_prop* p: *observable_props)
        if (!own->count(p))
          events.push_back(p);

    bdd none = bddtrue;
    for (const atomic_prop* p: events)
      {
        bdd v = bdd_ithvar(vars_->add_prop_var(p));
        bdd others = obs_ & !v;
        obs_ = others | (none & v);
        none = none & !v;
      }
    for (const atomic_prop* p: *unobservable_props)
      {
        bdd v = bdd_ithvar(vars_->add_prop_var(p));
        bdd others = unobs_ & !v;
        unobs_ = others | (none & v);
        obs_ = obs_ & !v;
        none = none & !v;
      }
    any_event_ = obs_ | unobs_;
  }

  void
  timed_expansion::add_state(const formula* f)
  {
    aut_->intern_state(f->share());
    states_made_.insert(f);
  }

  formula_holder
  timed_expansion::next_pending()
  {
    if (pending_.empty())
      return formula_holder();
    auto i = pending_.begin();
    formula_holder f(const_cast<formula*>(*i));
    pending_.erase(i);
    return f;
  }

  bdd
  timed_expansion::state_translation(const formula* now)
  {
    bdd res = states_->translation_of(now);
    if (unobservable_)
      {
        // On an unobservable event the state may stay where it is, with
        // every promise pending.
        // The observed part is built before the state's Next variable is
        // claimed: a new variable takes BDD nodes, whose numbers order the
        // label and key maps.
        bdd observed = res & obs_;
        bdd stay = bdd_ithvar(vars_->next_var_of(now));
        bdd loop = (unobs_ & stay) & states_->all_promises;
        res = observed | loop;
      }
    return res;
  }

  bdd
  timed_expansion::letter_vars_of(const bdd& res) const
  {
    return bdd_exist_outside(bdd_support(res),
                             vars_->prop_cube & vars_->constraint_cube);
  }

  bdd
  timed_expansion::letters_of(const bdd& res) const
  {
    return bdd_exist_outside(res, vars_->prop_cube & vars_->constraint_cube);
  }

  bdd
  timed_expansion::fix_resets(const bdd& label, const formula* dest)
  {
    bdd kept = vars_->inverted_clock_resets_of(dest);
    bdd mentioned = bdd_exist_outside(label, vars_->inverted_reset_cube);
    bdd rest = bdd_exist(label, vars_->inverted_reset_cube);
    return rest & bdd_exist(kept, mentioned);
  }

  formula_holder
  timed_expansion::reduce_destination(formula_holder dest)
  {
    if (destination_reduce_options_ == 0)
      return dest;
    formula_holder reduced(reduce_to_fixpoint(dest.get(),
                                              destination_reduce_options_));
    dest.reset();
    if (reduced.get() == constant::false_node())
      return formula_holder();
    return reduced;
  }

  const formula*
  timed_expansion::representative(formula_holder dest)
  {
    bdd b = states_->translation_of(dest.get());
    const formula* rep = states_->representative_of(b);
    rep->share();
    dest.reset();
    return rep;
  }

  explicit_transition&
  timed_expansion::new_transition(const formula* now, const formula* dest)
  {
    auto* source = aut_->intern_state(now);
    if (!states_made_.count(dest))
      add_state(dest);
    auto* destination = aut_->intern_state(dest);
    explicit_transition& t = aut_->append_transition(source, destination);
    transitions_.push_back(&t);
    return t;
  }

  void
  timed_expansion::make_edges(const formula* now, const formula* dest,
                              const bdd& cond, const bdd* promises)
  {
    if (one_transition_per_cube_)
      {
        irredundant_cover cover(cond);
        for (bdd cube = cover.next_cube(); cube != bddfalse;
             cube = cover.next_cube())
          {
            explicit_transition& t = new_transition(now, dest);
            aut_->conjoin_condition(t, vars_->cube_as_formula(cube));
            if (promises)
              vars_->attach_promises(aut_.get(), *promises, t);
          }
        return;
      }
    explicit_transition& t = new_transition(now, dest);
    aut_->conjoin_condition(t, vars_->bdd_as_disjunction(cond));
    if (promises)
      vars_->attach_promises(aut_.get(), *promises, t);
  }

  void
  timed_expansion::make_transitions(const formula* now, successor_map& succ,
                                    bool merged_labels)
  {
    const formula* tt = constant::true_node();

    // Transitions to true come first and take their letters from the
    // other destinations.
    bdd cond_true = bddfalse;
    if (successor_map::entry* i = succ.find(tt))
      {
        if (unobservable_ && now == tt)
          {
            cond_true = any_event_;
          }
        else if (merged_labels || unobservable_)
          {
            // A state whose translation is that of true stands for true:
            // its unobservable loop, which keeps every promise pending,
            // then reaches true too.  True runs no clock and every
            // transition to it carries every acceptance condition, so the
            // keys only split what is one transition.
            for (auto& [key, cond]: i->second)
              cond_true |= cond;
          }
        else
          {
            bool fair_loop_approx = fair_loop_approx_;
            assert(i->second.size() == 1);
            auto j = i->second.begin();
            assert(fair_loop_approx || j->first == bddtrue);
            (void) fair_loop_approx;
            cond_true = j->second;
          }
        if (!states_made_.count(tt))
          pending_.insert(tt);
        if (cond_true != bddfalse)
          make_edges(now, tt, cond_true, nullptr);
      }

    succ.for_each([&](successor_map::entry& e) {
      const formula* dest = e.first;
      if (dest == tt)
        return;
      bool seen = states_made_.count(dest) > 0;
      bool made = false;
      for (auto& [key, cond]: e.second)
        {
          bdd resets = bdd_exist(key, vars_->promise_cube);
          bdd promises = bdd_exist_outside(key, vars_->promise_cube);
          bdd c = cond & resets;
          c = c & !cond_true;
          if (c == bddfalse)
            continue;
          make_edges(now, dest, c, &promises);
          made = true;
        }
      if (made && !seen)
        pending_.insert(dest);
      else
        dest->release();
    });
  }

  void
  timed_expansion::expand_states(bool enumerate_letters,
                                 bool merge_equivalent_states,
                                 bool merge_by_label, bool fix_clock_resets)
  {
    translation_vars& vars = *vars_;
    while (formula_holder now = next_pending())
      {
        bdd res = state_translation(now.get());
        bdd letter_vars = letter_vars_of(res);
        bdd letters = letters_of(res);

        successor_map succ;
        std::map<bdd, const formula*, bdd_id_less> dests_by_label;
        while (letters != bddfalse)
          {
            bdd letter = bddtrue;
            if (enumerate_letters)
              letter = bdd_satoneset(letters, letter_vars, bddtrue);
            letters &= !letter;

            irredundant_cover cover(res & letter);
            for (bdd cube = cover.next_cube(); cube != bddfalse;
                 cube = cover.next_cube())
              {
                bdd label = bdd_exist(cube, vars.next_cube);
                formula_holder next(
                  vars.cube_as_formula(bdd_exist_outside(cube,
                                                         vars.next_cube)));
                if (fix_clock_resets)
                  label = fix_resets(label, next.get());
                next = reduce_destination(std::move(next));
                if (!next)
                  continue;
                const formula* dest = merge_equivalent_states
                  ? representative(std::move(next)) : next.take();
                if (!merge_by_label)
                  {
                    add_successor(vars, succ, label, dest);
                    continue;
                  }
                auto [i, fresh] = dests_by_label.emplace(label, dest);
                if (!fresh)
                  i->second = multop::intern(multop::Or,
                                             const_cast<formula*>(i->second),
                                             const_cast<formula*>(dest));
              }
            for (auto& [label, dest]: dests_by_label)
              add_successor(vars, succ, label, dest);
            dests_by_label.clear();
          }
        make_transitions(now.get(), succ);
      }
  }

  tgba_explicit_formula*
  timed_expansion::finish(bool publish_events)
  {
    // A transition carries the conditions of the promises it does not
    // leave pending.
    bdd all = aut_->all_acceptance_conditions();
    for (explicit_transition* t: transitions_)
      t->acceptance_conditions = all & !t->acceptance_conditions;
    if (!publish_events)
      {
        states_.reset();
        vars_.reset();
        return aut_.release();
      }

    dict_->var_set &= vars_->prop_cube;
    dict_->cc_var_set &= vars_->constraint_cube;
    for (bdd c = vars_->constraint_cube; c != bddtrue; c = bdd_high(c))
      {
        auto i = dict_->var_formula_map.find(bdd_var(c));
        assert(i != dict_->var_formula_map.end());
        auto* cc = dynamic_cast<const atomic_clock_constraint*>(i->second);
        assert(cc);
        const std::string& text = cc->constraint_text();
        dict_->set_of_clocks.insert(text.substr(0, text.find_first_of("<>=")));
      }
    // The writers print every variable of var_set and cc_var_set, also
    // those that no transition uses: the automaton keeps them registered
    // after the registry lets go of its own claims.
    dict_->claim_proposition_vars_in(vars_->prop_cube, aut_.get());
    dict_->claim_proposition_vars_in(vars_->constraint_cube, aut_.get());

    states_.reset();
    vars_.reset();
    return aut_.release();
  }
}
