#pragma once

#include <bdd.h>

#include <iosfwd>
#include <string>

namespace vesk
{
  class bdd_dict;

  // Printers that name the variables of a BDD by the formulas registered
  // in a dictionary.  They share file-local state: not reentrant, one
  // thread only.  None writes a line end of its own.

  // The literals of the cube b: names separated by " ", negative ones
  // preceded by "! ".
  std::ostream& print_bdd_assignment(std::ostream& os, const bdd_dict* d,
                                     bdd b);
  std::string format_bdd_assignment(const bdd_dict* d, bdd b);

  // " " and the name of every positive variable, per satisfying assignment.
  std::ostream& print_bdd_acc_names(std::ostream& os, const bdd_dict* d,
                                    bdd b);

  // The positive variables as a set, "{Acc[f], Acc[g]}"; nothing at all
  // when no variable is positive.
  std::ostream& print_bdd_acc_set(std::ostream& os, const bdd_dict* d, bdd b);
  std::string format_bdd_acc_set(const bdd_dict* d, bdd b);

  // The package's own notations, with the dictionary's variable names.
  std::ostream& print_bdd_as_sets(std::ostream& os, const bdd_dict* d, bdd b);
  std::string format_bdd_as_sets(const bdd_dict* d, bdd b);
  std::ostream& print_bdd_dot(std::ostream& os, const bdd_dict* d, bdd b);
  std::ostream& print_bdd_table(std::ostream& os, const bdd_dict* d, bdd b);

  // b as a formula (formula_of_bdd), written by the infix printer.
  std::ostream& print_bdd_as_formula(std::ostream& os, const bdd_dict* d,
                                     bdd b);
  std::string format_bdd_as_formula(const bdd_dict* d, bdd b);
}
