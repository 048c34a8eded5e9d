/*
 * Holds one search's heap and component stack; the heap comes from the factory and is deleted with
 * this object.
 */
#include "tgbaalgos/gtec/status.hh"

#include <ostream>

namespace vesk
{
  couvreur99_status::couvreur99_status(const tgba* aut,
                                       const numbered_state_heap_factory* f)
    : aut(aut), h(f->create_heap(aut))
  {
  }

  couvreur99_status::~couvreur99_status()
  {
    delete h;
  }

  int
  couvreur99_status::states() const
  {
    return h->size();
  }

  void
  couvreur99_status::write_counts(std::ostream& os) const
  {
    os << h->size() << " unique states visited" << std::endl;
    os << root.size()
       << " strongly connected components in search stack" << std::endl;
  }
}
