#pragma once

#include "fasttgba/markset.hh"
#include "fasttgbaalgos/ec/deadstore.hh"
#include "fasttgbaalgos/ec/search.hh"

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

namespace vesk
{
  class acc_dict;

  // A single-threaded union-find over the states of a fast automaton.
  // States get small identifiers through a hash map; identifier 0 is the
  // dead element, which belongs to no state and whose set gathers the states
  // made dead.  A state handed to add() stays in the structure, which owns
  // that reference from then on.  find_root() recurses, compressing paths;
  // union by rank bounds its depth by the logarithm of the number of states.
  //
  // This base keeps one set of marks per set (a root of rank r holds -r, a
  // dead root 0, any other identifier its parent).  The variants below keep
  // no marks; they share the base's map and identifier vector where their
  // encoding allows it.
  class union_find
  {
  public:
    explicit union_find(acc_dict& acc);
    union_find(const union_find&) = delete;
    union_find& operator=(const union_find&) = delete;
    virtual ~union_find();

    // Takes over the reference of s; out receives s's identifier in the
    // variants that recycle identifiers.
    virtual bool add(const fasttgba_state* s, int* out = nullptr);
    virtual void unite(const fasttgba_state* left, const fasttgba_state* right);
    virtual bool in_same_set(const fasttgba_state* left,
                             const fasttgba_state* right);
    virtual void add_marks(const fasttgba_state* s, const markset& m);
    virtual markset marks_of(const fasttgba_state* s);
    virtual bool contains(const fasttgba_state* s);
    virtual void make_dead(const fasttgba_state* s);
    virtual bool is_dead(const fasttgba_state* s);
    // 0 live, 1 dead, 2 not seen.
    virtual int state_status(const fasttgba_state* s);
    virtual int state_count();
    virtual int extra_statistic_1();
    virtual int id_count();
    virtual int extra_statistic_2();
    virtual int live_id_of(const fasttgba_state* s);
    virtual int find_root(int i);

  protected:
    // The root of s, which must have been added.
    int root_of(const fasttgba_state* s);
    // The roots of two added states are the same.
    bool same_root(const fasttgba_state* left, const fasttgba_state* right);

    state_index_map el;
    std::vector<int> id;
    // Null for the shared empty set.
    std::vector<std::unique_ptr<markset>> acc;
    acc_dict* acc_dict_;
    markset empty_acc;
  };

  // Roots hold their own identifier, ranks live in a vector of their own;
  // a dead set's root is linked to the dead element.  No marks.
  class setOfDisjointSetsIPC_LRPC : public union_find
  {
  public:
    explicit setOfDisjointSetsIPC_LRPC(acc_dict& acc);

    bool add(const fasttgba_state* s, int* out = nullptr) override;
    void unite(const fasttgba_state* left, const fasttgba_state* right) override;
    bool in_same_set(const fasttgba_state* left,
                     const fasttgba_state* right) override;
    void add_marks(const fasttgba_state* s, const markset& m) override;
    markset marks_of(const fasttgba_state* s) override;
    int find_root(int i) override;

    int root_count();
    int longest_chain();
    int largest_set();
    // Gives every state back and returns to the constructed state.
    void clear();

  private:
    // The parent of j, or -1 at a root.
    int parent_of(int j) const { return id[j] == j ? -1 : id[j]; }

    std::vector<int> rank;
    int dead_id = 0;
  };

  // Roots hold minus their rank, so ranks need no vector of their own; a
  // dead root holds 0, a link to the dead element.  No marks.
  class setOfDisjointSetsIPC_LRPC_MS : public union_find
  {
  public:
    explicit setOfDisjointSetsIPC_LRPC_MS(acc_dict& acc);

    bool add(const fasttgba_state* s, int* out = nullptr) override;
    void unite(const fasttgba_state* left, const fasttgba_state* right) override;
    bool in_same_set(const fasttgba_state* left,
                     const fasttgba_state* right) override;
    void add_marks(const fasttgba_state* s, const markset& m) override;
    markset marks_of(const fasttgba_state* s) override;
    int find_root(int i) override;

    int root_count();
    int longest_chain();
    int largest_set();
    // Gives every state back and returns to the constructed state.
    void clear();

