#include "tgbaalgos/mtl_tableau.hh"

#include "ltlast/allnodes.hh"
#include "ltlast/formula_holder.hh"
#include "ltlvisit/clockcollect.hh"
#include "misc/bddop.hh"
#include "misc/minato.hh"
#include "tgba/bdddict.hh"

#include <memory>
#include <optional>

namespace vesk
{
  using namespace ltl;

  // ---------------------------------------------------------------------
  // translation_vars

  translation_vars::translation_vars(bdd_dict* d)
    : dict(d)
  {
  }

  translation_vars::~translation_vars()
  {
    for (auto& [f, var]: next_var_map)
      f->release();
    dict->release_all_vars_of(this);
  }

  int
  translation_vars::next_var_of(const formula* f)
  {
    auto i = next_var_map.find(f);
    int var;
    if (i == next_var_map.end())
      {
        var = dict->claim_anonymous_vars(1, this);
        next_var_map.emplace(f->share(), var);
        next_formula_map.emplace(var, f);
      }
    else
      var = i->second;
    next_cube &= bdd_ithvar(var);
    return var;
  }

  int
  translation_vars::add_prop_var(const formula* p)
  {
    int var = dict->claim_proposition_var(p, this);
    prop_cube &= bdd_ithvar(var);
    return var;
  }

  int
  translation_vars::add_promise_var(const formula* g)
  {
    int var = dict->claim_acceptance_var(g, this);
    promise_cube &= bdd_ithvar(var);
    return var;
  }

  int
  translation_vars::add_constraint_var(const formula* c)
  {
    int var = dict->claim_proposition_var(c, this);
    constraint_cube &= bdd_ithvar(var);
    return var;
  }

  namespace
  {
    // A direct reset literal resets its clock; an inverted one lets it
    // run on, and its absence resets it.
    bool
    resets_directly(int kind)
    {
      return kind == release_upper_bound || kind == until_lower_bound;
    }
  }

  int
  translation_vars::add_reset_var(const formula* reset, int kind)
  {
    int var = dict->claim_proposition_var(reset, this);
    if (resets_directly(kind))
      direct_reset_cube &= bdd_ithvar(var);
    else
      inverted_reset_cube &= bdd_ithvar(var);
    return var;
  }

  int
  translation_vars::add_clock_reset_var(int clock)
  {
    formula_holder reset(clock_reset::intern(clock));
    return add_reset_var(reset.get(), clock_kinds[clock]);
  }

  bdd
  translation_vars::resets_of(const formula* f, bool inverted_only)
  {
    bdd resets = bddtrue;
    std::unique_ptr<clock_index_set> clocks(collect_clock_indices(f));
    for (int k: *clocks)
      if (!inverted_only || !resets_directly(clock_kinds[k]))
        resets &= bdd_ithvar(add_clock_reset_var(k));
    return resets;
  }

  bdd
  translation_vars::clock_resets_of(const formula* f)
  {
    return resets_of(f, false);
  }

  bdd
  translation_vars::inverted_clock_resets_of(const formula* f)
  {
    return resets_of(f, true);
  }

  formula*
  translation_vars::lookup_var_formula(int var) const
  {
    if (auto i = next_formula_map.find(var); i != next_formula_map.end())
      return i->second->share();
    if (auto i = dict->acc_formula_map.find(var);
        i != dict->acc_formula_map.end())
      return i->second->share();
    if (auto i = dict->var_formula_map.find(var);
        i != dict->var_formula_map.end())
      return i->second->share();
    assert(0);
    return nullptr;
  }

  formula*
  translation_vars::literal_formula(int var, bool negative) const
  {
    formula* f = lookup_var_formula(var);
    if (negative)
      return unop::intern(unop::Not, f);
    return f;
  }

  formula*
  translation_vars::cube_as_formula(bdd b) const
  {
    if (b == bddfalse)
      return constant::false_node();
    auto* items = new multop::vec;
    while (b != bddtrue)
      {
        int var = bdd_var(b);
        bdd high = bdd_high(b);
        if (high == bddfalse)
          {
            items->push_back(literal_formula(var, true));
            b = bdd_low(b);
          }
        else
          {
            assert(bdd_low(b) == bddfalse);
            items->push_back(literal_formula(var, false));
            b = high;
          }
        assert(b != bddfalse);
      }
    return multop::intern(multop::And, items);
  }

