/*
 * Degeneralizes an automaton to a single acceptance condition, pairing each wrapped state with a
 * position in cycle_, an ordered list of the wrapped acceptance conditions, one satone cube each.
 * A transition moves the position past every condition it covers, counting the conditions that all
 * of the destination's outgoing transitions carry. Running off the end makes the transition
 * accepting and restarts the scan. Proxy states are interned in unique_states_ so that each
 * (wrapped state, position) pair exists once; they and two per-state acceptance caches live until
 * the destructor. tgba_sba_proxy appends a bddtrue position that marks accepting states.
 */
#include "tgba/tgbatba.hh"

#include "ltlast/constant.hh"
#include "misc/hashfunc.hh"
#include "tgba/bdddict.hh"
#include "tgba/bddprint.hh"
#include "tgba/resetcube.hh"
#include "tgba/state_ptr.hh"

#include <cassert>
#include <cstdint>
#include <iterator>
#include <memory>

namespace vesk
{
  // A proxy state: unique per (wrapped state, position), so equality is
  // identity.  It owns its wrapped state, which the proxy releases when it
  // frees the proxy states.
  class state_tba_proxy final : public state
  {
  public:
    using position = std::list<bdd>::const_iterator;

    state_tba_proxy(const state* w, position p) : wrapped_state_(w), position_(p)
    {
    }

    int
    compare(const state* other) const override
    {
      const state_tba_proxy* o = dynamic_cast<const state_tba_proxy*>(other);
      assert(o);
      // Interning makes equal pairs the same object, so addresses decide equality; the order is
      // only by address.
      if (o == this)
        return 0;
      return this < o ? 1 : -1;
    }

    std::size_t
    hash_value() const override
    {
      // Equal positions hold the same BDD, so hashing its node id stays consistent with
      // proxy_equal.
      std::int64_t acc = position_->id();
      return integer_hash_mix(wrapped_state_->hash_value())
        ^ integer_hash_mix(static_cast<std::uint64_t>(acc));
    }

    state*
    duplicate() const override
    {
      // Proxies are owned by the automaton until its destructor, so duplicate hands back the same
      // object and release below does nothing.
      return const_cast<state_tba_proxy*>(this);
    }

    void
    release() const override
    {
    }

    const state* wrapped_state() const { return wrapped_state_; }
    position cycle_position() const { return position_; }

  private:
    const state* wrapped_state_;
    position position_;
  };

  namespace
  {
    // The successors of one proxy state, gathered eagerly: one entry per
    // (destination, accepting flag, clock resets), accepting entries
    // reported first.
    class tgba_tba_proxy_succ_iterator final : public tgba_succ_iterator
    {
    public:
      explicit tgba_tba_proxy_succ_iterator(const bdd& acceptance_var)
        : acceptance_var_(acceptance_var), pos_(order_.end())
      {
      }

      // A transition joins the entry of its destination and flag only
      // when it resets the same clocks: a timed condition is a guard and
      // a fixed set of resets, which a disjunction of two conditions with
      // different resets is not.
      void
      add(const state_tba_proxy* dest, bool accepting, const bdd& cond,
          const bdd& resets)
      {
        // The map key includes the resets. Example: two transitions to the same destination with
        // the same flag but different clock resets become two separate entries.
        auto [i, fresh] = entries_.try_emplace(key{dest, accepting, resets});
        if (!fresh)
          {
            // Same destination, flag and resets, so the conditions are merged by disjunction.
            i->second->cond |= cond;
            return;
          }
        // Accepting entries go to the front, the others to the back.
        auto where = accepting ? order_.begin() : order_.end();
        // std::list iterators stay valid across inserts, so the map can keep the iterator to each
        // entry.
        i->second = order_.insert(where, entry{dest, accepting, cond});
      }

      void to_first() override { pos_ = order_.begin(); }
      void to_next() override { ++pos_; }
      bool done() const override { return pos_ == order_.end(); }

      state*
      destination() const override
      {
        assert(!done());
        // This returns the same interned pointer, so the caller's later release is free.
        return pos_->dest->duplicate();
      }

