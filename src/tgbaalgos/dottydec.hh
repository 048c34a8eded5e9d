#pragma once

#include <string>

namespace vesk
{
  class tgba;
  class state;
  class tgba_succ_iterator;

  // Chooses the Graphviz attributes of the nodes and edges that write_dotty
  // draws.  The default gives the label and a double border to accepting
  // states; subclasses (the run drawing, for instance) add their own marks.
  class dotty_decorator
  {
  public:
    virtual ~dotty_decorator();

    // label is already escaped for a double-quoted Graphviz string.
    virtual std::string state_attributes(const tgba* a, const state* s,
                                         int number, tgba_succ_iterator* si,
                                         const std::string& label,
                                         bool accepting);

    // si is positioned on the transition being drawn.
    virtual std::string transition_attributes(const tgba* a,
                                              const state* source,
                                              int source_number,
                                              const state* destination,
                                              int destination_number,
                                              tgba_succ_iterator* si,
                                              const std::string& label);

    // The default decorator, shared by every caller that passes none.
    static dotty_decorator* shared_instance();
  };
}
