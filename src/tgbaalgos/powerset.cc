#include "tgbaalgos/powerset.hh"

#include "misc/hashfunc.hh"
#include "tgbaalgos/copying.hh"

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
    // Subsets hold canonical pointers, so they hash and compare by them.
    struct subset_ptr_hash
    {
      std::size_t
      operator()(const state_subset* s) const
      {
        std::size_t h = s->size();
        for (const state* m : *s)
          h = h * 31 + pointer_hash()(m);
        return h;
      }
    };

    struct subset_ptr_equal
    {
      bool
      operator()(const state_subset* l, const state_subset* r) const
      {
        return *l == *r;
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
        number_of(state_subset{init});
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

      // The number of subset s, given the next one (and queued) when new.
      int
      number_of(state_subset&& s)
      {
        auto found = numbers_.find(&s);
        if (found != numbers_.end())
          return found->second;
        int n = ++last_;
        const state_subset* stored =
          &m_.subsets.emplace(n, std::move(s)).first->second;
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
            state_subset dest;
            for (member_transition& t : out)
              if (bdd_imp(letter, t.condition) == bddtrue)
                {
                  if (!t.canonical)
                    {
                      t.canonical = canonical(t.copy);
                      t.copy = nullptr;
                    }
                  dest.insert(t.canonical);
                }
            if (dest.empty())
              continue;
            int dst = number_of(std::move(dest));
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
      std::unordered_map<const state_subset*, int, subset_ptr_hash,
                         subset_ptr_equal>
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
