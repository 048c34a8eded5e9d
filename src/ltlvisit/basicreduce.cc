#include "ltlvisit/basicreduce.hh"

#include "ltlast/allnodes.hh"
#include "ltlast/formula_holder.hh"
#include "ltlast/node_cast.hh"
#include "ltlvisit/node_shape.hh"

#include <initializer_list>
#include <vector>

namespace vesk::ltl
{
  namespace
  {
    using list = std::vector<formula*>;

    bool
    is_constant(const formula* f)
    {
      return f == constant::true_node() || f == constant::false_node();
    }

    // The list's references go to the node.
    formula*
    multop_of(multop::operation_kind op, list& l)
    {
      formula* f = multop::intern(op, new multop::vec(l));
      l.clear();
      return f;
    }

    formula*
    operand_on(binop* b, bool left)
    {
      return left ? b->left_operand() : b->right_operand();
    }

    // Splits the operands of m into the G F ones and the others, each
    // with a reference of its own.
    void
    split_gf(multop* m, list& gf, list& others)
    {
      unsigned n = m->operand_count();
      for (unsigned i = 0; i < n; ++i)
        {
          formula* o = m->operand(i);
          (is_GF(o) ? gf : others).push_back(o->share());
        }
    }

    bool
    is_until_family(tbinop::operation_kind op)
    {
      return (op >= tbinop::TU_LEQ && op <= tbinop::TU_GT)
        || (op >= tbinop::TSU_LEQ && op <= tbinop::TSU_GT);
    }

    // An operand merged into another one leaves the list.
    void
    drop_entry(list& work, std::size_t j)
    {
      work[j]->release();
      work[j] = nullptr;
    }

    // The operands of an Or or And sorted into the groups that merge, each
    // entry with a reference of its own.  result holds what is kept as it
    // is and what is already merged.
    struct merge_groups
    {
      list result, xs, fs, gs, uws, rms, gfs, fgs;
    };

    // U and W, or R and M, under an Or or an And: the operands that share
    // one side merge into one operator over that side, their other sides
    // joined by the same Or or And.
    struct shared_side_merge
    {
      // The merged operator while every operand is of this kind.
      binop::operation_kind kept;
      // The merged operator once an operand of this kind, or the absorbed
      // unop, is met.
      binop::operation_kind changed;
      // The shared side is the left operand (else the right one).
      bool shared_left;
      // The unop over the shared side that the merge absorbs.
      unop::operation_kind absorbed;
    };

    // Merges work[i] with every later operand of its family on the same
    // shared side and with the absorbed unop over that side; the merged
    // operands leave the list, work[i] stays for the caller to give back.
    formula*
    merge_on_shared_side(multop::operation_kind c, list& work, std::size_t i,
                         const shared_side_merge& m)
    {
      formula* shared = operand_on(static_cast<binop*>(work[i]),
                                   m.shared_left);
      list others;
      bool changed = false;
      for (std::size_t j = i; j < work.size(); ++j)
        {
          formula* x = work[j];
          if (!x)
            continue;
          if (unop* u = as_unop(x, m.absorbed); u && u->operand() == shared)
            {
              changed = true;
              drop_entry(work, j);
            }
          else if (binop* y = as_binop(x, m.kept, m.changed);
                   y && operand_on(y, m.shared_left) == shared)
            {
              others.push_back(operand_on(y, !m.shared_left)->share());
              if (y->operation() == m.changed)
                changed = true;
              if (j != i)
                drop_entry(work, j);
            }
        }
      formula* joined = multop_of(c, others);
      binop::operation_kind op = changed ? m.changed : m.kept;
      if (m.shared_left)
        return binop::intern(op, shared->share(), joined);
      return binop::intern(op, joined, shared->share());
    }

    // G a under an Or, or F a under an And, merged into the binary
    // operators that hold it.
    struct unop_absorption
    {
      // The operators with a on the left that take the unop in, and what
      // they become.
      binop::operation_kind first, second, merged;
      // Also U and W with a on the right, which become U.
      bool until_on_right;
    };

    // Merges the unop over a at work[i] into every matching operand from
    // there on, each merged one going to the result.  Gives whether one
    // was met.
    bool
    absorb_unop(list& work, std::size_t i, list& result,
                const unop_absorption& s)
    {
      formula* a = static_cast<unop*>(work[i])->operand();
      bool found = false;
      for (std::size_t j = i; j < work.size(); ++j)
        {
          if (binop* x = as_binop(work[j], s.first, s.second);
              x && x->left_operand() == a)
            {
              result.push_back(binop::intern(s.merged, a->share(),
                                             x->right_operand()->share()));
              drop_entry(work, j);
              found = true;
            }
          else if (binop* y = as_binop(work[j], binop::U, binop::W);
                   s.until_on_right && y && y->right_operand() == a)
            {
              result.push_back(binop::intern(
                  binop::U, y->left_operand()->share(), a->share()));
              drop_entry(work, j);
              found = true;
            }
        }
      return found;
    }

