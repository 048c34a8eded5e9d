/*
 * Default Graphviz attributes for write_dotty: each node and edge gets its label, and accepting
 * states also get peripheries=2, a double border.
 */
#include "tgbaalgos/dottydec.hh"

namespace vesk
{
  dotty_decorator::~dotty_decorator() = default;

  std::string
  dotty_decorator::state_attributes(const tgba*, const state*, int,
                                    tgba_succ_iterator*,
                                    const std::string& label, bool accepting)
  {
    std::string res = "[label=\"" + label + "\"";
    if (accepting)
      res += ", peripheries=2";
    res += "]";
    return res;
  }

  std::string
  dotty_decorator::transition_attributes(const tgba*, const state*, int,
                                         const state*, int,
                                         tgba_succ_iterator*,
                                         const std::string& label)
  {
    return "[label=\"" + label + "\"]";
  }

  dotty_decorator*
  dotty_decorator::shared_instance()
  {
    // Built on the first call and kept until the program exits, so the returned pointer stays
    // valid for every caller.
    static dotty_decorator instance;
    return &instance;
  }
}
