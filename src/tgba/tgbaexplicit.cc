/*
 * Defines the default label of each explicit state kind, used when an initial state is created
 * before any other, and the label printers that explicit_conf's state_to_string calls.
 */
#include "tgba/tgbaexplicit.hh"

#include "ltlast/constant.hh"
#include "ltlvisit/tostring.hh"

namespace vesk
{
  const int state_explicit_number::default_label = 0;
  const std::string state_explicit_string::default_label = "empty";
  const ltl::formula* const state_explicit_formula::default_label =
    ltl::constant::true_node();

  std::string
  explicit_label_text(int label)
  {
    return std::to_string(label);
  }

  std::string
  explicit_label_text(const std::string& label)
  {
    return label;
  }

  std::string
  explicit_label_text(const ltl::formula* label)
  {
    return ltl::formula_text(label, false);
  }
}
