/*
 * Interns timed until and release nodes, keyed by operation, bound text and operand addresses, and
 * gives each node at most one clock from global tables. A node's clock is numbered on the first
 * allocate_clock call, which appends one entry to each of four parallel vectors, so index and
 * clock number agree. reset_formula and constraint_formula may be called only after that. A node's
 * clock entries stay when the node is destroyed.
 */
#include "ltlast/tbinop.hh"

#include "ltlast/atomic_clock_constraint.hh"
#include "ltlast/clock_reset.hh"
#include "ltlast/live_dump.hh"
#include "ltlast/visitor.hh"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <tuple>

namespace vesk::ltl
{
  int clock_count = 0;
  std::vector<int> clock_kinds;
  std::vector<std::string> clock_names;
  std::vector<int> clock_name_repeats;
  std::vector<int> clock_bounds;

  std::string
  clock_label_of(int clock)
  {
    assert(clock >= 0 && clock < clock_count);
    // Clocks named x, y, x in that order get the labels x0, y0, x1.
    return clock_names[clock] + std::to_string(clock_name_repeats[clock]);
  }

  namespace
  {
    using key = std::tuple<tbinop::operation_kind, std::string,
                           const formula*, const formula*>;
    using table = std::map<key, tbinop*>;

    table&
    instances_table()
    {
      static table instances;
      return instances;
    }
  }

  const char*
  relation_of(tbinop::operation_kind op)
  {
    // Operations come in groups of four ordered <=, >=, <, >, so op % 4 picks the relation: TSR_GT
    // is 15, which gives 3 and so ">".
    static const char* const relations[4] = {"<=", ">=", "<", ">"};
    assert(op >= tbinop::TU_LEQ && op <= tbinop::TSR_GT);
    return relations[op % 4];
  }

  clock_kind
  clock_kind_of(tbinop::operation_kind op)
  {
    assert(op >= tbinop::TU_LEQ && op <= tbinop::TSR_GT);
    // Groups 1 and 3 (TR, TSR) are release, and odd positions (>=, >) are lower bounds: TSU_GEQ is
    // 9, 9 / 4 = 2 is even so until, and 9 is odd, so until_lower_bound.
    bool release = (op / 4) % 2 == 1;
    bool lower = op % 2 == 1;
    if (release)
      return lower ? release_lower_bound : release_upper_bound;
    return lower ? until_lower_bound : until_upper_bound;
  }

  tbinop::tbinop(operation_kind op, const std::string& spec, formula* first,
                 formula* second)
    : op_(op), first_(first), second_(second), spec_(spec)
  {
    // The clock name is the text before the first relation character, or "x" when the spec starts
    // with one; the bound is read after the last one, so "y<=5" gives y and 5.
    std::string::size_type rel = spec.find_first_of("<>=");
    clock_name_ = rel == 0 ? std::string(1, 'x') : spec.substr(0, rel);
    std::string::size_type last = spec.find_last_of("<>=");
    bound_ = std::atoi(spec.c_str() + (last == std::string::npos ? 0 : last + 1));
  }

  tbinop::~tbinop()
  {
    table& instances = instances_table();
    auto i = instances.find(key(op_, spec_, first_, second_));
    assert(i != instances.end());
    instances.erase(i);
    first_->release();
    second_->release();
  }

  formula*
  tbinop::intern(operation_kind op, std::string& spec, formula* first,
                 formula* second)
  {
    // A spec starting with < or > gets "x" in front, so "<=5" and "x<=5" intern to the same node.
    if (spec.substr(0, spec.find_first_of("<>")).empty())
      spec = "x" + spec;
    table& instances = instances_table();
    key k(op, spec, first, second);
    auto i = instances.find(k);
    // On a hit the caller's operand references are released and the existing node is shared.
    if (i != instances.end())
      {
        first->release();
        second->release();
        return i->second->share();
      }
    tbinop* node = new tbinop(op, spec, first, second);
    instances.emplace(std::move(k), node);
    return node->share();
  }

  void
  tbinop::dispatch(visitor& v)
  {
    v.handle(this);
  }

  void
  tbinop::dispatch(const_visitor& v) const
  {
    v.handle(this);
  }

  const char*
  tbinop::operation_label() const
  {
    static const char* const labels[16] = {
      "TU_LEQ", "TU_GEQ", "TU_LT", "TU_GT",
      "TR_LEQ", "TR_GEQ", "TR_LT", "TR_GT",
      "TSU_LEQ", "TSU_GEQ", "TSU_LT", "TSU_GT",
      "TSR_LEQ", "TSR_GEQ", "TSR_LT", "TSR_GT",
    };
    if (op_ >= TU_LEQ && op_ <= TSR_GT)
      return labels[op_];
    assert(0);
    return nullptr;
  }

  std::string
  tbinop::bound_text() const
  {
    std::ostringstream os;
    os << bound_;
    return os.str();
  }

  std::string
  tbinop::debug_text() const
  {
    return std::string("tbinop(") + operation_label() + ", " + bound_text()
      + ", " + first_->debug_text() + ", " + second_->debug_text() + ")";
  }

  int
  tbinop::allocate_clock()
  {
    // Later calls return the number given on the first one.
    if (clock_ != -1)
      return clock_;
    clock_ = clock_count;
    // Counts earlier clocks of the same name, the number that clock_label_of appends.
    int repeats = std::count(clock_names.begin(), clock_names.end(),
                             clock_name_);
    clock_kinds.push_back(clock_kind_of(op_));
    clock_names.push_back(clock_name_);
    clock_name_repeats.push_back(repeats);
    clock_bounds.push_back(bound_);
    ++clock_count;
    return clock_;
  }

  formula*
  tbinop::reset_formula() const
  {
    assert(clock_ != -1);
    return clock_reset::intern(clock_);
  }

  formula*
  tbinop::constraint_formula() const
  {
    assert(clock_ != -1);
    return atomic_clock_constraint::intern(clock_, relation_of(op_), bound_);
  }

  int
  tbinop::kind_of_clock(int clock)
  {
    return clock_kinds[clock];
  }

  int
  tbinop::number_of_clocks()
  {
    return clock_count;
  }

  std::size_t
  tbinop::live_count()
  {
    return instances_table().size();
  }

  std::ostream&
  tbinop::print_live_nodes(std::ostream& os)
  {
    return dump_live_nodes(os, instances_table(), debug_text_of);
  }
}
