// The translators and the writers on the formula that the bytes parse
// into, rewritten as the program rewrites it: both translators in every
// mode, with and without unobservable events, each automaton written as
// Graphviz (as it is and degeneralized), as the UPPAAL-TIGA process and as
// the completed drawing.  Deleting the automata and the dictionary must
// give back every BDD variable and formula node.

#include "support.hh"
#include "targets.hh"

#include "ltlast/allnodes.hh"
#include "ltlvisit/apcollect.hh"
#include "ltlvisit/length.hh"
#include "ltlvisit/prepare.hh"
#include "ltlvisit/tostring.hh"
#include "parser/default_environment.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbatba.hh"
#include "tgbaalgos/dotty.hh"
#include "tgbaalgos/mtl2dtgba_fm.hh"
#include "tgbaalgos/mtl2tgba_fm.hh"
#include "tgbaalgos/tgba2completed_ba.hh"
#include "tgbaalgos/tgba2uppaal.hh"

#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace vesk::fuzz
{
  namespace
  {
    // The automata grow exponentially with the formula: above this length
    // (after rewriting, as formula_length counts it) an input is skipped,
    // so that every input stays fast.
    constexpr int longest_formula = 12;
    // Checked first, on the formula as parsed: the rewriting itself takes
    // time exponential in the nesting of Xor and Equiv.
    constexpr int longest_parsed = 24;
    constexpr int most_doubling = 3;

    // The translations that the program makes: the nondeterministic
    // translator with and without letter enumeration, the determinizing
    // one by union and by intersection.
    enum class mode { plain, letters, under, over };

    tgba_explicit_formula*
    translate(const ltl::formula* f, bdd_dict* dict, mode m,
              const ltl::proposition_set* unobservable,
              const ltl::proposition_set* props)
    {
      if (m == mode::under || m == mode::over)
        return mtl2dtgba_fm(f, dict, m == mode::under, true, true, false,
                            unobservable, 1, props, false);
      return mtl2tgba_fm(f, dict, m == mode::letters, true, true, false,
                         unobservable, 1, props, false);
    }

    void
    write_all(const tgba* a, const std::map<std::string, bool>& controllable)
    {
      std::ostringstream os;
      write_dotty(os, a);
      tgba_sba_proxy degeneralized(a);
      write_dotty(os, &degeneralized, true);
      std::string query_error;
      tgba2uppaal(os, controllable, &degeneralized, true, nullptr,
                  &query_error);
      tgba2completed_ba(os, controllable, &degeneralized, true);
      // The writers take any automaton, not only degeneralized ones.
      tgba2uppaal(os, controllable, a, false, nullptr, &query_error);
      tgba2completed_ba(os, controllable, a, false);
    }

    struct proposition_set_releaser
    {
      void operator()(ltl::proposition_set* s) const
      {
        for (const ltl::atomic_prop* p : *s)
          p->release();
        delete s;
      }
    };
  }

  void
  translate_target(const std::uint8_t* data, std::size_t size)
  {
    empty_working_directory();
    const std::size_t live = live_formula_nodes();
    {
      held_formula parsed = parse_quietly(
          std::string(reinterpret_cast<const char*>(data), size));
      if (!parsed || ltl::formula_length(parsed.get()) > longest_parsed
          || doubling_operators(parsed.get()) > most_doubling)
        return;
      held_formula f(ltl::prepare_input(parsed.get()));
      if (ltl::formula_length(f.get()) > longest_formula)
        return;

      ltl::proposition_set props;
      ltl::collect_atomic_props(f.get(), &props);
      // Every other event uncontrollable, so that both kinds of edges
      // are written.
      std::map<std::string, bool> controllable;
      bool c = true;
      for (const ltl::atomic_prop* p : props)
        {
          controllable[ltl::formula_text(p)] = c;
          c = !c;
        }
      // An unobservable event of the formula, when it has one, and one
      // that it does not mention.
      std::unique_ptr<ltl::proposition_set, proposition_set_releaser>
        unobservable(new ltl::proposition_set);
      ltl::environment& env = ltl::default_environment::singleton();
      for (const char* name : {"env", "a"})
        {
          auto* p = dynamic_cast<const ltl::atomic_prop*>(env.lookup(name));
          if (!unobservable->insert(p).second)
            p->release();
        }

      muted_streams quiet;
      for (mode m : {mode::plain, mode::letters, mode::under, mode::over})
        for (const ltl::proposition_set* u :
               {static_cast<const ltl::proposition_set*>(nullptr),
                static_cast<const ltl::proposition_set*>(unobservable.get())})
          {
            std::unique_ptr<bdd_dict> dict(new bdd_dict);
            std::unique_ptr<tgba_explicit_formula> a(
                translate(f.get(), dict.get(), m, u, &props));
            write_all(a.get(), controllable);
          }
    }
    if (live_formula_nodes() != live)
      fail("the translation left formula nodes behind");
  }
}
