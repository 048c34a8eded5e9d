#include "tgbaalgos/sccsummary.hh"

#include "tgbaalgos/scc.hh"

#include <map>
#include <ostream>

namespace vesk
{
  namespace
  {
    class path_counter
    {
    public:
      path_counter(const scc_decomposition& d, scc_summary& res)
        : d_(d), res_(res)
      {
      }

      // Whether an accepting SCC is reachable from n (n included).
      bool
      count(unsigned n)
      {
        auto known = accepting_.find(n);
        if (known != accepting_.end())
          return known->second != 0;
        bool acc = d_.is_accepting_component(n);
        const scc_decomposition::successor_map& succ = d_.successors_of(n);
        if (succ.empty())
          {
            if (acc)
              {
                ++res_.accepting_sccs;
                accepting_[n] = 1;
                dead_[n] = 0;
                return true;
              }
            ++res_.dead_sccs;
            accepting_[n] = 0;
            dead_[n] = 1;
            return false;
          }
        bool r = false;
        unsigned p = 0;
        unsigned q = 0;
        for (const auto& [k, cond] : succ)
          {
            r |= count(k);
            p += accepting_[k];
            q += dead_[k];
          }
        if (acc)
          {
            ++res_.accepting_sccs;
            accepting_[n] = p ? p : 1;
            dead_[n] = q;
          }
        else if (!r)
          {
            ++res_.dead_sccs;
            accepting_[n] = p;
            dead_[n] = q ? q : 1;
          }
        else
          {
            accepting_[n] = p;
            dead_[n] = q;
          }
        return acc || r;
      }

      unsigned accepting_paths(unsigned n) { return accepting_[n]; }
      unsigned dead_paths(unsigned n) { return dead_[n]; }

    private:
      const scc_decomposition& d_;
      scc_summary& res_;
      std::map<unsigned, unsigned> accepting_;
      std::map<unsigned, unsigned> dead_;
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
    pc.count(init);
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