  formula*
  translation_vars::bdd_as_disjunction(bdd b) const
  {
    if (b == bddfalse)
      return constant::false_node();
    auto* disjuncts = new multop::vec;
    irredundant_cover cover(b);
    for (bdd cube = cover.next_cube(); cube != bddfalse;
         cube = cover.next_cube())
      disjuncts->push_back(cube_as_formula(cube));
    return multop::intern(multop::Or, disjuncts);
  }

  void
  translation_vars::attach_promises(tgba_explicit_formula* aut, bdd b,
                                    explicit_transition& t) const
  {
    assert(b != bddfalse);
    while (b != bddtrue)
      {
        int var = bdd_var(b);
        bdd high = bdd_high(b);
        if (high == bddfalse)
          {
            b = bdd_low(b);
          }
        else
          {
            aut->mark_transition_acceptance(t, lookup_var_formula(var));
            b = high;
          }
        assert(b != bddfalse);
      }
  }

  // ---------------------------------------------------------------------
  // ltl_trad_visitor

  namespace
  {
    bdd
    next_literal(translation_vars& v, const formula* f)
    {
      return bdd_ithvar(v.next_var_of(f));
    }

    // For a formula made only to be looked up: the reference goes at once.
    bdd
    next_literal(translation_vars& v, formula_holder f)
    {
      return next_literal(v, f.get());
    }

    bdd
    promise_literal(translation_vars& v, const formula* f)
    {
      return bdd_ithvar(v.add_promise_var(f));
    }
  }

  bdd
  translate_subformula(translation_vars& v, const formula* f)
  {
    ltl_trad_visitor trad(&v);
    f->dispatch(trad);
    return trad.result();
  }

  bdd
  ltl_trad_visitor::translate(const formula* f)
  {
    return translate_subformula(*v_, f);
  }

  bdd
  ltl_trad_visitor::next(const formula* f)
  {
    return next_literal(*v_, f);
  }

  bdd
  ltl_trad_visitor::promise(const formula* f)
  {
    return promise_literal(*v_, f);
  }

  void
  ltl_trad_visitor::handle(const atomic_prop* node)
  {
    res_ = bdd_ithvar(v_->add_prop_var(node));
  }

  void
  ltl_trad_visitor::handle(const constant* node)
  {
    switch (node->value())
      {
      case 0:
        res_ = bddfalse;
        return;
      case 1:
        res_ = bddtrue;
        return;
      }
    assert(0);
  }

  void
  ltl_trad_visitor::handle(const atomic_clock_constraint* node)
  {
    res_ = bdd_ithvar(v_->add_constraint_var(node));
  }

  void
  ltl_trad_visitor::handle(const clock_reset* node)
  {
    res_ = bdd_ithvar(v_->add_reset_var(node, clock_kinds[node->clock()]));
  }

  void
  ltl_trad_visitor::handle(const multop* node)
  {
    int op = -1;
    switch (node->operation())
      {
      case multop::Or:
        op = bddop_or;
        res_ = bddfalse;
        break;
      case multop::And:
        op = bddop_and;
        res_ = bddtrue;
        break;
      }
    assert(op != -1);
    unsigned n = node->operand_count();
    for (unsigned i = 0; i < n; ++i)
      res_ = bdd_apply(res_, translate(node->operand(i)), op);
  }

  void
  ltl_trad_visitor::handle(const unop* node)
  {
    const formula* g = node->operand();
    switch (node->operation())
      {
      case unop::Not:
        res_ = !translate(g);
        return;
      case unop::X:
        res_ = next(g);
        return;
      case unop::F:
        {
          bdd r = translate(g);
          bdd p = promise(g);
          bdd n = next(node);
          res_ = r | (p & n);
          return;
        }
      case unop::G:
        {
          bdd n = next(node);
          bdd r = translate(g);
          res_ = r & n;
          return;
        }
      case unop::Finish:
        assert(!"unsupported operator");
        return;
      }
    assert(0);
  }