      bdd
      transition_condition() const override
      {
        assert(!done());
        return pos_->cond;
      }

      bdd
      transition_acceptance() const override
      {
        assert(!done());
        // Every accepting transition carries the one variable the constructor claimed.
        return pos_->accepting ? acceptance_var_ : bddfalse;
      }

    private:
      struct entry
      {
        const state_tba_proxy* dest;
        bool accepting;
        bdd cond;
      };
      struct key
      {
        const state_tba_proxy* dest;
        bool accepting;
        // Held as a BDD so that its node number is not freed and reused
        // while the iterator lives.
        bdd resets;
        bool
        operator==(const key& o) const
        {
          return dest == o.dest && accepting == o.accepting
            && resets == o.resets;
        }
      };
      struct key_hash
      {
        std::size_t
        operator()(const key& k) const
        {
          // The bool is promoted to 0 or 1 and flips only the lowest bit of the hash.
          return pointer_hash()(k.dest) ^ k.accepting
            ^ integer_hash_mix(static_cast<std::uint64_t>(k.resets.id()));
        }
      };

      bdd acceptance_var_;
      std::list<entry> order_;
      std::unordered_map<key, std::list<entry>::iterator, key_hash> entries_;
      std::list<entry>::iterator pos_;
    };

    // acc covers e when every condition of e is in acc.
    bool
    covers(const bdd& acc, const bdd& e)
    {
      // True when e implies acc. Example: with acc = (a&!b)|(!a&b) and e = a&!b, acc&e = e, so e
      // is covered; with acc = !a&b, acc&e = bddfalse, so it is not.
      return (acc & e) == e;
    }
  }

  std::size_t
  tgba_tba_proxy::proxy_hash::operator()(const state_tba_proxy* s) const
  {
    return s->hash_value();
  }

  bool
  tgba_tba_proxy::proxy_equal::operator()(const state_tba_proxy* l,
                                          const state_tba_proxy* r) const
  {
    // Positions are compared as iterators, and wrapped states through compare(); hash_value mixes
    // the wrapped hash, so the two functions agree.
    return l->cycle_position() == r->cycle_position()
      && l->wrapped_state()->compare(r->wrapped_state()) == 0;
  }

  tgba_tba_proxy::tgba_tba_proxy(const tgba* a) : wrapped_(a)
  {
    bdd_dict* d = a->get_dict();
    // Claims one fresh acceptance variable, named by the true constant, as the single condition of
    // the result.
    acceptance_var_ =
      bdd_ithvar(d->claim_acceptance_var(ltl::constant::true_node(), this));
    if (a->number_of_acceptance_conditions() != 0)
      {
        // Splits the set into cubes: satone picks one cube, which is then removed from r, so r
        // shrinks until it is bddfalse. The order satone yields stays fixed for the proxy's life.
        bdd r = a->all_acceptance_conditions();
        while (r != bddfalse)
          {
            bdd m = bdd_satone(r);
            cycle_.push_back(m);
            r &= !m;
          }
      }
    else
      {
        // With no conditions, the cycle is a single bddtrue entry, whose branch in successors
        // makes every transition accepting.
        cycle_.push_back(bddtrue);
      }
  }

  tgba_tba_proxy::~tgba_tba_proxy()
  {
    get_dict()->release_all_vars_of(this);
    // The cached states are proxy states, freed below.
    forget_cached_states();
    // Each cache key is a duplicate made by the cache itself; it is erased first and released
    // after, so the map never holds a released key.
    for (acceptance_cache* c : {&common_cache_, &any_cache_})
      {
        auto i = c->begin();
        while (i != c->end())
          {
            const state* s = i->first;
            i = c->erase(i);
            s->release();
          }
      }
    // Each interned proxy owns its wrapped state, so both are freed here; this is why a proxy's
    // release() does nothing.
    auto i = unique_states_.begin();
    while (i != unique_states_.end())
      {
        state_tba_proxy* s = *i;
        i = unique_states_.erase(i);
        s->wrapped_state()->release();
        delete s;
      }
  }

