#include "tgbaalgos/sccsummary.hh"

#include "tgbaalgos/scc.hh"

#include <limits>
#include <ostream>
#include <vector>

namespace vesk
{
  namespace
  {
    // Path counts grow exponentially with the depth of the SCC graph.  A
    // count that wrapped around to 0 would mark a useful SCC as useless,
    // so counts stick at the largest value instead.
    unsigned
    saturating_add(unsigned a, unsigned b)
    {
      constexpr unsigned max = std::numeric_limits<unsigned>::max();
      return a > max - b ? max : a + b;
    }

    // Counts the paths of the SCC graph bottom-up: the successors of an
    // SCC have smaller numbers, so each SCC finds their counts ready, and
    // no recursion follows the depth of the automaton.
    class path_counter
    {
    public:
      path_counter(const scc_decomposition& d, scc_summary& res)
        : accepting_(d.component_count()), dead_(d.component_count())
      {
        for (unsigned n = 0; n < d.component_count(); ++n)
          {
            bool acc = d.is_accepting_component(n);
            const scc_decomposition::successor_map& succ = d.successors_of(n);
            if (succ.empty())
              {
                if (acc)
                  {
                    ++res.accepting_sccs;
                    accepting_[n] = 1;
                    dead_[n] = 0;
                  }
                else
                  {
                    ++res.dead_sccs;
                    accepting_[n] = 0;
                    dead_[n] = 1;
                  }
                continue;
              }
            unsigned p = 0;
            unsigned q = 0;
            for (const auto& [k, cond] : succ)
              {
                p = saturating_add(p, accepting_[k]);
                q = saturating_add(q, dead_[k]);
              }
            // An accepting SCC is reachable from a successor exactly when
            // that successor counts an accepting path.
            bool r = p != 0;
            if (acc)
              {
                ++res.accepting_sccs;
                accepting_[n] = p ? p : 1;
                dead_[n] = q;
              }
            else if (!r)
              {
                ++res.dead_sccs;
                accepting_[n] = p;
                dead_[n] = q ? q : 1;
              }
            else
              {
                accepting_[n] = p;
                dead_[n] = q;
              }
          }
      }

      unsigned accepting_paths(unsigned n) const { return accepting_[n]; }
      unsigned dead_paths(unsigned n) const { return dead_[n]; }

    private:
      std::vector<unsigned> accepting_;
      std::vector<unsigned> dead_;
    };
  }

  scc_summary
  build_scc_summary(const scc_decomposition& d)
  {
    scc_summary res;
    res.scc_total = d.component_count();
    res.self_loops = d.self_loop_count();
    res.useful_acceptance = bddfalse;
    path_counter pc(d, res);
    unsigned init = d.initial_component();
    res.accepting_paths = pc.accepting_paths(init);
    res.dead_paths = pc.dead_paths(init);
    res.useless_sccs.assign(res.scc_total, false);
    for (unsigned i = 0; i < res.scc_total; ++i)
      {
        if (pc.accepting_paths(i) == 0)
          res.useless_sccs[i] = true;
        if (d.is_accepting_component(i))
          res.useful_acceptance |= d.useful_acceptance_of(i);
      }
    return res;
  }

  scc_summary
  summarize_sccs(const tgba* a)
  {
    scc_decomposition d(a);
    d.compute();
    return build_scc_summary(d);
  }

  std::ostream&
  scc_summary::write(std::ostream& os) const
  {
    os << "total SCCs: " << scc_total << '\n'
       << "accepting SCCs: " << accepting_sccs << '\n'
       << "dead SCCs: " << dead_sccs << '\n'
       << "accepting paths: " << accepting_paths << '\n'
       << "dead paths: " << dead_paths << '\n';
    return os;
  }
}
