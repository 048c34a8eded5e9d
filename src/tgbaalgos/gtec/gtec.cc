/*
 * Both emptiness checks here run one depth-first search that numbers each state as it is
 * discovered. They keep the open strongly connected components on ecs_->root and, in arc, the
 * acceptance of the transition that entered each component. merge folds components together when a
 * transition reaches an open state. close_state and remove_component retire a component once its
 * root is finished, marking its states -1 in the heap. The plain check steps one successor
 * iterator per stack entry, while the shy variant queues all successors of a state at once and
 * chooses among them; both stop when the top component gathers every acceptance condition.
 */
#include "tgbaalgos/gtec/gtec.hh"

#include "misc/memusage.hh"
#include "tgba/succiter.hh"
#include "tgba/tgba.hh"
#include "tgbaalgos/gtec/ce.hh"
#include "tgbaalgos/gtec/status.hh"

#include <cassert>
#include <iterator>
#include <memory>
#include <ostream>

namespace vesk
{
  // ---------------------------------------------------------------------
  // couvreur99_check

  couvreur99_check::couvreur99_check(const tgba* a, option_values o,
                                     const numbered_state_heap_factory* f)
    : emptiness_check(a, std::move(o)), ecs_(new couvreur99_status(a, f)),
      poprem_(options_.value_or("poprem", 1) != 0)
  {
    register_statistic("removed components",
                       this, &couvreur99_check::get_removed_components);
    register_statistic("vmsize", this, &couvreur99_check::get_vmsize);
  }

  couvreur99_check::~couvreur99_check()
  {
    delete ecs_;
  }

  unsigned
  couvreur99_check::get_vmsize() const
  {
    int size = process_size_pages();
    // A negative size is reported as 0 instead of wrapping around in the unsigned result.
    return size < 0 ? 0 : size;
  }

  std::ostream&
  couvreur99_check::write_statistics(std::ostream& os) const
  {
    ecs_->write_counts(os);
    os << transitions() << " transitions explored" << std::endl;
    os << max_depth() << " items max in DFS search stack" << std::endl;
    return os;
  }

  emptiness_check_result*
  couvreur99_check::accepting_result()
  {
    // The result is given ecs_, the same object this check deletes in its destructor.
    return new couvreur99_check_result(ecs_, options_);
  }

  void
  couvreur99_check::merge(int t, bdd acc, arc_stack& arc)
  {
    std::list<const state*> rem;
    // Numbers grow with discovery, so every component whose root number exceeds t sits above t's
    // component and now lies on a cycle through t. Example: roots 1, 3, 5 and t = 4: component 5
    // is popped, 3 stays and takes 5's conditions, the arc that entered 5, and acc.
    while (t < ecs_->root.top().index)
      {
        assert(!ecs_->root.empty());
        assert(!arc.empty());
        acc |= ecs_->root.top().condition;
        // The transition that entered the popped component now lies inside the merged one, so its
        // acceptance counts too.
        acc |= arc.back();
        // The popped component's finished states move over, so removing the merged component later
        // still finds them.
        rem.splice(rem.end(), ecs_->root.rem());
        ecs_->root.pop();
        arc.pop_back();
      }
    // At least one component remains: t is a live state's number, so its own root is at or below
    // it.
    ecs_->root.top().condition |= acc;
    ecs_->root.rem().splice(ecs_->root.rem().end(), rem);
  }

  void
  couvreur99_check::close_state(const state* held, int number,
                                arc_stack& arc)
  {
    // Each recorded state adds one to the depth statistic; remove_component takes these units
    // back.
    if (poprem_)
      {
        ecs_->root.rem().push_front(held);
        increase_depth();
      }
    assert(!ecs_->root.empty());
    // Only the component's root, its first numbered state, closes it; any other finished state
    // stays in the open component.
    if (number != ecs_->root.top().index)
      return;
    assert(!arc.empty());
    // arc and root are popped together, so their sizes keep the same difference.
    arc.pop_back();
    remove_component(held);
    ecs_->root.pop();
  }

