#include "tgba/futurecondcol.hh"

#include "tgba/bddprint.hh"

namespace vesk
{
  future_conditions_collector::future_conditions_collector(const tgba* aut,
                                                           bool show)
    : tgba_scc(aut, show),
      future_conditions_(decomposition_.component_count())
  {
    // Every arc leads to a smaller SCC number, so in increasing order each
    // SCC finds the sets of its successors complete: one pass, no
    // recursion, each set built once.
    for (unsigned n = 0; n < future_conditions_.size(); ++n)
      {
        condition_set res = decomposition_.conditions_of(n);
        for (const auto& [m, c] : decomposition_.successors_of(n))
          {
            res.insert(c);
            const condition_set& later = future_conditions_[m];
            res.insert(later.begin(), later.end());
          }
        future_conditions_[n] = std::move(res);
      }
  }

  const future_conditions_collector::condition_set&
  future_conditions_collector::future_conditions(const state* s) const
  {
    return future_conditions_[scc_of_state(s)];
  }

  std::string
  future_conditions_collector::state_to_string(const state* s) const
  {
    if (!show_)
      return wrapped_->state_to_string(s);
    std::string res = tgba_scc::state_to_string(s);
    res += "\\n[";
    const char* sep = "";
    for (const bdd& c : future_conditions(s))
      {
        res += sep;
        res += format_bdd_as_formula(get_dict(), c);
        sep = ", ";
      }
    res += "]";
    return res;
  }
}
