#pragma once

#include <iosfwd>
#include <map>
#include <string>

namespace vesk
{
  class tgba;

  // The body shared by tgba2uppaal and its older twin tgba2uppaalxml: the
  // twin writes no sink edges, never lists S0 and prints no sentence on
  // standard output (with_sink false).  Returns os.
  std::ostream& write_uppaal_process(std::ostream& os,
                                     const std::map<std::string, bool>&
                                       controllable_events,
                                     const tgba* a, bool mark_accepting,
                                     bool with_sink,
                                     std::string* query_file_error);
}
