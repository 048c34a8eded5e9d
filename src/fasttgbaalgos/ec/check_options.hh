#pragma once

// The option strings of the sequential checks and the structures they
// choose.

#include "fasttgbaalgos/ec/deadstore.hh"
#include "fasttgbaalgos/ec/root_stack.hh"

#include <memory>
#include <string>

namespace vesk
{
  class acc_dict;

  // "-ds": no dead store, dead states stay in the check's map; "+ds" or "":
  // a dead store.
  std::unique_ptr<deadstore> dead_store_option(const std::string& option);

  // "-cs": a plain generic stack; "+cs" or "": the compressed one.
  std::unique_ptr<generic_stack> generic_stack_option(const std::string& option,
                                                      const acc_dict& acc);

  // The two choices of "-cs-ds", "-cs+ds", "+cs-ds" and "+cs+ds" ("" is
  // "+cs+ds"): a compressed stack, and dead states kept apart.
  struct cs_ds_choice
  {
    bool compressed = true;
    bool dead = true;
  };
  cs_ds_choice cs_ds_option(const std::string& option);

  // A compressed or plain stack of roots.
  std::unique_ptr<stack_of_roots> stack_of_roots_for(bool compressed,
                                                     const acc_dict& acc);
}