  void
  couvreur99_check::remove_component(const state* from)
  {
    ++removed_components;
    if (poprem_)
      {
        std::list<const state*>& rem = ecs_->root.rem();
        assert(!ecs_->root.rem().empty());
        // rem already holds from, pushed by close_state just before, so the list is not empty
        // here.
        decrease_depth(rem.size());
        for (auto i = rem.begin(); i != rem.end(); ++i)
          {
            // rem lists the heap's own objects, so index finds each one itself and gives nothing
            // back.
            auto spi = ecs_->h->index(*i);
            assert(spi.first == *i);
            assert(*spi.second != -1);
            *spi.second = -1;
          }
        return;
      }

    // Without the lists, every state still numbered that from reaches
    // belongs to its component.
    auto spi = ecs_->h->index(from);
    assert(spi.first == from);
    assert(*spi.second != -1);
    *spi.second = -1;
    // An explicit stack of successor iterators replaces recursion; each unique_ptr destroys its
    // iterator when popped.
    std::vector<std::unique_ptr<tgba_succ_iterator>> to_remove;
    to_remove.emplace_back(automaton_->successors(from));
    to_remove.back()->to_first();
    while (!to_remove.empty())
      {
        tgba_succ_iterator* i = to_remove.back().get();
        if (i->done())
          {
            to_remove.pop_back();
            continue;
          }
        // These transitions are counted again, on top of those the search counted.
        add_transition();
        const state* s = i->destination();
        i->to_next();
        auto sip = ecs_->h->index(s);
        // A state never numbered is owned by this walk and given back here; for a held one, index
        // itself gives back the other object.
        if (!sip.first)
          {
            s->release();
            continue;
          }
        // A dead state is in a component already removed, so the walk stops there and stays inside
        // this component.
        if (*sip.second == -1)
          continue;
        *sip.second = -1;
        to_remove.emplace_back(automaton_->successors(sip.first));
        to_remove.back()->to_first();
      }
  }

  emptiness_check_result*
  couvreur99_check::check()
  {
    // The depth-first stack: each state with its successors still to see.
    std::vector<std::pair<const state*,
                          std::unique_ptr<tgba_succ_iterator>>> todo;
    // Here arc has one entry per open component, the initial one included with bddfalse, so root
    // and arc keep equal sizes.
    arc_stack arc;
    bdd all = automaton_->all_acceptance_conditions();

    auto discover = [&](const state* s, int number, const bdd& acc) {
      ecs_->h->insert(s, number);
      ecs_->root.push(number);
      arc.push_back(acc);
      todo.emplace_back(s, automaton_->successors(s));
      todo.back().second->to_first();
      increase_depth();
    };

    // The initial state gets number 1; merge relies on later states getting larger numbers.
    int num = 1;
    discover(automaton_->initial_state(), num, bddfalse);
    while (!todo.empty())
      {
        assert(ecs_->root.size() == arc.size());
        tgba_succ_iterator* it = todo.back().second.get();
        if (it->done())
          {
            const state* from = todo.back().first;
            todo.pop_back();
            decrease_depth();
            // from is the heap's own object, inserted by discover, so the look-up gives nothing
            // back.
            auto spi = ecs_->h->index(from);
            assert(spi.first);
            close_state(spi.first, *spi.second, arc);
            continue;
          }

        add_transition();
        const state* dest = it->destination();
        bdd acc = it->transition_acceptance();
        it->to_next();
        // find gives dest back when an equal state is already held under another object, so only
        // sip.first is used from here.
        auto sip = ecs_->h->find(dest);
        if (!sip.first)
          {
            discover(dest, ++num, acc);
            continue;
          }
        // A dead destination is in a removed component and cannot share a cycle with the stack.
        if (*sip.second == -1)
          continue;
        // A live numbered destination is in an open component, so this transition closes a cycle.
        merge(*sip.second, acc, arc);
        if (ecs_->root.top().condition != all)
          continue;
        // The remaining iterators are destroyed with their entries, and the depth statistic falls
        // back with them.
        while (!todo.empty())
          {
            todo.pop_back();
            decrease_depth();
          }
        // The destination lies in the accepting component, which stays on top of ecs_->root for
        // the result.
        ecs_->cycle_seed = sip.first;
        set_states(ecs_->states());
        return accepting_result();
      }
    set_states(ecs_->states());
    return nullptr;
  }

