#pragma once

#include "fasttgbaalgos/generic_dfs.hh"

#include <iosfwd>

namespace vesk
{
  // Writes a fast automaton in the Graphviz language while walking it:
  // node n is labelled with the state's text, an edge with the transition's
  // cube and marks.  Texts are escaped for a double-quoted label; the
  // line break before the marks is kept.
  class dotty_dfs : public generic_dfs
  {
  public:
    // To standard output.
    explicit dotty_dfs(const fasttgba* a);
    dotty_dfs(const fasttgba* a, std::ostream& os);

    bool accepts_state(const fasttgba_state*) override { return true; }
    void on_begin() override;
    void on_end() override;
    void on_state(const fasttgba_state* s, int n,
                  fasttgba_succ_iterator* it) override;
    void on_link(const fasttgba_state* in, int in_n, const fasttgba_state* out,
                 int out_n, const fasttgba_succ_iterator* it) override;

  private:
    std::ostream& os_;
  };
}
