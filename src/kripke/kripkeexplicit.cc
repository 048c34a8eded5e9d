/*
 * Builds a Kripke structure from named states, each with a condition and a list of successors. The
 * structure owns every state: duplicate() hands back the same object and release() does nothing,
 * and the destructor deletes the states through ns_nodes_. ns_nodes_ and sn_nodes_ map names and
 * states both ways, and the iterator walks a state's successor list.
 */
#include "kripke/kripkeexplicit.hh"

#include "ltlast/formula_holder.hh"
#include "tgba/bdddict.hh"
#include "tgba/formula2bdd.hh"

#include <cassert>
#include <functional>

namespace vesk
{
  // A new state starts with condition true, so it reads every letter until add_condition() narrows
  // it.
  state_kripke::state_kripke() : bdd_(bddtrue)
  {
  }

  state_kripke::~state_kripke() = default;

  int
  state_kripke::compare(const state* other) const
  {
    const state_kripke* s = dynamic_cast<const state_kripke*>(other);
    assert(s);
    // States are equal only when they are the same object, and otherwise ordered by address, in
    // keeping with hash_value().
    if (s == this)
      return 0;
    // The sign of the whole distance: a cut to 32 bits could give 0 or
    // the wrong sign for objects far apart.
    return std::less<const state_kripke*>()(this, s) ? 1 : -1;
  }

  std::size_t
  state_kripke::hash_value() const
  {
    return reinterpret_cast<std::size_t>(this);
  }

  state*
  state_kripke::duplicate() const
  {
    return const_cast<state_kripke*>(this);
  }

  void
  state_kripke::release() const
  {
  }

  void
  state_kripke::add_condition(const bdd& b)
  {
    // Conditions are conjoined, so two calls give a state both constraints.
    bdd_ &= b;
  }

  void
  state_kripke::add_successor(const state_kripke* to_add)
  {
    assert(to_add);
    succ_list_.push_back(to_add);
  }

  // Starting at end makes done() true until to_first() is called.
  kripke_explicit_succ_iterator::kripke_explicit_succ_iterator(
    const state_kripke* s, const bdd& cond)
    : kripke_succ_iterator(cond), state_(s),
      pos_(s->successor_list().end())
  {
  }

  void
  kripke_explicit_succ_iterator::to_first()
  {
    pos_ = state_->successor_list().begin();
  }

  void
  kripke_explicit_succ_iterator::to_next()
  {
    ++pos_;
  }

  bool
  kripke_explicit_succ_iterator::done() const
  {
    return pos_ == state_->successor_list().end();
  }

  state*
  kripke_explicit_succ_iterator::destination() const
  {
    assert(!done());
    // duplicate() yields the stored pointer itself, so the destination is not a separate copy.
    return (*pos_)->duplicate();
  }

  kripke_explicit::kripke_explicit(bdd_dict* dict)
    : dict_(dict), init_(nullptr)
  {
  }

  kripke_explicit::kripke_explicit(bdd_dict* dict, state_kripke* init)
    : dict_(dict), init_(init)
  {
  }

  kripke_explicit::~kripke_explicit()
  {
    dict_->release_all_vars_of(this);
    // The base destructor would release the cached states after they are
    // gone; they are the structure's own, so forgetting them is enough.
    forget_cached_states();
    for (auto& [name, s] : ns_nodes_)
      delete s;
  }

  state*
  kripke_explicit::initial_state() const
  {
    return init_;
  }

  tgba_succ_iterator*
  kripke_explicit::successors(const state* in, const state*,
                              const tgba*) const
  {
    const state_kripke* s = dynamic_cast<const state_kripke*>(in);
    assert(s);
    // Every transition reads the condition of the state it leaves, so
    // that a product sees the labels of the structure.
    return new kripke_explicit_succ_iterator(s, s->condition());
  }

  bdd_dict*
  kripke_explicit::get_dict() const
  {
    return dict_;
  }

  std::string
  kripke_explicit::state_to_string(const state* s) const
  {
    assert(s);
    const state_kripke* se = dynamic_cast<const state_kripke*>(s);
    assert(se);
    auto it = sn_nodes_.find(se);
    assert(it != sn_nodes_.end());
    return it->second;
  }

  bdd
  kripke_explicit::condition_of_state(const state* s) const
  {
    const state_kripke* f = dynamic_cast<const state_kripke*>(s);
    assert(f);
    return f->condition();
  }

  state_kripke*
  kripke_explicit::named_state(const std::string& name) const
  {
    auto it = ns_nodes_.find(name);
    assert(it != ns_nodes_.end());
    return it->second;
  }

  bdd
  kripke_explicit::condition_of_named_state(const std::string& name) const
  {
    return condition_of_state(named_state(name));
  }

  bool
  kripke_explicit::add_state(const std::string& name, state_kripke* s)
  {
    // A name already taken is refused, and the state passed in stays with the caller.
    if (ns_nodes_.find(name) != ns_nodes_.end())
      return false;
    // One state under two names would be deleted twice.
    assert(sn_nodes_.find(s) == sn_nodes_.end());
    ns_nodes_[name] = s;
    sn_nodes_[s] = name;
    // Without an initial state given to the constructor, the first state added becomes the initial
    // state.
    if (!init_)
      init_ = s;
    return true;
  }

  void
  kripke_explicit::add_state(const std::string& name)
  {
    // Creating a state only for a new name makes repeated calls harmless.
    if (ns_nodes_.find(name) == ns_nodes_.end())
      add_state(name, new state_kripke);
  }

  void
  kripke_explicit::add_transition(state_kripke* source,
                                  const state_kripke* dest)
  {
    source->add_successor(dest);
  }

  void
  kripke_explicit::add_transition(const std::string& source,
                                  const state_kripke* dest)
  {
    add_transition(named_state(source), dest);
  }

  void
  kripke_explicit::add_transition(const std::string& source,
                                  const std::string& dest)
  {
    // The destination is created on demand, while the source must already exist, since
    // named_state() asserts it.
    add_state(dest);
    add_transition(source, named_state(dest));
  }

  void
  kripke_explicit::add_condition(const bdd& b, state_kripke* s)
  {
    s->add_condition(b);
  }

  void
  kripke_explicit::add_condition(const bdd& b, const std::string& name)
  {
    add_condition(b, named_state(name));
  }

  void
  kripke_explicit::add_condition(const ltl::formula* f,
                                 const std::string& name)
  {
    // The caller hands f over.
    const ltl::formula_holder owned(const_cast<ltl::formula*>(f));
    // The formula's variables are registered for this structure in dict_, and the destructor gives
    // them back through release_all_vars_of().
    bdd b = bdd_of_formula(f, dict_, this);
    add_condition(b, name);
  }
}
