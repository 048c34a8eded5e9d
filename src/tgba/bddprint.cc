/*
 * Prints BDDs with their variables named after the formulas registered in a bdd_dict. The
 * package's enumeration of satisfying assignments and its stream hook take plain callbacks. So
 * each public printer first stores the stream, dictionary and acceptance-name style in file-local
 * variables through use(), then runs bdd_allsat or the package's stream output, whose callbacks
 * read them back. The format_ variants run the matching printer into a string.
 */
#include "tgba/bddprint.hh"

#include "ltlast/formula_holder.hh"
#include "ltlvisit/tostring.hh"
#include "misc/written_text.hh"
#include "tgba/bdddict.hh"
#include "tgba/formula2bdd.hh"

#include <cassert>
#include <ostream>

namespace vesk
{
  namespace
  {
    // The package's enumeration and stream hooks are plain functions, so
    // the printers talk to them through this state.
    const bdd_dict* dict_in_use = nullptr;
    std::ostream* stream_in_use = nullptr;
    bool bracket_acc_names = false;
    bool acc_name_written = false;

    void
    print_bdd_var_name(std::ostream& os, int v)
    {
      // dict_in_use must have been set by use() first. Names are tried as proposition, acceptance,
      // Now, then Next; a Next variable v is found through its Now variable v-1, so for a pair
      // claimed at 6, number 7 prints as Next[f]. A number found in no table prints as "?"
      // followed by the number.
      const bdd_dict* d = dict_in_use;
      auto p = d->var_formula_map.find(v);
      if (p != d->var_formula_map.end())
        {
          ltl::print_formula(p->second, os, false);
          return;
        }
      auto a = d->acc_formula_map.find(v);
      if (a != d->acc_formula_map.end())
        {
          if (bracket_acc_names)
            {
              os << "Acc[";
              ltl::print_formula(a->second, os, false) << ']';
            }
          else
            {
              os << '"';
              ltl::print_formula(a->second, os, false) << '"';
            }
          return;
        }
      auto now = d->now_formula_map.find(v);
      if (now != d->now_formula_map.end())
        {
          os << "Now[";
          ltl::print_formula(now->second, os, false) << ']';
          return;
        }
      auto next = d->now_formula_map.find(v - 1);
      if (next != d->now_formula_map.end())
        {
          os << "Next[";
          ltl::print_formula(next->second, os, false) << ']';
          return;
        }
      os << '?' << v;
    }

    void
    write_assignment(char* varset, int size)
    {
      bool first = true;
      for (int v = 0; v < size; ++v)
        {
          // In each assignment the package marks a variable -1 when it does not matter, 0 when
          // false and 1 when true. Don't-cares are skipped.
          if (varset[v] < 0)
            continue;
          if (!first)
            *stream_in_use << ' ';
          first = false;
          if (!varset[v])
            *stream_in_use << "! ";
          print_bdd_var_name(*stream_in_use, v);
        }
    }

    void
    write_acc_names(char* varset, int size)
    {
      for (int v = 0; v < size; ++v)
        if (varset[v] > 0)
          {
            *stream_in_use << ' ';
            print_bdd_var_name(*stream_in_use, v);
          }
    }

    void
    write_acc_set(char* varset, int size)
    {
      for (int v = 0; v < size; ++v)
        if (varset[v] > 0)
          {
            *stream_in_use << (acc_name_written ? ", " : "{");
            acc_name_written = true;
            print_bdd_var_name(*stream_in_use, v);
          }
    }

    void
    use(std::ostream& os, const bdd_dict* d, bool brackets)
    {
      dict_in_use = d;
      stream_in_use = &os;
      bracket_acc_names = brackets;
    }

    std::ostream&
    print_in_package_format(std::ostream& os, const bdd_dict* d, const bdd& b,
                            const bdd_ioformat& format)
    {
      use(os, d, true);
      // The hook is removed right after the output, so it does not apply to later stream output of
      // BDDs.
      bdd_strm_hook(print_bdd_var_name);
      os << format << b;
      bdd_strm_hook(nullptr);
      return os;
    }
  }

  std::ostream&
  print_bdd_assignment(std::ostream& os, const bdd_dict* d, bdd b)
  {
    use(os, d, false);
    // b must be a single cube, so bdd_allsat calls the callback once and exactly one assignment is
    // written.
    assert(bdd_satone(b) == b);
    bdd_allsat(b, write_assignment);
    return os;
  }

  std::string
  format_bdd_assignment(const bdd_dict* d, bdd b)
  {
    return written_text(
      [&](std::ostream& os) { print_bdd_assignment(os, d, b); });
  }

  std::ostream&
  print_bdd_acc_names(std::ostream& os, const bdd_dict* d, bdd b)
  {
    use(os, d, false);
    bdd_allsat(b, write_acc_names);
    return os;
  }

  std::ostream&
  print_bdd_acc_set(std::ostream& os, const bdd_dict* d, bdd b)
  {
    use(os, d, true);
    // The reset makes the first name written open the brace. The closing brace follows only if
    // some name was written, so an empty set produces no text.
    acc_name_written = false;
    bdd_allsat(b, write_acc_set);
    if (acc_name_written)
      os << '}';
    return os;
  }

  std::string
  format_bdd_acc_set(const bdd_dict* d, bdd b)
  {
    return written_text(
      [&](std::ostream& os) { print_bdd_acc_set(os, d, b); });
  }

  std::ostream&
  print_bdd_as_sets(std::ostream& os, const bdd_dict* d, bdd b)
  {
    return print_in_package_format(os, d, b, bddset);
  }

  std::string
  format_bdd_as_sets(const bdd_dict* d, bdd b)
  {
    return written_text(
      [&](std::ostream& os) { print_bdd_as_sets(os, d, b); });
  }

  std::ostream&
  print_bdd_dot(std::ostream& os, const bdd_dict* d, bdd b)
  {
    return print_in_package_format(os, d, b, bdddot);
  }

  std::ostream&
  print_bdd_table(std::ostream& os, const bdd_dict* d, bdd b)
  {
    return print_in_package_format(os, d, b, bddtable);
  }

  std::ostream&
  print_bdd_as_formula(std::ostream& os, const bdd_dict* d, bdd b)
  {
    const ltl::formula_holder f(formula_of_bdd(b, d));
    return ltl::print_formula(f.get(), os, false);
  }

  std::string
  format_bdd_as_formula(const bdd_dict* d, bdd b)
  {
    return written_text(
      [&](std::ostream& os) { print_bdd_as_formula(os, d, b); });
  }
}
