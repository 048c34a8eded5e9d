#include "ltlvisit/basicreduce.hh"

#include "ltlast/allnodes.hh"
#include "ltlast/node_cast.hh"

#include <vector>

namespace vesk::ltl
{
  namespace
  {
    using list = std::vector<formula*>;

    unop*
    as_unop(formula* f, unop::operation_kind op)
    {
      auto* u = node_cast<unop>(f);
      return u && u->operation() == op ? u : nullptr;
    }

    binop*
    as_binop(formula* f, binop::operation_kind op1, binop::operation_kind op2)
    {
      auto* b = node_cast<binop>(f);
      return b && (b->operation() == op1 || b->operation() == op2) ? b
                                                                  : nullptr;
    }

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

    // Merges the operands of an Or or And; work holds one reference per
    // entry and is emptied.
    formula*
    reduce_multop(multop::operation_kind c, list& work)
    {
      const bool is_or = c == multop::Or;
      const std::size_t n = work.size();
      list result, xs, fs, gs, uws, rms, gfs, fgs;

      auto clear = [&work](std::size_t j) {
        work[j]->release();
        work[j] = nullptr;
      };

      for (std::size_t i = 0; i < n; ++i)
        {
          formula* e = work[i];
          if (!e)
            continue;
          // Set when e goes to the result list with its own reference.
          bool keep = false;

          if (unop* u = node_cast<unop>(e))
            {
              formula* a = u->operand();
              if (u->operation() == unop::X)
                xs.push_back(a->share());
              else if (is_or && is_GF(e))
                gfs.push_back(static_cast<unop*>(a)->operand()->share());
              else if (!is_or && is_FG(e))
                fgs.push_back(static_cast<unop*>(a)->operand()->share());
              else if (is_or && u->operation() == unop::F)
                fs.push_back(a->share());
              else if (!is_or && u->operation() == unop::G)
                gs.push_back(a->share());
              else if (is_or && u->operation() == unop::G)
                {
                  // G a | a U d | a W d  ==  a W d
                  bool found = false;
                  for (std::size_t j = i; j < n; ++j)
                    {
                      binop* x = as_binop(work[j], binop::U, binop::W);
                      if (!x || x->left_operand() != a)
                        continue;
                      result.push_back(binop::intern(
                          binop::W, a->share(), x->right_operand()->share()));
                      clear(j);
                      found = true;
                    }
                  keep = !found;
                }
              else if (!is_or && u->operation() == unop::F)
                {
                  // F a & a R d  ==  a M d;  F a & d U a  ==  d U a
                  bool found = false;
                  for (std::size_t j = i; j < n; ++j)
                    {
                      if (binop* x = as_binop(work[j], binop::R, binop::M);
                          x && x->left_operand() == a)
                        {
                          result.push_back(binop::intern(
                              binop::M, a->share(),
                              x->right_operand()->share()));
                          clear(j);
                          found = true;
                        }
                      else if (binop* y = as_binop(work[j], binop::U, binop::W);
                               y && y->right_operand() == a)
                        {
                          result.push_back(binop::intern(
                              binop::U, y->left_operand()->share(),
                              a->share()));
                          clear(j);
                          found = true;
                        }
                    }
                  keep = !found;
                }
              else
                keep = true;
            }
          else if (binop* bo = as_binop(e, binop::U, binop::W))
            {
              list l;
              if (is_or)
                {
                  // a U b | a U c | G a  ==  a W (b | c)
                  formula* a = bo->left_operand();
                  bool w = false;
                  for (std::size_t j = i; j < n; ++j)
                    {
                      formula* x = work[j];
                      if (!x)
                        continue;
                      if (unop* g = as_unop(x, unop::G);
                          g && g->operand() == a)
                        {
                          w = true;
                          clear(j);
                        }
                      else if (binop* y = as_binop(x, binop::U, binop::W);
                               y && y->left_operand() == a)
                        {
                          l.push_back(y->right_operand()->share());
                          if (y->operation() == binop::W)
                            w = true;
                          if (j != i)
                            clear(j);
                        }
                    }
                  formula* rhs = multop_of(multop::Or, l);
                  uws.push_back(binop::intern(w ? binop::W : binop::U,
                                              a->share(), rhs));
                }
              else
                {
                  // a W b & c U b & F b  ==  (a & c) U b
                  formula* b = bo->right_operand();
                  bool w = true;
                  for (std::size_t j = i; j < n; ++j)
                    {
                      formula* x = work[j];
                      if (!x)
                        continue;
                      if (unop* f = as_unop(x, unop::F);
                          f && f->operand() == b)
                        {
                          w = false;
                          clear(j);
                        }
                      else if (binop* y = as_binop(x, binop::U, binop::W);
                               y && y->right_operand() == b)
                        {
                          l.push_back(y->left_operand()->share());
                          if (y->operation() == binop::U)
                            w = false;
                          if (j != i)
                            clear(j);
                        }
                    }
                  formula* lhs = multop_of(multop::And, l);
                  uws.push_back(binop::intern(w ? binop::W : binop::U, lhs,
                                              b->share()));
                }
            }
          else if (binop* bo = as_binop(e, binop::R, binop::M))
            {
              list l;
              if (is_or)
                {
                  // a R b | c M b | G b  ==  (a | c) R b
                  formula* b = bo->right_operand();
                  bool r = false;
                  for (std::size_t j = i; j < n; ++j)
                    {
                      formula* x = work[j];
                      if (!x)
                        continue;
                      if (unop* g = as_unop(x, unop::G);
                          g && g->operand() == b)
                        {
                          r = true;
                          clear(j);
                        }
                      else if (binop* y = as_binop(x, binop::R, binop::M);
                               y && y->right_operand() == b)
                        {
                          l.push_back(y->left_operand()->share());
                          if (y->operation() == binop::R)
                            r = true;
                          if (j != i)
                            clear(j);
                        }
                    }
                  formula* lhs = multop_of(multop::Or, l);
                  rms.push_back(binop::intern(r ? binop::R : binop::M, lhs,
                                              b->share()));
                }
              else
                {
                  // a R b & a M c & F a  ==  a M (b & c)
                  formula* a = bo->left_operand();
                  bool r = true;
                  for (std::size_t j = i; j < n; ++j)
                    {
                      formula* x = work[j];
                      if (!x)
                        continue;
                      if (unop* f = as_unop(x, unop::F);
                          f && f->operand() == a)
                        {
                          r = false;
                          clear(j);
                        }
                      else if (binop* y = as_binop(x, binop::R, binop::M);
                               y && y->left_operand() == a)
                        {
                          l.push_back(y->right_operand()->share());
                          if (y->operation() == binop::M)
                            r = false;
                          if (j != i)
                            clear(j);
                        }
                    }
                  formula* rhs = multop_of(multop::And, l);
                  rms.push_back(binop::intern(r ? binop::R : binop::M,
                                              a->share(), rhs));
                }
            }
          else
            keep = true;

          if (keep)
            result.push_back(e);
          else
            e->release();
          work[i] = nullptr;
        }
      work.clear();

      if (!xs.empty())
        {
          formula* m = multop_of(c, xs);
          result.push_back(unop::intern(unop::X, m));
        }
      if (!fs.empty())
        {
          formula* m = multop_of(c, fs);
          result.push_back(unop::intern(unop::F, m));
        }
      if (!gs.empty())
        {
          formula* m = multop_of(c, gs);
          result.push_back(unop::intern(unop::G, m));
        }
      if (!uws.empty())
        result.push_back(multop_of(c, uws));
      if (!rms.empty())
        result.push_back(multop_of(c, rms));
      if (!gfs.empty())
        {
          formula* m = multop_of(c, gfs);
          formula* f = unop::intern(unop::F, m);
          result.push_back(unop::intern(unop::G, f));
        }
      if (!fgs.empty())
        {
          formula* m = multop_of(c, fgs);
          formula* g = unop::intern(unop::G, m);
          result.push_back(unop::intern(unop::F, g));
        }
      return multop_of(c, result);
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
    formula* a = apply_basic_reductions(node->left_operand());
    formula* b = apply_basic_reductions(node->right_operand());
    tbinop::operation_kind op = node->operation();
    if (is_until_family(op) ? b == constant::false_node()
                            : b == constant::true_node())
      {
        a->release();
        result_ = b;
        return;
      }
    std::string spec = node->spec_text();
    result_ = tbinop::intern(op, spec, a, b);
  }

