/*
 * Computes, for an untimed formula, the set of positions of a lasso word where it holds, as a
 * 32-bit mask. `of` memoizes `compute` per formula pointer, and `compute` recurses through `of` on
 * operands, so shared subformulas are evaluated once. Temporal operators are fixpoints iterated
 * over `before`. The lasso is held by reference and must outlive this object.
 */
#include "lasso_values.hh"

#include <algorithm>
#include <cassert>

namespace vesk::fuzz
{
  lasso_values::lasso_values(const lasso& w)
    : w_(w), size_(w.letters.size()),
      all_(size_ == 32 ? ~position_set(0) : (position_set(1) << size_) - 1)
  {
    assert(size_ >= 1 && size_ <= 32 && w.loop_start < size_);
  }

  std::optional<position_set>
  lasso_values::of(const ltl::formula* f)
  {
    auto i = memo_.find(f);
    if (i != memo_.end())
      return i->second;
    std::optional<position_set> v = compute(f);
    // Null results are stored too, so an unsupported subformula is not recomputed.
    memo_.emplace(f, v);
    return v;
  }

  position_set
  lasso_values::before(position_set s) const
  {
    position_set r = 0;
    for (unsigned i = 0; i < size_; ++i)
      {
        // The last position's successor is loop_start: with 3 positions and loop_start 1, position
        // 2 steps back to 1.
        unsigned succ = i + 1 < size_ ? i + 1 : w_.loop_start;
        if (s >> succ & 1)
          r |= position_set(1) << i;
      }
    return r;
  }

  position_set
  lasso_values::until(position_set keep, position_set now, bool least) const
  {
    // Iterating from the empty set reaches the least fixpoint, and from `all_` the greatest; each
    // step only grows or only shrinks s, so the loop stops.
    position_set s = least ? 0 : all_;
    for (;;)
      {
        position_set next = now | (keep & before(s));
        if (next == s)
          return s;
        s = next;
      }
  }

  position_set
  lasso_values::release(position_set keep, position_set now,
                        bool least) const
  {
    position_set s = least ? 0 : all_;
    for (;;)
      {
        position_set next = now & (keep | before(s));
        if (next == s)
          return s;
        s = next;
      }
  }

  std::optional<position_set>
  lasso_values::compute(const ltl::formula* f)
  {
    using namespace ltl;
    if (auto* c = dynamic_cast<const constant*>(f))
      return c->value() ? all_ : 0;
    if (auto* p = dynamic_cast<const atomic_prop*>(f))
      {
        position_set s = 0;
        for (unsigned i = 0; i < size_; ++i)
          {
            const auto& l = w_.letters[i];
            if (std::find(l.begin(), l.end(), p->prop_name()) != l.end())
              s |= position_set(1) << i;
          }
        return s;
      }
    if (auto* u = dynamic_cast<const unop*>(f))
      {
        std::optional<position_set> a = of(u->operand());
        if (!a)
          return std::nullopt;
        switch (u->operation())
          {
          // `all_` masks off the bits past the last position that `~` sets; Implies and Equiv need
          // this for the same reason.
          case unop::Not: return all_ & ~*a;
          case unop::X: return before(*a);
          // F a is true U a; G a is false R a, a greatest fixpoint.
          case unop::F: return until(all_, *a, true);
          case unop::G: return release(0, *a, false);
          case unop::Finish: return std::nullopt;
          }
        return std::nullopt;
      }
    if (auto* b = dynamic_cast<const binop*>(f))
      {
        std::optional<position_set> l = of(b->left_operand());
        std::optional<position_set> r = of(b->right_operand());
        if (!l || !r)
          return std::nullopt;
        switch (b->operation())
          {
          case binop::Xor: return *l ^ *r;
          case binop::Implies: return all_ & (~*l | *r);
          case binop::Equiv: return all_ & ~(*l ^ *r);
          case binop::U: return until(*l, *r, true);
          case binop::W: return until(*l, *r, false);
          case binop::R: return release(*l, *r, false);
          case binop::M: return release(*l, *r, true);
          }
        return std::nullopt;
      }
    if (auto* m = dynamic_cast<const multop*>(f))
      {
        // Every operation other than And is combined by union.
        bool conjunction = m->operation() == multop::And;
        position_set s = conjunction ? all_ : 0;
        for (unsigned k = 0; k < m->operand_count(); ++k)
          {
            std::optional<position_set> a = of(m->operand(k));
            if (!a)
              return std::nullopt;
            s = conjunction ? s & *a : s | *a;
          }
        return s;
      }
    return std::nullopt;
  }
}
