#pragma once

#include <iosfwd>
#include <map>
#include <string>

namespace vesk
{
  class tgba;
  class state;
  class tgba_succ_iterator;

  // Attribute hooks of the older UPPAAL-TIGA writer; stored, never called.
  class tgba2uppaalxml_decorator
  {
  public:
    virtual ~tgba2uppaalxml_decorator();
    virtual std::string state_attributes(const tgba* a, const state* s,
                                         int number, tgba_succ_iterator* si,
                                         const std::string& label,
                                         bool accepting);
    virtual std::string transition_attributes(const tgba* a,
                                              const state* source,
                                              int source_number,
                                              const state* destination,
                                              int destination_number,
                                              tgba_succ_iterator* si,
                                              const std::string& label);
    static tgba2uppaalxml_decorator* shared_instance();
  };

  // The older form of tgba2uppaal: the same process text and query file,
  // but no completion towards a sink state (no S0, no sink edges) and no
  // sentence on standard output.  query_file_error as for tgba2uppaal.
  std::ostream& tgba2uppaalxml(std::ostream& os,
                               const std::map<std::string, bool>&
                                 controllable_events,
                               const tgba* a, bool mark_accepting,
                               tgba2uppaalxml_decorator* dd = nullptr,
                               std::string* query_file_error = nullptr);
}
