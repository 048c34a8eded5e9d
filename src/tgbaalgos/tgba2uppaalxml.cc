/*
 * Implements the older UPPAAL-TIGA writer as a thin front to write_uppaal_process with the sink
 * turned off. It also holds the decorator, whose state hook returns an empty text and whose
 * transition hook returns the label unchanged. Its shared instance is a function-local static
 * built on first use and returned to every caller.
 */
#include "tgbaalgos/tgba2uppaalxml.hh"

#include "tgbaalgos/uppaalproc.hh"

namespace vesk
{
  tgba2uppaalxml_decorator::~tgba2uppaalxml_decorator() = default;

  std::string
  tgba2uppaalxml_decorator::state_attributes(const tgba*, const state*, int,
                                          tgba_succ_iterator*,
                                          const std::string&, bool)
  {
    return "";
  }

  std::string
  tgba2uppaalxml_decorator::transition_attributes(const tgba*, const state*,
                                               int, const state*, int,
                                               tgba_succ_iterator*,
                                               const std::string& label)
  {
    // The label passes through untouched, so a caller of this hook gets the plain label back.
    return label;
  }

  tgba2uppaalxml_decorator*
  tgba2uppaalxml_decorator::shared_instance()
  {
    static tgba2uppaalxml_decorator instance;
    return &instance;
  }

  std::ostream&
  tgba2uppaalxml(std::ostream& os,
              const std::map<std::string, bool>& controllable_events,
              const tgba* a, bool mark_accepting, tgba2uppaalxml_decorator* dd,
              std::string* query_file_error)
  {
    // The process text has no attributes: the decorator is looked up only
    // so that a default exists, as for the other writers.
    if (!dd)
      dd = tgba2uppaalxml_decorator::shared_instance();
    (void)dd;
    // Passing with_sink false gives no S0, no completion edges and no sentence on standard output,
    // but the query file is still written.
    return write_uppaal_process(os, controllable_events, a, mark_accepting,
                                false, query_file_error);
  }
}
