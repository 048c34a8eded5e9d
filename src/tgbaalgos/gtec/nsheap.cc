/*
 * Stores visited states in an unordered_map hashed and compared by state content, so a look-up
 * with a fresh but equal state finds the held one. Each find, index and insert that meets an equal
 * state held under another object gives back the caller's object, so callers must use the returned
 * pointer afterwards.
 */
#include "tgbaalgos/gtec/nsheap.hh"

namespace vesk
{
  namespace
  {
    class hash_map_iterator final : public numbered_state_heap_const_iterator
    {
    public:
      // The iterator starts at the end, so done() is true until first() is called.
      explicit hash_map_iterator(const numbered_state_heap_hash_map::hash_type& h)
        : h_(h), i_(h.end())
      {
      }

      void first() override { i_ = h_.begin(); }
      void next() override { ++i_; }
      bool done() const override { return i_ == h_.end(); }
      const state* get_state() const override { return i_->first; }
      int get_index() const override { return i_->second; }

    private:
      // An insert into the heap during a walk can rehash the map and invalidate i_.
      const numbered_state_heap_hash_map::hash_type& h_;
      numbered_state_heap_hash_map::hash_type::const_iterator i_;
    };
  }

  numbered_state_heap_hash_map::~numbered_state_heap_hash_map()
  {
    // Destroying the nodes afterwards neither hashes nor compares the
    // freed keys.
    for (auto& [s, n]: h)
      s->release();
  }

  numbered_state_heap::state_index
  numbered_state_heap_hash_map::find(const state* s) const
  {
    auto i = h.find(s);
    if (i == h.end())
      return {nullptr, 0};
    // The heap keeps its own object; s is released, and only the returned pointer stays usable.
    if (i->first != s)
      s->release();
    return {i->first, i->second};
  }

  numbered_state_heap::state_index_p
  numbered_state_heap_hash_map::find(const state* s)
  {
    auto i = h.find(s);
    if (i == h.end())
      return {nullptr, nullptr};
    if (i->first != s)
      s->release();
    return {i->first, &i->second};
  }

  numbered_state_heap::state_index
  numbered_state_heap_hash_map::index(const state* s) const
  {
    return find(s);
  }

  numbered_state_heap::state_index_p
  numbered_state_heap_hash_map::index(const state* s)
  {
    return find(s);
  }

  void
  numbered_state_heap_hash_map::insert(const state* s, int number)
  {
    // A fresh insert keeps s itself as the key.
    auto [i, fresh] = h.emplace(s, number);
    if (fresh)
      return;
    i->second = number;
    if (i->first != s)
      s->release();
  }

  int
  numbered_state_heap_hash_map::size() const
  {
    // The map's size_t count is narrowed to int.
    return h.size();
  }

  numbered_state_heap_const_iterator*
  numbered_state_heap_hash_map::iterator() const
  {
    return new hash_map_iterator(h);
  }

  numbered_state_heap_hash_map*
  numbered_state_heap_hash_map_factory::create_heap(const tgba*) const
  {
    return new numbered_state_heap_hash_map;
  }

  const numbered_state_heap_hash_map_factory*
  numbered_state_heap_hash_map_factory::shared_instance()
  {
    // The instance is built on the first call and shared by every check made with the default
    // factory argument.
    static const numbered_state_heap_hash_map_factory instance;
    return &instance;
  }
}