    // Files the unop work[i] in its group, or merges it with later
    // operands.  Gives whether it goes to the result as it is.
    bool
    file_unop(multop::operation_kind c, list& work, std::size_t i,
              merge_groups& g)
    {
      const bool is_or = c == multop::Or;
      formula* e = work[i];
      unop* u = static_cast<unop*>(e);
      formula* a = u->operand();
      // X a | X b  ==  X (a | b), and the same under And.
      if (u->operation() == unop::X)
        g.xs.push_back(a->share());
      // G F a | G F b  ==  G F (a | b)
      else if (is_or && is_GF(e))
        g.gfs.push_back(static_cast<unop*>(a)->operand()->share());
      // F G a & F G b  ==  F G (a & b)
      else if (!is_or && is_FG(e))
        g.fgs.push_back(static_cast<unop*>(a)->operand()->share());
      // F a | F b  ==  F (a | b)
      else if (is_or && u->operation() == unop::F)
        g.fs.push_back(a->share());
      // G a & G b  ==  G (a & b)
      else if (!is_or && u->operation() == unop::G)
        g.gs.push_back(a->share());
      // G a | a U d | a W d  ==  a W d
      else if (is_or && u->operation() == unop::G)
        return !absorb_unop(work, i, g.result,
                            {binop::U, binop::W, binop::W, false});
      // F a & a R d  ==  a M d;  F a & d U a  ==  d U a
      else if (!is_or && u->operation() == unop::F)
        return !absorb_unop(work, i, g.result,
                            {binop::R, binop::M, binop::M, true});
      else
        return true;
      return false;
    }

    // Files work[i] in its group, or merges it with later operands.  Gives
    // whether it goes to the result as it is.
    bool
    file_operand(multop::operation_kind c, list& work, std::size_t i,
                 merge_groups& g)
    {
      const bool is_or = c == multop::Or;
      formula* e = work[i];
      if (node_cast<unop>(e))
        return file_unop(c, work, i, g);
      if (as_binop(e, binop::U, binop::W))
        {
          // a U b | a U c | G a  ==  a W (b | c)
          static constexpr shared_side_merge under_or{binop::U, binop::W,
                                                      true, unop::G};
          // a W b & c U b & F b  ==  (a & c) U b
          static constexpr shared_side_merge under_and{binop::W, binop::U,
                                                       false, unop::F};
          g.uws.push_back(
              merge_on_shared_side(c, work, i, is_or ? under_or : under_and));
          return false;
        }
      if (as_binop(e, binop::R, binop::M))
        {
          // a R b | c M b | G b  ==  (a | c) R b
          static constexpr shared_side_merge under_or{binop::M, binop::R,
                                                      false, unop::G};
          // a R b & a M c & F a  ==  a M (b & c)
          static constexpr shared_side_merge under_and{binop::R, binop::M,
                                                       true, unop::F};
          g.rms.push_back(
              merge_on_shared_side(c, work, i, is_or ? under_or : under_and));
          return false;
        }
      return true;
    }

    // Joins group under c, wraps it in the unops (innermost first) and
    // adds it to the result; an empty group adds nothing.
    void
    add_joined(list& result, multop::operation_kind c, list& group,
               std::initializer_list<unop::operation_kind> wrappers)
    {
      if (group.empty())
        return;
      formula* f = multop_of(c, group);
      for (unop::operation_kind u : wrappers)
        f = unop::intern(u, f);
      result.push_back(f);
    }

    // Merges the operands of an Or or And; work holds one reference per
    // entry and is emptied.
    formula*
    reduce_multop(multop::operation_kind c, list& work)
    {
      merge_groups g;
      for (std::size_t i = 0; i < work.size(); ++i)
        {
          formula* e = work[i];
          if (!e)
            continue;
          if (file_operand(c, work, i, g))
            g.result.push_back(e);
          else
            e->release();
          work[i] = nullptr;
        }
      work.clear();

      // The groups join in this order, which fixes the order of the nodes
      // they build.
      add_joined(g.result, c, g.xs, {unop::X});
      add_joined(g.result, c, g.fs, {unop::F});
      add_joined(g.result, c, g.gs, {unop::G});
      add_joined(g.result, c, g.uws, {});
      add_joined(g.result, c, g.rms, {});
      add_joined(g.result, c, g.gfs, {unop::F, unop::G});
      add_joined(g.result, c, g.fgs, {unop::G, unop::F});
      return multop_of(c, g.result);
    }

