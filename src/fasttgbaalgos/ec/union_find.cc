/*
 * Keeps disjoint sets of automaton states: each added state gets an integer identifier through the
 * map el, and sets are parent links in an identifier vector whose slot 0 is the dead element. The
 * helpers in the anonymous namespace serve the variants: they link two roots by rank, unite two
 * identifiers where roots hold minus their rank, and walk parents without compression for the
 * chain and set statistics. The base keeps a markset per root, allocated on first need, and folds
 * the child's marks into the surviving root on each union. Its three subclasses keep no marks and
 * differ in how roots and dead sets are encoded; the last recycles identifiers through realsize_
 * and a dead store.
 */
#include "fasttgbaalgos/ec/union_find.hh"

#include "fasttgba/acc_dict.hh"

#include <algorithm>
#include <cassert>
#include <unordered_map>

namespace vesk
{
  namespace
  {
    // Statistics over a forest given by parent(j), -1 at a root; no path is
    // compressed while they are counted.
    template <typename Parent>
    int
    root_of_walk(int i, Parent parent, int* steps = nullptr)
    {
      // Counts one step per parent followed. For example, with parents 7→4→1 and 1 a root, the
      // walk from 7 returns 1 with steps 2.
      int n = 0;
      for (int p = parent(i); p >= 0; p = parent(i))
        {
          i = p;
          ++n;
        }
      if (steps)
        *steps = n;
      return i;
    }

    template <typename Parent>
    int
    longest_chain_of(std::size_t size, Parent parent)
    {
      int longest = 0;
      // Starts at 1, so the dead element is never walked from. A forest made only of roots gives
      // 0.
      for (std::size_t i = 1; i < size; ++i)
        {
          int steps;
          root_of_walk(static_cast<int>(i), parent, &steps);
          longest = std::max(longest, steps);
        }
      return longest;
    }

    template <typename Parent>
    int
    largest_set_of(std::size_t size, Parent parent)
    {
      // Tallies the members per root. ++ on a new key starts from 0, so a root's first member
      // counts 1. Example: with 2 under 1 and 1 and 3 both roots, the counts are {1: 2, 3: 1},
      // giving 2.
      std::unordered_map<int, int> members;
      int largest = 0;
      for (std::size_t i = 1; i < size; ++i)
        largest = std::max(
          largest, ++members[root_of_walk(static_cast<int>(i), parent)]);
      return largest;
    }

    // Links two distinct roots whose slots hold minus their ranks (a higher
    // rank is a smaller value): the root of lower rank goes under the
    // other, root2 under root1 on a tie, which raises root1's rank.
    // Returns the root that stays one.
    template <typename Slot>
    int
    link_by_rank(int root1, int root2, Slot slot)
    {
      // Example: with slots -1 and -2, -2 < -1, so root1 (rank 1) goes under root2 (rank 2), whose
      // rank stays. With slots -1 and -1, root1 becomes -2 and root2 goes under it.
      if (slot(root2) < slot(root1))
        {
          slot(root1) = root2;
          return root2;
        }
      if (slot(root1) == slot(root2))
        --slot(root1);
      slot(root2) = root1;
      return root1;
    }

    // Unites the sets of the identifiers a and b in an encoding where a
    // root's slot holds minus its rank and any other slot its parent;
    // find(i) is the root of i.
    template <typename Slot, typename Find>
    void
    unite_ranked(int a, int b, Slot slot, Find find)
    {
      // The parent, or the identifier itself at a root.
      int pa = slot(a) < 0 ? a : slot(a);
      // The parents are equal when a and b are the same identifier, share a parent, or one is a
      // root and the other its direct child. That is one set either way, so both finds are
      // skipped.
      int pb = slot(b) < 0 ? b : slot(b);
      if (pa == pb)
        return;
      int root1 = find(a);
      int root2 = find(b);
      // A root of 0 is the dead element, which the MS find_root() returns for a dead state; the
      // assertion excludes uniting one.
      assert(root1 && root2);
      if (root1 == root2)
        return;
      link_by_rank(root1, root2, slot);
    }

