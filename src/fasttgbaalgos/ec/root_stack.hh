#pragma once

#include "fasttgba/markset.hh"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace vesk
{
  class acc_dict;

  // The stacks kept beside a check's depth-first stack: integers (low-links
  // or positions of roots), each with the acceptance marks of its component.
  // Entries without marks share the stack's one empty mark set; an entry
  // with marks owns a copy.  max_size() is the largest size seen by a pop.
  // Each check, and each worker thread, owns its own stacks.

  // The owned copies of entries' marks.  Inside a component with marks,
  // every back edge pops a marked entry and pushes another: the popped
  // copy serves the next push instead of going back to the heap.
  class marks_copies
  {
  public:
    // Null for the shared empty set, else a copy.
    std::unique_ptr<markset> own(const markset& marks, const markset& empty);
    void
    recycle(std::unique_ptr<markset> copy)
    {
      if (!spare_)
        spare_ = std::move(copy);
    }

  private:
    std::unique_ptr<markset> spare_;
  };

  // Values with marks, addressed by the position of the logical entry
  // concerned (ignored by this plain form).
  class generic_stack
  {
  public:
    explicit generic_stack(const acc_dict& acc);
    generic_stack(const generic_stack&) = delete;
    generic_stack& operator=(const generic_stack&) = delete;
    virtual ~generic_stack() = default;

    virtual std::size_t size() const;
    virtual void push(int value);
    virtual void push_marked(int value, const markset& marks);
    virtual std::pair<int, markset> pop(int position);
    virtual std::pair<int, markset> top(int position) const;
    virtual unsigned max_size() const;

    // As pop(position) followed by push_marked() of the popped value,
    // lowered to at_most, with the popped marks united with marks (when
    // given); returns the value.  A back edge inside the top component
    // does that on every step of a search in a large component: the top
    // entry is changed in place instead of copying its marks out and back.
    virtual int update_top(int position, const markset* marks, int at_most);
    int
    unite_top(int position, const markset& marks)
    {
      return update_top(position, &marks, std::numeric_limits<int>::max());
    }
    // The value and the marks that top(position) gives, without a copy.
    virtual int top_value(int position) const;
    virtual const markset& top_marks(int position) const;

  protected:
    struct entry
    {
      int value;
      // Null for the shared empty set.
      std::unique_ptr<markset> marks;
    };

    // Null when marks are empty, else a copy.
    std::unique_ptr<markset> own(const markset& marks);
    // owned, an entry's marks (null for none), united with marks, as own()
    // would keep the union.
    void unite(std::unique_ptr<markset>& owned, const markset& marks);
    // update_top() on the top entry of entries, which stays where it is;
    // the largest size is taken as a pop takes it.
    template <typename Entries>
    int
    update_in_place(Entries& entries, const markset* marks, int at_most)
    {
      max_ = std::max<unsigned>(max_, static_cast<unsigned>(entries.size()));
      auto& e = entries.back();
      if (marks)
        unite(e.marks, *marks);
      e.value = std::min(e.value, at_most);
      return e.value;
    }
    std::pair<int, markset> unpack(const entry& e) const;
    // The marks an entry owns, or the shared empty set.
    const markset&
    marks_of(const std::unique_ptr<markset>& owned) const
    {
      return owned ? *owned : empty_;
    }

    std::deque<entry> stack_;
    markset empty_;
    marks_copies copies_;
    unsigned max_ = 0;
  };

  // The run-length compressed form: a run entry with value f stands for
  // unmarked logical entries at the consecutive positions f, f+1, ..., each
  // valued with its own position.  Callers push consecutive positions onto
  // a run and pass to pop() and top() the position of the logical entry.
  class compressed_generic_stack : public generic_stack
  {
  public:
    explicit compressed_generic_stack(const acc_dict& acc);

    std::size_t size() const override;
    void push(int value) override;
    // Never joins a run, even with empty marks.
    void push_marked(int value, const markset& marks) override;
    std::pair<int, markset> pop(int position) override;
    std::pair<int, markset> top(int position) const override;
    int update_top(int position, const markset* marks, int at_most) override;
    int top_value(int position) const override;
    const markset& top_marks(int position) const override;

  private:
    struct centry
    {
      int value;
      std::unique_ptr<markset> marks;
      bool run;
    };

    std::deque<centry> cstack_;
  };

  // Roots of the open components, as positions of the depth-first stack,
  // each with the marks of its component.
  class stack_of_roots
  {
  public:
    explicit stack_of_roots(const acc_dict& acc);
    stack_of_roots(const stack_of_roots&) = delete;
    stack_of_roots& operator=(const stack_of_roots&) = delete;
    virtual ~stack_of_roots() = default;

    virtual bool is_empty() const;
    virtual std::size_t size() const;
    virtual void push_root(unsigned root);
    // last, the last position of the component, is used by the compressed
    // form only.
    virtual void push_root_marked(unsigned root, const markset& marks,
                                  unsigned last);
    virtual unsigned root_of_the_top() const;
    virtual void pop();
    // The marks of the top component; the stack keeps them.
    virtual const markset& top_acceptance() const;
    virtual unsigned max_size() const;

  private:
    struct entry
    {
      unsigned root;
      std::unique_ptr<markset> marks;
    };

    std::deque<entry> stack_;
    markset empty_;
    marks_copies copies_;
    unsigned max_ = 0;
  };

  // The compressed form: an entry holds the last position it covers, its
  // first being the previous entry's last plus one.  A run entry stands for
  // trivial roots at every position it covers; any other entry for one
  // component (rooted at its first position) with its marks.
  class compressed_stack_of_roots : public stack_of_roots
  {
  public:
    explicit compressed_stack_of_roots(const acc_dict& acc);

    bool is_empty() const override;
    std::size_t size() const override;
    void push_root(unsigned root) override;
    void push_root_marked(unsigned root, const markset& marks,
                          unsigned last) override;
    unsigned root_of_the_top() const override;
    void pop() override;
    const markset& top_acceptance() const override;
    unsigned max_size() const override;

  private:
    struct entry
    {
      std::uint32_t root;
      bool run;
      std::unique_ptr<markset> marks;
    };

    std::vector<entry> stack_;
    markset empty_;
    marks_copies copies_;
    unsigned max_ = 0;
  };
}
