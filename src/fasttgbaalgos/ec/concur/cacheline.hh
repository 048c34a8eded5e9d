#pragma once

#include <cstddef>

namespace vesk
{
  // Size in bytes of a level-1 data cache line: asked of the platform on
  // first use and kept for the life of the process.  Always a power of two
  // of at least 16.
  std::size_t l1_line_size();

  // The line size used when the platform reports `reported` bytes: the
  // reported size when it is a power of two of at least 16, else 64.  A
  // platform that reports nothing (0) or an odd size must not leave the
  // callers dividing by zero or with empty buckets.
  std::size_t l1_line_size_from(long reported);

  // The span within which words written by one thread slow down the
  // readers of other words (the line size of the machines we run on).
  inline constexpr std::size_t false_sharing_span = 64;

  // Padding beside a word of type Word, right after it or right before it:
  // no line that holds the word holds anything on the padding's far side.
  // A word lies on a multiple of its size and so do the lines, so a span
  // less the word's size is enough, whatever the alignment of the record.
  //
  // Records shared between threads keep their often written words apart
  // from the words other threads use with this padding, rather than with
  // alignment: the C-style records come from allocation hooks that promise
  // none, and the others then follow the same rule.  A group of words
  // takes the padding after its last word and before its first.
  template<typename Word>
  struct line_padding
  {
    static_assert(sizeof(Word) == alignof(Word)
                  && false_sharing_span % sizeof(Word) == 0
                  && sizeof(Word) < false_sharing_span);
    char bytes[false_sharing_span - sizeof(Word)];
  };

  // Whether a word at offset first of a record and the members from
  // offset second on share no line (first < second).
  constexpr bool
  a_span_apart(std::size_t first, std::size_t second)
  {
    return second - first >= false_sharing_span;
  }
}
