#pragma once

#include "fasttgbaalgos/generic_dfs.hh"

#include <cstdint>
#include <sstream>

namespace vesk
{
  // Writes a fast automaton in the LBTT format with transition-based
  // acceptance on standard output, once the walk is over (the header needs
  // the number of states).  The state numbered n by the walk is LBTT state
  // n-1.  A guard of k literals is written in prefix form as k-1 "&"
  // operators followed by the literals.
  class lbtt_dfs : public generic_dfs
  {
  public:
    explicit lbtt_dfs(const fasttgba* a);

    bool accepts_state(const fasttgba_state*) override { return true; }
    void on_begin() override {}
    void on_end() override;
    void on_state(const fasttgba_state* s, int n,
                  fasttgba_succ_iterator* it) override;
    void on_link(const fasttgba_state* in, int in_n, const fasttgba_state* out,
                 int out_n, const fasttgba_succ_iterator* it) override;

  private:
    std::int64_t states_ = 0;
    std::ostringstream body_;
  };
}