    // Gives back every state of el and empties it.
    void
    release_all(state_index_map& el)
    {
      release_keys(el);
      el.clear();
    }
  }

  // id and acc both start with slot 0, the dead element. The first added state therefore gets
  // identifier 1, and the two vectors stay indexed alike.
  union_find::union_find(acc_dict& dict)
    : id{0}, acc_dict_(&dict), empty_acc(dict)
  {
    acc.emplace_back(nullptr);
  }

  union_find::~union_find()
  {
    release_keys(el);
  }

  bool
  union_find::add(const fasttgba_state* s, int*)
  {
    // The new identifier is the next slot. -1 makes it a root of rank 1, since a 0 would read as
    // dead. The return value tells whether s was new.
    auto i = el.emplace(s, static_cast<int>(id.size()));
    assert(i.second);
    id.push_back(-1);
    acc.emplace_back(nullptr);
    return i.second;
  }

  void
  union_find::unite(const fasttgba_state* left, const fasttgba_state* right)
  {
    assert(contains(left));
    assert(contains(right));
    int root_left = root_of(left);
    int root_right = root_of(right);
    assert(root_left > 0);
    assert(root_right > 0);
    if (root_left == root_right)
      return;
    int root = link_by_rank(root_left, root_right,
                            [this](int j) -> int& { return id[j]; });
    // Only the root that stays carries marks from now on. The child's set, if it has one, is OR-ed
    // into the root's, which is allocated when missing; a child without a set changes nothing.
    int child = root == root_left ? root_right : root_left;
    if (!acc[child])
      return;
    if (!acc[root])
      acc[root] = std::make_unique<markset>(*acc_dict_);
    *acc[root] |= *acc[child];
  }

  bool
  union_find::in_same_set(const fasttgba_state* left,
                          const fasttgba_state* right)
  {
    assert(left);
    assert(right);
    return root_of(left) == root_of(right);
  }

  int
  union_find::root_of(const fasttgba_state* s)
  {
    auto i = el.find(s);
    assert(i != el.end());
    return find_root(i->second);
  }

  bool
  union_find::same_root(const fasttgba_state* left,
                        const fasttgba_state* right)
  {
    auto i1 = el.find(left);
    auto i2 = el.find(right);
    assert(i1 != el.end() && i2 != el.end());
    return find_root(i1->second) == find_root(i2->second);
  }

  void
  union_find::add_marks(const fasttgba_state* s, const markset& m)
  {
    int r = root_of(s);
    // Marks equal to the root's present ones would change nothing, so neither allocation nor OR
    // happens. Any other m is OR-ed in, after allocating the root's set from the dictionary if it
    // had none.
    if ((acc[r] ? *acc[r] : empty_acc) == m)
      return;
    if (!acc[r])
      acc[r] = std::make_unique<markset>(*acc_dict_);
    *acc[r] |= m;
  }

  markset
  union_find::marks_of(const fasttgba_state* s)
  {
    int r = root_of(s);
    assert(r);
    // A root without a set stands for no marks; a copy is returned either way.
    return acc[r] ? *acc[r] : empty_acc;
  }

  bool
  union_find::contains(const fasttgba_state* s)
  {
    return el.find(s) != el.end();
  }

  void
  union_find::make_dead(const fasttgba_state* s)
  {
    // Sets the root's slot to 0, which find_root() still takes as a root (v <= 0) and is_dead()
    // reads as dead. Every member of the set thus dies at once.
    id[root_of(s)] = 0;
  }

  bool
  union_find::is_dead(const fasttgba_state* s)
  {
    return id[root_of(s)] == 0;
  }

  int
  union_find::state_status(const fasttgba_state* s)
  {
    if (!contains(s))
      return UNKNOWN;
    return is_dead(s) ? DEAD : LIVE;
  }

  int
  union_find::state_count()
  {
    return static_cast<int>(el.size());
  }

  int
  union_find::extra_statistic_1()
  {
    return 0;
  }

  int
  union_find::id_count()
  {
    return static_cast<int>(id.size());
  }

