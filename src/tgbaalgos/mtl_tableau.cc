#include "tgbaalgos/mtl_tableau.hh"

#include "ltlast/allnodes.hh"
#include "misc/bddop.hh"
#include "misc/minato.hh"
#include "tgba/bdddict.hh"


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

  int
  translation_vars::add_reset_var(const formula* reset, int kind)
  {
    int var = dict->claim_proposition_var(reset, this);
    if (kind == release_upper_bound || kind == until_lower_bound)
      direct_reset_cube &= bdd_ithvar(var);
    else
      inverted_reset_cube &= bdd_ithvar(var);
    return var;
  }

  int
  translation_vars::add_clock_reset_var(int clock)
  {
    formula* reset = clock_reset::intern(clock);
    int var = add_reset_var(reset, clock_kinds[clock]);
    reset->release();
    return var;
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
    return bdd_ithvar(v_->next_var_of(f));
  }

  bdd
  ltl_trad_visitor::promise(const formula* f)
  {
    return bdd_ithvar(v_->add_promise_var(f));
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

  // The first step (entering f) and the continuation (f entered earlier,
  // still running on its clock) of a timed operator; timed is the timed
  // next of f.  The order of registration numbers the variables.  The
  // operands of a BDD operator are not evaluated in a fixed order, so
  // where both sides build nodes they are built in named steps, left
  // before right: node numbers order the label and key maps.
  bdd
  ltl_trad_visitor::timed_rule(const tbinop* f, const formula* timed,
                               bool first_step)
  {
    const formula* a = f->left_operand();
    const formula* b = f->right_operand();
    tbinop* mf = const_cast<tbinop*>(f);
    bdd r1;
    bdd r2;
    bdd reset;
    if (first_step)
      {
        r1 = translate(a);
        r2 = translate(b);
        int k = mf->allocate_clock();
        reset = bdd_ithvar(v_->add_clock_reset_var(k));
      }
    else
      {
        int k = mf->allocate_clock();
        formula* rf = f->reset_formula();
        reset = bdd_ithvar(v_->add_reset_var(rf, clock_kinds[k]));
        rf->release();
        r1 = translate(a);
        r2 = translate(b);
      }

    // Each obligation node is made when its Next variable is registered:
    // node creation order is serial number order, which orders states.
    bdd xt;
    bdd xc;
    formula* c = nullptr;
    if (first_step)
      {
        formula* t = timed_next::intern(mf->share());
        xt = next(t);
        t->release();
        c = f->constraint_formula();
        xc = next(c);
      }
    else
      {
        c = f->constraint_formula();
        xc = next(c);
        xt = next(timed);
      }
    formula* nc = unop::intern(unop::Not, c);
    bdd xnc = next(nc);
    nc->release();

    auto until_next = [&](binop::operation_kind op) {
      formula* u = binop::intern(op, a->share(), b->share());
      bdd x = next(u);
      u->release();
      return x;
    };

    const bdd& R = reset;
    switch (f->operation())
      {
      case tbinop::TU_LEQ:
      case tbinop::TU_LT:
        if (first_step)
          return r2 | ((r1 & xc) & xt);
        return r2 | (((r1 & R) & xc) & xt);
      case tbinop::TU_GEQ:
      case tbinop::TU_GT:
        {
          bdd xu = until_next(binop::U);
          bdd pb = promise(b);
          bdd left;
          if (first_step)
            {
              left = r1 & R;
              bdd go_on = xt | (xc & xu);
              left = left & go_on;
            }
          else
            left = r1 & (xt | (xc & xu));
          bdd right = r2 | pb;
          return left & right;
        }
      case tbinop::TR_LEQ:
      case tbinop::TR_LT:
        if (first_step)
          return r2 & (r1 | (R & (xt | xnc)));
        return r2 & ((r1 | xt) | xnc);
      case tbinop::TR_GEQ:
      case tbinop::TR_GT:
        {
          bdd xr = until_next(binop::R);
          if (first_step)
            return (r1 | (xnc & xt)) | xr;
          return r1 | (R & ((xnc & xt) | xr));
        }
      case tbinop::TSU_LEQ:
      case tbinop::TSU_LT:
        {
          bdd xb = next(b);
          if (first_step)
            return xc & (xb | xt);
          bdd left = (r1 & R) & xc;
          bdd right = xb | xt;
          return left & right;
        }
      case tbinop::TSU_GEQ:
      case tbinop::TSU_GT:
        {
          bdd xu = until_next(binop::U);
          bdd pb = promise(b);
          bdd xa = next(a);
          if (first_step)
            {
              bdd left = R & (r2 | pb);
              bdd stay = (xnc & xa) & xt;
              bdd go_on = xc & xu;
              bdd right = stay | go_on;
              return left & right;
            }
          bdd stay = (xnc & xa) & xt;
          bdd go_on = xc & xu;
          bdd left = stay | go_on;
          bdd right = r2 | pb;
          return left & right;
        }
      case tbinop::TSR_LEQ:
      case tbinop::TSR_LT:
        {
          bdd xb = next(b);
          if (first_step)
            return R & (((xc & xb) & xt) | xnc);
          return (r1 | ((xc & xb) & xt)) | xnc;
        }
      case tbinop::TSR_GEQ:
      case tbinop::TSR_GT:
        {
          bdd xr = until_next(binop::R);
          bdd xa = next(a);
          bdd stay = xnc & (xa | xt);
          bdd go_on = xc & xr;
          bdd either = stay | go_on;
          if (first_step)
            return either;
          return R & either;
        }
      }
    assert(0);
    return bddfalse;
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

  void
  ltl_promise_visitor::after_children(tbinop* node)
  {
    switch (node->operation())
      {
      case tbinop::TU_GEQ:
      case tbinop::TU_GT:
      case tbinop::TSU_GEQ:
      case tbinop::TSU_GT:
        add(node->right_operand());
        break;
      default:
        break;
      }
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
