// Reads a formula, translates it and draws the automaton, through the
// installed headers and library only.  Exit status 0 when every step
// worked.

#include "ltlast/formula_holder.hh"
#include "misc/version.hh"
#include "parser/parse.hh"
#include "tgba/bdddict.hh"
#include "tgbaalgos/dotty.hh"
#include "tgbaalgos/mtl2tgba_fm.hh"

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

int
main(int argc, char** argv)
{
  std::string text = argc > 1 ? argv[1] : "G(req -> <>[x<=5] grant)";
  vesk::ltl::parse_diagnostic_list diagnostics;
  vesk::ltl::formula_holder f(
    vesk::ltl::parse_formula_text(text, diagnostics));
  if (!f || !diagnostics.empty())
    {
      vesk::ltl::print_parse_diagnostics(std::cerr, text, diagnostics);
      return 1;
    }

  std::ostringstream dot;
  {
    // The automaton registers its variables in the dictionary: it goes
    // first.
    vesk::bdd_dict dict;
    std::unique_ptr<vesk::tgba> a(vesk::mtl2tgba_fm(f.get(), &dict));
    vesk::write_dotty(dot, a.get());
  }
  if (dot.str().rfind("digraph", 0) != 0)
    {
      std::cerr << "no Graphviz text for " << text << '\n';
      return 1;
    }
  std::cout << "vesk " << vesk::library_version_text() << ": " << text
            << '\n'
            << dot.str();
  return 0;
}
