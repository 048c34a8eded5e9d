#pragma once

#include "fasttgba/cube.hh"
#include "fasttgba/fasttgba.hh"
#include "fasttgba/fasttgba_state.hh"
#include "fasttgba/markset.hh"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace vesk
{
  class ap_dict;
  class acc_dict;
  class fast_explicit_state;

  // A transition of an explicit fast automaton.  It holds no reference on
  // its destination: the automaton does.
  class transition
  {
  public:
    transition(const cube& c, const markset& m, fast_explicit_state* dst)
      : cube_(c), marks_(m), dst_(dst)
    {
    }
    virtual ~transition() = default;

    cube cube_;
    markset marks_;
    fast_explicit_state* dst_;
  };

  // A state of an explicit fast automaton, unique per id.  Its reference
  // count changes atomically, so several threads may hold and give back
  // references to it; the thread whose release brings the count to zero
  // deletes it.  The converter stores the SCC it came from.
  class fast_explicit_state : public fasttgba_state
  {
  public:
    explicit fast_explicit_state(int id);

    int compare_to(const fasttgba_state* other) const override;
    std::size_t hash_value() const override { return hash_of_id(id_); }
    const fasttgba_state* add_reference() const override;
    void release_reference() const override;
    virtual int state_id() const { return id_; }
    // The hash of the state numbered id, for those who keep the id alone.
    static std::size_t
    hash_of_id(int id)
    {
      return static_cast<std::size_t>(static_cast<long>(id));
    }
    // The same, without a virtual call.
    int id() const { return id_; }

    int get_strength() const { return strength_; }
    void set_strength(int s) { strength_ = s; }

    // The transitions leaving this state, in insertion order; owned.
    const std::vector<transition*>& successors() const { return successors_; }
    void add_successor(transition* t) { successors_.push_back(t); }

    // Number of the state's SCC in the automaton it was converted from and
    // whether that SCC is accepting; set by the converter.
    int scc_ = 0;
    bool accepting_scc_ = false;

  private:
    ~fast_explicit_state() override;

    int id_;
    int strength_;
    std::vector<transition*> successors_;
    mutable std::atomic<int> refs_;
  };

  // s as an explicit state, null when it is none (the exact class is
  // tested first, much cheaper than a dynamic_cast).
  inline const fast_explicit_state*
  explicit_state_of(const fasttgba_state* s)
  {
    if (s && typeid(*s) == typeid(fast_explicit_state))
      return static_cast<const fast_explicit_state*>(s);
    return dynamic_cast<const fast_explicit_state*>(s);
  }

  // Visits the transitions of one explicit state in insertion order or in a
  // shuffled order.  Each thread owns one random generator, seeded by the
  // first explicit iterator the thread builds (0 for an ordinary one), so
  // a thread's swarm order is reproducible from that seed.
  class fast_explicit_iterator : public fasttgba_succ_iterator
  {
  public:
    fast_explicit_iterator(const fast_explicit_state* source, bool swarm,
                           int seed);

    void to_first() override { pos_ = 0; }
    void to_next() override { ++pos_; }
    bool done() const override { return pos_ == count_; }
    const fasttgba_state* destination() const override;
    cube condition_cube() const override;
    markset acceptance_marks() const override;

    // The current transition's cube, marks and destination, without a
    // copy and without a reference; the iterator is not done.
    const cube& current_cube() const { return current()->cube_; }
    const markset& current_marks() const { return current()->marks_; }
    const fast_explicit_state* current_destination() const;

    // The number of transitions visited, the cube of the one visited at
    // place p (below that number), and a move straight to place p: a
    // product iterator reads a whole round of cubes at once, then visits
    // only the places whose cubes fit.
    std::uint32_t count() const { return count_; }
    const cube& cube_at(std::uint32_t p) const { return at(p)->cube_; }
    void to_place(std::uint32_t p) { pos_ = p; }

  private:
    const transition*
    at(std::uint32_t p) const
    {
      return source_->successors()[order_ ? order_[p] : p];
    }
    // The current transition; the accessors of the interface assert that
    // the iterator is not done.
    const transition* current() const { return at(pos_); }

    const fast_explicit_state* source_;
    // The shuffled positions, only when swarming (and then never null): an
    // ordinary iterator visits the positions in order and allocates
    // nothing.  A product iterator keeps one of these inside itself for
    // every state on a search's stack, so the iterator stays small.
    std::unique_ptr<int[]> order_;
    // The number of transitions when the iterator was made.
    std::uint32_t count_;
    std::uint32_t pos_ = 0;
  };

  // A fast automaton stored state by state, built by make_state() and
  // make_transition() and then only read.  The first state made is the
  // initial state.  The automaton holds one reference on each state.
  class fasttgbaexplicit : public fasttgba
  {
  public:
    // Both tables must outlive the automaton.
    fasttgbaexplicit(ap_dict& aps, acc_dict& accs);
    ~fasttgbaexplicit() override;

    const fasttgba_state* initial_state() const override;
    fasttgba_succ_iterator*
    successors(const fasttgba_state* state) const override;
    fasttgba_succ_iterator*
    shuffled_successors(const fasttgba_state* state, int seed) const override;
    ap_dict& get_dict() const override { return aps_; }
    acc_dict& get_acc() const override { return accs_; }
    std::string state_to_string(const fasttgba_state* state) const override;
    std::string
    transition_to_string(const fasttgba_succ_iterator* it) const override;
    markset full_markset() const override { return all_marks_; }
    unsigned number_of_acceptance_marks() const override;

    // The state with that id, created when missing; no reference is added
    // for the caller.
    fast_explicit_state* make_state(int id);
    void make_transition(int src, int dst, const cube& c, const markset& m);

  private:
    markset all_marks_;
    ap_dict& aps_;
    acc_dict& accs_;
    fast_explicit_state* initial_ = nullptr;
    std::unordered_map<int, fast_explicit_state*> states_;
  };
}