    // u (b | G F c)  ==  u b | G F c for u, X or G, over m (and, for X, the
    // same under And): the G F operands move out.
    formula*
    pull_out_gf(unop::operation_kind u, multop* m)
    {
      multop::operation_kind c = m->operation();
      list gf, others;
      split_gf(m, gf, others);
      list parts;
      if (!others.empty())
        {
          formula* rest = multop_of(c, others);
          parts.push_back(unop::intern(u, rest));
        }
      if (!gf.empty())
        parts.push_back(multop_of(c, gf));
      return multop_of(c, parts);
    }

    // u X b  ==  X u b for u, F or G.
    formula*
    move_next_outward(unop::operation_kind u, unop* x)
    {
      formula* c = apply_basic_reductions(x->operand());
      formula* inner = unop::intern(u, c);
      formula* outer = unop::intern(unop::X, inner);
      formula* r = apply_basic_reductions(outer);
      outer->release();
      return r;
    }

    // X of a reduced operand.
    formula*
    reduce_next(formula_holder a)
    {
      // X true == true, X false == false, X G F b == G F b
      if (is_constant(a.get()) || is_GF(a.get()))
        return a.take();
      // X (b | G F c)  ==  X b | G F c, and the same under And.
      if (auto* m = node_cast<multop>(a.get()))
        return pull_out_gf(unop::X, m);
      return unop::intern(unop::X, a.take());
    }

    // F of a reduced operand.
    formula*
    reduce_eventually(formula_holder a)
    {
      if (is_constant(a.get()))
        return a.take();
      // F X b  ==  X F b
      if (unop* x = as_unop(a.get(), unop::X))
        return move_next_outward(unop::F, x);
      return unop::intern(unop::F, a.take());
    }

    // G of a reduced operand.
    formula*
    reduce_globally(formula_holder a)
    {
      if (is_constant(a.get()))
        return a.take();
      // G (b R c)  ==  G c
      if (binop* r = as_binop(a.get(), binop::R, binop::R))
        {
          formula* d = apply_basic_reductions(r->right_operand());
          return unop::intern(unop::G, d);
        }
      // G X b  ==  X G b
      if (unop* x = as_unop(a.get(), unop::X))
        return move_next_outward(unop::G, x);
      // G (b | G F c)  ==  G b | G F c
      if (auto* m = node_cast<multop>(a.get());
          m && m->operation() == multop::Or)
        return pull_out_gf(unop::G, m);
      return unop::intern(unop::G, a.take());
    }

    // U and W, or R and M, over a right operand that holds the absorbed
    // unop over the left one.
    struct absorbing_side
    {
      unop::operation_kind absorbed;
      multop::operation_kind joined_by;
      binop::operation_kind weakened;
    };

    // a U G a  ==  G a and a U (c | G a)  ==  a W c (and the same for W);
    // a R F a  ==  F a and a R (c & F a)  ==  a M c (and the same for M).
    // Null when neither applies.
    formula*
    absorb_right_unop(formula_holder& a, formula_holder& b,
                      const absorbing_side& s)
    {
      if (unop* u = as_unop(b.get(), s.absorbed); u && u->operand() == a.get())
        return b.take();
      auto* m = node_cast<multop>(b.get());
      if (!m || m->operation() != s.joined_by)
        return nullptr;
      unsigned n = m->operand_count();
      for (unsigned i = 0; i < n; ++i)
        if (unop* u = as_unop(m->operand(i), s.absorbed);
            u && u->operand() == a.get())
          {
            list rest;
            for (unsigned j = 0; j < n; ++j)
              if (j != i)
                rest.push_back(m->operand(j)->share());
            formula* r = multop_of(s.joined_by, rest);
            return binop::intern(s.weakened, a.take(), r);
          }
      return nullptr;
    }

    // X c op X d  ==  X (c op d).  Null unless both operands are X.
    formula*
    merge_nexts(binop::operation_kind op, formula_holder& a,
                formula_holder& b)
    {
      unop* xa = as_unop(a.get(), unop::X);
      unop* xb = xa ? as_unop(b.get(), unop::X) : nullptr;
      if (!xb)
        return nullptr;
      formula* d = apply_basic_reductions(xb->operand());
      formula* c = apply_basic_reductions(xa->operand());
      formula* inner = binop::intern(op, c, d);
      formula* reduced = apply_basic_reductions(inner);
      inner->release();
      formula* r = unop::intern(unop::X, reduced);
      a.reset();
      b.reset();
      return r;
    }

