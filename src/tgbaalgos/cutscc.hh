#pragma once

#include "tgba/tgbaexplicit.hh"

#include <cstdint>
#include <list>
#include <set>
#include <vector>

namespace vesk
{
  class scc_decomposition;
  class tgba;

  // A route through the graph of SCCs, or a group of routes: its
  // components and their total number of states.
  struct scc_path
  {
    std::set<unsigned> sccs;
    std::int32_t weight = 0;
  };

  // Per component, the routes from it to accepting components.  Each
  // route ends at an accepting component from which no other accepting
  // component is reachable.  The lists own their records.
  using scc_path_lists = std::vector<std::vector<scc_path*>>;

  // The routes of every component reachable from aut's initial one (the
  // others get empty lists), in a new vector; the caller deletes the
  // vector and every record in it.  sm is a computed decomposition of aut.
  scc_path_lists* find_scc_paths(const tgba* aut, const scc_decomposition& sm);

  // The number of states in the components that lie in exactly one of
  // the paths; weights holds the size of each component.
  std::int32_t path_distance(const scc_path* a, const scc_path* b,
                             const std::vector<std::int32_t>& weights);

  // The states of the components of p reachable from aut's initial state
  // without leaving them, as a new automaton named by the texts of aut's
  // states (which must tell its states apart).  p must hold the initial
  // state's component and an accepting component.
  tgba_explicit_string* restrict_to_sccs(const tgba* aut,
                                         const scc_decomposition& m,
                                         const scc_path* p);

  // Groups the routes of the initial component, merging the closest pair
  // of groups until at most count are left (a count of 0 acts as 1), and
  // restricts aut to each group, in route order.  The caller owns the
  // list and the automata.
  std::list<tgba_explicit_string*>
  split_along_scc_paths(const tgba* aut, const scc_decomposition& sm,
                        unsigned count);

  // How many paths a greedy choice (the path with most uncovered
  // components first) takes to cover every component of the paths.
  unsigned greedy_path_cover_size(const std::vector<scc_path*>& paths,
                                  const scc_decomposition& sm);
}
