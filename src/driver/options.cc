/*
 * Parses the command line into an options value. Flags are read from argv[1] on until the first
 * argument that is not one, and that argument becomes the input name. Each "-U" builds a set of
 * atomic propositions through the default environment, with one reference held per member.
 * release_proposition_set gives those references back, and parse_options calls it itself on the
 * failing path, so a caller that gets nothing owns no set.
 */
#include "driver/options.hh"

#include "ltlast/atomic_prop.hh"
#include "parser/default_environment.hh"

#include <cstring>
#include <iostream>

namespace vesk::driver
{
  void
  print_usage(const char* program)
  {
    std::cerr << program << " [-under/-over] [-U] formula.txt" << std::endl;
  }

  void
  release_proposition_set(ltl::proposition_set* s)
  {
    // Null is accepted, since options::unobservable stays null when no "-U" was given.
    if (!s)
      return;
    for (const ltl::atomic_prop* p : *s)
      p->release();
    delete s;
  }

  namespace
  {
    // "-Ua,b;c d": the names after "-U", split at blanks, commas, tabs and
    // semicolons, empty pieces dropped.
    ltl::proposition_set*
    unobservable_set(const char* names)
    {
      auto* res = new ltl::proposition_set;
      ltl::environment& env = ltl::default_environment::singleton();
      std::string text(names);
      std::string::size_type pos = 0;
      while (pos < text.size())
        {
          auto end = text.find_first_of(", \t;", pos);
          if (end == std::string::npos)
            end = text.size();
          if (end > pos)
            {
              auto* f = env.lookup(text.substr(pos, end - pos));
              auto* p = dynamic_cast<const ltl::atomic_prop*>(f);
              // A name that does not give an atomic proposition, or one already in the set, has
              // the reference from lookup given back at once, so the set keeps exactly one
              // reference per member.
              if (!p || !res->insert(p).second)
                f->release();
            }
          // Steps past the separator; after the last piece pos goes beyond the end, which ends the
          // loop. For example "a,,b" gives "a", then an empty piece that is dropped, then "b".
          pos = end + 1;
        }
      return res;
    }
  }

  std::optional<options>
  parse_options(int argc, char** argv)
  {
    if (argc < 2)
      {
        print_usage(argv[0]);
        return std::nullopt;
      }
    options o;
    int n = 1;
    for (;;)
      {
        const char* arg = argv[n];
        if (!std::strcmp(arg, "-debug"))
          o.debug = true;
        else if (!std::strcmp(arg, "-F"))
          {
          }
        else if (!std::strcmp(arg, "-tiga"))
          o.degeneralize = o.synthesis = true;
        else if (!std::strcmp(arg, "-DS"))
          o.degeneralize = true;
        else if (!std::strcmp(arg, "-deter"))
          o.mode = 1;
        else if (!std::strcmp(arg, "-under"))
          o.mode = 2;
        else if (!std::strcmp(arg, "-over"))
          o.mode = 3;
        else if (!std::strncmp(arg, "-U", 2))
          {
            // A later "-U" replaces an earlier one.
            release_proposition_set(o.unobservable);
            o.unobservable = unobservable_set(arg + 2);
          }
        else
          break;
        // An option as the last argument leaves no input name, so any "-U" set built so far is
        // released before the usage is printed.
        if (++n == argc)
          {
            release_proposition_set(o.unobservable);
            print_usage(argv[0]);
            return std::nullopt;
          }
      }
    o.input = argv[n];
    return o;
  }
}
