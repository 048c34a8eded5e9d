#pragma once

#include "ltlast/formula.hh"
#include "ltlast/refformula.hh"
#include "parser/default_environment.hh"
#include "parser/parse.hh"

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

namespace vesk::test
{
  // A proposition of the default environment, one reference for the caller.
  inline ltl::formula*
  prop(const std::string& name)
  {
    return ltl::default_environment::singleton().lookup(name);
  }

  // A formula in the program's own syntax, timed operators included, one
  // reference for the caller; text that does not parse cleanly throws.
  inline ltl::formula*
  parse_text(const std::string& text)
  {
    ltl::parse_diagnostic_list errors;
    ltl::formula* f = ltl::parse_formula_text(text, errors);
    if (!errors.empty() || !f)
      throw std::invalid_argument("cannot parse " + text);
    return f;
  }

  inline std::uint32_t
  refs(const ltl::formula* f)
  {
    return dynamic_cast<const ltl::ref_formula&>(*f).reference_count();
  }

  // text written count times in a row: long runs of nested operators, as
  // repeated("G ", 100) + "a".
  inline std::string
  repeated(const std::string& text, int count)
  {
    std::string r;
    for (int i = 0; i < count; ++i)
      r += text;
    return r;
  }

  // A live-node dump with its addresses (which vary from run to run) masked.
  inline std::string
  masked_dump(const std::string& dump)
  {
    std::string out;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line))
      {
        std::string::size_type eq = line.find(" = ");
        bool hex = line.rfind("0x", 0) == 0 && eq != std::string::npos;
        out += (hex ? "ADDR" + line.substr(eq) : "BAD:" + line) + "\n";
      }
    return out;
  }
}
