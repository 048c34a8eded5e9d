/*
 * Answers inclusion questions about formulas by translating each formula, or its negation, at most
 * once into an automaton. Two formulas are disjoint when the product of their automata is empty,
 * and that answer is cached in both entries. implies, negation_implies and implies_negation each
 * come down to one disjoint call on the right pair of entries. reduce_tau03_visitor walks a
 * formula bottom-up and asks these questions about the rewritten operands, replacing U, R, W, M,
 * X, And and Or wherever an equivalence is proved. reduce_by_containment runs that walk over a
 * dictionary that outlives its checker.
 */
#include "ltlvisit/contain.hh"

#include "ltlast/allnodes.hh"
#include "ltlast/formula_holder.hh"
#include "ltlvisit/lunabbrev.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbaproduct.hh"
#include "tgbaalgos/emptiness.hh"
#include "tgbaalgos/gtec/gtec.hh"
#include "tgbaalgos/ltl2tgba_fm.hh"

#include <cassert>
#include <memory>
#include <vector>

namespace vesk::ltl
{
  namespace
  {
    // Spots an empty language without translating, by comparing addresses with the shared constant
    // nodes: false itself, or Not applied to true.
    bool
    is_empty_by_construction(const formula* f)
    {
      if (f == constant::false_node())
        return true;
      auto* u = dynamic_cast<const unop*>(f);
      return u && u->operation() == unop::Not
        && u->operand() == constant::true_node();
    }
  }

  containment_checker::containment_checker(bdd_dict* dict,
                                           bool enumerate_letters,
                                           bool merge_equivalent_states,
                                           bool merge_by_label,
                                           bool fair_loop_approx)
    : dict_(dict), enumerate_letters_(enumerate_letters),
      merge_equivalent_states_(merge_equivalent_states),
      merge_by_label_(merge_by_label), fair_loop_approx_(fair_loop_approx)
  {
  }

  // Each key holds the reference taken in entry_of. The automaton is freed and the cache emptied
  // before that reference is released.
  containment_checker::~containment_checker()
  {
    for (auto& [f, e]: entries_)
      {
        e.translation.reset();
        e.disjoint_with.clear();
        f->release();
      }
  }

  containment_checker::entry*
  containment_checker::entry_of(const formula* f)
  {
    // A formula already seen returns its existing entry, so each formula is translated at most
    // once per checker.
    auto i = entries_.find(f);
    if (i != entries_.end())
      return &i->second;
    entry e;
    e.empty_by_construction = is_empty_by_construction(f);
    // The untimed translator stops the program on a timed node: such a
    // formula gets no automaton, and its tests prove nothing.
    if (ltl2tgba_fm_translates(f))
      e.translation.reset(ltl2tgba_fm(f, dict_, enumerate_letters_,
                                      merge_equivalent_states_,
                                      merge_by_label_, fair_loop_approx_,
                                      nullptr, 0));
    // The key takes a reference of its own, and the caller keeps the one on f.
    formula_holder key(f->share());
    // Element addresses in an unordered_map survive rehashing, so the returned pointer stays valid
    // as more entries are added.
    entry* res = &entries_.emplace(key.get(), std::move(e)).first->second;
    // The table holds the key's reference from now on.
    key.take();
    return res;
  }

  bool
  containment_checker::disjoint(entry* l, entry* g)
  {
    // Without both automata nothing can be proved, except that an empty-by-construction side is
    // disjoint from anything. For a timed l against the constant false the answer is true; against
    // the atom a it is false.
    if (!l->translation || !g->translation)
      return l->empty_by_construction || g->empty_by_construction;
    // Results are stored in both directions below, so each pair is tested at most once whichever
    // order it is asked in.
    if (auto i = l->disjoint_with.find(g); i != l->disjoint_with.end())
      return i->second;
    bool empty;
    {
      tgba_product product(l->translation.get(), g->translation.get());
      // A null check result means the product has no accepting run: no word satisfies both
      // formulas.
      std::unique_ptr<emptiness_check> check(new_couvreur99_check(
        &product, option_values(),
        numbered_state_heap_hash_map_factory::shared_instance()));
      std::unique_ptr<emptiness_check_result> result(check->check());
      empty = !result;
      // The result refers to its check, and both to the product.
      result.reset();
      check.reset();
    }
    l->disjoint_with[g] = empty;
    g->disjoint_with[l] = empty;
    return empty;
  }