  void
  ltl_trad_visitor::handle(const binop* node)
  {
    bdd r1 = translate(node->left_operand());
    bdd r2 = translate(node->right_operand());
    switch (node->operation())
      {
      case binop::Xor:
        res_ = bdd_apply(r1, r2, bddop_xor);
        return;
      case binop::Implies:
        res_ = bdd_apply(r1, r2, bddop_imp);
        return;
      case binop::Equiv:
        res_ = bdd_apply(r1, r2, bddop_biimp);
        return;
      case binop::U:
        {
          bdd p = promise(node->right_operand());
          bdd n = next(node);
          res_ = r2 | ((p & r1) & n);
          return;
        }
      case binop::R:
        {
          bdd n = next(node);
          bdd now = r1 & r2;
          bdd later = r2 & n;
          res_ = now | later;
          return;
        }
      case binop::W:
        {
          bdd n = next(node);
          res_ = r2 | (r1 & n);
          return;
        }
      case binop::M:
        {
          // The promise of M is that of its left operand.
          bdd p = promise(node->left_operand());
          bdd n = next(node);
          bdd now = r1 & r2;
          bdd later = (p & r2) & n;
          res_ = now | later;
          return;
        }
      }
    assert(0);
  }

  void
  ltl_trad_visitor::handle(const tbinop* node)
  {
    res_ = timed_rule(node, nullptr, true);
  }

  void
  ltl_trad_visitor::handle(const timed_next* node)
  {
    auto* f = dynamic_cast<const tbinop*>(node->operand());
    if (!f)
      {
        assert(0);
        return;
      }
    res_ = timed_rule(f, node, false);
  }

  void
  ltl_trad_visitor::handle(const automatop*)
  {
    assert(!"unsupported operator");
  }

  // ---------------------------------------------------------------------
  // Timed operators: registration, then one combination per family

  namespace
  {
    // The literals of one step of a timed operator f = a op b: the first
    // step (entering f) or the continuation (f entered earlier, still
    // running on its clock).
    struct timed_step
    {
      bool first;
      bdd r1;        // a now
      bdd r2;        // b now
      bdd reset;     // R: the reset literal of f's clock
      bdd xt;        // XT: f goes on as its timed next
      bdd xc;        // XC: f's clock constraint holds next
      bdd xnc;       // XNC: it does not
      bdd x_untimed; // XU or XR: a U b or a R b next, once the bound is met
      bdd promise_b; // Pb
      bdd xa;        // Xa
      bdd xb;        // Xb
    };

    // The combinations below are written in named steps, left before
    // right, exactly as the nodes are to be made: the operands of a BDD
    // operator are not evaluated in a fixed order, and node numbers order
    // the label and key maps.

    // Until with an upper bound, a U<=n b: b now, or a now with the bound
    // still ahead and f going on; going on, the clock runs (R).
    bdd
    until_upper(const timed_step& s)
    {
      if (s.first)
        return s.r2 | ((s.r1 & s.xc) & s.xt);
      return s.r2 | (((s.r1 & s.reset) & s.xc) & s.xt);
    }

    // Until with a lower bound, a U>=n b: a now (entering resets the
    // clock), and either f goes on or the bound is met and a U b takes
    // over; b or its promise now.
    bdd
    until_lower(const timed_step& s)
    {
      bdd left;
      if (s.first)
        {
          left = s.r1 & s.reset;
          bdd go_on = s.xt | (s.xc & s.x_untimed);
          left = left & go_on;
        }
      else
        left = s.r1 & (s.xt | (s.xc & s.x_untimed));
      bdd right = s.r2 | s.promise_b;
      return left & right;
    }

    // Release with an upper bound, a R<=n b: b now, and a now, or f goes
    // on, or the bound is passed (entering resets the clock).
    bdd
    release_upper(const timed_step& s)
    {
      if (s.first)
        return s.r2 & (s.r1 | (s.reset & (s.xt | s.xnc)));
      return s.r2 & ((s.r1 | s.xt) | s.xnc);
    }

    // Release with a lower bound, a R>=n b: a now, or f goes on before
    // the bound, or a R b takes over; going on, the clock runs (R).
    bdd
    release_lower(const timed_step& s)
    {
      if (s.first)
        return (s.r1 | (s.xnc & s.xt)) | s.x_untimed;
      return s.r1 | (s.reset & ((s.xnc & s.xt) | s.x_untimed));
    }

