#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <optional>

namespace vesk
{
  // Named unsigned counters of an emptiness check or of its result.  Each
  // derived constructor registers the getters of its own counters.
  class unsigned_statistics
  {
  public:
    using getter = std::function<unsigned()>;

    struct name_less
    {
      bool
      operator()(const char* left, const char* right) const
      {
        return std::strcmp(left, right) < 0;
      }
    };

    unsigned_statistics() = default;
    // The getters are bound to their object.
    unsigned_statistics(const unsigned_statistics&) = delete;
    unsigned_statistics& operator=(const unsigned_statistics&) = delete;
    virtual ~unsigned_statistics() = default;

    // The value of the statistic called name, or nothing when no such
    // statistic is registered.
    std::optional<unsigned> get(const char* name) const;

    std::map<const char*, getter, name_less> statistic_getters;

  protected:
    // Registers the member g of self (this object), virtual or not.
    template <class Derived>
    void
    register_statistic(const char* name, const Derived* self,
                       unsigned (Derived::*g)() const)
    {
      statistic_getters[name] = [self, g]() { return (self->*g)(); };
    }
  };

  // The counters of a search: states, transitions and depth of its stack.
  class ec_statistics : public unsigned_statistics
  {
  public:
    ec_statistics();

    void set_states(unsigned n) { states_ = n; }
    void add_state() { ++states_; }
    void add_transition() { ++transitions_; }
    void increase_depth(unsigned n = 1);
    void decrease_depth(unsigned n = 1);

    unsigned states() const { return states_; }
    unsigned transitions() const { return transitions_; }
    unsigned depth() const { return depth_; }
    unsigned max_depth() const { return max_depth_; }

  private:
    unsigned states_ = 0;
    unsigned transitions_ = 0;
    unsigned depth_ = 0;
    unsigned max_depth_ = 0;
  };

  // States visited, with repetitions, while an accepting run is built.
  class ars_statistics : public unsigned_statistics
  {
  public:
    ars_statistics();

    void add_prefix_state() { ++prefix_states_; }
    void add_cycle_state() { ++cycle_states_; }

    unsigned prefix_states() const { return prefix_states_; }
    unsigned cycle_states() const { return cycle_states_; }

  private:
    unsigned prefix_states_ = 0;
    unsigned cycle_states_ = 0;
  };

  // The same, with the size of the space searched for the accepting cycle.
  class acss_statistics : public ars_statistics
  {
  public:
    acss_statistics();

    virtual unsigned search_space_states() const = 0;
  };
}