  containment_checker::entry*
  containment_checker::negation_entry_of(const formula* f)
  {
    // The holder drops this reference on return; entry_of has already taken its own reference for
    // the key.
    const formula_holder negation(unop::intern(unop::Not, f->share()));
    return entry_of(negation.get());
  }

  bool
  containment_checker::implies(const formula* l, const formula* g)
  {
    // l implies g when l and Not g share no word. For a and a | b, a & !(a | b) is empty, so the
    // answer is true.
    entry* el = entry_of(l);
    entry* eg = negation_entry_of(g);
    return disjoint(el, eg);
  }

  bool
  containment_checker::negation_implies(const formula* l, const formula* g)
  {
    // Not l and Not g being disjoint means every word satisfies l or g.
    entry* el = negation_entry_of(l);
    entry* eg = negation_entry_of(g);
    return disjoint(el, eg);
  }

  bool
  containment_checker::implies_negation(const formula* l, const formula* g)
  {
    // The formulas themselves are tested: if they are disjoint, l implies Not g.
    entry* el = entry_of(l);
    entry* eg = entry_of(g);
    return disjoint(el, eg);
  }

  bool
  containment_checker::equivalent(const formula* l, const formula* g)
  {
    return implies(l, g) && implies(g, l);
  }

  formula*
  reduce_tau03_visitor::rewrite_subformula(const formula* f)
  {
    // Each child gets a fresh visitor with the same flag and checker, so this visitor's result_ is
    // not overwritten while a handler is still running.
    reduce_tau03_visitor v(stronger_, checker_);
    const_cast<formula*>(f)->dispatch(v);
    return v.rewritten();
  }

  void
  reduce_tau03_visitor::handle(atomic_clock_constraint* node)
  {
    result_ = node->share();
  }

  void
  reduce_tau03_visitor::handle(timed_next* node)
  {
    // Its operand is left as it is.
    result_ = node->share();
  }

  void
  reduce_tau03_visitor::handle(automatop*)
  {
    assert(0);
  }

  void
  reduce_tau03_visitor::handle(tbinop* node)
  {
    // The left operand is rewritten before the right one. The spec text is copied so the rebuilt
    // node keeps its timing.
    formula_holder left(rewrite_subformula(node->left_operand()));
    formula_holder right(rewrite_subformula(node->right_operand()));
    std::string spec = node->spec_text();
    result_ = tbinop::intern(node->operation(), spec, left.take(), right.take());
  }

  void
  reduce_tau03_visitor::handle(unop* node)
  {
    // With stronger set, the original X node is tested against its rewritten operand. For X true
    // the operand is true, which is equivalent, so the result is true.
    formula_holder f1(rewrite_subformula(node->operand()));
    if (node->operation() == unop::X && stronger_
        && checker_->equivalent(f1.get(), node))
      {
        result_ = f1.take();
        return;
      }
    result_ = unop::intern(node->operation(), f1.take());
  }