    // Second until with an upper bound, a SU<=n b: the bound still ahead
    // next, and b next or f going on; going on needs a now and lets the
    // clock run (R).
    bdd
    second_until_upper(const timed_step& s)
    {
      if (s.first)
        return s.xc & (s.xb | s.xt);
      bdd left = (s.r1 & s.reset) & s.xc;
      bdd right = s.xb | s.xt;
      return left & right;
    }

    // Second until with a lower bound, a SU>=n b: b or its promise now,
    // and either a next with f going on before the bound, or a U b once
    // the bound is met; entering resets the clock.
    bdd
    second_until_lower(const timed_step& s)
    {
      if (s.first)
        {
          bdd left = s.reset & (s.r2 | s.promise_b);
          bdd stay = (s.xnc & s.xa) & s.xt;
          bdd go_on = s.xc & s.x_untimed;
          bdd right = stay | go_on;
          return left & right;
        }
      bdd stay = (s.xnc & s.xa) & s.xt;
      bdd go_on = s.xc & s.x_untimed;
      bdd left = stay | go_on;
      bdd right = s.r2 | s.promise_b;
      return left & right;
    }

    // Second release with an upper bound, a SR<=n b: b next with f going
    // on before the bound, or the bound passed; entering resets the clock,
    // going on a now also ends it.
    bdd
    second_release_upper(const timed_step& s)
    {
      if (s.first)
        return s.reset & (((s.xc & s.xb) & s.xt) | s.xnc);
      return (s.r1 | ((s.xc & s.xb) & s.xt)) | s.xnc;
    }

    // Second release with a lower bound, a SR>=n b: before the bound a
    // next or f going on, once it is met a R b; going on, the clock runs
    // (R).
    bdd
    second_release_lower(const timed_step& s)
    {
      bdd stay = s.xnc & (s.xa | s.xt);
      bdd go_on = s.xc & s.x_untimed;
      bdd either = stay | go_on;
      if (s.first)
        return either;
      return s.reset & either;
    }

    // A family of timed operators (both relations of one direction share
    // it): what it registers after the literals every family shares, in
    // this order (the untimed operator next, the promise of b, Xa, Xb),
    // and its rule.
    struct timed_family
    {
      std::optional<binop::operation_kind> untimed;
      bool promise_b;
      bool next_a;
      bool next_b;
      bdd (*rule)(const timed_step&);
    };

    const timed_family&
    family_of(tbinop::operation_kind op)
    {
      static const timed_family families[] = {
        {std::nullopt, false, false, false, until_upper},
        {binop::U, true, false, false, until_lower},
        {std::nullopt, false, false, false, release_upper},
        {binop::R, false, false, false, release_lower},
        {std::nullopt, false, false, true, second_until_upper},
        {binop::U, true, true, false, second_until_lower},
        {std::nullopt, false, false, true, second_release_upper},
        {binop::R, false, true, false, second_release_lower},
      };
      switch (op)
        {
        case tbinop::TU_LEQ:
        case tbinop::TU_LT:
          return families[0];
        case tbinop::TU_GEQ:
        case tbinop::TU_GT:
          return families[1];
        case tbinop::TR_LEQ:
        case tbinop::TR_LT:
          return families[2];
        case tbinop::TR_GEQ:
        case tbinop::TR_GT:
          return families[3];
        case tbinop::TSU_LEQ:
        case tbinop::TSU_LT:
          return families[4];
        case tbinop::TSU_GEQ:
        case tbinop::TSU_GT:
          return families[5];
        case tbinop::TSR_LEQ:
        case tbinop::TSR_LT:
          return families[6];
        case tbinop::TSR_GEQ:
        case tbinop::TSR_GT:
          return families[7];
        }
      assert(0);
      return families[0];
    }

    // The clock's reset literal; allocates the clock on first use.
    bdd
    reset_literal(translation_vars& v, tbinop* f)
    {
      int k = f->allocate_clock();
      return bdd_ithvar(v.add_clock_reset_var(k));
    }