  int
  union_find::extra_statistic_2()
  {
    return 0;
  }

  int
  union_find::live_id_of(const fasttgba_state*)
  {
    // Only setOfDisjointSetsIPC_LRPC_MS_Dead answers this; reaching it here asserts.
    assert(false);
    return 0;
  }

  int
  union_find::find_root(int i)
  {
    // A slot <= 0 marks a root, either a negative rank or a dead 0. A parent that is itself a root
    // is returned without writing anything; deeper chains are compressed so that i points straight
    // at the root. Example: with 5→3→2 and id[2] = -1, find_root(5) recurses through 3, which
    // returns 2, and id[5] becomes 2.
    int v = id[i];
    if (v <= 0)
      return i;
    if (id[v] <= 0)
      return v;
    int r = find_root(v);
    id[i] = r;
    return r;
  }

  // setOfDisjointSetsIPC_LRPC

  setOfDisjointSetsIPC_LRPC::setOfDisjointSetsIPC_LRPC(acc_dict& dict)
    : union_find(dict), rank{0}
  {
  }

  bool
  setOfDisjointSetsIPC_LRPC::add(const fasttgba_state* s, int*)
  {
    // A fresh state is its own root, of rank 0. acc is not grown, since this variant keeps no
    // marks.
    int n = static_cast<int>(id.size());
    auto r = el.emplace(s, n);
    assert(r.second);
    id.push_back(n);
    rank.push_back(0);
    return r.second;
  }

  void
  setOfDisjointSetsIPC_LRPC::unite(const fasttgba_state* left,
                                   const fasttgba_state* right)
  {
    auto i1 = el.find(left);
    auto i2 = el.find(right);
    assert(i1 != el.end() && i2 != el.end());
    assert(i1->second);
    assert(i2->second);
    int a = i1->second;
    int b = i2->second;
    // An equal parent means the same set, with no find at all. Identifier 0, the dead element, is
    // excluded by the assertions above.
    if (id[a] == id[b])
      return;
    int ra = find_root(a);
    int rb = find_root(b);
    if (ra == rb)
      return;
    // Union by rank on the separate vector: the lower rank goes under the higher one. On a tie rb
    // goes under ra, and ra's rank grows by one; for example, ranks 1 and 1 leave ra at rank 2.
    if (rank[rb] > rank[ra])
      {
        id[ra] = rb;
        return;
      }
    id[rb] = ra;
    if (rank[ra] == rank[rb])
      ++rank[ra];
  }

  bool
  setOfDisjointSetsIPC_LRPC::in_same_set(const fasttgba_state* left,
                                         const fasttgba_state* right)
  {
    return same_root(left, right);
  }

  void
  setOfDisjointSetsIPC_LRPC::add_marks(const fasttgba_state*, const markset&)
  {
    assert(false);
  }

  markset
  setOfDisjointSetsIPC_LRPC::marks_of(const fasttgba_state*)
  {
    assert(false);
    return empty_acc;
  }

  int
  setOfDisjointSetsIPC_LRPC::find_root(int i)
  {
    // A self slot is a root, and a parent that is its own parent is returned. The dead element
    // holds id[0] = 0. A root that the base make_dead() set to 0 therefore resolves to 0, which
    // the base is_dead() reads as dead, while a live root r resolves to r.
    int v = id[i];
    if (v == i || v == id[v])
      return v;
    int r = find_root(v);
    id[i] = r;
    return r;
  }

  int
  setOfDisjointSetsIPC_LRPC::root_count()
  {
    int n = 0;
    // Counts live roots from identifier 1. A dead root points to 0 and is left out, as is the dead
    // element itself.
    for (std::size_t i = 1; i < id.size(); ++i)
      n += id[i] == static_cast<int>(i);
    return n;
  }

  int
  setOfDisjointSetsIPC_LRPC::longest_chain()
  {
    return longest_chain_of(id.size(), [this](int j) { return parent_of(j); });
  }

  int
  setOfDisjointSetsIPC_LRPC::largest_set()
  {
    return largest_set_of(id.size(), [this](int j) { return parent_of(j); });
  }