  // ---------------------------------------------------------------------
  // couvreur99_check_shy

  couvreur99_check_shy::couvreur99_check_shy(
    const tgba* a, option_values o, const numbered_state_heap_factory* f)
    : couvreur99_check(a, std::move(o), f),
      group_(options_.value_or("group", 1) != 0
             || options_.value_or("group2", 0) != 0),
      group2_(options_.value_or("group2", 0) != 0),
      onepass_(options_.value_or("onepass", 0) != 0)
  {
    // Unlike the plain check, the initial state gets number 2 and no arc entry, so root holds one
    // entry more than arc.
    const state* i = automaton_->initial_state();
    ++num;
    ecs_->h->insert(i, num);
    ecs_->root.push(num);
    push_item(i, num);
    increase_depth();
    pos = todo.back().q.begin();
  }

  couvreur99_check_shy::~couvreur99_check_shy()
  {
    // Successors queued and never handled still belong to their entries.
    for (todo_item& item: todo)
      for (successor& e: item.q)
        drop_entry(e.s);
  }

  numbered_state_heap::state_index_p
  couvreur99_check_shy::lookup_state(const state* s)
  {
    return ecs_->h->find(s);
  }

  void
  couvreur99_check_shy::push_item(const state* s, int n)
  {
    // Each successor is stored with its acceptance. Each one adds one to the depth statistic and
    // counts as explored when queued, not when handled.
    todo.push_back({s, n, {}});
    succ_queue& q = todo.back().q;
    std::unique_ptr<tgba_succ_iterator> it(automaton_->successors(s));
    for (it->to_first(); !it->done(); it->to_next())
      {
        bdd acc = it->transition_acceptance();
        q.push_back({acc, it->destination()});
        increase_depth();
        add_transition();
      }
  }

  void
  couvreur99_check_shy::drop_entry(const state* s)
  {
    // The look-up gives s back when the heap holds it under another
    // object; the heap's own object stays.
    auto spi = ecs_->h->index(s);
    if (!spi.first)
      s->release();
  }

  void
  couvreur99_check_shy::clear_todo()
  {
    while (!todo.empty())
      {
        todo_item& item = todo.back();
        for (successor& e: item.q)
          drop_entry(e.s);
        // One unit for each queued entry plus one for the item itself, matching push_item and the
        // increase after each push.
        decrease_depth(item.q.size() + 1);
        todo.pop_back();
      }
    // With poprem, rem entries also count in depth; clear_rem returns their number so that depth
    // reaches 0.
    decrease_depth(ecs_->root.clear_rem());
    assert(depth() == 0);
  }

  bool
  couvreur99_check_shy::backtrack()
  {
    const state* from = todo.back().s;
    int index = todo.back().n;
    todo.pop_back();
    decrease_depth();
    // The initial state's component stays: the search is over.
    if (todo.empty())
      return false;
    // The parent's queue is scanned again from its front.
    pos = todo.back().q.begin();
    const state* held = from;
    if (poprem_)
      {
        auto spi = ecs_->h->index(from);
        assert(spi.first);
        held = spi.first;
      }
    // When poprem records held, close_state adds back one depth unit, offsetting the decrease
    // above.
    close_state(held, index, arc);
    return true;
  }

  void
  couvreur99_check_shy::fold_merged_items()
  {
    assert(todo.back().s);
    // Items numbered above the top root belong to the merged component. Example: top root 3 with
    // items 3, 5, 7: item 7 folds into 5, then 5 into 3, and the loop stops.
    while (ecs_->root.top().index < todo.back().n)
      {
        todo_item& last = todo.back();
        todo_item& prev = *std::prev(todo.end(), 2);
        // The pending successors move down one item; group2_ puts them first, so the next pass
        // meets them before the item's own.
        prev.q.splice(group2_ ? prev.q.begin() : prev.q.end(), last.q);
        if (poprem_)
          {
            auto spi = ecs_->h->index(last.s);
            assert(spi.first);
            // The folded state stays in the component, so its item's depth unit becomes its rem
            // entry's.
            ecs_->root.rem().push_front(spi.first);
          }
        else
          {
            // Without poprem, remove_component's walk finds the state later, so only the item's
            // unit goes.
            decrease_depth();
          }
        todo.pop_back();
      }
    // pos is reset even when nothing was folded, so a new first pass starts over the top queue.
    pos = todo.back().q.begin();
  }

