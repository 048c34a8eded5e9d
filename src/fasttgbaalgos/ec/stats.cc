#include "fasttgbaalgos/ec/stats.hh"

#include "fasttgba/fast_state_ptr.hh"
#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgba/fasttgba_product.hh"
#include "fasttgba/markset.hh"
#include "fasttgbaalgos/ec/check_options.hh"

#include <algorithm>
#include <cassert>

namespace vesk
{
  stats::stats(instance_automaton_factory* i, std::string option,
               bool ignore_marks)
    : sequential_ec(i), deadstore_(dead_store_option(option)),
      ignore_marks_(ignore_marks)
  {
  }

  stats::~stats()
  {
    // The stack's successor iterators are destroyed before the keys of H are given back.
    todo.clear();
    release_keys(H);
  }

  bool
  stats::check()
  {
    enter_state(a_->initial_state());
    explore();
    return false;
  }

  void
  stats::strength_of(const fasttgba_state* s, std::array<int, 5>& per_class)
  {
    if (auto e = dynamic_cast<const fast_explicit_state*>(s))
      ++per_class[e->get_strength()];
    if (auto p = dynamic_cast<const fast_product_state*>(s))
      if (auto r = dynamic_cast<const fast_explicit_state*>(p->right_state()))
        ++per_class[r->get_strength()];
  }

  void
  stats::enter_state(const fasttgba_state* s)
  {
    // p is both the state's index in live and its value in H; the root entry starts with low = p,
    // so it stays a root unless a back edge lowers it.
    int p = static_cast<int>(live.size());
    live.push_back(s);
    H.emplace(s, p);
    dstack_.push_back({p, 0, 0, 0});
    todo.push_back({s, nullptr, static_cast<int>(live.size()) - 1});
    ++state_count_;
    ++dfs_depth_;
    max_dfs_depth_ = std::max<std::uint64_t>(max_dfs_depth_, dfs_depth_);
    max_live_states_ = std::max<std::uint64_t>(max_live_states_, H.size());
    std::array<int, 5> per_class{};
    strength_of(s, per_class);
    strong_state_count_ += per_class[STRONG_SCC];
    weak_state_count_ += per_class[WEAK_SCC];
    terminal_state_count_ += per_class[TERMINAL_SCC];
    non_accepting_state_count_ += per_class[NON_ACCEPTING_SCC];
  }

  int
  stats::state_status(const fasttgba_state* d) const
  {
    return map_status(H, deadstore_.get(), d);
  }

  bool
  stats::merge_on_back_edge(const fasttgba_state* d)
  {
    ++update_count_;
    // d is live, so H holds its number, not -1; this is Tarjan's lowlink update, and the false
    // result never ends the search.
    int h = H[d];
    if (h < dstack_.back().low)
      dstack_.back().low = h;
    return false;
  }