    // Registers every variable of a step of f, in the order that numbers
    // them: both operands (also where a rule ignores them) and the clock's
    // reset, the first step translating first and the continuation
    // resetting first; then XT and XC (the first step makes f's timed
    // next before its constraint, the continuation the other way round:
    // node creation order is serial number order, which orders states);
    // then XNC and the family's own literals.  timed is the timed next of
    // f in a continuation.
    timed_step
    register_timed_step(translation_vars& v, const tbinop* f,
                        const formula* timed, bool first_step)
    {
      const formula* a = f->left_operand();
      const formula* b = f->right_operand();
      tbinop* mf = const_cast<tbinop*>(f);
      timed_step s;
      s.first = first_step;
      if (first_step)
        {
          s.r1 = translate_subformula(v, a);
          s.r2 = translate_subformula(v, b);
          s.reset = reset_literal(v, mf);
        }
      else
        {
          s.reset = reset_literal(v, mf);
          s.r1 = translate_subformula(v, a);
          s.r2 = translate_subformula(v, b);
        }

      formula_holder c;
      if (first_step)
        {
          s.xt = next_literal(v, formula_holder(timed_next::intern(
                                   mf->share())));
          c.reset(f->constraint_formula());
          s.xc = next_literal(v, c.get());
        }
      else
        {
          c.reset(f->constraint_formula());
          s.xc = next_literal(v, c.get());
          s.xt = next_literal(v, timed);
        }
      s.xnc = next_literal(v, formula_holder(unop::intern(unop::Not,
                                                          c.take())));

      const timed_family& needs = family_of(f->operation());
      if (needs.untimed)
        s.x_untimed = next_literal(v, formula_holder(binop::intern(
                                        *needs.untimed, a->share(),
                                        b->share())));
      if (needs.promise_b)
        s.promise_b = promise_literal(v, b);
      if (needs.next_a)
        s.xa = next_literal(v, a);
      if (needs.next_b)
        s.xb = next_literal(v, b);
      return s;
    }
  }

  // The first step or the continuation of a timed operator; timed is the
  // timed next of f in a continuation.  Every variable is registered
  // before any is combined, as registration numbers the variables.
  bdd
  ltl_trad_visitor::timed_rule(const tbinop* f, const formula* timed,
                               bool first_step)
  {
    timed_step s = register_timed_step(*v_, f, timed, first_step);
    return family_of(f->operation()).rule(s);
  }

  // ---------------------------------------------------------------------
  // ltl_promise_visitor

  void
  ltl_promise_visitor::add(const formula* g)
  {
    all_promises &= bdd_ithvar(v_->add_promise_var(g));
  }

  void
  ltl_promise_visitor::after_children(binop* node)
  {
    if (node->operation() == binop::U)
      add(node->right_operand());
  }

  void
  ltl_promise_visitor::after_children(unop* node)
  {
    if (node->operation() == unop::F)
      add(node->operand());
  }

  // The eventualities of the timed operators are those whose rule needs
  // the promise of b.
  void
  ltl_promise_visitor::after_children(tbinop* node)
  {
    if (family_of(node->operation()).promise_b)
      add(node->right_operand());
  }

  // ---------------------------------------------------------------------
  // ltl_possible_fair_loop_visitor

  void
  ltl_possible_fair_loop_visitor::handle(const atomic_prop*)
  {
  }

  void
  ltl_possible_fair_loop_visitor::handle(const constant*)
  {
  }

  void
  ltl_possible_fair_loop_visitor::handle(const atomic_clock_constraint*)
  {
  }

  void
  ltl_possible_fair_loop_visitor::handle(const clock_reset*)
  {
  }

  void
  ltl_possible_fair_loop_visitor::handle(const timed_next*)
  {
  }

  void
  ltl_possible_fair_loop_visitor::handle(const tbinop*)
  {
  }

  void
  ltl_possible_fair_loop_visitor::handle(const automatop*)
  {
    assert(!"unsupported operator");
  }

  void
  ltl_possible_fair_loop_visitor::handle(const binop* node)
  {
    switch (node->operation())
      {
      case binop::R:
      case binop::W:
        flag_ = true;
        return;
      case binop::Xor:
      case binop::Implies:
      case binop::Equiv:
        node->left_operand()->dispatch(*this);
        if (!flag_)
          node->right_operand()->dispatch(*this);
        return;
      case binop::U:
      case binop::M:
        return;
      }
    assert(0);
  }

