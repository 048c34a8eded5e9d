/*
 * Copies the reachable part of an automaton into a numbered explicit automaton by running a
 * breadth-first or depth-first reachability traversal and recording each transition it reports.
 * The traversal drives dupexp_iter through on_transition, which appends an edge between the
 * traversal's numbers for the two ends and copies the source's condition and acceptance conditions
 * onto it. dupexp_iter_save also hooks on_state to map each state of the copy to a duplicate of
 * its source state. copy_with builds the iterator, runs traverse() and hands the automaton to the
 * caller.
 */
#include "tgbaalgos/dupexp.hh"

#include "tgbaalgos/copying.hh"
#include "tgbaalgos/reachiter.hh"

namespace vesk
{
  namespace
  {
    template <typename Traversal>
    class dupexp_iter : public Traversal
    {
    public:
      explicit dupexp_iter(const tgba* a)
        : Traversal(a), out_(new tgba_explicit_number(a->get_dict()))
      {
        // The copy declares the same acceptance conditions as aut, so the acceptance sets added to
        // copied transitions refer to conditions it knows.
        out_->import_acceptance_conditions(a->negated_acceptance_conditions());
      }

      tgba_explicit_number* result() const { return out_; }

      void
      on_transition(const state*, int in, const state*, int out,
                    const tgba_succ_iterator* si) override
      {
        // in and out are the traversal's numbers for the source and destination, so states of the
        // copy are named by discovery order.
        explicit_transition& t = out_->append_transition(in, out);
        set_copied_condition(out_, t, si->transition_condition());
        out_->add_acceptance_conditions(t, si->transition_acceptance());
      }

    protected:
      tgba_explicit_number* out_;
    };

    template <typename Traversal>
    class dupexp_iter_save final : public dupexp_iter<Traversal>
    {
    public:
      dupexp_iter_save(const tgba* a, state_relation& relation)
        : dupexp_iter<Traversal>(a), relation_(relation)
      {
      }

      // The traversal gives its states back when it is destroyed, and an
      // automaton that allocates a state per query frees them then: the
      // relation keeps copies of its own instead.
      void
      on_state(const state* s, int n, tgba_succ_iterator*) override
      {
        // The key is the copy's own state for number n.
        const state* key = this->out_->intern_state(n);
        auto [i, fresh] = relation_.try_emplace(key, nullptr);
        // A relation reused across copies may already hold this key; its old source state is given
        // back before the entry is overwritten.
        if (!fresh)
          i->second->release();
        // s is given back by the traversal, so the relation stores a duplicate that outlives it.
        i->second = s->duplicate();
      }

    private:
      state_relation& relation_;
    };

    template <typename Iter, typename... Args>
    tgba_explicit_number*
    copy_with(const tgba* aut, Args&... args)
    {
      // The iterator and its traversal data die on return; only out_ survives, as the result.
      Iter it(aut, args...);
      it.traverse();
      return it.result();
    }

    using breadth_first = tgba_reachable_iterator_breadth_first;
    using depth_first = tgba_reachable_iterator_depth_first;
  }

  tgba_explicit_number*
  copy_breadth_first(const tgba* aut)
  {
    return copy_with<dupexp_iter<breadth_first>>(aut);
  }

  tgba_explicit_number*
  copy_breadth_first(const tgba* aut, state_relation& rel)
  {
    return copy_with<dupexp_iter_save<breadth_first>>(aut, rel);
  }

  tgba_explicit_number*
  copy_depth_first(const tgba* aut)
  {
    return copy_with<dupexp_iter<depth_first>>(aut);
  }

  tgba_explicit_number*
  copy_depth_first(const tgba* aut, state_relation& rel)
  {
    return copy_with<dupexp_iter_save<depth_first>>(aut, rel);
  }
}
