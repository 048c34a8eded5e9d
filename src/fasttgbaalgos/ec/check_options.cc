/*
 * Turns option strings into the stack and dead-store choices of the sequential checks. Each parser
 * tests for the "-" forms and treats anything else as the "+" default; an assertion limits that
 * default to the "+" spelling or the empty string.
 */
#include "fasttgbaalgos/ec/check_options.hh"

#include <cassert>

namespace vesk
{
  std::unique_ptr<deadstore>
  dead_store_option(const std::string& option)
  {
    // compare returns 0 on equality, so !compare is true only for an exact match.
    if (!option.compare("-ds"))
      return nullptr;
    assert(!option.compare("+ds") || !option.compare(""));
    return std::make_unique<deadstore>();
  }

  std::unique_ptr<generic_stack>
  generic_stack_option(const std::string& option, const acc_dict& acc)
  {
    if (!option.compare("-cs"))
      return std::make_unique<generic_stack>(acc);
    assert(!option.compare("+cs") || !option.compare(""));
    return std::make_unique<compressed_generic_stack>(acc);
  }

  cs_ds_choice
  cs_ds_option(const std::string& option)
  {
    cs_ds_choice c;
    // Only the spelled "-" parts clear a field; the defaults of cs_ds_choice already carry
    // "+cs+ds" and "".
    if (!option.compare("-cs-ds"))
      c.compressed = c.dead = false;
    else if (!option.compare("-cs+ds"))
      c.compressed = false;
    else if (!option.compare("+cs-ds"))
      c.dead = false;
    else
      assert(!option.compare("+cs+ds") || !option.compare(""));
    return c;
  }

  std::unique_ptr<stack_of_roots>
  stack_of_roots_for(bool compressed, const acc_dict& acc)
  {
    if (compressed)
      return std::make_unique<compressed_stack_of_roots>(acc);
    return std::make_unique<stack_of_roots>(acc);
  }
}
