/*
 * Carries out the mark-set operations declared in markset.hh over a fast_bitset and a pointer to
 * the acceptance table. Sets of unequal sizes, left behind when the table grows after a set is
 * built, are combined through combine_bits. Operations with a raw word first widen the word to a
 * bitset of the table's current size.
 */
#include "fasttgba/markset.hh"

#include "fasttgba/acc_dict.hh"

#include <cassert>
#include <algorithm>
#include <stdexcept>
#include <utility>

namespace vesk
{
  markset::markset(const fast_bitset& bits, const acc_dict& accs)
    : markset_(bits), accs_(&accs)
  {
  }

  markset&
  markset::operator=(const markset& other)
  {
    // Only the bits move; accs_ stays, so a set never changes the table it was built against.
    markset_ = other.markset_;
    return *this;
  }

  markset&
  markset::operator=(markset&& other)
  {
    markset_ = std::move(other.markset_);
    return *this;
  }

  std::string
  markset::marks_to_string() const
  {
    if (accs_->empty())
      return "";
    // A lone mark prints without its number or name, so such sets read "[1] " rather than "0[name]
    // ".
    if (accs_->size() == 1 && test_bit(markset_, 0))
      return "[1] ";
    // A set is never larger than its table; it may be smaller when the
    // table grew after it was built, and then the marks it lacks are clear.
    assert(markset_.size() <= accs_->size());
    std::string res;
    // Marks print from lowest to highest, each followed by a space, so a non-empty result ends
    // with a trailing space.
    for (std::size_t m = markset_.find_first(); m != fast_bitset::npos;
         m = markset_.find_next(m))
      {
        res += std::to_string(m);
        res += '[';
        res += accs_->name_of(static_cast<int>(m));
        res += "] ";
      }
    return res;
  }

  void
  markset::include_mark(int m)
  {
    // A set built before its table grew takes the table's size first.
    if (static_cast<std::size_t>(m) < accs_->size()
        && markset_.size() < accs_->size())
      markset_.resize(accs_->size());
    assert(((size_t) m) < markset_.size());
    markset_.set(m);
  }

  void
  markset::exclude_mark(int m)
  {
    // A mark past the set's size is already clear, so it is ignored.
    if (static_cast<std::size_t>(m) < markset_.size())
      markset_.reset(m);
  }

  bool
  markset::is_marked(int m) const
  {
    // A mark of the table goes through test_bit, so a set built before the table grew still
    // answers for it.
    if (static_cast<std::size_t>(m) < accs_->size())
      return test_bit(markset_, m);
    assert(((size_t) m) < markset_.size());
    return markset_.test(m);
  }

  int
  markset::first_mark() const
  {
    std::size_t m = markset_.find_first();
    if (m == fast_bitset::npos)
      assert(false);
    return static_cast<int>(m);
  }

  void
  markset::unite_padded(const markset& other)
  {
    combine_bits(markset_, other.markset_,
                 [](fast_bitset& a, const fast_bitset& b) { a |= b; });
  }

  markset&
  markset::operator&=(const markset& other)
  {
    combine_bits(markset_, other.markset_,
                 [](fast_bitset& a, const fast_bitset& b) { a &= b; });
    return *this;
  }

  markset&
  markset::operator^=(const markset& other)
  {
    combine_bits(markset_, other.markset_,
                 [](fast_bitset& a, const fast_bitset& b) { a ^= b; });
    return *this;
  }

  markset&
  markset::operator-=(const markset& other)
  {
    combine_bits(markset_, other.markset_,
                 [](fast_bitset& a, const fast_bitset& b) { a -= b; });
    return *this;
  }

  markset
  markset::operator|(const markset& other) const
  {
    // The result takes this operand's table, not other's.
    markset res(markset_, *accs_);
    res |= other;
    return res;
  }

  markset
  markset::operator&(const markset& other) const
  {
    markset res(markset_, *accs_);
    res &= other;
    return res;
  }

  fast_bitset
  markset::word_bits(std::uint32_t word) const
  {
    // Example: with a table of 3 marks, word 0b1010 keeps mark 1 and drops bit 3.
    return fast_bitset(accs_->size(), word);
  }

  markset
  markset::operator|(std::uint32_t word) const
  {
    return *this | markset(word_bits(word), *accs_);
  }

  markset
  markset::operator&(std::uint32_t word) const
  {
    return *this & markset(word_bits(word), *accs_);
  }

  markset
  markset::operator~() const
  {
    return markset(~markset_, *accs_);
  }

  std::uint32_t
  markset::to_word() const
  {
    std::uint32_t word = 0;
    for (std::size_t m = markset_.find_first(); m != fast_bitset::npos;
         m = markset_.find_next(m))
      {
        if (m >= 32)
          throw std::overflow_error("boost::dynamic_bitset::to_ulong overflow");
        // Example: marks 0 and 3 give 9.
        word |= std::uint32_t(1) << m;
      }
    return word;
  }
}
