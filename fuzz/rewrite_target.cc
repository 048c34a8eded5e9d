// The rewriting passes on the formula that the bytes parse into.  Every
// pass alone and the reduction driver under each option word tried (those
// of containment on small formulas only) must keep the meaning of an untimed
// formula on a set of lasso words; the driver's result must be its own
// fixpoint; syntactic implication between subformulas must hold on the
// words; timed formulas go through the same passes for their faults only;
// no node is left behind.

#include "lasso_values.hh"
#include "support.hh"
#include "targets.hh"

#include "ltlvisit/apcollect.hh"
#include "ltlvisit/basicreduce.hh"
#include "ltlvisit/length.hh"
#include "ltlvisit/lunabbrev.hh"
#include "ltlvisit/nenoform.hh"
#include "ltlvisit/reduce.hh"
#include "ltlvisit/simpfg.hh"
#include "ltlvisit/syntimpl.hh"
#include "ltlvisit/tostring.hh"

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace vesk::fuzz
{
  namespace
  {
    // Option words of reduce_to_fixpoint: every combination of the basic
    // rules (1), syntactic implication (2) and eventual and universal
    // formulas (4); language containment (8) alone, and with its stronger
    // rules (16) and everything else: each of its runs translates every
    // subformula and its negation again.
    std::vector<unsigned>
    option_words(bool with_containment)
    {
      std::vector<unsigned> words;
      for (unsigned w = 0; w < 8; ++w)
        words.push_back(w);
      if (with_containment)
        for (unsigned w : {8u, 31u})
          words.push_back(w);
      return words;
    }

    // The same words for every input, so that a finding reproduces.
    std::vector<lasso>
    words_over(const ltl::formula* f)
    {
      ltl::proposition_set props;
      ltl::collect_atomic_props(f, &props);
      std::mt19937 gen(20240611);
      std::vector<lasso> words;
      for (int k = 0; k < 12; ++k)
        {
          lasso w;
          unsigned prefix = gen() % 4;
          unsigned cycle = 1 + gen() % 4;
          w.letters.resize(prefix + cycle);
          for (auto& letter : w.letters)
            for (const ltl::atomic_prop* p : props)
              if (gen() % 2)
                letter.push_back(p->prop_name());
          w.loop_start = prefix;
          words.push_back(std::move(w));
        }
      return words;
    }

    class semantics
    {
    public:
      explicit semantics(const ltl::formula* f)
        : words_(words_over(f))
      {
        for (const lasso& w : words_)
          values_.emplace_back(w);
        untimed_ = values_.front().of(f).has_value();
      }

      bool untimed() const { return untimed_; }

      // f at every position of every word, g there too (negated when
      // asked): same values, or values of f within those of g.
      void
      expect(const ltl::formula* f, const ltl::formula* g, bool negate_g,
             bool only_implied, const std::string& what)
      {
        if (!untimed_)
          return;
        for (lasso_values& v : values_)
          {
            std::optional<position_set> a = v.of(f);
            std::optional<position_set> b = v.of(g);
            if (!a || !b)
              fail(what + ": a timed result from an untimed formula");
            position_set want = negate_g ? v.all() & ~*b : *b;
            if (only_implied ? (*a & ~want) != 0 : *a != want)
              fail(what + ": " + ltl::formula_text(f) + " and "
                   + ltl::formula_text(g) + " differ on a word");
          }
      }

    private:
      std::vector<lasso> words_;
      std::vector<lasso_values> values_;
      bool untimed_ = false;
    };

    // Syntactic implication, and through it the reduction options 2 and 4,
    // revisit subformulas without memory: their time grows exponentially
    // with the nesting of temporal operators.  They are tried on formulas
    // of at most this nesting and this length only.
    constexpr int deepest_for_implication = 4;
    constexpr int longest_for_implication = 24;
    constexpr int most_doubling_for_implication = 3;
    // Containment is tried on formulas of at most this length.
    constexpr int longest_for_containment = 12;
    // Beyond this many Xor and Equiv, even the plain passes are skipped.
    constexpr int most_doubling = 8;

    int
    temporal_depth(const ltl::formula* f)
    {
      using namespace ltl;
      if (auto* u = dynamic_cast<const unop*>(f))
        return (u->operation() != unop::Not) + temporal_depth(u->operand());
      if (auto* b = dynamic_cast<const binop*>(f))
        {
          bool temporal = b->operation() == binop::U
            || b->operation() == binop::R || b->operation() == binop::W
            || b->operation() == binop::M;
          return temporal + std::max(temporal_depth(b->left_operand()),
                                     temporal_depth(b->right_operand()));
        }
      if (auto* t = dynamic_cast<const tbinop*>(f))
        return 1 + std::max(temporal_depth(t->left_operand()),
                            temporal_depth(t->right_operand()));
      int d = 0;
      if (auto* m = dynamic_cast<const multop*>(f))
        for (unsigned i = 0; i < m->operand_count(); ++i)
          d = std::max(d, temporal_depth(m->operand(i)));
      return d;
    }

    // Up to limit distinct subformulas, outermost first.
    void
    collect_subformulas(const ltl::formula* f,
                        std::vector<const ltl::formula*>& out,
                        std::set<const ltl::formula*>& seen,
                        std::size_t limit)
    {
      if (out.size() >= limit || !seen.insert(f).second)
        return;
      out.push_back(f);
      using namespace ltl;
      if (auto* u = dynamic_cast<const unop*>(f))
        collect_subformulas(u->operand(), out, seen, limit);
      else if (auto* b = dynamic_cast<const binop*>(f))
        {
          collect_subformulas(b->left_operand(), out, seen, limit);
          collect_subformulas(b->right_operand(), out, seen, limit);
        }
      else if (auto* m = dynamic_cast<const multop*>(f))
        for (unsigned i = 0; i < m->operand_count(); ++i)
          collect_subformulas(m->operand(i), out, seen, limit);
    }

    // On a formula in negative normal form without Xor, Implies and
    // Equiv, the shape of the tests of syntactic implication.
    void
    check_syntactic_implication(const ltl::formula* nnf, semantics& s)
    {
      std::vector<const ltl::formula*> subs;
      std::set<const ltl::formula*> seen;
      collect_subformulas(nnf, subs, seen, 12);
      for (const ltl::formula* a : subs)
        for (const ltl::formula* b : subs)
          {
            if (ltl::syntactically_implies(a, b))
              s.expect(a, b, false, true, "syntactic implication");
            if (ltl::syntactically_implies_negated(a, b, true))
              s.expect(a, b, true, true, "implication of a negation");
            // !a implies b: the words where a fails lie within b.
            if (ltl::syntactically_implies_negated(a, b, false))
              {
                held_formula not_a(ltl::unop::intern(ltl::unop::Not,
                                                     a->share()));
                s.expect(not_a.get(), b, false, true,
                         "implication by a negation");
              }
          }
    }
  }

  void
  rewrite_target(const std::uint8_t* data, std::size_t size)
  {
    const std::size_t live = live_formula_nodes();
    {
      held_formula f = parse_quietly(
          std::string(reinterpret_cast<const char*>(data), size));
      if (!f || doubling_operators(f.get()) > most_doubling)
        return;
      semantics s(f.get());

      held_formula plain(ltl::remove_logic_abbreviations(f.get()));
      s.expect(plain.get(), f.get(), false, false,
               "removing the logic abbreviations");
      held_formula unabbreviated(ltl::remove_ltl_abbreviations(f.get()));
      s.expect(unabbreviated.get(), f.get(), false, false,
               "removing the temporal abbreviations");
      held_formula fg(ltl::simplify_into_f_g(plain.get()));
      s.expect(fg.get(), f.get(), false, false, "simplifying into F and G");
      held_formula nnf(ltl::to_negative_normal_form(plain.get(), false));
      s.expect(nnf.get(), f.get(), false, false, "negative normal form");
      held_formula negated(ltl::to_negative_normal_form(plain.get(), true));
      s.expect(negated.get(), f.get(), true, false,
               "negative normal form of the negation");
      // The basic reductions and syntactic implication expect F and G as
      // unops and negations on atoms only.
      held_formula normal(ltl::to_negative_normal_form(fg.get(), false));
      s.expect(normal.get(), f.get(), false, false,
               "negative normal form after F and G");
      held_formula basic(ltl::apply_basic_reductions(normal.get()));
      s.expect(basic.get(), f.get(), false, false, "basic reductions");
      bool small = temporal_depth(f.get()) <= deepest_for_implication
        && ltl::formula_length(f.get()) <= longest_for_implication
        && doubling_operators(f.get()) <= most_doubling_for_implication;
      if (small)
        check_syntactic_implication(normal.get(), s);
      bool tiny = small
        && ltl::formula_length(f.get()) <= longest_for_containment;

      for (unsigned options : option_words(tiny))
        {
          if (!small && (options & (ltl::opt_syntactic_implication
                                    | ltl::opt_eventual_universal)))
            continue;
          std::string what = "reduction with options "
            + std::to_string(options);
          held_formula r(ltl::reduce_to_fixpoint(f.get(), options));
          s.expect(r.get(), f.get(), false, false, what);
          held_formula again(ltl::reduce_to_fixpoint(r.get(), options));
          if (again != r)
            fail(what + " stopped at " + ltl::formula_text(r.get())
                 + ", which reduces further to "
                 + ltl::formula_text(again.get()));
        }
    }
    if (live_formula_nodes() != live)
      fail("the rewriting left formula nodes behind");
  }
}
