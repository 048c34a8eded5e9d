#pragma once

namespace vesk
{
  class fasttgba;

  // An emptiness check of fast automata: does the automaton explored have
  // an accepting cycle?  A check is built from an instance factory and an
  // option string, asks the factory for one instance in its constructor and
  // owns it; check() runs the search once.
  class ec
  {
  public:
    ec() = default;
    ec(const ec&) = delete;
    ec& operator=(const ec&) = delete;
    // True when an accepting cycle was found.
    virtual bool check() = 0;
    virtual ~ec() = default;
  };

  // What one check explores: the whole automaton, or a part of it made of
  // its strong, weak or terminal SCCs.  The automata stay their maker's.
  class instance_automaton
  {
  public:
    virtual const fasttgba* whole_automaton() const = 0;
    virtual const fasttgba* strong_part() const = 0;
    virtual const fasttgba* weak_part() const = 0;
    virtual const fasttgba* terminal_part() const = 0;
    virtual ~instance_automaton() = default;
  };

  // An instance over one automaton, which it does not own.  It has no
  // decomposition, so its strong part is the whole automaton (every SCC is
  // treated as possibly strong) and it has no weak or terminal part.
  class simple_instance : public instance_automaton
  {
  public:
    explicit simple_instance(const fasttgba* a) : a_(a) {}

    const fasttgba* whole_automaton() const override { return a_; }
    const fasttgba* strong_part() const override;
    const fasttgba* weak_part() const override;
    const fasttgba* terminal_part() const override;

  private:
    const fasttgba* a_;
  };

  // Makes the instances of the checks, one per check (a parallel check asks
  // once per thread) and says which parts they offer.
  class instance_automaton_factory
  {
  public:
    // A new instance, owned by the caller.
    virtual instance_automaton* make_instance() = 0;
    virtual ~instance_automaton_factory() = default;
    virtual bool has_weak_part() const = 0;
    virtual bool has_strong_part() const = 0;
    virtual bool has_terminal_part() const = 0;
  };

  // Hands out simple instances over one automaton, which stays the caller's.
  class simple_instance_factory : public instance_automaton_factory
  {
  public:
    explicit simple_instance_factory(const fasttgba* a) : a_(a) {}

    instance_automaton* make_instance() override;
    bool has_weak_part() const override { return false; }
    bool has_strong_part() const override { return true; }
    bool has_terminal_part() const override { return false; }

  private:
    const fasttgba* a_;
  };
}
