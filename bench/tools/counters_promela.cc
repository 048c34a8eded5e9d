// Prints, for Spin, the counter system of the benchmarks in Promela and the
// never claim of the automaton that the fast checks compose it with:
//   counters_promela N K wrap|saturate PROPERTY
// PROPERTY is one of the names of counter_properties().  The claim is the
// library's never-claim writer's, of the translation of the negated
// property, so Spin explores the product the fast checks explore.

#include "fast_families.hh"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

int
main(int argc, char** argv)
{
  using namespace vesk::bench;
  std::string mode = argc == 5 ? argv[3] : "";
  if (mode != "wrap" && mode != "saturate")
    {
      std::cerr << "usage: " << argv[0] << " N K wrap|saturate PROPERTY\n"
                << "PROPERTY:";
      for (const counter_property& p : counter_properties())
        std::cerr << ' ' << p.name;
      std::cerr << '\n';
      return 2;
    }
  try
    {
      counter_params c{std::stoi(argv[1]), std::stoi(argv[2]),
                       mode == "wrap"};
      counter_product product(c, argv[4]);
      std::cout << counter_promela(c) << product.never_claim();
    }
  catch (const std::exception& e)
    {
      std::cerr << argv[0] << ": " << e.what() << '\n';
      return 2;
    }
  return 0;
}
