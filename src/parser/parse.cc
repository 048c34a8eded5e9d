/*
 * Runs the generated parser over one text after pointing the scanner at it.
 */
#include "parser/parse.hh"

#include "parser/ltlparse.hh"
#include "parser/scanner.hh"

namespace vesk::ltl
{
  formula*
  parse_formula_text(const std::string& text,
                     parse_diagnostic_list& diagnostics, environment& env,
                     bool debug)
  {
    // The result stays null unless the parser sets it.
    formula* result = nullptr;
    // The scanner reads text's own buffer, which lives until this call returns.
    set_scanner_input(text.c_str());
    ltlyy::parser parser(diagnostics, env, result);
    parser.set_debug_level(debug);
    parser.parse();
    return result;
  }
}
