#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

namespace vesk
{
  // Integer options by name, read from texts such as "a, !b c=3;d = 2K".
  class option_values
  {
  public:
    // Adds or overwrites the options given in text.  Returns null on
    // success, else a pointer into text where the error is; the options
    // read before the error stay set.
    const char* parse_text(const char* text);

    int value_or(const char* name, int fallback) const;
    int value_of(const char* name) const { return value_or(name, 0); }
    // Sets name to value and returns what value_or(name, fallback) gave.
    int assign(const char* name, int value, int fallback);
    // The stored value of name, created as 0 when missing.
    int& entry_for(const char* name);
    // Every option of other overwrites ours.
    void merge_from(const option_values& other);

    // One line per option in name order: "name" = value.
    static std::ostream& print(std::ostream& os, const option_values& opts);

  private:
    std::map<std::string, std::int32_t> values_;
  };
}
