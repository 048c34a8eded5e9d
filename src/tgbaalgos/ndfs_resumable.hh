#pragma once

#include "tgbaalgos/emptiness.hh"
#include "tgbaalgos/emptiness_stats.hh"
#include "tgbaalgos/ndfs_result.hh"

#include <cassert>
#include <memory>

namespace vesk
{
  // The run read straight from the stacks of a search that stopped on a
  // red path back to a state of its blue stack: the blue path up to that
  // state is the prefix, the rest of the blue path and the red path the
  // cycle.  It counts nothing.
  template <class Search>
  class result_from_stack final : public emptiness_check_result,
                                  public acss_statistics
  {
  public:
    explicit result_from_stack(const Search& ms)
      : emptiness_check_result(ms.automaton(), option_values()), ms_(ms)
    {
    }

    tgba_run*
    accepting_run() override
    {
      assert(!ms_.st_blue.empty());
      assert(!ms_.st_red.empty());
      const state* target = ms_.st_red.front().s;
      auto run = std::make_unique<tgba_run>();
      tgba_run::steps* l = &run->prefix;
      // Bottom to top: each state with the transition to the one above.
      auto i = ms_.st_blue.rbegin();
      for (auto j = std::next(i); j != ms_.st_blue.rend(); i = j++)
        {
          if (l == &run->prefix && i->s->compare(target) == 0)
            l = &run->cycle;
          l->push_back({i->s->duplicate(), j->label, j->acc});
        }
      if (l == &run->prefix && i->s->compare(target) == 0)
        l = &run->cycle;
      assert(l == &run->cycle);
      l->push_back({i->s->duplicate(), ms_.st_red.back().label,
                    ms_.st_red.back().acc});
      auto r = ms_.st_red.rbegin();
      for (auto j = std::next(r); j != ms_.st_red.rend(); r = j++)
        l->push_back({r->s->duplicate(), j->label, j->acc});
      return run.release();
    }

    unsigned search_space_states() const override { return 0; }

  private:
    const Search& ms_;
  };

  // The result of a search that can resume after it: it forwards to a run
  // builder, the stack reader when "ar:from_stack" is set, else the
  // counterexample reconstruction, and switches when that option does.
  template <class Search, class Heap>
  class resumable_result final : public emptiness_check_result
  {
  public:
    resumable_result(const Search& ms, option_values o)
      : emptiness_check_result(ms.automaton(), std::move(o)), ms_(ms),
        builder_(make_builder(from_stack(options_)))
    {
    }

    tgba_run* accepting_run() override { return builder_->accepting_run(); }

    const unsigned_statistics*
    get_statistics() const override
    {
      return builder_->get_statistics();
    }

  protected:
    void
    on_options_changed(const option_values& previous) override
    {
      bool was = from_stack(previous);
      bool now = from_stack(options_);
      if (was != now)
        builder_ = make_builder(now);
    }

  private:
    static bool
    from_stack(const option_values& o)
    {
      return o.value_of("ar:from_stack") != 0;
    }

    std::unique_ptr<emptiness_check_result>
    make_builder(bool stack) const
    {
      if (stack)
        return std::make_unique<result_from_stack<Search>>(ms_);
      return std::make_unique<ndfs_result<Search, Heap>>(ms_);
    }

    const Search& ms_;
    std::unique_ptr<emptiness_check_result> builder_;
  };
}
