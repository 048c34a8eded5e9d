#pragma once

#include "fasttgba/acc_dict.hh"
#include "fasttgba/bitset.hh"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk
{
  // The acceptance marks carried by a fast transition, or gathered by a
  // check, as a bit set over the marks of an acceptance table.  A mark set
  // is a value: copied, returned and stored by value.  Its size is the
  // table's size when it was built; marks registered later are clear in it
  // and operations on two sets of different sizes take the larger size.
  class markset
  {
  public:
    explicit markset(const acc_dict& accs);
    markset(const fast_bitset& bits, const acc_dict& accs);
    markset(const markset&) = default;
    markset(markset&&) = default;
    // Assignment copies the marks and keeps this set's table.
    markset& operator=(const markset& other);
    markset& operator=(markset&& other);
    virtual ~markset() = default;

    // "0[P] 2[R] " for marks 0 and 2 of a table P, Q, R; "[1] " when the
    // table has one mark and it is set; empty for an empty table.
    virtual std::string marks_to_string() const;

    void include_mark(int m);
    void exclude_mark(int m);
    bool is_marked(int m) const;

    bool none() const { return markset_.none(); }
    // Every mark of the table as it is now: a set built before the table
    // grew is never full.  With an empty table every set is full.
    bool all() const;
    std::size_t count() const { return markset_.count(); }
    // The lowest mark; the set must not be empty.
    int first_mark() const;
    std::size_t size() const { return markset_.size(); }
    const acc_dict& get_acc() const { return *accs_; }

    // The checks unite marks at every merge: sets of one size, the common
    // case, skip the padding.
    markset&
    operator|=(const markset& other)
    {
      if (markset_.size() == other.markset_.size())
        markset_ |= other.markset_;
      else
        unite_padded(other);
      return *this;
    }
    markset& operator&=(const markset& other);
    markset& operator^=(const markset& other);
    // Difference: this and not other.
    markset& operator-=(const markset& other);
    markset operator|(const markset& other) const;
    markset operator&(const markset& other) const;
    // Bit i of the word is mark i; bits of marks the table does not have
    // are dropped.
    markset operator|(std::uint32_t word) const;
    markset operator&(std::uint32_t word) const;
    // Complement within this set's size.
    markset operator~() const;
    bool operator==(const markset& other) const;

    // The marks as a word, bit i for mark i; a mark from 32 on does not fit
    // and raises std::overflow_error.
    std::uint32_t to_word() const;

  private:
    void unite_padded(const markset& other);
    fast_bitset word_bits(std::uint32_t word) const;

    fast_bitset markset_;
    const acc_dict* accs_;
  };

  // The checks build, test and compare mark sets at every transition they
  // follow: these stay inline.
  inline markset::markset(const acc_dict& accs)
    : markset_(accs.size()), accs_(&accs)
  {
  }

  inline bool
  markset::all() const
  {
    if (markset_.size() == accs_->size())
      return markset_.all();
    return markset_.count() == accs_->size();
  }

  inline bool
  markset::operator==(const markset& other) const
  {
    return same_bits(markset_, other.markset_);
  }
}