  emptiness_check_result*
  couvreur99_check_shy::known_successor(succ_queue::iterator entry,
                                        numbered_state_heap::state_index_p sip,
                                        const bdd& all)
  {
    bdd acc = entry->acc;
    // The look-up may already have given entry->s back, so the entry leaves the queue at once.
    // Erasing a list element leaves pos valid.
    todo.back().q.erase(entry);
    decrease_depth();
    if (*sip.second == -1)
      return nullptr;
    merge(*sip.second, acc, arc);
    if (ecs_->root.top().condition == all)
      {
        ecs_->cycle_seed = sip.first;
        // clear_todo gives back the queued states the heap does not hold; cycle_seed is the heap's
        // own object.
        clear_todo();
        set_states(ecs_->states());
        return accepting_result();
      }
    if (group_)
      fold_merged_items();
    return nullptr;
  }

  void
  couvreur99_check_shy::new_successor(succ_queue::iterator entry)
  {
    const state* s = entry->s;
    bdd acc = entry->acc;
    // The heap takes s over on insert, so the entry goes first and s cannot be given back twice.
    todo.back().q.erase(entry);
    decrease_depth();
    ++num;
    ecs_->h->insert(s, num);
    ecs_->root.push(num);
    arc.push_back(acc);
    push_item(s, num);
    pos = todo.back().q.begin();
    increase_depth();
  }

  emptiness_check_result*
  couvreur99_check_shy::check()
  {
    // The search starts in the constructor and runs once.
    assert(!todo.empty());
    bdd all = automaton_->all_acceptance_conditions();
    for (;;)
      {
        // The bottom component, the initial state's, has no arc entry.
        assert(ecs_->root.size() == 1 + arc.size());
        succ_queue& queue = todo.back().q;
        if (queue.empty())
          {
            if (!backtrack())
              break;
            continue;
          }
        // The first pass handles the known successors where it meets
        // them and leaves the new ones queued, but for the last.
        if (onepass_)
          pos = queue.end();
        // The first pass lasts until pos reaches the end; after that, entries are taken from the
        // front.
        bool first_pass = pos != queue.end();
        succ_queue::iterator entry = first_pass ? pos : queue.begin();
        auto sip = lookup_state(entry->s);
        if (first_pass)
          {
            // pos moves past the entry before it can be erased.
            ++pos;
            // Example: a queue A new, B known, C new: B is handled when met, A stays queued, and
            // C, being last, is entered first; A comes after.
            if (!sip.first && pos != queue.end())
              continue;
          }
        if (!sip.first)
          {
            new_successor(entry);
            continue;
          }
        if (emptiness_check_result* r = known_successor(entry, sip, all))
          return r;
      }
    set_states(ecs_->states());
    // With poprem, the rem entries of the initial state's component are never removed and still
    // count in depth.
    assert(poprem_ || depth() == 0);
    return nullptr;
  }

  void
  couvreur99_check_shy::dump_queue(std::ostream& os) const
  {
    os << "--- TODO ---" << std::endl;
    unsigned k = 0;
    for (const todo_item& item: todo)
      {
        os << "#" << ++k << " s:" << item.s << " n:" << item.n << " q:{";
        for (auto i = item.q.begin(); i != item.q.end(); ++i)
          {
            if (i != item.q.begin())
              os << ", ";
            os << i->s;
          }
        os << "}" << std::endl;
      }
  }

  emptiness_check*
  new_couvreur99_check(const tgba* a, option_values o,
                       const numbered_state_heap_factory* f)
  {
    if (o.value_of("shy"))
      return new couvreur99_check_shy(a, std::move(o), f);
    return new couvreur99_check(a, std::move(o), f);
  }
}
