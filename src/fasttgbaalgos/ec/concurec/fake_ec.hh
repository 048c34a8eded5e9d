#pragma once

#include "fasttgbaalgos/ec/concurec/concur_ec_stat.hh"

#include <cstdint>
#include <string>

namespace vesk
{
  // Stands in for a part the factory does not offer: it finds nothing.
  class fake_ec : public concur_ec_stat
  {
  public:
    explicit fake_ec(int id = 0) : id_(id) {}
    bool check() override { return false; }
    bool has_counterexample() override { return false; }
    std::string
    statistics_csv() override
    {
      return "no_ec,0,0,0,0,0,0,0,0,0,0,0,0";
    }
    std::int64_t elapsed_ms() override { return 0; }
    int inserted_states() override { return 0; }

    // The part it replaces: 0 terminal, 1 weak, 2 strong.
    int id_;
  };
}