  state_tba_proxy*
  tgba_tba_proxy::unique_proxy_state(const state* w, position p) const
  {
    // Takes w over: on a hit, owned gives w back on return; on a miss, ownership passes to the new
    // proxy.
    state_ptr owned(w);
    // A stack probe, so a lookup that hits allocates nothing.
    state_tba_proxy probe(w, p);
    auto i = unique_states_.find(&probe);
    if (i != unique_states_.end())
      return *i;
    auto* s = new state_tba_proxy(w, p);
    // The proxy owns the wrapped state from now on.
    owned.release();
    unique_states_.insert(s);
    return s;
  }

  bdd
  tgba_tba_proxy::common_outgoing_acceptance(const state* w) const
  {
    // Keyed by a duplicate of w, because the caller may release w after the call.
    auto i = common_cache_.find(w);
    if (i != common_cache_.end())
      return i->second;
    // Starts from all conditions and keeps only those carried by every outgoing transition,
    // stopping early at bddfalse. A state without successors keeps all conditions.
    bdd common = wrapped_->all_acceptance_conditions();
    {
      const std::unique_ptr<tgba_succ_iterator> it(wrapped_->successors(w));
      for (it->to_first(); !it->done() && common != bddfalse; it->to_next())
        common &= it->transition_acceptance();
    }
    common_cache_.emplace(w->duplicate(), common);
    return common;
  }

  bdd
  tgba_tba_proxy::any_outgoing_acceptance(const state* w) const
  {
    auto i = any_cache_.find(w);
    if (i != any_cache_.end())
      return i->second;
    // Conditions carried by at least one outgoing transition; a state without successors yields
    // bddfalse.
    bdd any = bddfalse;
    {
      const std::unique_ptr<tgba_succ_iterator> it(wrapped_->successors(w));
      for (it->to_first(); !it->done(); it->to_next())
        any |= it->transition_acceptance();
    }
    any_cache_.emplace(w->duplicate(), any);
    return any;
  }

  state*
  tgba_tba_proxy::initial_state() const
  {
    // Every run starts before the first condition of the cycle.
    return unique_proxy_state(wrapped_->initial_state(), cycle_.begin());
  }

  tgba_succ_iterator*
  tgba_tba_proxy::successors(const state* in, const state* global_state,
                             const tgba* global_automaton) const
  {
    const state_tba_proxy* s = dynamic_cast<const state_tba_proxy*>(in);
    assert(s);
    const state* w = s->wrapped_state();
    position p = s->cycle_position();

    const std::unique_ptr<tgba_succ_iterator> it(
      wrapped_->successors(w, global_state, global_automaton));
    auto res = std::make_unique<tgba_tba_proxy_succ_iterator>(acceptance_var_);
    for (it->to_first(); !it->done(); it->to_next())
      {
        state_ptr d(it->destination());
        bdd cond = it->transition_condition();
        bdd acc = it->transition_acceptance();
        // Conditions that every transition leaving d will carry anyway. They are added to acc
        // below, so the position can skip them one step earlier.
        bdd common = common_outgoing_acceptance(d.get());

        // The first element of [from, to) that acc does not cover, or to.
        auto first_uncovered = [&acc](position from, position to) {
          while (from != to && covers(acc, *from))
            ++from;
          return from;
        };

        bool accepting;
        position next;
        // bddtrue is either the single entry used when there are no conditions, or the accepting
        // position that tgba_sba_proxy appends.
        if (*p == bddtrue)
          {
            // Drops q, the condition just before this position, from this transition's acceptance
            // when every transition leaving w carries q and no transition leaving d does.
            if (p != cycle_.begin())
              {
                const bdd& q = *std::prev(p);
                if (covers(common_outgoing_acceptance(w), q)
                    && !covers(any_outgoing_acceptance(d.get()), q))
                  acc &= !q;
              }
            acc |= common;
            accepting = true;
            // The scan stops before p, so the next position never passes the bddtrue entry.
            // Example: with cycle [a, b, true] and acc covering a, next is b.
            next = first_uncovered(cycle_.begin(), p);
          }
        else
          {
            acc |= common;
            // Example: with cycle [a, b] and p at b, an acc covering only b reaches the end, so
            // the transition is accepting; the rescan from the start then stops at a.
            next = first_uncovered(p, cycle_.end());
            accepting = next == cycle_.end();
            if (accepting)
              next = first_uncovered(cycle_.begin(), p);
          }
        // d's ownership passes to unique_proxy_state. Resets are derived from cond, so add merges
        // only transitions that reset the same clocks.
        res->add(unique_proxy_state(d.release(), next), accepting, cond,
                 reset_cube(cond, get_dict()));
      }
    return res.release();
  }

