/*
 * Keeps the integer stacks that run beside a depth-first search, each entry an int with the marks
 * of its component. An entry with marks owns a markset copy taken through marks_copies, which
 * reuses one spare copy left by a pop; an entry without marks holds null and reads as the shared
 * empty set. The plain forms store one entry per logical entry. The compressed forms cover
 * consecutive unmarked positions with one run entry and give a position its own entry once marks
 * or a lower value reach it.
 */
#include "fasttgbaalgos/ec/root_stack.hh"

#include <algorithm>
#include <cassert>

namespace vesk
{
  namespace
  {
    unsigned
    larger(unsigned max, std::size_t size)
    {
      return std::max<unsigned>(max, static_cast<unsigned>(size));
    }
  }

  std::unique_ptr<markset>
  marks_copies::own(const markset& marks, const markset& empty)
  {
    // Empty marks get no copy. The spare is reused only when it belongs to the same acceptance
    // dictionary, and handing it out leaves spare_ null until the next recycle().
    if (marks == empty)
      return nullptr;
    if (!spare_ || &spare_->get_acc() != &marks.get_acc())
      return std::make_unique<markset>(marks);
    *spare_ = marks;
    return std::move(spare_);
  }

  generic_stack::generic_stack(const acc_dict& acc) : empty_(acc)
  {
  }

  std::unique_ptr<markset>
  generic_stack::own(const markset& marks)
  {
    return copies_.own(marks, empty_);
  }

  std::pair<int, markset>
  generic_stack::unpack(const entry& e) const
  {
    return {e.value, marks_of(e.marks)};
  }

  std::size_t
  generic_stack::size() const
  {
    return stack_.size();
  }

  void
  generic_stack::push(int value)
  {
    stack_.push_back({value, nullptr});
  }

  void
  generic_stack::push_marked(int value, const markset& marks)
  {
    stack_.push_back({value, own(marks)});
  }

  std::pair<int, markset>
  generic_stack::pop(int)
  {
    // The size is taken before the entry goes, so max_ counts the popped entry.
    max_ = larger(max_, stack_.size());
    std::pair<int, markset> res = unpack(stack_.back());
    copies_.recycle(std::move(stack_.back().marks));
    stack_.pop_back();
    return res;
  }

  std::pair<int, markset>
  generic_stack::top(int) const
  {
    return unpack(stack_.back());
  }

  void
  generic_stack::unite(std::unique_ptr<markset>& owned, const markset& marks)
  {
    // Marks that are not empty stay so: an owned set never becomes the
    // shared empty one, and own() keeps none for empty marks.
    if (owned)
      *owned |= marks;
    else if (!marks.none())
      owned = own(marks);
  }

  int
  generic_stack::update_top(int, const markset* marks, int at_most)
  {
    return update_in_place(stack_, marks, at_most);
  }

  int
  generic_stack::top_value(int) const
  {
    return stack_.back().value;
  }

  const markset&
  generic_stack::top_marks(int) const
  {
    return marks_of(stack_.back().marks);
  }

  unsigned
  generic_stack::max_size() const
  {
    return max_;
  }

  compressed_generic_stack::compressed_generic_stack(const acc_dict& acc)
    : generic_stack(acc)
  {
  }

  std::size_t
  compressed_generic_stack::size() const
  {
    return cstack_.size();
  }

  void
  compressed_generic_stack::push(int value)
  {
    // A run already stands for the next consecutive position, so pushing onto a run stores
    // nothing, and value is not kept.
    if (!cstack_.empty() && cstack_.back().run)
      return;
    cstack_.push_back({value, nullptr, true});
  }

  void
  compressed_generic_stack::push_marked(int value, const markset& marks)
  {
    cstack_.push_back({value, own(marks), false});
  }

  std::pair<int, markset>
  compressed_generic_stack::pop(int position)
  {
    max_ = larger(max_, cstack_.size());
    centry& e = cstack_.back();
    // Example: a run from 4 that holds positions 4 to 6 survives pop(6) and pop(5) and goes only
    // with pop(4); each of these calls returns the position itself with no marks.
    if (e.run)
      {
        // Only the popping of the run's first position removes it.
        if (e.value == position)
          cstack_.pop_back();
        return {position, empty_};
      }
    std::pair<int, markset> res{e.value, marks_of(e.marks)};
    copies_.recycle(std::move(e.marks));
    cstack_.pop_back();
    return res;
  }

  std::pair<int, markset>
  compressed_generic_stack::top(int position) const
  {
    const centry& e = cstack_.back();
    if (e.run)
      return {position, empty_};
    return {e.value, marks_of(e.marks)};
  }