  void
  basic_reduce_visitor::handle(unop* node)
  {
    formula* a = apply_basic_reductions(node->operand());
    switch (node->operation())
      {
      case unop::Not:
        result_ = unop::intern(unop::Not, a);
        return;

      case unop::X:
        {
          if (is_constant(a) || is_GF(a))
            {
              result_ = a;
              return;
            }
          // X (b | G F c)  ==  X b | G F c, and the same under And.
          if (auto* m = node_cast<multop>(a))
            {
              multop::operation_kind c = m->operation();
              list gf, others;
              split_gf(m, gf, others);
              list parts;
              if (!others.empty())
                {
                  formula* rest = multop_of(c, others);
                  parts.push_back(unop::intern(unop::X, rest));
                }
              if (!gf.empty())
                parts.push_back(multop_of(c, gf));
              result_ = multop_of(c, parts);
              a->release();
              return;
            }
          result_ = unop::intern(unop::X, a);
          return;
        }

      case unop::F:
        {
          if (is_constant(a))
            {
              result_ = a;
              return;
            }
          // F X b  ==  X F b
          if (unop* x = as_unop(a, unop::X))
            {
              formula* c = apply_basic_reductions(x->operand());
              formula* f = unop::intern(unop::F, c);
              formula* xf = unop::intern(unop::X, f);
              result_ = apply_basic_reductions(xf);
              xf->release();
              a->release();
              return;
            }
          result_ = unop::intern(unop::F, a);
          return;
        }

      case unop::G:
        {
          if (is_constant(a))
            {
              result_ = a;
              return;
            }
          // G (b R c)  ==  G c
          if (binop* r = as_binop(a, binop::R, binop::R))
            {
              formula* d = apply_basic_reductions(r->right_operand());
              result_ = unop::intern(unop::G, d);
              a->release();
              return;
            }
          // G X b  ==  X G b
          if (unop* x = as_unop(a, unop::X))
            {
              formula* c = apply_basic_reductions(x->operand());
              formula* g = unop::intern(unop::G, c);
              formula* xg = unop::intern(unop::X, g);
              result_ = apply_basic_reductions(xg);
              xg->release();
              a->release();
              return;
            }
          // G (b | G F c)  ==  G b | G F c
          if (auto* m = node_cast<multop>(a);
              m && m->operation() == multop::Or)
            {
              list gf, others;
              split_gf(m, gf, others);
              list parts;
              if (!others.empty())
                {
                  formula* rest = multop_of(multop::Or, others);
                  parts.push_back(unop::intern(unop::G, rest));
                }
              if (!gf.empty())
                parts.push_back(multop_of(multop::Or, gf));
              result_ = multop_of(multop::Or, parts);
              a->release();
              return;
            }
          result_ = unop::intern(unop::G, a);
          return;
        }

      case unop::Finish:
        result_ = unop::intern(unop::Finish, a);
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
        break;
      default:
        assert(!"unknown binop operation");
      }

    formula* a = apply_basic_reductions(node->left_operand());
    formula* b = apply_basic_reductions(node->right_operand());

    if (op == binop::W && b == constant::false_node())
      {
        result_ = unop::intern(unop::G, a);
        return;
      }
    if (op == binop::M && b == constant::true_node())
      {
        result_ = unop::intern(unop::F, a);
        return;
      }
    if (is_constant(b))
      {
        a->release();
        result_ = b;
        return;
      }

    // X c op X d  ==  X (c op d)
    if (unop* xa = as_unop(a, unop::X))
      if (unop* xb = as_unop(b, unop::X))
        {
          formula* d = apply_basic_reductions(xb->operand());
          formula* c = apply_basic_reductions(xa->operand());
          formula* inner = binop::intern(op, c, d);
          formula* reduced = apply_basic_reductions(inner);
          inner->release();
          result_ = unop::intern(unop::X, reduced);
          a->release();
          b->release();
          return;
        }

    if (op == binop::U || op == binop::W)
      {
        // a U G a  ==  G a;  a U (c | G a)  ==  a W c
        if (unop* g = as_unop(b, unop::G); g && g->operand() == a)
          {
            a->release();
            result_ = b;
            return;
          }
        if (auto* m = node_cast<multop>(b);
            m && m->operation() == multop::Or)
          {
            unsigned n = m->operand_count();
            for (unsigned i = 0; i < n; ++i)
              if (unop* g = as_unop(m->operand(i), unop::G);
                  g && g->operand() == a)
                {
                  list rest;
                  for (unsigned j = 0; j < n; ++j)
                    if (j != i)
                      rest.push_back(m->operand(j)->share());
                  formula* r = multop_of(multop::Or, rest);
                  result_ = binop::intern(binop::W, a, r);
                  b->release();
                  return;
                }
          }
      }
    else
      {
        // a R F a  ==  F a;  a R (c & F a)  ==  a M c
        if (unop* f = as_unop(b, unop::F); f && f->operand() == a)
          {
            a->release();
            result_ = b;
            return;
          }
        if (auto* m = node_cast<multop>(b);
            m && m->operation() == multop::And)
          {
            unsigned n = m->operand_count();
            for (unsigned i = 0; i < n; ++i)
              if (unop* f = as_unop(m->operand(i), unop::F);
                  f && f->operand() == a)
                {
                  list rest;
                  for (unsigned j = 0; j < n; ++j)
                    if (j != i)
                      rest.push_back(m->operand(j)->share());
                  formula* r = multop_of(multop::And, rest);
                  result_ = binop::intern(binop::M, a, r);
                  b->release();
                  return;
                }
          }
      }

    result_ = binop::intern(op, a, b);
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