  void
  stats::leave_state()
  {
    --dfs_depth_;
    root_entry e = dstack_.back();
    dstack_.pop_back();
    int p = todo.back().position;
    todo.pop_back();
    assert(dstack_.size() == todo.size());
    // The out-degree is the count of transitions followed from this state.
    ++degree_histogram_[e.successor_count];
    // low below p means an older open state was reached: not a root, so low goes to the parent,
    // which exists since only the first state has p = 0.
    if (e.low != p)
      {
        if (e.low < dstack_.back().low)
          dstack_.back().low = e.low;
        return;
      }
    std::array<int, 5> strength{};
    // The component's strength counts come from one state, its last entered, live.back().
    strength_of(live.back(), strength);
    ++scc_count_;

    // A second pass over the component's transitions: a live successor
    // lies in the component, any other one outside.
    markset marks(a_->get_acc());
    std::int64_t states = 0;
    std::int64_t internal = 0;
    std::int64_t external = 0;
    // live[p] to the end of live is the component, walked last first; each destination's reference
    // is given back when d leaves scope.
    for (std::size_t j = live.size(); j-- > static_cast<std::size_t>(p);)
      {
        ++states;
        std::unique_ptr<fasttgba_succ_iterator> it(a_->successors(live[j]));
        for (it->to_first(); !it->done(); it->to_next())
          {
            fast_state_ptr d(it->destination());
            if (state_status(d.get()) == LIVE)
              {
                ++internal;
                if (!ignore_marks_)
                  marks |= it->acceptance_marks();
              }
            else
              ++external;
          }
      }
    bool all = marks.all();

    std::int64_t c2 = e.trivial_depth + 1;
    std::int64_t c3 = e.scc_depth + 1;
    // A single state without a self-loop is trivial, and its depths reach the parent's root entry;
    // any other component raises the parent's scc_depth only with exactly one internal transition
    // or no acceptance.
    if (internal == 0 && states == 1)
      {
        ++trivial_scc_count_;
        max_trivial_depth_ = std::max(max_trivial_depth_, c2);
        max_scc_depth_ = std::max(max_scc_depth_, c3);
        if (!dstack_.empty())
          {
            root_entry& parent = dstack_.back();
            parent.trivial_depth = std::max(parent.trivial_depth, c2);
            if (parent.scc_depth <= c2)
              parent.scc_depth = c3;
          }
      }
    else if (internal == 1 || !all)
      {
        if (!dstack_.empty() && dstack_.back().scc_depth <= c2)
          dstack_.back().scc_depth = c3;
        if (internal == 1 && states == 1)
          {
            ++self_loop_scc_count_;
            if (all)
              ++accepting_self_loop_scc_count_;
          }
      }
    if (!all)
      ++non_accepting_scc_count_;

    // Rows are keyed by size: a 3-state component with 4 internal and 2 external transitions adds
    // 1, 4 and 2 to row 3's first counters.
    auto [i, inserted] = scc_size_table_.try_emplace(static_cast<int>(states));
    size_counters& row = i->second;
    row[0] += 1;
    row[1] += internal;
    row[2] += external;
    row[3] += all ? 1 : 0;
    row[4] += strength[STRONG_SCC];
    row[5] += strength[WEAK_SCC];
    row[6] += strength[TERMINAL_SCC];

    // This comes after the counting pass, which needs the component's states still LIVE.
    close_component(live, p, H, deadstore_.get());
  }

  void
  stats::explore()
  {
    bool never = false;
    depth_first_loop(
      todo, [this](const fasttgba_state* s) { return a_->successors(s); },
      [this] {
        leave_state();
        return false;
      },
      [this, &never](const fasttgba_state* d) {
        ++transition_count_;
        ++dstack_.back().successor_count;
        return follow_successor(*this, d, state_status(d), never);
      });
  }

  std::string
  stats::statistics_csv() const
  {
    std::int64_t accepting = 0;
    std::string sizes;
    // Rows print as <size;c0;...;c6>, separated by blanks so the field holds no comma.
    for (auto& [size, row] : scc_size_table_)
      {
        accepting += row[3];
        if (!sizes.empty())
          sizes += ' ';
        sizes += '<' + std::to_string(size);
        for (std::int64_t v : row)
          sizes += ';' + std::to_string(v);
        sizes += '>';
      }
    std::string degrees;
    for (auto& [degree, count] : degree_histogram_)
      {
        if (!degrees.empty())
          degrees += ' ';
        degrees += '<' + std::to_string(degree) + ';' + std::to_string(count)
          + '>';
      }
    unsigned marks = ignore_marks_ ? 0 : a_->number_of_acceptance_marks();
    return csv_line(state_count_, transition_count_, marks, scc_count_,
                    accepting, non_accepting_scc_count_, update_count_,
                    strong_state_count_, weak_state_count_,
                    terminal_state_count_, non_accepting_state_count_,
                    trivial_scc_count_, self_loop_scc_count_,
                    accepting_self_loop_scc_count_, max_trivial_depth_,
                    max_scc_depth_, max_live_states_, max_dfs_depth_)
      + ',' + sizes + ',' + degrees;
  }
}