  void
  setOfDisjointSetsIPC_LRPC::clear()
  {
    release_all(el);
    // Goes back to the single dead slot, as after construction.
    id.assign(1, 0);
    rank.assign(1, 0);
  }

  // setOfDisjointSetsIPC_LRPC_MS: the base's encoding, without marks, and
  // with every member of a dead set finding the dead element.

  setOfDisjointSetsIPC_LRPC_MS::setOfDisjointSetsIPC_LRPC_MS(acc_dict& dict)
    : union_find(dict)
  {
  }

  bool
  setOfDisjointSetsIPC_LRPC_MS::add(const fasttgba_state* s, int*)
  {
    // -1 makes a root of rank 1; 0 stays reserved for dead.
    auto r = el.emplace(s, static_cast<int>(id.size()));
    assert(r.second);
    id.push_back(-1);
    return r.second;
  }

  void
  setOfDisjointSetsIPC_LRPC_MS::unite(const fasttgba_state* left,
                                      const fasttgba_state* right)
  {
    auto i1 = el.find(left);
    auto i2 = el.find(right);
    assert(i1 != el.end() && i2 != el.end());
    unite_ranked(
      i1->second, i2->second, [this](int j) -> int& { return id[j]; },
      [this](int j) { return find_root(j); });
  }

  bool
  setOfDisjointSetsIPC_LRPC_MS::in_same_set(const fasttgba_state* left,
                                            const fasttgba_state* right)
  {
    return same_root(left, right);
  }

  void
  setOfDisjointSetsIPC_LRPC_MS::add_marks(const fasttgba_state*,
                                          const markset&)
  {
    assert(false);
  }

  markset
  setOfDisjointSetsIPC_LRPC_MS::marks_of(const fasttgba_state*)
  {
    assert(false);
    return empty_acc;
  }

  int
  setOfDisjointSetsIPC_LRPC_MS::find_root(int i)
  {
    // Both the slot and the parent's slot are tested against 0. A member of a dead set, or the
    // dead root itself, thus resolves to the dead element before any live root is taken. The base
    // make_dead() writes that 0, and the base is_dead() then reads id[0]. Deeper chains are
    // compressed as in the base.
    assert(i > 0);
    int v = id[i];
    if (v == dead_id)
      return dead_id;
    if (v < 0)
      return i;
    int w = id[v];
    if (w == dead_id)
      return dead_id;
    if (w < 0)
      return v;
    int r = find_root(v);
    id[i] = r;
    return r;
  }

  int
  setOfDisjointSetsIPC_LRPC_MS::root_count()
  {
    int n = 0;
    // Negative slots are live roots; dead roots hold 0 and are left out.
    for (std::size_t i = 1; i < id.size(); ++i)
      n += id[i] < 0;
    return n;
  }

  int
  setOfDisjointSetsIPC_LRPC_MS::longest_chain()
  {
    return longest_chain_of(id.size(), [this](int j) { return parent_of(j); });
  }

  int
  setOfDisjointSetsIPC_LRPC_MS::largest_set()
  {
    return largest_set_of(id.size(), [this](int j) { return parent_of(j); });
  }

  void
  setOfDisjointSetsIPC_LRPC_MS::clear()
  {
    release_all(el);
    id.assign(1, 0);
  }

  // setOfDisjointSetsIPC_LRPC_MS_Dead

  setOfDisjointSetsIPC_LRPC_MS_Dead::setOfDisjointSetsIPC_LRPC_MS_Dead(
    acc_dict& dict)
    : union_find(dict), id{0}, holder_{nullptr},
      deadstore_(std::make_unique<deadstore>(true))
  {
  }