    // U, R, W or M over reduced operands.
    formula*
    reduce_temporal_binop(binop::operation_kind op, formula_holder a,
                          formula_holder b)
    {
      // a W false  ==  G a
      if (op == binop::W && b.get() == constant::false_node())
        return unop::intern(unop::G, a.take());
      // a M true  ==  F a
      if (op == binop::M && b.get() == constant::true_node())
        return unop::intern(unop::F, a.take());
      // a op true  ==  true and a op false  ==  false otherwise.
      if (is_constant(b.get()))
        return b.take();
      if (formula* r = merge_nexts(op, a, b))
        return r;
      static constexpr absorbing_side until_side{unop::G, multop::Or,
                                                 binop::W};
      static constexpr absorbing_side release_side{unop::F, multop::And,
                                                   binop::M};
      bool until = op == binop::U || op == binop::W;
      if (formula* r = absorb_right_unop(a, b, until ? until_side
                                                     : release_side))
        return r;
      return binop::intern(op, a.take(), b.take());
    }
  }

  bool
  is_GF(const formula* f)
  {
    const auto* u = node_cast<unop>(f);
    if (!u || u->operation() != unop::G)
      return false;
    const auto* v = node_cast<unop>(u->operand());
    return v && v->operation() == unop::F;
  }

  bool
  is_FG(const formula* f)
  {
    const auto* u = node_cast<unop>(f);
    if (!u || u->operation() != unop::F)
      return false;
    const auto* v = node_cast<unop>(u->operand());
    return v && v->operation() == unop::G;
  }

  void
  basic_reduce_visitor::handle(atomic_prop* node)
  {
    result_ = node->share();
  }

  void
  basic_reduce_visitor::handle(constant* node)
  {
    result_ = node->share();
  }

  void
  basic_reduce_visitor::handle(atomic_clock_constraint* node)
  {
    result_ = node->share();
  }

  void
  basic_reduce_visitor::handle(clock_reset* node)
  {
    result_ = node->share();
  }

  void
  basic_reduce_visitor::handle(timed_next* node)
  {
    // The operand of a timed next is left as written: the translators
    // expect the timed operator under it unchanged.
    result_ = node->share();
  }

  void
  basic_reduce_visitor::handle(automatop*)
  {
    assert(!"automaton operators are not reduced");
  }

  void
  basic_reduce_visitor::handle(tbinop* node)
  {
    formula_holder a(apply_basic_reductions(node->left_operand()));
    formula_holder b(apply_basic_reductions(node->right_operand()));
    tbinop::operation_kind op = node->operation();
    // A timed until over false is false, a timed release over true is
    // true.
    if (is_until_family(op) ? b.get() == constant::false_node()
                            : b.get() == constant::true_node())
      {
        result_ = b.take();
        return;
      }
    std::string spec = node->spec_text();
    result_ = tbinop::intern(op, spec, a.take(), b.take());
  }

  void
  basic_reduce_visitor::handle(unop* node)
  {
    formula_holder a(apply_basic_reductions(node->operand()));
    switch (node->operation())
      {
      case unop::Not:
        result_ = unop::intern(unop::Not, a.take());
        return;
      case unop::X:
        result_ = reduce_next(std::move(a));
        return;
      case unop::F:
        result_ = reduce_eventually(std::move(a));
        return;
      case unop::G:
        result_ = reduce_globally(std::move(a));
        return;
      case unop::Finish:
        result_ = unop::intern(unop::Finish, a.take());
        return;
      }
    assert(!"unknown unop operation");
  }

  void
  basic_reduce_visitor::handle(binop* node)
  {
    binop::operation_kind op = node->operation();
    switch (op)
      {
      case binop::Xor:
      case binop::Implies:
      case binop::Equiv:
        {
          formula* b = apply_basic_reductions(node->right_operand());
          formula* a = apply_basic_reductions(node->left_operand());
          result_ = binop::intern(op, a, b);
          return;
        }
      case binop::U:
      case binop::R:
      case binop::W:
      case binop::M:
        {
          formula_holder a(apply_basic_reductions(node->left_operand()));
          formula_holder b(apply_basic_reductions(node->right_operand()));
          result_ = reduce_temporal_binop(op, std::move(a), std::move(b));
          return;
        }
      }
    assert(!"unknown binop operation");
  }

  void
  basic_reduce_visitor::handle(multop* node)
  {
    unsigned n = node->operand_count();
    list work;
    work.reserve(n);
    for (unsigned i = 0; i < n; ++i)
      work.push_back(apply_basic_reductions(node->operand(i)));
    result_ = reduce_multop(node->operation(), work);
  }

  formula*
  apply_basic_reductions(const formula* f)
  {
    basic_reduce_visitor v;
    const_cast<formula*>(f)->dispatch(v);
    return v.result();
  }
}
