#include "misc/bddalloc.hh"

#include "misc/address_sanitizer.hh"

#include <bdd.h>

#include <cassert>

namespace vesk
{
  namespace
  {
    bool package_started = false;

    // The package is started once per process.  The flag is set before the
    // running test so that a package started by someone else keeps its own
    // configuration.
    void
    init_bdd_package_once()
    {
      if (package_started)
        return;
      package_started = true;
      if (bdd_isrunning())
        return;
      bdd_init(1000000, 10000);
      bdd_setvarnum(2);
      // No hook: collections stay silent.
      bdd_gbc_hook(nullptr);
      bdd_setmaxincrease(500000);
    }
  }

  bdd_allocator::bdd_allocator()
  {
    init_bdd_package_once();
    var_total_ = bdd_varnum();
    intervals_.push_back(interval(0, var_total_));
  }

  int
  bdd_allocator::obtain_fresh(int n)
  {
    if (intervals_.empty())
      {
        int result = var_total_;
        grow_package_vars(n);
        return result;
      }
    interval& last = intervals_.back();
    if (last.first + last.second == var_total_)
      {
        // The free tail of the variable space is extended rather than
        // left as a hole.
        const int endvar = last.second;
        assert(n > endvar);
        const int result = last.first;
        grow_package_vars(n - endvar);
        intervals_.pop_back();
        return result;
      }
    int result = var_total_;
    grow_package_vars(n);
    return result;
  }

  void
  bdd_allocator::grow_package_vars(int n)
  {
    const int c = bdd_varnum();
    if (var_total_ < c)
      {
        // Variables added meanwhile by someone else are unused by us: they
        // become part of the block being handed out.
        n -= c - var_total_;
        var_total_ = c;
      }
    if (n > 0)
      {
        bdd_extvarnum(n);
        var_total_ = c + n;
      }
  }
}

#if defined(VESK_ADDRESS_SANITIZER)
// The package drops its scratch buffer of bdd_support without freeing it
// when the variable count has grown since the previous call.  That is the
// package's own leak, a few bytes per growth: keep the leak checker of the
// sanitizer builds quiet about it.  This file is linked into every program
// that allocates BDD variables.
extern "C" const char*
__lsan_default_suppressions()
{
  return "leak:bdd_support\n";
}
#endif