  bool
  setOfDisjointSetsIPC_LRPC_MS_Dead::add(const fasttgba_state* s, int* out)
  {
    // Identifiers below realsize_ are live, and those from realsize_ up are dead. When none are
    // dead (n == realsize_), a new slot is appended and largest_id follows it.
    int n = static_cast<int>(id.size());
    assert(realsize_ <= n);
    if (n == realsize_)
      {
        realsize_ = n + 1;
        auto r = el.emplace(s, n);
        assert(r.second);
        if (out)
          *out = n;
        id.push_back(-1);
        holder_.push_back(s);
        largest_id = std::max(largest_id, static_cast<int>(id.size()) - 1);
        return true;
      }
    // Reuse the smallest dead identifier; its old holder is dead for good.
    assert(holder_[realsize_]);
    // Otherwise realsize_ names the smallest dead identifier. Its holder leaves el for the dead
    // store, the slot becomes a fresh root for s, and the live range grows by one. Example: with
    // identifiers 1 to 5, make_dead() at 3 sets realsize_ to 3. The next add() takes 3 and
    // realsize_ becomes 4, while 4 and 5 stay dead in el.
    const fasttgba_state* t = holder_[realsize_];
    erase_key(el, t);
    deadstore_->add(t);
    id[realsize_] = -1;
    holder_[realsize_] = s;
    el.emplace(s, realsize_);
    if (out)
      *out = realsize_;
    realsize_ = realsize_ + 1;
    return true;
  }

  void
  setOfDisjointSetsIPC_LRPC_MS_Dead::unite(const fasttgba_state* left,
                                           const fasttgba_state* right)
  {
    auto i1 = el.find(left);
    auto i2 = el.find(right);
    assert(i1 != el.end() && i2 != el.end());
    unite_ranked(
      i1->second, i2->second, [this](int j) -> int& { return id[j]; },
      [this](int j) { return find_root(j); });
  }

  bool
  setOfDisjointSetsIPC_LRPC_MS_Dead::in_same_set(const fasttgba_state* left,
                                                 const fasttgba_state* right)
  {
    // Every state in the dead store belongs to the single dead set. Two stored states therefore
    // match, and a stored state never matches one still live. Dead identifiers still in el compare
    // the same way. Only two live identifiers reach find_root().
    bool left_stored = deadstore_->contains(left);
    bool right_stored = deadstore_->contains(right);
    if (left_stored || right_stored)
      return left_stored && right_stored;
    auto i1 = el.find(left);
    auto i2 = el.find(right);
    assert(i1 != el.end() && i2 != el.end());
    bool left_dead = i1->second >= realsize_;
    bool right_dead = i2->second >= realsize_;
    if (left_dead || right_dead)
      return left_dead && right_dead;
    return find_root(i1->second) == find_root(i2->second);
  }

  void
  setOfDisjointSetsIPC_LRPC_MS_Dead::add_marks(const fasttgba_state*,
                                               const markset&)
  {
    assert(false);
  }

  markset
  setOfDisjointSetsIPC_LRPC_MS_Dead::marks_of(const fasttgba_state*)
  {
    assert(false);
    return empty_acc;
  }

  bool
  setOfDisjointSetsIPC_LRPC_MS_Dead::contains(const fasttgba_state*)
  {
    assert(false);
    return false;
  }

  const fasttgba_state*
  setOfDisjointSetsIPC_LRPC_MS_Dead::pack_live(int i)
  {
    assert(0 < i && i < realsize_);
    const fasttgba_state* s = holder_[i];
    // A state that is already packed, or that exact_product() turns down, is returned as it is.
    // Otherwise the map key and holder_[i] are both swapped for the packed key, so later lookups
    // and holds_live() see the key. A null from pack_into_key() leaves everything whole.
    if (is_packed_key(s) || !exact_product(s))
      return s;
    auto e = el.find_key(el.tag_of(s), s);
    assert(e != el.end() && e->second == i);
    const fasttgba_state* key = pack_into_key(s);
    if (!key)
      return s;
    e->first = key;
    holder_[i] = key;
    return key;
  }

  void
  setOfDisjointSetsIPC_LRPC_MS_Dead::make_dead(const fasttgba_state* s)
  {
    // s comes from the check's stack: a packed key is found as a word.
    auto i = is_packed_key(s) ? el.find_key(el.tag_of_hash(key_hash(s)), s)
                              : el.find(s);
    assert(i != el.end());
    assert(i->second < realsize_);
    // Every identifier from s's upward turns dead in one step, with no write to id. For example, a
    // state of identifier 3 gives realsize_ = 3, and is_dead(), state_status() and in_same_set()
    // all compare against it.
    realsize_ = i->second;
  }

