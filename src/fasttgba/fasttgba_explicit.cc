/*
 * Implements an explicit automaton as a map from integer ids to reference-counted states, each
 * owning a vector of its outgoing transitions. make_state and make_transition build the graph, and
 * the automaton keeps the one reference each state starts with until it is destroyed. Iterators
 * read a state's transition vector either in order or through a permutation drawn from a
 * per-thread Mersenne Twister.
 */
#include "fasttgba/fasttgba_explicit.hh"

#include "fasttgba/acc_dict.hh"

#include <cassert>
#include <random>

namespace vesk
{
  namespace
  {
    // One generator per thread, so that threads exploring one automaton
    // never share generator state.
    struct swarm_generator
    {
      std::mt19937 engine;
      bool seeded = false;
    };

    // Being thread_local gives each thread its own engine and seeded flag, so a seed passed to any
    // later iterator on the same thread has no effect.
    thread_local swarm_generator generator;
  }

  fast_explicit_state::fast_explicit_state(int id)
    : id_(id), strength_(UNCLASSIFIED_SCC), refs_(1)
  {
  }

  fast_explicit_state::~fast_explicit_state()
  {
    for (transition* t : successors_)
      delete t;
  }

  int
  fast_explicit_state::compare_to(const fasttgba_state* other) const
  {
    int o = static_cast<const fast_explicit_state*>(other)->id_;
    // Not a subtraction: that overflows for distant ids.
    return (id_ > o) - (id_ < o);
  }

  const fasttgba_state*
  fast_explicit_state::add_reference() const
  {
    refs_.fetch_add(1, std::memory_order_relaxed);
    return this;
  }

  void
  fast_explicit_state::release_reference() const
  {
    if (last_reference(refs_))
      delete this;
  }

  fast_explicit_iterator::fast_explicit_iterator(
    const fast_explicit_state* source, bool swarm, int seed)
    : source_(source), count_(source->successors().size())
  {
    // Even an ordinary iterator seeds the engine, with 0, when it is the thread's first one, so a
    // swarm seed given afterwards on that thread is ignored.
    if (!generator.seeded)
      {
        generator.engine.seed(seed);
        generator.seeded = true;
      }
    if (!swarm)
      return;
    // Never null, even without transitions: a null order_ means no swarm.
    order_ = std::make_unique<int[]>(count_);
    for (std::size_t i = 0; i < count_; ++i)
      order_[i] = static_cast<int>(i);
    // This is a Fisher–Yates shuffle: step i swaps position i with a uniform position in [0, i].
    // With 3 transitions, the order starts as 0 1 2 and takes one draw from [0,1] and one from
    // [0,2].
    for (std::size_t i = 1; i < count_; ++i)
      {
        std::uniform_int_distribution<int> draw(0, static_cast<int>(i));
        std::swap(order_[i], order_[draw(generator.engine)]);
      }
  }

  const fasttgba_state*
  fast_explicit_iterator::destination() const
  {
    assert(!done());
    // This adds the caller's reference, as the interface requires, while current_destination
    // returns the same pointer without adding one.
    return current()->dst_->add_reference();
  }

  const fast_explicit_state*
  fast_explicit_iterator::current_destination() const
  {
    assert(!done());
    return current()->dst_;
  }

  cube
  fast_explicit_iterator::condition_cube() const
  {
    assert(!done());
    return current()->cube_;
  }

  markset
  fast_explicit_iterator::acceptance_marks() const
  {
    assert(!done());
    return current()->marks_;
  }

  fasttgbaexplicit::fasttgbaexplicit(ap_dict& aps, acc_dict& accs)
    : all_marks_(~markset(accs)), aps_(aps), accs_(accs)
  {
  }

  fasttgbaexplicit::~fasttgbaexplicit()
  {
    initial_ = nullptr;
    for (auto& [id, s] : states_)
      s->release_reference();
  }

  const fasttgba_state*
  fasttgbaexplicit::initial_state() const
  {
    assert(initial_);
    return initial_->add_reference();
  }

  fasttgba_succ_iterator*
  fasttgbaexplicit::successors(const fasttgba_state* state) const
  {
    auto s = explicit_state_of(state);
    assert(s);
    return new fast_explicit_iterator(s, false, 0);
  }

  fasttgba_succ_iterator*
  fasttgbaexplicit::shuffled_successors(const fasttgba_state* state,
                                        int seed) const
  {
    auto s = explicit_state_of(state);
    assert(s);
    return new fast_explicit_iterator(s, true, seed);
  }

  std::string
  fasttgbaexplicit::state_to_string(const fasttgba_state* state) const
  {
    auto s = explicit_state_of(state);
    assert(s);
    return std::to_string(s->state_id());
  }

  std::string
  fasttgbaexplicit::transition_to_string(const fasttgba_succ_iterator* it) const
  {
    return transition_text(it->condition_cube(), it->acceptance_marks());
  }

  unsigned
  fasttgbaexplicit::number_of_acceptance_marks() const
  {
    return static_cast<unsigned>(accs_.size());
  }

  fast_explicit_state*
  fasttgbaexplicit::make_state(int id)
  {
    // Emplacing a null placeholder costs a single lookup. An id that already exists returns its
    // existing state, and the duplicate is ignored; otherwise the placeholder is replaced by a new
    // state.
    auto [i, inserted] = states_.emplace(id, nullptr);
    if (!inserted)
      return i->second;
    i->second = new fast_explicit_state(id);
    if (!initial_)
      initial_ = i->second;
    return i->second;
  }

  void
  fasttgbaexplicit::make_transition(int src, int dst, const cube& c,
                                    const markset& m)
  {
    // Both endpoints are made on demand, source first, so make_transition(3, 5, ...) on an empty
    // automaton makes state 3 the initial state.
    fast_explicit_state* from = make_state(src);
    fast_explicit_state* to = make_state(dst);
    from->add_successor(new transition(c, m, to));
  }
}