  bdd_dict*
  tgba_tba_proxy::get_dict() const
  {
    return wrapped_->get_dict();
  }

  std::string
  tgba_tba_proxy::state_to_string(const state* in) const
  {
    const state_tba_proxy* s = dynamic_cast<const state_tba_proxy*>(in);
    assert(s);
    std::string res = wrapped_->state_to_string(s->wrapped_state());
    // Shows the condition at the state's current position.
    std::string acc = format_bdd_acc_set(get_dict(), *s->cycle_position());
    if (!acc.empty())
      res += " " + acc;
    return res;
  }

  state*
  tgba_tba_proxy::projected_state(const state* s, const tgba* t) const
  {
    const state_tba_proxy* s2 = dynamic_cast<const state_tba_proxy*>(s);
    assert(s2);
    // Projecting onto this automaton returns the proxy itself; any other target is asked through
    // the wrapped state.
    if (t == this)
      return s2->duplicate();
    return wrapped_->projected_state(s2->wrapped_state(), t);
  }

  bdd
  tgba_tba_proxy::all_acceptance_conditions() const
  {
    return acceptance_var_;
  }

  bdd
  tgba_tba_proxy::negated_acceptance_conditions() const
  {
    return !acceptance_var_;
  }

  bdd
  tgba_tba_proxy::compute_condition_union(const state* in) const
  {
    const state_tba_proxy* s = dynamic_cast<const state_tba_proxy*>(in);
    assert(s);
    return wrapped_->condition_union(s->wrapped_state());
  }

  bdd
  tgba_tba_proxy::compute_condition_variables(const state* in) const
  {
    const state_tba_proxy* s = dynamic_cast<const state_tba_proxy*>(in);
    assert(s);
    return wrapped_->condition_variables(s->wrapped_state());
  }

  tgba_sba_proxy::tgba_sba_proxy(const tgba* a) : tgba_tba_proxy(a)
  {
    // The start position is the first one, unless a self-loop check below moves it.
    cycle_start_ = cycle_.begin();
    if (a->number_of_acceptance_conditions() == 0)
      return;
    // is_accepting_state holds only at this bddtrue position; a run reaches it once every
    // condition has been covered.
    cycle_.push_back(bddtrue);
    bdd all = a->all_acceptance_conditions();
    const state_ptr i(a->initial_state());
    const std::unique_ptr<tgba_succ_iterator> it(a->successors(i.get()));
    for (it->to_first(); !it->done(); it->to_next())
      {
        // Only a transition carrying exactly all conditions qualifies.
        if (it->transition_acceptance() != all)
          continue;
        const state_ptr d(it->destination());
        if (d->compare(i.get()) == 0)
          {
            // The initial state has a self-loop carrying every condition, so the run starts at the
            // accepting position.
            cycle_start_ = std::prev(cycle_.end());
            break;
          }
      }
  }

  state*
  tgba_sba_proxy::initial_state() const
  {
    return unique_proxy_state(wrapped_->initial_state(), cycle_start_);
  }

  bool
  tgba_sba_proxy::is_accepting_state(const state* in) const
  {
    const state_tba_proxy* s = dynamic_cast<const state_tba_proxy*>(in);
    assert(s);
    // Only the bddtrue position counts as accepting; with no conditions that is the single entry
    // the base constructor pushed.
    return *s->cycle_position() == bddtrue;
  }
}