  private:
    // The parent of j, or -1 at a root.  A dead root links to the dead
    // element, so the states of every dead set count in its set, as
    // find_root() sees them.
    int
    parent_of(int j) const
    {
      if (id[j] > 0)
        return id[j];
      return id[j] == dead_id && j != dead_id ? dead_id : -1;
    }

    int dead_id = 0;
  };

  // The MS encoding with recycled identifiers: make_dead() of a state makes
  // dead every identifier from the state's on at once (realsize_ drops to
  // it), and add() reuses the smallest dead identifier, moving its old
  // holder to a dead store.  Callers make dead only the root of the
  // component they leave, when every live state with a larger identifier
  // belongs to it, which holds when identifiers increase along the search
  // stack.
  class setOfDisjointSetsIPC_LRPC_MS_Dead : public union_find
  {
  public:
    explicit setOfDisjointSetsIPC_LRPC_MS_Dead(acc_dict& acc);

    bool add(const fasttgba_state* s, int* out = nullptr) override;
    void unite(const fasttgba_state* left, const fasttgba_state* right) override;
    bool in_same_set(const fasttgba_state* left,
                     const fasttgba_state* right) override;
    void add_marks(const fasttgba_state* s, const markset& m) override;
    markset marks_of(const fasttgba_state* s) override;
    bool contains(const fasttgba_state* s) override;
    void make_dead(const fasttgba_state* s) override;
    bool is_dead(const fasttgba_state* s) override;
    int state_status(const fasttgba_state* s) override;
    int state_count() override;
    int extra_statistic_1() override;
    int id_count() override;
    int extra_statistic_2() override;
    int live_id_of(const fasttgba_state* s) override;
    int find_root(int i) override;

    // The steps of a check that keeps the identifiers of its live states
    // (the identifier of a live state never changes): a back edge then
    // costs no lookup of states, whose first probe into el is a cache miss
    // in a large search.
    //
    // The identifier of s, the state that state_status() classified last,
    // which it found live.
    int
    classified_live_id(const fasttgba_state* s) const
    {
      assert(s && s == classified_live_);
      return classified_live_id_;
    }
    // in_same_set() and unite() of the live states of identifiers a and b.
    bool in_same_live_set(int a, int b);
    void unite_live(int a, int b);
    // Whether the live state s holds the identifier i.
    bool
    holds_live(int i, const fasttgba_state* s) const
    {
      return i < realsize_ && holder_[i] == s;
    }
    // Keeps the live state of identifier i packed (see packed_state.hh)
    // when the structure alone holds it, which the check then knows by its
    // key alone: returns the key, or the state when it stays whole.
    const fasttgba_state* pack_live(int i);

    int root_count();
    int longest_chain();
    int largest_set();
    // Gives every state back and returns to the constructed state.
    void clear();

  private:
    // Parents apart from holders: find_root() walks dense integers, and an
    // identifier costs 12 bytes, not a padded 16.
    std::vector<int> id;
    // The state that holds each identifier.
    std::vector<const fasttgba_state*> holder_;
    int dead_id = 0;
    std::unique_ptr<deadstore> deadstore_;
    int realsize_ = 1;
    int largest_id = 0;
    // The last state that state_status() classified, when it was live,
    // else null, and its identifier.
    const fasttgba_state* classified_live_ = nullptr;
    int classified_live_id_ = 0;
  };

  // The search of a check c whose states live in the union-find uf, which
  // classifies the destinations: run_search(), never stepping from a dead
  // state, which top_live() asserts of the top of todo; expanded(entry)
  // runs once the top entry's iterator is made.
  template <typename Check, typename Entry, typename TopLive,
            typename Expanded = no_expansion_step>
  void
  run_union_search(Check& c, std::vector<Entry>& todo, const fasttgba* a,
                   union_find& uf, std::int64_t& transitions, bool& found,
                   TopLive top_live, Expanded expanded = {})
  {
    run_search(
      c, todo, a, false, 0,
      [&](const fasttgba_state* d) { return uf.state_status(d); },
      transitions, found, never_stopped{}, top_live, expanded);
  }
}
