/*
 * Produces one transition's display text from its cube and mark set, escaping the cube and mark
 * parts when an escape function is given.
 */
#include "fasttgba/fasttgba.hh"

namespace vesk
{
  std::string
  transition_text(const cube& c, const markset& m,
                  std::string (*escape)(const std::string&))
  {
    std::string res = c.to_text();
    if (escape)
      res = escape(res);
    if (m.none())
      return res;
    std::string marks = m.marks_to_string();
    res += " \\nAcc { ";
    res += escape ? escape(marks) : marks;
    res += "}";
    return res;
  }
}