  void
  ltl_possible_fair_loop_visitor::handle(const unop* node)
  {
    if (node->operation() == unop::G)
      flag_ = true;
  }

  void
  ltl_possible_fair_loop_visitor::handle(const multop* node)
  {
    unsigned n = node->operand_count();
    for (unsigned i = 0; i < n && !flag_; ++i)
      node->operand(i)->dispatch(*this);
  }

  // ---------------------------------------------------------------------
  // state_translator

  state_translator::state_translator(translation_vars& v,
                                     bool fair_loop_approx, bdd all_promises)
    : all_promises(all_promises), fair_loop_approx(fair_loop_approx),
      trad_(&v)
  {
    b2f_.emplace(bddtrue, constant::true_node());
  }

  state_translator::~state_translator()
  {
    for (auto& [f, b]: translations_)
      f->release();
  }

  bdd
  state_translator::translation_of(const formula* f, bool* is_new)
  {
    if (auto i = translations_.find(f); i != translations_.end())
      return i->second;
    if (is_new)
      *is_new = true;
    f->dispatch(trad_);
    bdd res = trad_.result();
    if (fair_loop_approx && f != constant::true_node())
      {
        auto i = fair_loop_flags_.find(f);
        if (i == fair_loop_flags_.end())
          {
            ltl_possible_fair_loop_visitor loop;
            f->dispatch(loop);
            i = fair_loop_flags_.emplace(f, loop.result()).first;
          }
        if (!i->second)
          res &= all_promises;
      }
    translations_.emplace(f->share(), res);
    b2f_.emplace(res, f);
    return res;
  }

  const formula*
  state_translator::representative_of(const bdd& b) const
  {
    auto i = b2f_.find(b);
    assert(i != b2f_.end());
    return i->second;
  }

  // ---------------------------------------------------------------------
  // successor_map

  namespace
  {
    constexpr std::size_t initial_bucket_count = 11;

    std::size_t
    next_bucket_count(std::size_t at_least)
    {
      // The same prime list the standard library grows its hash tables by.
      return std::__detail::_Prime_rehash_policy()._M_next_bkt(at_least);
    }

    std::size_t
    bucket_of(const formula* f, std::size_t count)
    {
      return f->serial_ % count;
    }
  }

  successor_map::successor_map()
    : buckets_(initial_bucket_count, nullptr)
  {
  }

  successor_map::entry*
  successor_map::find(const formula* f)
  {
    for (entry* e = buckets_[bucket_of(f, buckets_.size())]; e; e = e->next)
      if (e->first == f)
        return e;
    return nullptr;
  }

  void
  successor_map::grow()
  {
    std::vector<entry*> fresh(next_bucket_count(2 * buckets_.size()),
                              nullptr);
    for (entry* head: buckets_)
      while (head)
        {
          entry* e = head;
          head = e->next;
          entry*& chain = fresh[bucket_of(e->first, fresh.size())];
          e->next = chain;
          chain = e;
        }
    buckets_.swap(fresh);
  }

  successor_map::condition_map&
  successor_map::insert(const formula* f)
  {
    if (size_ + 1 > buckets_.size())
      grow();
    storage_.push_back(entry{f, {}, nullptr});
    entry* e = &storage_.back();
    entry*& chain = buckets_[bucket_of(f, buckets_.size())];
    e->next = chain;
    chain = e;
    ++size_;
    return e->second;
  }

  void
  add_successor(translation_vars& v, successor_map& m, const bdd& label,
                const formula* dest)
  {
    bdd keep = (v.promise_cube & v.direct_reset_cube) & v.inverted_reset_cube;
    bdd cond = bdd_exist(label, keep);
    bdd key = bdd_exist_outside(label, keep);
    if (successor_map::entry* e = m.find(dest))
      {
        dest->release();
        auto i = e->second.emplace(key, bddfalse).first;
        i->second |= cond;
      }
    else
      {
        m.insert(dest).emplace(key, cond);
      }
  }
}