  void
  reduce_tau03_visitor::handle(binop* node)
  {
    // Both rewritten operands are held, so any operand not taken into the result is released when
    // the handler returns.
    formula_holder h1(rewrite_subformula(node->left_operand()));
    formula_holder h2(rewrite_subformula(node->right_operand()));
    formula* f1 = h1.get();
    formula* f2 = h2.get();
    binop::operation_kind op = node->operation();
    // The result f2 alone.
    auto right_only = [&]() { result_ = h2.take(); };
    // A result of neither operand.
    auto constant_result = [&](formula* c) { result_ = c; };
    // The unary op over f2.  Built before f1 goes (when this handler
    // returns): f1 may hold the last reference on that very node, which
    // would come back with a new serial.
    auto over_right = [&](unop::operation_kind u) {
      result_ = unop::intern(u, h2.take());
    };
    switch (op)
      {
      // a U b equals b when a implies b (with stronger, when the whole node implies b), so a U (a
      // | b) gives a | b. It equals F b when a | b is valid.
      case binop::U:
        if (stronger_ ? checker_->implies(node, f2)
                      : checker_->implies(f1, f2))
          return right_only();
        if (checker_->negation_implies(f1, f2))
          return over_right(unop::F);
        break;
      // a R b equals b when b implies a, so a R (a & b) gives a & b. When a and b are disjoint, b
      // can never be released, which gives G b.
      case binop::R:
        if (checker_->implies(f2, f1))
          return right_only();
        if (checker_->implies_negation(f1, f2))
          return over_right(unop::G);
        break;
      // The first test is the same as for U. When a | b is valid, a W b is true.
      case binop::W:
        if (stronger_ ? checker_->implies(node, f2)
                      : checker_->implies(f1, f2))
          return right_only();
        if (checker_->negation_implies(f1, f2))
          return constant_result(constant::true_node());
        break;
      // The first test is the same as for R. Disjoint a and b make a M b false, since M needs a
      // position where both hold.
      case binop::M:
        if (checker_->implies(f2, f1))
          return right_only();
        if (checker_->implies_negation(f1, f2))
          return constant_result(constant::false_node());
        break;
      // No rule applies to these operators, so they are rebuilt as they are.
      case binop::Xor:
      case binop::Implies:
      case binop::Equiv:
        break;
      }
    result_ = binop::intern(op, h1.take(), h2.take());
  }

  void
  reduce_tau03_visitor::handle(multop* node)
  {
    multop::operation_kind op = node->operation();
    unsigned n = node->operand_count();
    // Each operand is rewritten in order and held, so emptied slots and anything left in v after
    // an early return are released.
    std::vector<formula_holder> v;
    v.reserve(n);
    for (unsigned i = 0; i < n; ++i)
      v.emplace_back(rewrite_subformula(node->operand(i)));

    // Pairwise absorption: a slot emptied is an operand released.
    auto drop = [&](unsigned k) { v[k].reset(); };
    // The operands left go with v.
    auto collapse = [&](formula* c) { result_ = c; };
    // Each pair of surviving operands is tested once. The inner loop stops as soon as slot i has
    // been emptied.
    bool is_or = op == multop::Or;
    for (unsigned i = 0; i < n; ++i)
      for (unsigned j = i + 1; v[i] && j < n; ++j)
        {
          if (!v[j])
            continue;
          formula* fi = v[i].get();
          formula* fj = v[j].get();
          // An Or with two operands whose disjunction is valid is true, and an And with two
          // disjoint operands is false. For example, a and !a under Or give true.
          if (is_or ? checker_->negation_implies(fi, fj)
                    : checker_->implies_negation(fi, fj))
            return collapse(is_or ? constant::true_node()
                                  : constant::false_node());
          // Or keeps the weaker of two operands, And the stronger.
          if (checker_->implies(fi, fj))
            drop(is_or ? i : j);
          else if (checker_->implies(fj, fi))
            drop(is_or ? j : i);
        }

    // Survivors keep their original order, and the vector passes to multop::intern through
    // release.
    auto left = std::make_unique<multop::vec>();
    for (formula_holder& f : v)
      if (f)
        left->push_back(f.take());
    result_ = multop::intern(op, left.release());
  }

  formula*
  reduce_by_containment(const formula* f, bool stronger)
  {
    auto dict = std::make_unique<bdd_dict>();
    formula* result;
    {
      // The checker's automata go before the dictionary they use.
      containment_checker checker(dict.get(), true, true, false, false);
      // The copy without abbreviations is held for the walk and released when the block ends.
      const formula_holder g(remove_ltl_abbreviations(f));
      reduce_tau03_visitor v(stronger, &checker);
      g->dispatch(v);
      // The result is taken before the checker releases its cached formulas, and it carries a
      // reference of its own for the caller.
      result = v.rewritten();
    }
    return result;
  }
}
