#pragma once

// Fast automata for the emptiness-check benchmarks, each explainable in one
// sentence:
//
// - counters: N counters over 0..K-1, all 0 at first; each step increments
//   one chosen counter.  Wrapping counters go from K-1 back to 0, so the
//   K^N states form one strongly connected component; saturating counters
//   only step a counter below K-1, and the state where every counter is
//   K-1 loops on itself, which is the system's only cycle (and keeps it
//   free of deadlocks).  The propositions observe the counters: p "counter
//   0 is 0", q "the sum of the counters is even", r "counter 1 is 0".  The
//   states are made on the fly through the fast automaton interface.
// - counter products: the counters (left) times the translator's automaton
//   of a negated property (right), the automaton a model checker explores;
//   counter_promela() writes the same product for Spin.
// - random_system: random explicit automata with three successors a state.
// - layered_system: many small components (cycles of 10 states with edges
//   to later blocks only).
// - giant_system: one random strongly connected component.
// - accept_everything: one state that reads every letter; nested_product
//   wraps the left operand of a product in two more products with it.

#include "fasttgba/acc_dict.hh"
#include "fasttgba/ap_dict.hh"
#include "fasttgba/cube.hh"
#include "fasttgba/fasttgba.hh"
#include "fasttgba/fasttgba_explicit.hh"
#include "fasttgba/fasttgba_product.hh"
#include "fasttgba/markset.hh"
#include "fasttgba/product_state_pool.hh"
#include "fasttgbaalgos/tgba2fasttgba.hh"
#include "ltlast/allnodes.hh"
#include "ltlast/formula_holder.hh"
#include "parser/default_environment.hh"
#include "parser/parse.hh"
#include "tgba/bdddict.hh"
#include "tgba/tgbatba.hh"
#include "tgbaalgos/mtl2tgba_fm.hh"
#include "tgbaalgos/neverclaim.hh"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
#include <numeric>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vesk::bench
{
  struct counter_params
  {
    int counters;
    int values;
    bool wrap;
  };

  // A vector of counters packed in one word, bits() bits per counter.
  class counter_layout
  {
  public:
    explicit counter_layout(const counter_params& c)
      : counters_(c.counters), values_(c.values),
        bits_(std::bit_width(unsigned(c.values - 1))), wrap_(c.wrap)
    {
      // The sum's parity alternates at every step only with an even K;
      // the holding properties rely on it.
      if (c.counters < 2 || c.values < 2 || c.values % 2 != 0
          || c.values > 256 || c.counters * bits_ > 64)
        throw std::invalid_argument(
          "counters: need N >= 2 counters over an even K in 2..256, N "
          "counters of K values packed in 64 bits");
    }

    int counters() const { return counters_; }
    int values() const { return values_; }
    bool wrap() const { return wrap_; }

    unsigned
    get(std::uint64_t v, int i) const
    {
      return (v >> (i * bits_)) & ((std::uint64_t(1) << bits_) - 1);
    }

    std::uint64_t
    set(std::uint64_t v, int i, unsigned x) const
    {
      std::uint64_t mask = ((std::uint64_t(1) << bits_) - 1) << (i * bits_);
      return (v & ~mask) | (std::uint64_t(x) << (i * bits_));
    }

    // The counters that a step may increment: every counter when they
    // wrap, those below K-1 when they saturate.  An empty list means the
    // saturated state, which loops on itself.
    std::vector<int>
    steps(std::uint64_t v) const
    {
      std::vector<int> res;
      for (int i = 0; i < counters_; ++i)
        if (may_step(v, i))
          res.push_back(i);
      return res;
    }

    bool
    may_step(std::uint64_t v, int i) const
    {
      return wrap_ || get(v, i) + 1 < unsigned(values_);
    }

    std::uint64_t
    incremented(std::uint64_t v, int i) const
    {
      return set(v, i, (get(v, i) + 1) % values_);
    }

    bool p(std::uint64_t v) const { return get(v, 0) == 0; }
    bool r(std::uint64_t v) const { return get(v, 1) == 0; }

    bool
    q(std::uint64_t v) const
    {
      unsigned sum = 0;
      for (int i = 0; i < counters_; ++i)
        sum += get(v, i);
      return sum % 2 == 0;
    }

  private:
    int counters_;
    int values_;
    int bits_;
    bool wrap_;
  };

  // A state's record comes from its system's pool and goes back there,
  // as a model checker recycles its state vectors: a search makes one for
  // every transition it follows and gives nearly all back at once.  A
  // product made by one worker thread may be released by another, hence
  // the atomic count (the pool takes records back from any thread).
  class counter_state final : public fasttgba_state
  {
  public:
    counter_state(std::uint64_t v, product_state_pool* pool)
      : values_(v), pool_(pool)
    {
    }

    static const counter_state*
    make(std::uint64_t v, product_state_pool* pool)
    {
      return new (pool->allocate()) counter_state(v, pool);
    }

    int
    compare_to(const fasttgba_state* other) const override
    {
      auto o = static_cast<const counter_state*>(other)->values_;
      return values_ < o ? -1 : values_ > o ? 1 : 0;
    }

    std::size_t
    hash_value() const override
    {
      // splitmix64's finalizer: packed counters differ in few low bits.
      std::uint64_t z = values_ + 0x9e3779b97f4a7c15ULL;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      return z ^ (z >> 31);
    }

    const fasttgba_state*
    add_reference() const override
    {
      refs_.fetch_add(1, std::memory_order_relaxed);
      return this;
    }

    void
    release_reference() const override
    {
      if (!last_reference(refs_))
        return;
      product_state_pool* pool = pool_;
      this->~counter_state();
      pool->release(const_cast<counter_state*>(this));
    }

    std::uint64_t values() const { return values_; }

  private:
    ~counter_state() override = default;

    std::uint64_t values_;
    product_state_pool* pool_;
    mutable std::atomic<int> refs_{1};
  };

  class counter_system;

  // Every transition leaving a state carries the full valuation of p, q
  // and r in that state, so that the product reads the system state before
  // its step, as a never claim does in Spin.
  //
  // A search keeps an iterator for every state on its depth-first stack,
  // which on the wrapping counters holds most states: the iterator keeps
  // only the source's counters and its position, and reads the rest from
  // its system.  In plain order the steps are the counters that may step,
  // lowest first; a shuffled order is kept.
  class counter_iterator final : public fasttgba_succ_iterator
  {
  public:
    counter_iterator(const counter_system& sys, std::uint64_t v,
                     std::unique_ptr<int[]> order, int count);

    void
    to_first() override
    {
      pos_ = 0;
      step_ = static_cast<std::int16_t>(first_step());
    }

    void
    to_next() override
    {
      ++pos_;
      if (!order_)
        step_ = static_cast<std::int16_t>(next_step(step_));
    }

    bool
    done() const override
    {
      // The saturated state's only transition is its loop.
      return pos_ >= std::max<int>(count_, 1);
    }

    const fasttgba_state* destination() const override;
    cube condition_cube() const override;
    markset acceptance_marks() const override;

    // Iterators live in records of their system's pool (see
    // counter_system::make_iterator()).
    void operator delete(counter_iterator* it, std::destroying_delete_t);

  private:
    // The plain order's first step and the one after i (past the last
    // counter when there is none).
    int first_step() const;
    int next_step(int i) const;

    const counter_system& system_;
    std::uint64_t values_;
    // The shuffled order, null in plain order.
    std::unique_ptr<int[]> order_;
    // The number of steps, 0 in the saturated state; counters are at most
    // 64.  Small, as the iterator is 40 bytes with them.
    std::int16_t count_;
    std::int16_t pos_ = 0;
    // In plain order, the counter the current step increments.
    std::int16_t step_ = 0;
    // The source's valuation (counter_system::label_bits()): every
    // transition carries it, and it takes a pass over the counters.
    std::uint8_t label_;
  };

  class counter_system final : public fasttgba
  {
  public:
    // p, q and r are the ids of the propositions in aps.
    counter_system(const counter_params& c, ap_dict& aps, acc_dict& accs,
                   int p, int q, int r)
      : layout_(c), aps_(aps), accs_(accs), p_(p), q_(q), r_(r)
    {
      for (unsigned bits = 0; bits < 8; ++bits)
        labels_.push_back(make_label(static_cast<std::uint8_t>(bits)));
    }

    const fasttgba_state*
    initial_state() const override
    {
      return counter_state::make(0, &pool_);
    }

    fasttgba_succ_iterator*
    successors(const fasttgba_state* s) const override
    {
      std::uint64_t v = static_cast<const counter_state*>(s)->values();
      int count = 0;
      for (int i = 0; i < layout_.counters(); ++i)
        count += layout_.may_step(v, i);
      return make_iterator(v, nullptr, count);
    }

    fasttgba_succ_iterator*
    shuffled_successors(const fasttgba_state* s, int seed) const override
    {
      // One generator per thread, seeded by the thread's first request.
      thread_local std::mt19937 gen(static_cast<unsigned>(seed));
      std::uint64_t v = static_cast<const counter_state*>(s)->values();
      std::vector<int> steps = layout_.steps(v);
      std::shuffle(steps.begin(), steps.end(), gen);
      auto order = std::make_unique<int[]>(steps.size());
      std::copy(steps.begin(), steps.end(), order.get());
      return make_iterator(v, std::move(order),
                           static_cast<int>(steps.size()));
    }

    ap_dict& get_dict() const override { return aps_; }
    acc_dict& get_acc() const override { return accs_; }

    std::string
    state_to_string(const fasttgba_state* s) const override
    {
      std::uint64_t v = static_cast<const counter_state*>(s)->values();
      std::string res;
      for (int i = 0; i < layout_.counters(); ++i)
        {
          if (i)
            res += '.';
          res += std::to_string(layout_.get(v, i));
        }
      return res;
    }

    std::string
    transition_to_string(const fasttgba_succ_iterator* it) const override
    {
      return transition_text(it->condition_cube(), it->acceptance_marks());
    }

    // Every mark of the table, including those registered after this
    // automaton was made (the property's, converted later).
    markset full_markset() const override { return ~markset(accs_); }

    unsigned
    number_of_acceptance_marks() const override
    {
      return static_cast<unsigned>(accs_.size());
    }

    const counter_layout& layout() const { return layout_; }
    product_state_pool* pool() const { return &pool_; }
    product_state_pool* iterator_pool() const { return &iterator_pool_; }

    // The valuation of p, q and r in the state of counters v, as bits 0,
    // 1 and 2, and the label it makes.
    std::uint8_t
    label_bits(std::uint64_t v) const
    {
      return static_cast<std::uint8_t>(layout_.p(v) | layout_.q(v) << 1
                                       | layout_.r(v) << 2);
    }
    cube
    label(std::uint8_t bits) const
    {
      // Made once; again only if the table grew since, so that a label
      // always has the table's size, as if made at the call.
      const cube& made = labels_[bits];
      return made.size() == aps_.size() ? made : make_label(bits);
    }

  private:
    cube
    make_label(std::uint8_t bits) const
    {
      cube c(aps_);
      int k = 0;
      for (int id : {p_, q_, r_})
        if (bits >> k++ & 1)
          c.assign_true(id);
        else
          c.assign_false(id);
      return c;
    }

    counter_layout layout_;
    ap_dict& aps_;
    acc_dict& accs_;
    int p_, q_, r_;
    // The label of each valuation, by label_bits().
    std::vector<cube> labels_;
    // A search makes an iterator for every state it enters and keeps it
    // while the state is on its stack: records of a pool come back hot,
    // without a call to the heap.
    counter_iterator* make_iterator(std::uint64_t v,
                                    std::unique_ptr<int[]> order,
                                    int count) const;

    // The records of the states and of the iterators; every state and
    // iterator goes back before the system goes.
    mutable product_state_pool pool_{sizeof(counter_state)};
    mutable product_state_pool iterator_pool_{sizeof(counter_iterator)};
  };

  static_assert(sizeof(counter_iterator) <= 40,
                "a search keeps an iterator per state on its stack");

  inline counter_iterator*
  counter_system::make_iterator(std::uint64_t v, std::unique_ptr<int[]> order,
                                int count) const
  {
    void* record = iterator_pool_.allocate();
    // The constructor only moves what it is given: it cannot throw.
    return new (record) counter_iterator(*this, v, std::move(order), count);
  }

  inline void
  counter_iterator::operator delete(counter_iterator* it,
                                    std::destroying_delete_t)
  {
    product_state_pool* pool = it->system_.iterator_pool();
    it->~counter_iterator();
    pool->release(it);
  }

  inline counter_iterator::counter_iterator(const counter_system& sys,
                                            std::uint64_t v,
                                            std::unique_ptr<int[]> order,
                                            int count)
    : system_(sys), values_(v), order_(std::move(order)),
      count_(static_cast<std::int16_t>(count)), label_(sys.label_bits(v))
  {
  }

  inline int
  counter_iterator::first_step() const
  {
    return next_step(-1);
  }

  inline int
  counter_iterator::next_step(int i) const
  {
    const counter_layout& l = system_.layout();
    do
      ++i;
    while (i < l.counters() && !l.may_step(values_, i));
    return i;
  }

  inline const fasttgba_state*
  counter_iterator::destination() const
  {
    assert(!done());
    std::uint64_t v = values_;
    if (count_)
      v = system_.layout().incremented(v, order_ ? order_[pos_] : step_);
    return counter_state::make(v, system_.pool());
  }

  inline cube
  counter_iterator::condition_cube() const
  {
    return system_.label(label_);
  }

  inline markset
  counter_iterator::acceptance_marks() const
  {
    return markset(system_.get_acc());
  }

  // The properties checked on the counters, over p, q and r.
  struct counter_property
  {
    const char* name;
    const char* formula;
    const char* meaning;
  };

  inline const std::vector<counter_property>&
  counter_properties()
  {
    static const std::vector<counter_property> all = {
      {"response", "G(p -> F q)",
       "holds: each step flips the parity of the sum (K even), and a state "
       "where counter 0 is 0 is never the saturated one"},
      {"response_violated", "G(p -> F r)",
       "violated: once counter 1 left 0, nothing forces it back"},
      {"recurrence", "G F q",
       "holds on wrapping counters; on saturating ones exactly when "
       "N(K-1) is even (the parity of the saturated state)"},
    };
    return all;
  }

  inline const counter_property&
  counter_property_named(const std::string& name)
  {
    for (const counter_property& p : counter_properties())
      if (name == p.name)
        return p;
    throw std::invalid_argument("unknown property: " + name);
  }

  // The counters times the automaton of a negated property.  Members are
  // destroyed bottom up: the product before its operands, the automata
  // before the tables and the dictionary they use.
  struct counter_product
  {
    counter_product(const counter_params& c, const std::string& name)
      : formula_(counter_property_named(name).formula)
    {
      using namespace ltl;
      int ids[3];
      const char* names[3] = {"p", "q", "r"};
      for (int i = 0; i < 3; ++i)
        {
          formula_holder f(default_environment::singleton().lookup(names[i]));
          ids[i] = aps.proposition_id(dynamic_cast<const atomic_prop*>(f.get()));
        }
      parse_diagnostic_list errors;
      formula_holder f(parse_formula_text(formula_, errors));
      if (!errors.empty() || !f)
        throw std::invalid_argument("cannot parse " + formula_);
      formula_holder negated(unop::intern(unop::Not, f.take()));
      translation.reset(mtl2tgba_fm(negated.get(), dict.get()));
      claim = translation.get();
      if (translation->number_of_acceptance_conditions() > 1)
        throw std::invalid_argument("a never claim needs one condition");
      // The claim and the fast check must see the same automaton.
      if (never_claim_degeneralizes(translation.get()))
        {
          degeneralized = std::make_unique<tgba_sba_proxy>(translation.get());
          claim = degeneralized.get();
        }
      property.reset(fasttgba_from_tgba(claim, aps, accs));
      system = std::make_unique<counter_system>(c, aps, accs, ids[0], ids[1],
                                                ids[2]);
      product = std::make_unique<fasttgba_product>(system.get(),
                                                   property.get());
    }

    // The never claim of the automaton the product is made with.
    std::string
    never_claim() const
    {
      std::ostringstream os;
      write_never_claim(os, claim);
      return os.str();
    }

    std::unique_ptr<bdd_dict> dict = std::make_unique<bdd_dict>();
    ap_dict aps;
    acc_dict accs;
    std::unique_ptr<tgba> translation;
    std::unique_ptr<tgba> degeneralized;
    const tgba* claim = nullptr;
    std::unique_ptr<fasttgbaexplicit> property;
    std::unique_ptr<counter_system> system;
    std::unique_ptr<fasttgba_product> product;

  private:
    std::string formula_;
  };

  // The counters in Promela, with p, q and r as macros; a step is one
  // transition (a d_step when guarded), so Spin's states are the system's.
  inline std::string
  counter_promela(const counter_params& c)
  {
    counter_layout l(c);
    int n = c.counters, k = c.values;
    std::ostringstream os;
    os << "/* " << n << " counters over 0.." << k - 1 << ", "
       << (c.wrap ? "wrapping" : "saturating") << " */\n"
       << "byte c[" << n << "];\n"
       << "#define p (c[0] == 0)\n#define q (((";
    for (int i = 0; i < n; ++i)
      os << (i ? " + " : "") << "c[" << i << "]";
    os << ") % 2) == 0)\n#define r (c[1] == 0)\n"
       << "active proctype counters()\n{\n  do\n";
    for (int i = 0; i < n; ++i)
      if (c.wrap)
        os << "  :: c[" << i << "] = (c[" << i << "] + 1) % " << k << "\n";
      else
        os << "  :: d_step { c[" << i << "] < " << k - 1 << "; c[" << i
           << "]++ }\n";
    if (!c.wrap)
      {
        os << "  :: (";
        for (int i = 0; i < n; ++i)
          os << (i ? " && " : "") << "c[" << i << "] == " << k - 1;
        os << ")\n";
      }
    os << "  od\n}\n";
    return os.str();
  }

  // Random explicit automaton: n states, three successors each under cubes
  // over the first props propositions; with accepting, one transition in
  // 10^4 carries mark 0.  The marks table must hold mark 0.
  inline std::unique_ptr<fasttgbaexplicit>
  random_system(ap_dict& aps, acc_dict& accs, int n, int props,
                bool accepting, unsigned seed)
  {
    auto a = std::make_unique<fasttgbaexplicit>(aps, accs);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> target(0, n - 1);
    std::uniform_int_distribution<int> literal(0, 2);
    std::uniform_int_distribution<int> rare(0, 9999);
    for (int s = 0; s < n; ++s)
      a->make_state(s);
    for (int s = 0; s < n; ++s)
      for (int k = 0; k < 3; ++k)
        {
          cube c(aps);
          for (int p = 0; p < props; ++p)
            if (int l = literal(gen); l == 1)
              c.assign_true(p);
            else if (l == 2)
              c.assign_false(p);
          markset m(accs);
          if (accepting && rare(gen) == 0)
            m.include_mark(0);
          a->make_transition(s, target(gen), c, m);
        }
    return a;
  }

  // Many small components: blocks of 10 states, each a cycle, with two
  // edges from every state to random later blocks, so that a worker can
  // close a block and the others skip it.  No marks.
  inline std::unique_ptr<fasttgbaexplicit>
  layered_system(ap_dict& aps, acc_dict& accs, int n)
  {
    auto a = std::make_unique<fasttgbaexplicit>(aps, accs);
    const int block = 10;
    std::mt19937 gen(29);
    for (int s = 0; s < n; ++s)
      a->make_state(s);
    for (int s = 0; s < n; ++s)
      {
        int first = s / block * block;
        int next = first + (s - first + 1) % block;
        a->make_transition(s, next, cube(aps), markset(accs));
        if (first + block >= n)
          continue;
        std::uniform_int_distribution<int> later(first + block, n - 1);
        for (int k = 0; k < 2; ++k)
          a->make_transition(s, later(gen), cube(aps), markset(accs));
      }
    return a;
  }

  // One state, numbered id, with a loop on every letter and no mark: the
  // right operand of a product that explores its left one unchanged.
  inline std::unique_ptr<fasttgbaexplicit>
  accept_everything(ap_dict& aps, acc_dict& accs, int id)
  {
    auto a = std::make_unique<fasttgbaexplicit>(aps, accs);
    a->make_state(id);
    a->make_transition(id, id, cube(aps), markset(accs));
    return a;
  }

  // ((left x true) x true') x right: the states, transitions and marks of
  // left x right, through three products, so that a search alternates
  // between twice as many pools.  The one-state automata are numbered
  // left_id and right_id, apart from each other and from the operands'
  // first states.  Members go bottom up: the products before the automata
  // they are made of; left and right outlive them all.
  struct nested_product
  {
    nested_product(const fasttgba* left, const fasttgba* right, ap_dict& aps,
                   acc_dict& accs, int left_id, int right_id)
      : left_true(accept_everything(aps, accs, left_id)),
        right_true(accept_everything(aps, accs, right_id)),
        inner(std::make_unique<fasttgba_product>(left, left_true.get())),
        middle(
          std::make_unique<fasttgba_product>(inner.get(), right_true.get())),
        outer(std::make_unique<fasttgba_product>(middle.get(), right))
    {
    }

    // The chunks of the three products' pools of states.
    std::size_t
    state_chunks() const
    {
      return inner->pool().chunk_count() + middle->pool().chunk_count()
        + outer->pool().chunk_count();
    }

    std::unique_ptr<fasttgbaexplicit> left_true;
    std::unique_ptr<fasttgbaexplicit> right_true;
    std::unique_ptr<fasttgba_product> inner;
    std::unique_ptr<fasttgba_product> middle;
    std::unique_ptr<fasttgba_product> outer;
  };

  // One giant component: a cycle through all n states in a random order,
  // plus two random edges from every state.  marked transitions (0: none,
  // so no accepting cycle) carry mark 0, which the table must hold.
  inline std::unique_ptr<fasttgbaexplicit>
  giant_system(ap_dict& aps, acc_dict& accs, int n, int marked,
               unsigned seed)
  {
    auto a = std::make_unique<fasttgbaexplicit>(aps, accs);
    std::mt19937 gen(seed);
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin() + 1, order.end(), gen);
    std::uniform_int_distribution<int> target(0, n - 1);
    for (int s = 0; s < n; ++s)
      a->make_state(s);
    markset none(accs);
    markset mark(accs);
    if (marked)
      mark.include_mark(0);
    for (int i = 0; i < n; ++i)
      {
        int s = order[i];
        // The marked transitions lie deep in the cycle.
        bool m = i >= n - marked;
        a->make_transition(s, order[(i + 1) % n], cube(aps), m ? mark : none);
        for (int k = 0; k < 2; ++k)
          a->make_transition(s, target(gen), cube(aps), none);
      }
    return a;
  }
}
