/*
 * Unit tests for the tableau translation of formulas into BDDs. They check the one-step rule each
 * untimed and timed operator translates to, the order in which proposition, Next, promise and
 * reset variables are registered, the promise and fair-loop visitors, state_translator caching,
 * turning cubes back into formulas, promise attachment on transitions, add_successor merging and
 * successor_map iteration order. Most tests use the tableau_test fixture, which owns a bdd_dict
 * and a translation_vars bound to it. Its helpers find a variable by parsing a formula and looking
 * it up by pointer, so they only see what an earlier translate call registered. Variable numbers
 * follow registration order, which many tests compare.
 */
#include "tgbaalgos/mtl_tableau.hh"

#include "ltlast/allnodes.hh"
#include "misc/bddop.hh"
#include "support/death.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaexplicit.hh"
#include "support/formulas.hh"
#include "support/formula_reader.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesk
{
  namespace
  {
    using test::formula_holder;
    using test::read;
    using test::timed;

    // Fixture shared by most tests: every translate call registers variables in the same vars and
    // dict, so within one test the registrations pile up and later lookups see all of them.
    class tableau_test : public ::testing::Test
    {
    public:
      // Declared before vars because vars is built from &dict in its initializer, and members are
      // initialized in declaration order.
      bdd_dict dict;
      std::unique_ptr<translation_vars> vars =
        std::make_unique<translation_vars>(&dict);

      // The destructor body runs before any member is destroyed, so translation_vars is gone while
      // dict still exists.
      ~tableau_test() override { vars.reset(); }

      bdd
      translate(const ltl::formula* f)
      {
        // Besides returning the BDD, the call registers the variables the formula needs in *vars;
        // the lookup helpers below depend on that side effect.
        return translate_subformula(*vars, f);
      }

      bdd
      prop(const std::string& name)
      {
        // The proposition literal for a name, as registered in dict; used to build the expected
        // rules.
        return test::literal(dict, name);
      }

      bdd
      next(const std::string& text)
      {
        // Parsing the same text yields the same interned formula pointer, so a pointer lookup in
        // next_var_map finds the variable that translation registered. Throwing on a miss makes a
        // missing Next variable fail the test instead of yielding a wrong literal.
        formula_holder f(read(text));
        auto i = vars->next_var_map.find(f.get());
        if (i == vars->next_var_map.end())
          throw std::invalid_argument(text + " has no Next variable");
        return bdd_ithvar(i->second);
      }

      // Same lookup for a formula that is already built, such as a timed continuation or a
      // constraint, which cannot be written as text.
      bdd
      next_of(const ltl::formula* f)
      {
        auto i = vars->next_var_map.find(f);
        if (i == vars->next_var_map.end())
          throw std::invalid_argument("no Next variable");
        return bdd_ithvar(i->second);
      }

      // Promises live in dict.acc_map, keyed by the promised formula: F a and a U b promise a and
      // b, so promise("a") is the acceptance variable of a.
      bdd
      promise(const std::string& text)
      {
        formula_holder f(read(text));
        auto i = dict.acc_map.find(f.get());
        if (i == dict.acc_map.end())
          throw std::invalid_argument(text + " has no promise");
        return bdd_ithvar(i->second);
      }

      // Returns -1 when the formula has no proposition variable, as constants_and_next relies on.
      int
      var(const std::string& text)
      {
        formula_holder f(read(text));
        return test::var_of(dict, f.get());
      }
    };

    // The constants map to the BDD constants, and X a becomes only its Next literal.
    TEST_F(tableau_test, constants_and_next)
    {
      EXPECT_EQ(translate(ltl::constant::true_node()), bddtrue);
      EXPECT_EQ(translate(ltl::constant::false_node()), bddfalse);
      formula_holder xa(read("X a"));
      bdd r = translate(xa.get());
      EXPECT_EQ(r, next("a"));
      // X a asks nothing of a now: a gets no proposition variable.
      EXPECT_EQ(var("a"), -1);
      // No proposition was registered, so prop_cube is still true; next_cube is the conjunction of
      // Next variables, here the single literal of X a.
      EXPECT_EQ(vars->prop_cube, bddtrue);
      EXPECT_EQ(vars->next_cube, r);
    }

    // One-step expansions of the untimed operators, written out over proposition, promise and Next
    // literals.
    TEST_F(tableau_test, untimed_rules)
    {
      struct row
      {
        const char* text;
        // A function of the fixture rather than a BDD, because the literals it names exist only
        // after translate has registered them; it is called after translate at the check below.
        bdd (*expected)(tableau_test&);
      };
      const row rows[] = {
        {"F a", [](tableau_test& t) {
           // F a either holds a now, or postpones it: the promise of a marks the step, and F a
           // stays due next.
           return t.prop("a") | (t.promise("a") & t.next("F a"));
         }},
        {"G a", [](tableau_test& t) { return t.prop("a") & t.next("G a"); }},
        {"a U b", [](tableau_test& t) {
           // The until form adds a: b now, or a now with b promised and the until still due next.
           return t.prop("b")
             | (t.promise("b") & t.prop("a") & t.next("a U b"));
         }},
        {"a R b", [](tableau_test& t) {
           // Release has no promise: b must hold now, and either a releases it or the release
           // stays due next.
           return (t.prop("a") & t.prop("b"))
             | (t.prop("b") & t.next("a R b"));
         }},
        {"a W b", [](tableau_test& t) {
           return t.prop("b") | (t.prop("a") & t.next("a W b"));
         }},
        {"a M b", [](tableau_test& t) {
           // Strong release is the only row whose promise is on the left operand a.
           return (t.prop("a") & t.prop("b"))
             | (t.promise("a") & t.prop("b") & t.next("a M b"));
         }},
        {"a ^ b", [](tableau_test& t) { return t.prop("a") ^ t.prop("b"); }},
        {"a -> b", [](tableau_test& t) {
           return bdd_apply(t.prop("a"), t.prop("b"), bddop_imp);
         }},
        {"a <-> b", [](tableau_test& t) {
           return bdd_apply(t.prop("a"), t.prop("b"), bddop_biimp);
         }},
        {"!a & (b | c)", [](tableau_test& t) {
           return (!t.prop("a")) & (t.prop("b") | t.prop("c"));
         }},
      };
      // All rows share the fixture's dict, so a and b keep the variables from the first row that
      // registered them.
      for (const row& r: rows)
        {
          formula_holder f(read(r.text));
          bdd got = translate(f.get());
          EXPECT_EQ(got, r.expected(*this)) << r.text;
        }
    }

    // The order of registration numbers the variables.
    TEST_F(tableau_test, g_registers_next_before_its_operand)
    {
      // After G a, the Next variable of G a has a lower number than a's proposition, so it was
      // registered first.
      formula_holder f(read("G a"));
      translate(f.get());
      EXPECT_LT(bdd_var(next("G a")), var("a"));
    }

    // F a registers its operand, then the promise of a, then the Next variable of F a.
    TEST_F(tableau_test, f_registers_operand_promise_then_next)
    {
      formula_holder f(read("F a"));
      translate(f.get());
      EXPECT_LT(var("a"), bdd_var(promise("a")));
      EXPECT_LT(bdd_var(promise("a")), bdd_var(next("F a")));
    }

    // The promise visitor collects d and e from U and F but nothing for M; only translating a M b
    // registers the promise of a.
    TEST_F(tableau_test, promise_of_m_comes_from_the_rule_only)
    {
      formula_holder f(read("(a M b) & (c U d) & F e"));
      // The visitor works on vars, so the promises it finds are registered in dict.
      ltl_promise_visitor promises(vars.get());
      f.get()->dispatch(promises);
      EXPECT_EQ(promises.all_promises,
                promise("d") & promise("e"));
      formula_holder fa(read("a"));
      // Before translation, a has no acceptance variable.
      EXPECT_EQ(dict.acc_map.count(fa.get()), 0u);
      translate(f.get());
      EXPECT_EQ(dict.acc_map.count(fa.get()), 1u);
      // promise_cube gathers every promise, including the one the M rule added.
      EXPECT_EQ(vars->promise_cube,
                promise("a") & promise("d") & promise("e"));
    }

    // The first step of a timed operator and its continuation, for every
    // operation, against the rules written out over the literals.
    TEST_F(tableau_test, timed_rules)
    {
      using ltl::tbinop;
      struct literals
      {
        // r1 and r2 are the operand propositions, R the reset literal, xt the Next of the timed
        // continuation, xc and xnc the Next of the constraint and its negation, xu and xr the Next
        // of a U b and a R b, xa and xb the Next of the operands, and pb the promise of b.
        bdd r1, r2, R, xt, xc, xnc, xu, xr, xa, xb, pb;
      };
      // Both relations of a direction share the rule: each row is checked
      // with either operator.
      struct row
      {
        // The row's operator and its clock constraint text; sibling and sibling_spec name the
        // other relation of the same direction, which must give the same rules.
        tbinop::operation_kind op;
        const char* spec;
        tbinop::operation_kind sibling;
        const char* sibling_spec;
        // first is the expected translation of the operator itself, and cont the one of its
        // timed_next continuation.
        bdd (*first)(const literals&);
        bdd (*cont)(const literals&);
      };
      // For example, TU_LEQ with x<=5 must give b | (a & XC & XT) on the first step; the
      // continuation also requires R on the a branch.
      const row rows[] = {
        {tbinop::TU_LEQ, "x<=5", tbinop::TU_LT, "x<5",
         [](const literals& l) { return l.r2 | (l.r1 & l.xc & l.xt); },
         [](const literals& l) {
           return l.r2 | (l.r1 & l.R & l.xc & l.xt);
         }},
        {tbinop::TU_GT, "x>3", tbinop::TU_GEQ, "x>=3",
         [](const literals& l) {
           return l.r1 & l.R & (l.xt | (l.xc & l.xu)) & (l.r2 | l.pb);
         },
         [](const literals& l) {
           return l.r1 & (l.xt | (l.xc & l.xu)) & (l.r2 | l.pb);
         }},
        {tbinop::TR_LT, "x<4", tbinop::TR_LEQ, "x<=4",
         [](const literals& l) {
           return l.r2 & (l.r1 | (l.R & (l.xt | l.xnc)));
         },
         [](const literals& l) { return l.r2 & (l.r1 | l.xt | l.xnc); }},
        {tbinop::TR_GEQ, "x>=2", tbinop::TR_GT, "x>2",
         [](const literals& l) { return l.r1 | (l.xnc & l.xt) | l.xr; },
         [](const literals& l) {
           return l.r1 | (l.R & ((l.xnc & l.xt) | l.xr));
         }},
        {tbinop::TSU_LEQ, "y<=1", tbinop::TSU_LT, "y<1",
         [](const literals& l) { return l.xc & (l.xb | l.xt); },
         [](const literals& l) {
           return l.r1 & l.R & l.xc & (l.xb | l.xt);
         }},
        {tbinop::TSU_GEQ, "y>=1", tbinop::TSU_GT, "y>1",
         [](const literals& l) {
           return l.R & (l.r2 | l.pb)
             & ((l.xnc & l.xa & l.xt) | (l.xc & l.xu));
         },
         [](const literals& l) {
           return ((l.xnc & l.xa & l.xt) | (l.xc & l.xu)) & (l.r2 | l.pb);
         }},
        {tbinop::TSR_LEQ, "z<=7", tbinop::TSR_LT, "z<7",
         [](const literals& l) {
           return l.R & ((l.xc & l.xb & l.xt) | l.xnc);
         },
         [](const literals& l) {
           return l.r1 | (l.xc & l.xb & l.xt) | l.xnc;
         }},
        {tbinop::TSR_GT, "z>7", tbinop::TSR_GEQ, "z>=7",
         [](const literals& l) {
           return (l.xnc & (l.xa | l.xt)) | (l.xc & l.xr);
         },
         [](const literals& l) {
           return l.R & ((l.xnc & (l.xa | l.xt)) | (l.xc & l.xr));
         }},
      };
      // Translates the first step and the continuation, then builds the literals, so every
      // variable either translation registered can be found.
      auto check = [&](const row& r, tbinop::operation_kind op,
                       const char* spec) {
          formula_holder f(timed(op, spec, "a", "b"));
          // timed returns a timed binary operator, so the downcast exposes its reset and
          // constraint formulas.
          auto* t = static_cast<ltl::tbinop*>(f.get());
          bdd first = translate(f.get());
          // timed_next::intern is handed its own reference through share(); tn holds the
          // continuation formula.
          formula_holder tn(ltl::timed_next::intern(f.get()->share()));
          bdd cont = translate(tn.get());

          literals l;
          l.r1 = prop("a");
          l.r2 = prop("b");
          formula_holder reset(t->reset_formula());
          // The reset is a proposition variable looked up through var_of, not a Next variable.
          l.R = bdd_ithvar(test::var_of(dict, reset.get()));
          formula_holder c(t->constraint_formula());
          // The negated constraint is interned as Not of the constraint, giving the same pointer
          // translation used for XNC.
          formula_holder nc(ltl::unop::intern(ltl::unop::Not,
                                              c.get()->share()));
          l.xt = next_of(tn.get());
          l.xc = next_of(c.get());
          l.xnc = next_of(nc.get());
          // A literal a family does not register becomes bddfalse rather than throwing, so one set
          // of lookups serves every row.
          auto maybe_next = [&](const char* text) {
            formula_holder g(read(text));
            auto i = vars->next_var_map.find(g.get());
            return i == vars->next_var_map.end()
              ? bddfalse : bdd_ithvar(i->second);
          };
          l.xu = maybe_next("a U b");
          l.xr = maybe_next("a R b");
          l.xa = maybe_next("a");
          l.xb = maybe_next("b");
          formula_holder b(read("b"));
          auto p = dict.acc_map.find(b.get());
          // The promise of b exists only for the families that register it; otherwise pb is
          // bddfalse.
          l.pb = p == dict.acc_map.end() ? bddfalse : bdd_ithvar(p->second);
          EXPECT_EQ(first, r.first(l)) << t->operation_label();
          EXPECT_EQ(cont, r.cont(l)) << t->operation_label();
      };
      // Both checks of a row run on the same fixture, so the second one reuses the operand
      // propositions registered by the first.
      for (const row& r: rows)
        {
          check(r, r.op, r.spec);
          check(r, r.sibling, r.sibling_spec);
        }
    }

    // After the literals every timed operator registers, each family
    // registers its own ones, in a fixed order (it numbers them).  Every
    // row has operands of its own, so that each of its variables is new.
    TEST_F(tableau_test, family_literals_registration_order)
    {
      using ltl::tbinop;
      // Each family's own literals, after the shared ones, in the order they must be registered.
      struct row
      {
        tbinop::operation_kind op;
        const char* spec;
        std::vector<std::string> literals; // in registration order
      };
      const std::vector<std::string> none;
      const row rows[] = {
        {tbinop::TU_LEQ, "x<=5", none},
        {tbinop::TU_LT, "x<5", none},
        {tbinop::TU_GEQ, "x>=5", {"XU", "Pb"}},
        {tbinop::TU_GT, "x>5", {"XU", "Pb"}},
        {tbinop::TR_LEQ, "x<=5", none},
        {tbinop::TR_LT, "x<5", none},
        {tbinop::TR_GEQ, "x>=5", {"XR"}},
        {tbinop::TR_GT, "x>5", {"XR"}},
        {tbinop::TSU_LEQ, "x<=5", {"Xb"}},
        {tbinop::TSU_LT, "x<5", {"Xb"}},
        {tbinop::TSU_GEQ, "x>=5", {"XU", "Pb", "Xa"}},
        {tbinop::TSU_GT, "x>5", {"XU", "Pb", "Xa"}},
        {tbinop::TSR_LEQ, "x<=5", {"Xb"}},
        {tbinop::TSR_LT, "x<5", {"Xb"}},
        {tbinop::TSR_GEQ, "x>=5", {"XR", "Xa"}},
        {tbinop::TSR_GT, "x>5", {"XR", "Xa"}},
      };
      // Suffixes the operands with the row index, so each row's family literals are fresh and
      // their numbers show that row's registration order.
      int n = 0;
      for (const row& r: rows)
        {
          std::string a = "a" + std::to_string(n);
          std::string b = "b" + std::to_string(n);
          ++n;
          formula_holder f(timed(r.op, r.spec, a, b));
          const char* label = static_cast<ltl::tbinop*>(f.get())
            ->operation_label();
          translate(f.get());
          formula_holder c(static_cast<ltl::tbinop*>(f.get())
                           ->constraint_formula());
          formula_holder nc(ltl::unop::intern(ltl::unop::Not,
                                              c.get()->share()));
          // XNC is the last literal every timed operator registers (see timed_registration_order),
          // so each family literal must be numbered above it.
          int last_shared = bdd_var(next_of(nc.get()));

          auto next_var = [&](const std::string& text) {
            formula_holder g(read(text));
            auto i = vars->next_var_map.find(g.get());
            // -1 marks a missing Next variable, and add skips it.
            return i == vars->next_var_map.end() ? -1 : i->second;
          };
          formula_holder pb(read(b));
          auto p = dict.acc_map.find(pb.get());
          // Pairs of variable number and name; sorting by number puts the family literals in
          // registration order.
          std::vector<std::pair<int, std::string>> found;
          auto add = [&](int var, const char* name) {
            if (var != -1)
              found.emplace_back(var, name);
          };
          add(next_var(a + " U " + b), "XU");
          add(next_var(a + " R " + b), "XR");
          // The promise variable of b is taken from acc_map, because it is an acceptance variable,
          // not a Next one.
          add(p == dict.acc_map.end() ? -1 : p->second, "Pb");
          add(next_var(a), "Xa");
          add(next_var(b), "Xb");
          std::sort(found.begin(), found.end());
          std::vector<std::string> order;
          for (auto& [var, name]: found)
            {
              // Every family literal of this row must come after XNC.
              EXPECT_GT(var, last_shared) << label << " " << name;
              order.push_back(name);
            }
          EXPECT_EQ(order, r.literals) << label;
        }
    }

    // Timed F and G are written as timed until and release with constant left operands.
    TEST_F(tableau_test, timed_forms_of_f_and_g)
    {
      using ltl::tbinop;
      // A timed F has a true left operand, a timed G a false one.
      formula_holder f(timed(tbinop::TU_LEQ, "x<=5", "true", "b"));
      formula_holder g(timed(tbinop::TR_LEQ, "y<=5", "false", "b"));
      bdd rf = translate(f.get());
      bdd rg = translate(g.get());
      auto* tf = static_cast<ltl::tbinop*>(f.get());
      auto* tg = static_cast<ltl::tbinop*>(g.get());
      formula_holder cf(tf->constraint_formula());
      formula_holder tnf(ltl::timed_next::intern(f.get()->share()));
      // With a true, the TU_LEQ rule b | (a & XC & XT) reduces to b | (XC & XT).
      EXPECT_EQ(rf, prop("b") | (next_of(cf.get()) & next_of(tnf.get())));
      formula_holder rsg(tg->reset_formula());
      formula_holder cg(tg->constraint_formula());
      formula_holder ncg(ltl::unop::intern(ltl::unop::Not, cg.get()->share()));
      formula_holder tng(ltl::timed_next::intern(g.get()->share()));
      // With a false, the TR_LEQ rule b & (a | (R & (XT | XNC))) reduces to b & R & (XT | XNC).
      EXPECT_EQ(rg, prop("b")
                & bdd_ithvar(test::var_of(dict, rsg.get()))
                & (next_of(tng.get()) | next_of(ncg.get())));
    }

    // The TSU_LEQ first step is XC & (Xb | XT), which names neither operand now, yet both operands
    // still get proposition variables.
    TEST_F(tableau_test, strict_until_translates_unused_operands)
    {
      formula_holder f(timed(ltl::tbinop::TSU_LEQ, "x<=5", "a", "b"));
      bdd r = translate(f.get());
      EXPECT_NE(var("a"), -1);
      EXPECT_NE(var("b"), -1);
      EXPECT_EQ(vars->prop_cube, prop("a") & prop("b"));
      // Neither a nor b is asked for now.
      EXPECT_EQ(bdd_exist(r, vars->next_cube), bddtrue);
    }

    TEST_F(tableau_test, timed_registration_order)
    {
      using ltl::tbinop;
      // First step: operands, reset, then XT, XC, XNC.
      formula_holder f(timed(tbinop::TU_LEQ, "x<=5", "a", "b"));
      // Only the first step is translated here; the continuation's order is checked in the next
      // test.
      translate(f.get());
      auto* t = static_cast<ltl::tbinop*>(f.get());
      formula_holder reset(t->reset_formula());
      formula_holder c(t->constraint_formula());
      formula_holder nc(ltl::unop::intern(ltl::unop::Not, c.get()->share()));
      formula_holder tn(ltl::timed_next::intern(f.get()->share()));
      int vr = test::var_of(dict, reset.get());
      // Operands come first: b, the later operand, is numbered below the reset.
      EXPECT_LT(var("b"), vr);
      EXPECT_LT(vr, bdd_var(next_of(tn.get())));
      EXPECT_LT(bdd_var(next_of(tn.get())), bdd_var(next_of(c.get())));
      EXPECT_LT(bdd_var(next_of(c.get())), bdd_var(next_of(nc.get())));
      // An upper-bounded until has an inverted reset.
      EXPECT_EQ(vars->inverted_reset_cube, bdd_ithvar(vr));
      EXPECT_EQ(vars->direct_reset_cube, bddtrue);
    }

    // Translating only the continuation registers the reset before the operands, unlike the first
    // step.
    TEST_F(tableau_test, continuation_registers_reset_before_operands)
    {
      using ltl::tbinop;
      formula_holder f(timed(tbinop::TR_LEQ, "x<=5", "a", "b"));
      formula_holder tn(ltl::timed_next::intern(f.get()->share()));
      translate(tn.get());
      auto* t = static_cast<ltl::tbinop*>(f.get());
      formula_holder reset(t->reset_formula());
      int vr = test::var_of(dict, reset.get());
      EXPECT_LT(vr, var("a"));
      // The operands keep their order: a before b.
      EXPECT_LT(var("a"), var("b"));
      // An upper-bounded release has a direct reset.
      EXPECT_EQ(vars->direct_reset_cube, bdd_ithvar(vr));
    }

    // The reset fix-ups ask for the reset literals of the clocks a
    // destination still uses: all of them, or the inverted ones only (an
    // until with an upper bound, a release with a lower one).
    TEST_F(tableau_test, clock_resets_of_a_destination)
    {
      using ltl::tbinop;
      const tbinop::operation_kind ops[] = {
        tbinop::TU_LEQ, tbinop::TR_LEQ, tbinop::TU_GEQ, tbinop::TR_GEQ,
      };
      const char* specs[] = {"x<=1", "y<=2", "z>=3", "w>=4"};
      std::vector<formula_holder> nexts;
      formula_holder dest(ltl::constant::true_node());
      for (int i = 0; i < 4; ++i)
        {
          formula_holder f(timed(ops[i], specs[i], "a", "b"));
          // Each operator gets a clock before its continuation is formed.
          static_cast<ltl::tbinop*>(f.get())->allocate_clock();
          ltl::formula* tn = ltl::timed_next::intern(f.get()->share());
          nexts.emplace_back(tn->share());
          // dest.take() hands the old conjunction to the new And, and tn's reference goes there
          // too, while nexts keeps its own shared copy.
          dest.reset(ltl::multop::intern(ltl::multop::And, dest.take(), tn));
        }
      // Finds the reset literal of the i-th operator through its continuation's operand.
      auto reset_of = [&](int i) {
        const auto* tn = static_cast<const ltl::timed_next*>(nexts[i].get());
        const auto* t = static_cast<const ltl::tbinop*>(tn->operand());
        formula_holder r(t->reset_formula());
        return bdd_ithvar(test::var_of(dict, r.get()));
      };

      // Asked first, the inverted query registers only the resets of the upper-bounded until and
      // the lower-bounded release, so direct_reset_cube stays true.
      bdd inverted = vars->inverted_clock_resets_of(dest.get());
      bdd until_upper = reset_of(0);
      bdd release_lower = reset_of(3);
      EXPECT_EQ(inverted, until_upper & release_lower);
      EXPECT_EQ(vars->inverted_reset_cube, until_upper & release_lower);
      EXPECT_EQ(vars->direct_reset_cube, bddtrue);

      // The full query adds the other two resets, which land in the direct cube.
      bdd all = vars->clock_resets_of(dest.get());
      bdd release_upper = reset_of(1);
      bdd until_lower = reset_of(2);
      EXPECT_EQ(all, until_upper & release_upper & until_lower
                & release_lower);
      EXPECT_EQ(vars->direct_reset_cube, release_upper & until_lower);
      EXPECT_EQ(vars->inverted_reset_cube, until_upper & release_lower);

      // No clock, no literal.
      formula_holder plain(read("a & X b"));
      EXPECT_EQ(vars->clock_resets_of(plain.get()), bddtrue);
      EXPECT_EQ(vars->inverted_clock_resets_of(plain.get()), bddtrue);
    }

    // BDD nodes are numbered in creation order, and those numbers order the
    // label and key maps: a rule builds the terms of a disjunction or
    // conjunction left before right.  Each row names two terms of a rule
    // that the rule itself creates; the left one must be the older node.
    TEST_F(tableau_test, rules_build_their_terms_left_to_right)
    {
      using ltl::tbinop;
      // a and b are operand propositions, pa and pb their promises, self the Next of the formula
      // itself; the rest are as in timed_rules.
      struct literals
      {
        bdd a, b, R, xt, xc, xnc, xu, xr, xa, pa, pb, self;
      };
      // Each row has operands of its own, so that no node of an earlier
      // row can stand for a term of a later one.
      struct row
      {
        const char* a;
        const char* b;
        // When untimed is set, the formula is a op b read from text and op is ignored.
        const char* untimed;   // the untimed operator, or null
        tbinop::operation_kind op;
        bdd (*left)(const literals&);
        bdd (*right)(const literals&);
      };
      const row rows[] = {
        {"a1", "b1", "R", tbinop::TU_LEQ,
         [](const literals& l) { return l.a & l.b; },
         [](const literals& l) { return l.b & l.self; }},
        {"a2", "b2", "M", tbinop::TU_LEQ,
         [](const literals& l) { return l.a & l.b; },
         [](const literals& l) { return l.pa & l.b; }},
        {"a3", "b3", nullptr, tbinop::TU_GEQ,
         [](const literals& l) { return l.a & l.R; },
         [](const literals& l) { return l.xc & l.xu; }},
        {"a4", "b4", nullptr, tbinop::TSU_GEQ,
         [](const literals& l) { return l.R & (l.b | l.pb); },
         [](const literals& l) { return l.xnc & l.xa; }},
        {"a5", "b5", nullptr, tbinop::TSR_GEQ,
         [](const literals& l) { return l.xnc & (l.xa | l.xt); },
         [](const literals& l) { return l.xc & l.xr; }},
      };
      for (const row& r: rows)
        {
          std::string a = r.a;
          std::string b = r.b;
          // Timed rows all use the lower bound x>=2, which is what the TU_GEQ, TSU_GEQ and TSR_GEQ
          // rows need.
          formula_holder f(r.untimed ? read(a + " " + r.untimed + " " + b)
                           : timed(r.op, "x>=2", a, b));
          translate(f.get());
          literals l;
          l.a = prop(a);
          l.b = prop(b);
          // Missing literals become bddfalse; a row names only terms its rule builds.
          auto maybe_next = [&](const ltl::formula* g) {
            auto i = vars->next_var_map.find(g);
            return i == vars->next_var_map.end()
              ? bddfalse : bdd_ithvar(i->second);
          };
          auto maybe_promise = [&](const std::string& text) {
            formula_holder g(read(text));
            auto i = dict.acc_map.find(g.get());
            return i == dict.acc_map.end()
              ? bddfalse : bdd_ithvar(i->second);
          };
          // The Next variable of the formula itself, used as the self term of the release row.
          l.self = maybe_next(f.get());
          l.pa = maybe_promise(a);
          l.pb = maybe_promise(b);
          std::string label = r.untimed ? r.untimed : "";
          // The timed literals exist only for timed rows, so untimed rows leave them
          // default-built.
          if (!r.untimed)
            {
              auto* t = static_cast<ltl::tbinop*>(f.get());
              label = t->operation_label();
              formula_holder reset(t->reset_formula());
              l.R = bdd_ithvar(test::var_of(dict, reset.get()));
              formula_holder c(t->constraint_formula());
              formula_holder nc(ltl::unop::intern(ltl::unop::Not,
                                                  c.get()->share()));
              formula_holder tn(ltl::timed_next::intern(f.get()->share()));
              formula_holder u(read(a + " U " + b));
              formula_holder rl(read(a + " R " + b));
              formula_holder fa(read(a));
              l.xt = maybe_next(tn.get());
              l.xc = maybe_next(c.get());
              l.xnc = maybe_next(nc.get());
              l.xu = maybe_next(u.get());
              l.xr = maybe_next(rl.get());
              l.xa = maybe_next(fa.get());
            }
          // Rebuilding a term returns the existing node, because BDD nodes are unique, so id()
          // gives the number the rule gave it when it built the term.
          EXPECT_LT(r.left(l).id(), r.right(l).id()) << label;
        }
    }

    TEST_F(tableau_test, translation_of_caches_and_keeps_first_representative)
    {
      // Built with the fair-loop approximation off; fair_loop_approximation turns it on with a set
      // of promises.
      state_translator st(*vars, false, bddtrue);
      formula_holder f(read("a U b"));
      bool is_new = false;
      // The first call translates and reports a new entry; a second call returns the cached BDD
      // and reports none.
      bdd r1 = st.translation_of(f.get(), &is_new);
      EXPECT_TRUE(is_new);
      is_new = false;
      EXPECT_EQ(st.translation_of(f.get(), &is_new), r1);
      EXPECT_FALSE(is_new);

      formula_holder h(read("a & b"));
      formula_holder k(read("b & a & (a | b)"));
      bdd rh = st.translation_of(h.get());
      // a & b and b & a & (a | b) are the same function, so they share one BDD, and the first
      // formula translated stays its representative.
      EXPECT_EQ(st.translation_of(k.get()), rh);
      EXPECT_EQ(st.representative_of(rh), h.get());
      // bddtrue maps to the true constant without having been translated here.
      EXPECT_EQ(st.representative_of(bddtrue), ltl::constant::true_node());
      // A BDD that no translated formula produced fails an assertion in representative_of.
      EXPECT_DEATH(st.representative_of(prop("a") & !prop("b")),
                   test::failed_assertion_in(
                     "mtl_tableau.cc", "state_translator::representative_of"));
    }

    TEST_F(tableau_test, fair_loop_approximation)
    {
      formula_holder all(read("a U b"));
      ltl_promise_visitor promises(vars.get());
      all.get()->dispatch(promises);
      bdd pb = promise("b");
      // The approximation is on, and all_promises holds only the promise of b.
      state_translator st(*vars, true, promises.all_promises);
      formula_holder g(read("G a"));
      formula_holder xg(read("X G a"));
      bdd rg = st.translation_of(g.get());
      // The visitor accepts G a, so its translation gains no promise.
      EXPECT_EQ(rg, prop("a") & next("G a"));
      bdd ru = st.translation_of(all.get());
      // The visitor rejects a U b, so the translation is conjoined with every promise, here just
      // Pb.
      EXPECT_EQ(ru, (prop("b") | (pb & prop("a") & next("a U b"))) & pb);
      // The test does not look under X.
      bdd rxg = st.translation_of(xg.get());
      // X G a is rejected because the visitor stops at X, so it also gains Pb.
      EXPECT_EQ(rxg, next("G a") & pb);
      // The constant true stays bddtrue.
      EXPECT_EQ(st.translation_of(ltl::constant::true_node()), bddtrue);
    }

    // ltl_possible_fair_loop_visitor decisions. Per the table, R, W and G at the top or under and,
    // or and implication give true; U, M, F, X, negation and a bare proposition give false.
    TEST(fair_loop_visitor, decisions)
    {
      struct row
      {
        const char* text;
        bool flag;
      };
      const row rows[] = {
        {"a R b", true}, {"a W b", true}, {"G a", true}, {"a U b", false},
        {"a M b", false}, {"F G a", false}, {"X G a", false},
        {"a & (b | G c)", true}, {"(a U b) -> G c", true}, {"!G a", false},
        {"a", false},
      };
      for (const row& r: rows)
        {
          formula_holder f(read(r.text));
          ltl_possible_fair_loop_visitor v;
          f.get()->dispatch(v);
          EXPECT_EQ(v.result(), r.flag) << r.text;
        }
    }

    TEST_F(tableau_test, cubes_back_to_formulas)
    {
      // The constants map to the constant formulas both as a cube and as a disjunction.
      EXPECT_EQ(vars->cube_as_formula(bddtrue), ltl::constant::true_node());
      EXPECT_EQ(vars->cube_as_formula(bddfalse), ltl::constant::false_node());
      EXPECT_EQ(vars->bdd_as_disjunction(bddfalse),
                ltl::constant::false_node());
      EXPECT_EQ(vars->bdd_as_disjunction(bddtrue), ltl::constant::true_node());

      formula_holder f(read("(a & !b) | (c & !a)"));
      bdd r = translate(f.get());
      // Converting to a disjunction and translating again gives the same BDD.
      formula_holder back(vars->bdd_as_disjunction(r));
      EXPECT_EQ(translate(back.get()), r);
      // The formula of a Next literal is the obligation itself.
      formula_holder fd(read("F d"));
      // next_var_of gives the Next variable of F d, registering it if needed.
      bdd nfd = bdd_ithvar(vars->next_var_of(fd.get()));
      formula_holder cube(vars->cube_as_formula(prop("a") & !prop("b")
                                                & nfd));
      formula_holder expected(read("a & !b & F d"));
      // The Next literal turns back into the obligation F d itself, not X F d; pointer equality
      // holds because the formulas are interned.
      EXPECT_EQ(cube.get(), expected.get());
    }

    TEST_F(tableau_test, attach_promises_skips_negative_literals)
    {
      // The visitor registers promises of a, b and c, but the automaton starts with no acceptance
      // conditions.
      formula_holder f(read("F a & F b & F c"));
      ltl_promise_visitor promises(vars.get());
      f.get()->dispatch(promises);
      tgba_explicit_formula aut(&dict);
      auto* s = aut.intern_state(read("x"));
      explicit_transition& t1 = aut.append_transition(s, s);
      explicit_transition& t2 = aut.append_transition(s, s);
      bdd pa = promise("a");
      bdd pb = promise("b");
      bdd pc = promise("c");
      // Only promises that appear positively in the cube become acceptance conditions: a and c,
      // not b.
      vars->attach_promises(&aut, pa & !pb & pc, t1);
      formula_holder fa(read("a"));
      formula_holder fb(read("b"));
      formula_holder fc(read("c"));
      EXPECT_TRUE(aut.has_acceptance_condition(fa.get()));
      EXPECT_FALSE(aut.has_acceptance_condition(fb.get()));
      EXPECT_TRUE(aut.has_acceptance_condition(fc.get()));
      // Each condition is stored as its own variable conjoined with the negations of the other
      // declared ones: pa & !pc or !pa & pc.
      EXPECT_EQ(t1.acceptance_conditions, (pa & (!pc)) | ((!pa) & pc));
      // An existing condition is only ORed in.
      vars->attach_promises(&aut, pa, t2);
      // The second transition gets only the condition of a, in the same encoding.
      EXPECT_EQ(t2.acceptance_conditions, pa & !pc);
      // Still two conditions; a repeated promise does not declare a new one.
      EXPECT_EQ(aut.number_of_acceptance_conditions(), 2u);
      // bddtrue names no promise, so the transition's conditions stay as they were.
      vars->attach_promises(&aut, bddtrue, t2);
      EXPECT_EQ(t2.acceptance_conditions, pa & !pc);
    }

    TEST_F(tableau_test, add_successor_merges_same_promises_and_resets)
    {
      formula_holder f(read("F a & F b"));
      ltl_promise_visitor promises(vars.get());
      f.get()->dispatch(promises);
      formula_holder fa(read("a"));
      formula_holder fb(read("b"));
      // Proposition variables are added directly so the labels can be built without translating
      // anything.
      bdd a = bdd_ithvar(vars->add_prop_var(fa.get()));
      bdd b = bdd_ithvar(vars->add_prop_var(fb.get()));
      bdd pa = promise("a");
      ltl::formula* dest = read("G c");
      successor_map m;
      // Entries are keyed by destination, and within one destination by the promise part of the
      // label; labels with the same key are ORed.
      add_successor(*vars, m, a & pa, dest->share());
      add_successor(*vars, m, b & pa, dest->share());
      add_successor(*vars, m, b, dest->share());
      // One of the three shared references stays in the map and the test keeps its own; the extra
      // shares of a destination already in the map are dropped.
      EXPECT_EQ(test::refs(dest), 2u);
      EXPECT_EQ(m.size(), 1u);
      successor_map::entry* e = m.find(dest);
      ASSERT_NE(e, nullptr);
      ASSERT_EQ(e->second.size(), 2u);
      // a & pa and b & pa merge to a | b under the key pa.
      EXPECT_EQ(e->second.at(pa), a | b);
      // b carries no promise, so its key is bddtrue.
      EXPECT_EQ(e->second.at(bddtrue), b);
      dest->release();
      dest->release();
    }

    // The map reads its destinations bucket by bucket (serial number modulo
    // the bucket count), each chain newest first, and grows from 11 buckets
    // through 23 and 47.
    TEST(successor_map_order, buckets_growth_and_front_insertion)
    {
      std::vector<ltl::formula*> props;
      for (int i = 0; i < 30; ++i)
        props.push_back(read("p" + std::to_string(i)));
      successor_map m;
      EXPECT_EQ(m.bucket_count(), 11u);
      std::vector<const ltl::formula*> inserted;
      // Builds the expected order, each bucket in turn with the newest entry first, and compares
      // it to what for_each visits.
      auto check = [&]() {
        std::size_t n = m.bucket_count();
        std::vector<const ltl::formula*> expected;
        for (std::size_t b = 0; b < n; ++b)
          for (auto i = inserted.rbegin(); i != inserted.rend(); ++i)
            if ((*i)->serial_ % n == b)
              expected.push_back(*i);
        std::vector<const ltl::formula*> seen;
        m.for_each([&](successor_map::entry& e) { seen.push_back(e.first); });
        return seen == expected;
      };
      for (int i = 0; i < 30; ++i)
        {
          m.insert(props[i]);
          inserted.push_back(props[i]);
          // The map grows when the 12th entry arrives (i = 11) and again with the 24th (i = 23):
          // 11, then 23, then 47 buckets.
          EXPECT_EQ(m.bucket_count(), i < 11 ? 11u : i < 23 ? 23u : 47u);
          // Within a chain the newest entry comes first, but a growth moves
          // entries bucket by bucket, each to the front of its new chain,
          // which reverses the relative order of those that meet again.
          if (i < 11)
            {
              EXPECT_TRUE(check()) << i;
            }
        }
      for (ltl::formula* p: props)
        {
          EXPECT_NE(m.find(p), nullptr);
          p->release();
        }
    }

    TEST(successor_map_order, growth_moves_chains_to_new_fronts)
    {
      // Two formulas that share a bucket of 11 and of 23 buckets: after the
      // growth the older one is in front.
      std::vector<ltl::formula*> props;
      for (int i = 0; i < 300; ++i)
        props.push_back(read("q" + std::to_string(i)));
      ltl::formula* first = props[0];
      ltl::formula* second = nullptr;
      // Looks for a formula that shares first's bucket both with 11 and with 23 buckets, so the
      // two stay in one chain across the growth.
      for (ltl::formula* p: props)
        if (p != first && p->serial_ % 11 == first->serial_ % 11
            && p->serial_ % 23 == first->serial_ % 23)
          {
            second = p;
            break;
          }
      ASSERT_NE(second, nullptr);
      successor_map m;
      m.insert(first);
      m.insert(second);
      std::vector<ltl::formula*> others;
      // Up to ten fillers that avoid that bucket at either size, so they never join the pair's
      // chain; with the pair they make 12 entries, enough for one growth.
      for (ltl::formula* p: props)
        if (others.size() < 10 && p != first && p != second
            && p->serial_ % 11 != first->serial_ % 11
            && p->serial_ % 23 != first->serial_ % 23)
          others.push_back(p);
      auto order = [&]() {
        std::vector<const ltl::formula*> seen;
        m.for_each([&](successor_map::entry& e) {
          if (e.first == first || e.first == second)
            seen.push_back(e.first);
        });
        return seen;
      };
      // Before growth the newest entry, second, is in front.
      EXPECT_EQ(order(), (std::vector<const ltl::formula*>{second, first}));
      for (ltl::formula* p: others)
        m.insert(p);
      EXPECT_EQ(m.bucket_count(), 23u);
      // Moving the chain to the front of its new bucket one entry at a time puts the older entry
      // in front.
      EXPECT_EQ(order(), (std::vector<const ltl::formula*>{first, second}));
      for (ltl::formula* p: props)
        p->release();
    }

    TEST_F(tableau_test, unsupported_operators_abort)
    {
      formula_holder f(read("a"));
      formula_holder fin(ltl::unop::intern(ltl::unop::Finish,
                                           f.get()->share()));
      // The Finish operator has no rule, and translation fails an assertion.
      EXPECT_DEATH(translate(fin.get()),
                   test::failed_assertion("mtl_tableau.cc",
                                          "!\"unsupported operator\""));
      // Looking up a variable number that was never registered fails an assertion.
      EXPECT_DEATH(vars->lookup_var_formula(4242),
                   test::failed_assertion("mtl_tableau.cc", "0"));
    }
  }
}