  bool
  setOfDisjointSetsIPC_LRPC_MS_Dead::is_dead(const fasttgba_state* s)
  {
    // A state evicted to the dead store is no longer in el, so the store is asked first.
    bool containse = deadstore_->contains(s);
    if (containse)
      return true;
    auto i = el.find(s);
    assert(containse || i != el.end());
    return i->second >= realsize_;
  }

  int
  setOfDisjointSetsIPC_LRPC_MS_Dead::state_status(const fasttgba_state* s)
  {
    // Cleared on every call, so classified_live_id() only accepts the state of the latest call,
    // and only if that call found it live.
    classified_live_ = nullptr;
    auto i = el.find(s);
    if (i == el.end())
      return deadstore_->contains(s) ? DEAD : UNKNOWN;
    if (i->second >= realsize_)
      return DEAD;
    classified_live_ = s;
    classified_live_id_ = i->second;
    return LIVE;
  }

  bool
  setOfDisjointSetsIPC_LRPC_MS_Dead::in_same_live_set(int a, int b)
  {
    // Works on identifiers already known to be live, with no lookup in el.
    assert(0 < a && a < realsize_ && 0 < b && b < realsize_);
    return find_root(a) == find_root(b);
  }

  void
  setOfDisjointSetsIPC_LRPC_MS_Dead::unite_live(int a, int b)
  {
    assert(0 < a && a < realsize_ && 0 < b && b < realsize_);
    unite_ranked(
      a, b, [this](int j) -> int& { return id[j]; },
      [this](int j) { return find_root(j); });
  }

  int
  setOfDisjointSetsIPC_LRPC_MS_Dead::state_count()
  {
    // The largest identifier ever handed out. Reused identifiers do not raise it, so it counts
    // slots rather than states entered.
    return largest_id;
  }

  int
  setOfDisjointSetsIPC_LRPC_MS_Dead::extra_statistic_1()
  {
    return static_cast<int>(deadstore_->size());
  }

  int
  setOfDisjointSetsIPC_LRPC_MS_Dead::id_count()
  {
    return static_cast<int>(id.size());
  }

  int
  setOfDisjointSetsIPC_LRPC_MS_Dead::extra_statistic_2()
  {
    return static_cast<int>(deadstore_->size());
  }

  int
  setOfDisjointSetsIPC_LRPC_MS_Dead::live_id_of(const fasttgba_state* s)
  {
    auto i = el.find(s);
    assert(i != el.end() && (i->second < realsize_));
    return i->second;
  }

  int
  setOfDisjointSetsIPC_LRPC_MS_Dead::find_root(int i)
  {
    // A slot <= 0 is a root. Deadness lies in realsize_, not in id, so no dead element is followed
    // here; compression works as in the base.
    assert(i >= 0);
    int v = id[i];
    if (v <= 0)
      return i;
    if (id[v] < 0)
      return v;
    int r = find_root(v);
    id[i] = r;
    return r;
  }

  int
  setOfDisjointSetsIPC_LRPC_MS_Dead::root_count()
  {
    assert(false);
    return 0;
  }

  int
  setOfDisjointSetsIPC_LRPC_MS_Dead::longest_chain()
  {
    assert(false);
    return 0;
  }

  int
  setOfDisjointSetsIPC_LRPC_MS_Dead::largest_set()
  {
    assert(false);
    return 0;
  }

  void
  setOfDisjointSetsIPC_LRPC_MS_Dead::clear()
  {
    release_all(el);
    // A fresh dead store, and realsize_ back at 1 so that the next add() appends identifier 1.
    deadstore_ = std::make_unique<deadstore>(true);
    id.assign(1, 0);
    holder_.assign(1, nullptr);
    realsize_ = 1;
    largest_id = 0;
    classified_live_ = nullptr;
  }
}
