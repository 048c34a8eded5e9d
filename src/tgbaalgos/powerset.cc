#include "tgbaalgos/powerset.hh"

#include "misc/hashfunc.hh"
#include "tgbaalgos/copying.hh"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vesk
{
  subset_map::~subset_map()
  {
    subsets.clear();
    release_keys(canonical_states);
  }

  namespace
  {
    // The members of a subset in subset order, without repeats: what a
    // letter leads to is looked up in this form, so that a std::set is
    // built only for a new subset.
    using member_list = std::vector<const state*>;

    // Subsets hold canonical pointers, so they hash and compare by them,
    // in subset order.
    struct subset_hash
    {
      using is_transparent = void;

      template <typename Range>
      static std::size_t
      of(const Range& r)
      {
        std::size_t h = r.size();
        for (const state* m : r)
          h = h * 31 + pointer_hash()(m);
        return h;
      }

      std::size_t operator()(const state_subset* s) const { return of(*s); }
      std::size_t operator()(const member_list& v) const { return of(v); }
    };

    struct subset_equal
    {
      using is_transparent = void;

      bool
      operator()(const state_subset* l, const state_subset* r) const
      {
        return *l == *r;
      }

      bool
      operator()(const member_list& l, const state_subset* r) const
      {
        return std::equal(l.begin(), l.end(), r->begin(), r->end());
      }

      bool
      operator()(const state_subset* l, const member_list& r) const
      {
        return (*this)(r, l);
      }
    };

    // A transition leaving a member of the subset being expanded.  The
    // destination is made canonical only when some letter takes the
    // transition, so that canonical_states holds exactly the states that
    // occur in subsets; copy is null once canonical() has taken it.
    struct member_transition
    {
      bdd condition;
      const state* copy;
      const state* canonical = nullptr;
    };

    class subset_builder
    {
    public:
      subset_builder(const tgba* aut, subset_map& m)
        : aut_(aut), m_(m), out_(new tgba_explicit_number(aut->get_dict()))
      {
      }

      tgba_explicit_number*
      run()
      {
        const state* init = canonical(aut_->initial_state());
        number_of(member_list{init});
        while (!pending_.empty())
          {
            int src = pending_.front();
            pending_.pop_front();
            expand(src);
          }
        return out_;
      }

    private:
      // The stored copy equal to s; s is kept or given back.
      const state*
      canonical(const state* s)
      {
        auto [i, fresh] = m_.canonical_states.insert(s);
        if (!fresh)
          s->release();
        return *i;
      }

      // The number of the subset of the members v, given the next one (and
      // queued) when new.
      int
      number_of(const member_list& v)
      {
        auto found = numbers_.find(v);
        if (found != numbers_.end())
          return found->second;
        int n = ++last_;
        const state_subset* stored =
          &m_.subsets.emplace(n, state_subset(v.begin(), v.end()))
             .first->second;
        numbers_.emplace(stored, n);
        pending_.push_back(n);
        return n;
      }

      void
      expand(int src)
      {
        const state_subset& members = m_.subsets.at(src);
        bdd support = bddtrue;
        std::vector<member_transition> out;
        for (const state* s : members)
          {
            support &= aut_->condition_variables(s);
            std::unique_ptr<tgba_succ_iterator> it(aut_->successors(s));
            for (it->to_first(); !it->done(); it->to_next())
              out.push_back({it->transition_condition(), it->destination()});
          }
        bdd letters_left = bddtrue;
        while (letters_left != bddfalse)
          {
            bdd letter = bdd_satoneset(letters_left, support, bddtrue);
            letters_left &= !letter;
            member_list dest;
            for (member_transition& t : out)
              if (bdd_imp(letter, t.condition) == bddtrue)
                {
                  if (!t.canonical)
                    {
                      t.canonical = canonical(t.copy);
                      t.copy = nullptr;
                    }
                  dest.push_back(t.canonical);
                }
            if (dest.empty())
              continue;
            std::sort(dest.begin(), dest.end(), state_less_functor());
            dest.erase(std::unique(dest.begin(), dest.end()), dest.end());
            int dst = number_of(dest);
            explicit_transition& tr = out_->append_transition(src, dst);
            set_copied_condition(out_, tr, letter);
          }
        for (const member_transition& t : out)
          if (t.copy)
            t.copy->release();
      }

      const tgba* aut_;
      subset_map& m_;
      tgba_explicit_number* out_;
      std::unordered_map<const state_subset*, int, subset_hash, subset_equal>
        numbers_;
      std::deque<int> pending_;
      int last_ = 0;
    };
  }

  tgba_explicit_number*
  subset_construction(const tgba* aut, subset_map& m, bool merge)
  {
    tgba_explicit_number* res = subset_builder(aut, m).run();
    if (merge)
      res->fuse_parallel_transitions();
    return res;
  }

  tgba_explicit_number*
  subset_construction(const tgba* aut)
  {
    subset_map m;
    return subset_construction(aut, m, true);
  }
}