  int
  compressed_generic_stack::update_top(int position, const markset* marks,
                                       int at_most)
  {
    // Example: with a run from 4 and position 6 on top, pop(6) leaves the run covering 4 and 5,
    // and the new entry takes min(6, at_most). The entry is not a run even when its marks are
    // empty, so later pushes start a new run above it.
    if (cstack_.back().run)
      {
        // The logical entry leaves its run for an entry of its own.
        auto [value, m] = pop(position);
        if (marks)
          m |= *marks;
        value = std::min(value, at_most);
        push_marked(value, m);
        return value;
      }
    return update_in_place(cstack_, marks, at_most);
  }

  int
  compressed_generic_stack::top_value(int position) const
  {
    const centry& e = cstack_.back();
    return e.run ? position : e.value;
  }

  const markset&
  compressed_generic_stack::top_marks(int) const
  {
    const centry& e = cstack_.back();
    return e.run ? empty_ : marks_of(e.marks);
  }

  stack_of_roots::stack_of_roots(const acc_dict& acc) : empty_(acc)
  {
  }

  bool
  stack_of_roots::is_empty() const
  {
    return stack_.empty();
  }

  std::size_t
  stack_of_roots::size() const
  {
    return stack_.size();
  }

  void
  stack_of_roots::push_root(unsigned root)
  {
    stack_.push_back({root, nullptr});
  }

  void
  stack_of_roots::push_root_marked(unsigned root, const markset& marks,
                                   unsigned)
  {
    stack_.push_back({root, copies_.own(marks, empty_)});
  }

  unsigned
  stack_of_roots::root_of_the_top() const
  {
    return stack_.back().root;
  }

  void
  stack_of_roots::pop()
  {
    max_ = larger(max_, stack_.size());
    copies_.recycle(std::move(stack_.back().marks));
    stack_.pop_back();
  }

  const markset&
  stack_of_roots::top_acceptance() const
  {
    assert(!stack_.empty());
    const entry& e = stack_.back();
    return e.marks ? *e.marks : empty_;
  }

  unsigned
  stack_of_roots::max_size() const
  {
    return max_;
  }

  compressed_stack_of_roots::compressed_stack_of_roots(const acc_dict& acc)
    : stack_of_roots(acc), empty_(acc)
  {
  }

  bool
  compressed_stack_of_roots::is_empty() const
  {
    return stack_.empty();
  }

  std::size_t
  compressed_stack_of_roots::size() const
  {
    return stack_.size();
  }

  void
  compressed_stack_of_roots::push_root(unsigned root)
  {
    // An empty stack starts at position 0; over a run, the run entry is replaced by one ending at
    // root, which extends the run by one.
    if (stack_.empty())
      assert(root == 0);
    else if (stack_.back().run)
      {
        assert(root == stack_.back().root +1);
        stack_.pop_back();
      }
    else
      {
        // Over a component, its last position is cut back to root - 1 so that the new run starts
        // at root; root must lie above the component's first position.
        assert(root_of_the_top() < root && root <= stack_.back().root +1);
        stack_.back().root = root - 1;
      }
    stack_.push_back({root, true, nullptr});
  }

  void
  compressed_stack_of_roots::push_root_marked(unsigned root,
                                              const markset& marks,
                                              unsigned last)
  {
    assert(root <= last);
    assert(!is_empty() || root == 0);
    assert(is_empty() || root == stack_.back().root +1);
    stack_.push_back({last, false, copies_.own(marks, empty_)});
  }

  unsigned
  compressed_stack_of_roots::root_of_the_top() const
  {
    assert(!is_empty());
    // A run's root is its last position, the highest trivial root it holds; a component's root is
    // its first position, which is the previous entry's last plus one, or 0 at the bottom.
    if (stack_.back().run)
      return stack_.back().root;
    if (stack_.size() == 1)
      return 0;
    return stack_[stack_.size() - 2].root + 1;
  }

  void
  compressed_stack_of_roots::pop()
  {
    max_ = larger(max_, stack_.size());
    unsigned a = root_of_the_top();
    bool run = stack_.back().run;
    copies_.recycle(std::move(stack_.back().marks));
    stack_.pop_back();
    if (!run)
      return;
    // A run loses only its highest root.
    if ((!stack_.empty() && a - 1 > stack_.back().root)
        || (stack_.empty() && a != 0))
      stack_.push_back({a - 1, true, nullptr});
  }

  const markset&
  compressed_stack_of_roots::top_acceptance() const
  {
    assert(!stack_.empty());
    const entry& e = stack_.back();
    return e.marks ? *e.marks : empty_;
  }

  unsigned
  compressed_stack_of_roots::max_size() const
  {
    return max_;
  }
}
