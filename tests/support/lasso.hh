#pragma once

// An independent reference for the tests: an LTL evaluator on ultimately
// periodic (lasso) words, an acceptance test of such a word by a
// transition-based generalized Büchi automaton, and random formulas and
// words.

#include "ltlast/allnodes.hh"
#include "ltlvisit/tostring.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgba.hh"
#include "support/formula_reader.hh"

#include <bdd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vesk::test
{
  // prefix then cycle repeated forever; each letter maps a proposition
  // name to its value.  A timed word also gives the integer time that
  // passes before each letter; its cycle must let time pass.
  struct lasso_word
  {
    std::vector<std::map<std::string, bool>> letters;
    std::size_t loop_start;
    std::vector<unsigned> delays = {};

    std::size_t size() const { return letters.size(); }
    std::size_t
    succ(std::size_t i) const
    {
      return i + 1 < letters.size() ? i + 1 : loop_start;
    }
  };

  // The word as text: each letter as its true propositions (or "-"),
  // preceded by "+<delay> " in a timed word; the cycle in parentheses.
  inline std::string
  describe(const lasso_word& w)
  {
    std::string res;
    for (std::size_t i = 0; i < w.size(); ++i)
      {
        if (i == w.loop_start)
          res += "(";
        if (!w.delays.empty())
          res += "+" + std::to_string(w.delays[i]) + " ";
        std::string letter;
        for (auto& [name, value] : w.letters[i])
          if (value)
            letter += (letter.empty() ? "" : "&") + name;
        res += letter.empty() ? "-" : letter;
        res += i + 1 < w.size() ? " " : ")";
      }
    return res;
  }

  // R[], SR[] and their prefix forms [][] and [+][].
  inline bool
  is_timed_release(ltl::tbinop::operation_kind op)
  {
    return (op >= ltl::tbinop::TR_LEQ && op <= ltl::tbinop::TR_GT)
      || op >= ltl::tbinop::TSR_LEQ;
  }

  // The truth value of a timed until or release at every position of the
  // timed word w, from the values l and r of its operands.  The bound is
  // measured from the letter at which the operator is entered, to a later
  // letter j by the sum of the delays up to j.
  //   a U[~k] b   with ~ an upper bound: b now, or b at some later j within
  //               the bound with a from now to before j;
  //   a U[~k] b   with ~ a lower bound: b at some later j beyond the bound
  //               with a from now to before j;
  //   a SU[~k] b  both bounds: b at some later j that meets the bound, with
  //               a strictly between now and j;
  //   releases:   a R[~k] b = !(!a U[~k] !b), a SR[~k] b = !(!a SU[~k] !b).
  // The prefix forms are untils with a true left operand and releases with
  // a false one.
  inline std::vector<bool>
  evaluate_timed(const ltl::tbinop* f, std::vector<bool> l,
                 std::vector<bool> r, const lasso_word& w)
  {
    using ltl::tbinop;
    std::size_t n = w.size();
    if (w.delays.size() != n)
      throw std::invalid_argument("a timed operator needs a timed word");
    int op = f->operation();
    bool release = is_timed_release(f->operation());
    bool later_only = op >= tbinop::TSU_LEQ;
    int rel = op % 4;  // LEQ, GEQ, LT, GT
    bool upper = rel == 0 || rel == 2;
    bool strict = rel >= 2;
    unsigned k = f->bound();
    auto meets = [&](unsigned delta) {
      if (upper)
        return strict ? delta < k : delta <= k;
      return strict ? delta > k : delta >= k;
    };
    if (release)
      {
        l.flip();
        r.flip();
      }
    // The untimed a U b, which decides once a lower bound is met.
    std::vector<bool> until(n);
    for (std::size_t round = 0; round <= n; ++round)
      for (std::size_t j = n; j-- > 0;)
        until[j] = r[j] || (l[j] && until[w.succ(j)]);
    // Time passes in the cycle, so every bound is decided within this many
    // letters.
    std::size_t horizon = n * (k + 2) + 1;
    std::vector<bool> v(n);
    for (std::size_t i = 0; i < n; ++i)
      {
        bool res = false;
        bool decided = false;
        if (!later_only && upper && r[i])
          res = decided = true;
        // left: a has held on every letter the operator needs so far.
        bool left = later_only || l[i];
        unsigned delta = 0;
        std::size_t j = i;
        for (std::size_t step = 0; !decided; ++step)
          {
            if (step > horizon)
              throw std::logic_error("a timed word whose cycle takes no time");
            j = w.succ(j);
            delta += w.delays[j];
            if (!left)
              decided = true;
            else if (upper && !meets(delta))
              decided = true;
            else if (upper && r[j])
              res = decided = true;
            else if (!upper && meets(delta))
              {
                res = until[j];
                decided = true;
              }
            left = l[j];
          }
        v[i] = release ? !res : res;
      }
    return v;
  }

  // The truth value of f at every position of w.
  inline std::vector<bool>
  evaluate(const ltl::formula* f, const lasso_word& w)
  {
    std::size_t n = w.size();
    using ltl::binop;
    using ltl::multop;
    using ltl::unop;
    // v[i] = now[i] || (keep[i] && v[succ(i)]) when disjunctive, else
    // v[i] = now[i] && (keep[i] || v[succ(i)]); least or greatest solution.
    auto fix = [&](const std::vector<bool>& now, const std::vector<bool>& keep,
                   bool disjunctive, bool least) {
      std::vector<bool> v(n, !least);
      for (std::size_t round = 0; round <= n; ++round)
        for (std::size_t j = n; j-- > 0;)
          v[j] = disjunctive ? (now[j] || (keep[j] && v[w.succ(j)]))
                             : (now[j] && (keep[j] || v[w.succ(j)]));
      return v;
    };
    std::vector<bool> all_true(n, true);
    std::vector<bool> all_false(n, false);
    if (auto* c = dynamic_cast<const ltl::constant*>(f))
      return c->value() ? all_true : all_false;
    if (auto* p = dynamic_cast<const ltl::atomic_prop*>(f))
      {
        std::vector<bool> v(n);
        for (std::size_t i = 0; i < n; ++i)
          {
            auto j = w.letters[i].find(p->prop_name());
            v[i] = j != w.letters[i].end() && j->second;
          }
        return v;
      }
    if (auto* u = dynamic_cast<const unop*>(f))
      {
        std::vector<bool> a = evaluate(u->operand(), w);
        std::vector<bool> v(n);
        switch (u->operation())
          {
          case unop::Not:
            for (std::size_t i = 0; i < n; ++i)
              v[i] = !a[i];
            return v;
          case unop::X:
            for (std::size_t i = 0; i < n; ++i)
              v[i] = a[w.succ(i)];
            return v;
          case unop::F:
            return fix(a, all_true, true, true);
          case unop::G:
            return fix(a, all_false, false, false);
          default:
            break;
          }
        throw std::invalid_argument("unsupported unop");
      }
    if (auto* b = dynamic_cast<const binop*>(f))
      {
        std::vector<bool> l = evaluate(b->left_operand(), w);
        std::vector<bool> r = evaluate(b->right_operand(), w);
        std::vector<bool> v(n);
        switch (b->operation())
          {
          case binop::Xor:
            for (std::size_t i = 0; i < n; ++i)
              v[i] = l[i] != r[i];
            return v;
          case binop::Implies:
            for (std::size_t i = 0; i < n; ++i)
              v[i] = !l[i] || r[i];
            return v;
          case binop::Equiv:
            for (std::size_t i = 0; i < n; ++i)
              v[i] = l[i] == r[i];
            return v;
          case binop::U:
            return fix(r, l, true, true);
          case binop::W:
            return fix(r, l, true, false);
          case binop::R:
            return fix(r, l, false, false);
          case binop::M:
            return fix(r, l, false, true);
          }
      }
    if (auto* m = dynamic_cast<const multop*>(f))
      {
        bool conj = m->operation() == multop::And;
        std::vector<bool> v(n, conj);
        for (unsigned k = 0; k < m->operand_count(); ++k)
          {
            std::vector<bool> a = evaluate(m->operand(k), w);
            for (std::size_t i = 0; i < n; ++i)
              v[i] = conj ? (v[i] && a[i]) : (v[i] || a[i]);
          }
        return v;
      }
    if (auto* t = dynamic_cast<const ltl::tbinop*>(f))
      {
        std::vector<bool> l = evaluate(t->left_operand(), w);
        std::vector<bool> r = evaluate(t->right_operand(), w);
        return evaluate_timed(t, l, r, w);
      }
    throw std::invalid_argument("unsupported formula");
  }

  // Whether the automaton has an accepting run on w: the product of the
  // lasso with the automaton, explored from (0, initial state) along the
  // letters of w only, must hold a cycle whose transitions together carry
  // every acceptance condition.  Only the states that the word can reach
  // are asked for, so large on-the-fly automata are checked cheaply.
  inline bool
  accepts(const tgba* a, const lasso_word& w)
  {
    const bdd_dict& d = *a->get_dict();

    // The letter of each position as a BDD over the registered variables.
    std::vector<bdd> letter(w.size(), bddtrue);
    for (std::size_t i = 0; i < w.size(); ++i)
      for (auto& [name, value]: w.letters[i])
        {
          ltl::formula* p = read(name);
          int v = var_of(d, p);
          p->release();
          if (v >= 0)
            letter[i] &= value ? bdd_ithvar(v) : bdd_nithvar(v);
        }

    struct pedge
    {
      std::size_t to;
      bdd acc;
    };
    // Node numbers per automaton state (first copy kept) and position.
    struct node_table
    {
      std::unordered_map<const state*, std::vector<std::size_t>,
                         state_hash_functor, state_equal_functor> index;
      std::vector<std::pair<std::size_t, const state*>> nodes;
      ~node_table()
      {
        for (auto& [s, v]: index)
          s->release();
      }
    } table;
    std::vector<std::vector<pedge>> out;
    const std::size_t none = static_cast<std::size_t>(-1);
    // Takes s over.
    auto node_of = [&](std::size_t pos, const state* s) {
      auto [i, fresh] =
        table.index.try_emplace(s, std::vector<std::size_t>(w.size(), none));
      if (!fresh)
        s->release();
      std::size_t& n = i->second[pos];
      if (n == none)
        {
          n = table.nodes.size();
          table.nodes.emplace_back(pos, i->first);
          out.emplace_back();
        }
      return n;
    };
    node_of(0, a->initial_state());
    for (std::size_t x = 0; x < table.nodes.size(); ++x)
      {
        auto [pos, s] = table.nodes[x];
        std::unique_ptr<tgba_succ_iterator> it(a->successors(s));
        for (it->to_first(); !it->done(); it->to_next())
          {
            if ((it->transition_condition() & letter[pos]) == bddfalse)
              continue;
            std::size_t to = node_of(w.succ(pos), it->destination());
            out[x].push_back({to, it->transition_acceptance()});
          }
      }

    // Strongly connected components (Kosaraju, without recursion).
    std::size_t n = table.nodes.size();
    std::vector<std::size_t> finished;
    std::vector<bool> seen(n, false);
    for (std::size_t r = 0; r < n; ++r)
      {
        if (seen[r])
          continue;
        seen[r] = true;
        std::vector<std::pair<std::size_t, std::size_t>> stack{{r, 0}};
        while (!stack.empty())
          {
            auto& [x, k] = stack.back();
            if (k < out[x].size())
              {
                std::size_t y = out[x][k++].to;
                if (!seen[y])
                  {
                    seen[y] = true;
                    stack.push_back({y, 0});
                  }
                continue;
              }
            finished.push_back(x);
            stack.pop_back();
          }
      }
    std::vector<std::vector<std::size_t>> in(n);
    for (std::size_t x = 0; x < n; ++x)
      for (const pedge& e: out[x])
        in[e.to].push_back(x);
    std::vector<std::size_t> component(n, none);
    std::size_t count = 0;
    for (std::size_t k = n; k-- > 0;)
      {
        std::size_t r = finished[k];
        if (component[r] != none)
          continue;
        std::vector<std::size_t> todo{r};
        component[r] = count;
        while (!todo.empty())
          {
            std::size_t x = todo.back();
            todo.pop_back();
            for (std::size_t y: in[x])
              if (component[y] == none)
                {
                  component[y] = count;
                  todo.push_back(y);
                }
          }
        ++count;
      }

    bdd all = a->all_acceptance_conditions();
    std::vector<bdd> acc(count, bddfalse);
    std::vector<bool> cycle(count, false);
    for (std::size_t x = 0; x < n; ++x)
      for (const pedge& e: out[x])
        if (component[e.to] == component[x])
          {
            cycle[component[x]] = true;
            acc[component[x]] |= e.acc;
          }
    for (std::size_t c = 0; c < count; ++c)
      if (cycle[c] && (acc[c] & all) == all)
        return true;
    return false;
  }

  // A random formula over the given propositions.  With timed, about a
  // third of the inner nodes are timed operators of either family, with a
  // bound from 0 to 3, a quarter of them in prefix form (<>, [], <+>, [+]).
  // Without it, no extra number is drawn, so the untimed formulas stay
  // those of a given seed.
  inline ltl::formula*
  random_formula(std::mt19937& gen, int depth,
                 const std::vector<std::string>& props, bool timed = false)
  {
    auto sub = [&]() { return random_formula(gen, depth - 1, props, timed); };
    if (timed && depth > 0 && gen() % 3 == 0)
      {
        auto op = static_cast<ltl::tbinop::operation_kind>(gen() % 16);
        std::string spec = ltl::relation_of(op) + std::to_string(gen() % 4);
        bool prefix = gen() % 4 == 0;
        ltl::formula* l;
        if (!prefix)
          l = sub();
        else if (is_timed_release(op))
          l = ltl::constant::false_node();
        else
          l = ltl::constant::true_node();
        ltl::formula* r = sub();
        return ltl::tbinop::intern(op, spec, l, r);
      }
    std::uniform_int_distribution<int> pick(0, depth <= 0 ? 1 : 17);
    int k = pick(gen);
    switch (k)
      {
      case 0:
      case 1:
        {
          std::uniform_int_distribution<std::size_t> p(0, props.size());
          std::size_t i = p(gen);
          if (i == props.size())
            return gen() % 2 ? ltl::constant::true_node()
                             : ltl::constant::false_node();
          return read(props[i]);
        }
      case 2: return ltl::unop::intern(ltl::unop::Not, sub());
      case 3: return ltl::unop::intern(ltl::unop::X, sub());
      case 4: return ltl::unop::intern(ltl::unop::F, sub());
      case 5: return ltl::unop::intern(ltl::unop::G, sub());
      case 6: return ltl::binop::intern(ltl::binop::U, sub(), sub());
      case 7: return ltl::binop::intern(ltl::binop::R, sub(), sub());
      case 8: return ltl::binop::intern(ltl::binop::W, sub(), sub());
      case 9: return ltl::binop::intern(ltl::binop::M, sub(), sub());
      case 10: return ltl::binop::intern(ltl::binop::Xor, sub(), sub());
      case 11: return ltl::binop::intern(ltl::binop::Implies, sub(), sub());
      case 12: return ltl::binop::intern(ltl::binop::Equiv, sub(), sub());
      case 13:
      case 14:
        return ltl::multop::intern(ltl::multop::And, sub(), sub());
      default:
        return ltl::multop::intern(ltl::multop::Or, sub(), sub());
      }
  }

  inline lasso_word
  random_word(std::mt19937& gen, const std::vector<std::string>& props)
  {
    lasso_word w;
    std::size_t prefix = gen() % 4;
    std::size_t cycle = 1 + gen() % 3;
    for (std::size_t i = 0; i < prefix + cycle; ++i)
      {
        std::map<std::string, bool> l;
        for (const std::string& p: props)
          l[p] = gen() % 2;
        w.letters.push_back(l);
      }
    w.loop_start = prefix;
    return w;
  }

  // How an automaton fared against a reference on random words.
  struct word_agreement
  {
    int accepted = 0;
    int rejected = 0;
    int disagreements = 0;

    word_agreement&
    operator+=(const word_agreement& o)
    {
      accepted += o.accepted;
      rejected += o.rejected;
      disagreements += o.disagreements;
      return *this;
    }
  };

  // Draws count random words over props and compares the acceptance of
  // a with the reference expected(word); accepted and rejected count the
  // reference's answers.
  template <typename reference_t>
  word_agreement
  compare_on_random_words(std::mt19937& gen, const tgba* a, int count,
                          reference_t expected,
                          const std::vector<std::string>& props = {"a", "b"})
  {
    word_agreement res;
    for (int k = 0; k < count; ++k)
      {
        lasso_word w = random_word(gen, props);
        bool e = expected(w);
        (e ? res.accepted : res.rejected) += 1;
        res.disagreements += accepts(a, w) != e;
      }
    return res;
  }

  // Draws rounds random formulas of depth 4 over props and, for each,
  // twelve random words; the automaton of every variant, translate(f, v),
  // must accept a word exactly when f holds on it.  after_round() runs
  // after each formula (to give the automata back).  One line for each
  // word that a variant gets wrong: the formula and the variant's name.
  template <typename variant_t, typename translate_t, typename after_t>
  std::string
  variants_disagreeing_on_random_words(std::mt19937& gen,
                                       const std::vector<std::string>& props,
                                       const std::vector<variant_t>& variants,
                                       int rounds, translate_t translate,
                                       after_t after_round)
  {
    std::string wrong;
    for (int round = 0; round < rounds; ++round)
      {
        formula_holder f(random_formula(gen, 4, props));
        std::vector<lasso_word> words;
        for (int k = 0; k < 12; ++k)
          words.push_back(random_word(gen, props));
        for (const variant_t& v: variants)
          {
            const tgba* a = translate(f.get(), v);
            for (const lasso_word& w: words)
              if (accepts(a, w) != evaluate(f.get(), w)[0])
                wrong += ltl::formula_text(f.get()) + " (" + v.name + ")\n";
          }
        after_round();
      }
    return wrong;
  }
}
