#pragma once

#include "misc/freelist.hh"

namespace vesk
{
  // Hands out BDD variable numbers.  Every variable that the package has
  // when the allocator is built counts as free for it; when its list cannot
  // serve a request the package's variable count is raised by exactly what
  // is missing.  The first allocator of the process starts the package.
  class bdd_allocator : public free_list
  {
  public:
    bdd_allocator();
    bdd_allocator(const bdd_allocator&) = default;
    bdd_allocator& operator=(const bdd_allocator&) = default;
    ~bdd_allocator() override = default;

    int take_vars(int n) { return take_run(n); }
    void give_back_vars(int base, int n) { add_free(base, n); }

    int var_total() const { return var_total_; }

  protected:
    int obtain_fresh(int n) override;
    void grow_package_vars(int n);

  private:
    int var_total_;
  };
}
