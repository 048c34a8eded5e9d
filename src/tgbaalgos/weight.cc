/*
 * Counts acceptance conditions in a map from variable number to count, fed by the BuDDy bdd_allsat
 * enumeration of a set of cubes. add and remove point the file-level pm at this weight's map
 * before enumerating, because the callbacks reach the map only through it. difference walks two
 * sorted maps together and turns each surplus variable back into a minterm through condition_of.
 */
#include "tgbaalgos/weight.hh"

#include <cassert>
#include <ostream>

namespace vesk
{
  namespace
  {
    // The map being updated by the current enumeration.
    std::map<int, int>* pm = nullptr;

    // The one variable set to 1 in the cube of an acceptance set, or -1.
    int
    first_true_variable(const char* varset, int size)
    {
      // BuDDy passes -1 for don't care, 0 for false and 1 for true. The first true variable is
      // taken, and a cube with none counts nothing.
      for (int v = 0; v < size; ++v)
        if (varset[v] > 0)
          return v;
      return -1;
    }

    void
    count_up(char* varset, int size)
    {
      int v = first_true_variable(varset, size);
      if (v >= 0)
        ++(*pm)[v];
    }

    void
    count_down(char* varset, int size)
    {
      int v = first_true_variable(varset, size);
      if (v < 0)
        return;
      auto it = pm->find(v);
      assert(it != pm->end() && it->second > 0);
      // A count reaching zero erases its key, so the maps hold only counted conditions.
      if (it->second == 1)
        pm->erase(it);
      else
        --it->second;
    }
  }

  weight::weight(const bdd& neg_conds) : neg_conds(neg_conds)
  {
  }

  weight&
  weight::add(const bdd& acc)
  {
    pm = &m;
    bdd_allsat(acc, count_up);
    return *this;
  }

  weight&
  weight::remove(const bdd& acc)
  {
    pm = &m;
    bdd_allsat(acc, count_down);
    return *this;
  }

  bdd
  weight::condition_of(int v) const
  {
    bdd var = bdd_ithvar(v);
    // For example, with neg_conds !a & !b, condition_of(a) is a & !b.
    return bdd_exist(neg_conds, var) & var;
  }

  bdd
  weight::difference(const weight& w) const
  {
    bdd res = bddfalse;
    auto itw1 = m.begin();
    auto itw2 = w.m.begin();
    while (itw1 != m.end() && itw2 != w.m.end())
      {
        // Both maps are sorted by variable, and this one must contain every key of w, so its
        // current key is never larger.
        assert(itw1->first <= itw2->first);
        if (itw1->first < itw2->first)
          {
            res |= condition_of(itw1->first);
            ++itw1;
            continue;
          }
        assert(itw1->second >= itw2->second);
        if (itw1->second > itw2->second)
          res |= condition_of(itw1->first);
        ++itw1;
        ++itw2;
      }
    if (itw1 == m.end())
      {
        assert(itw2 == w.m.end());
      }
    for (; itw1 != m.end(); ++itw1)
      res |= condition_of(itw1->first);
    return res;
  }

  std::ostream&
  operator<<(std::ostream& os, const weight& w)
  {
    for (auto [v, count]: w.m)
      os << '(' << v << ',' << count << ')';
    return os;
  }
}
