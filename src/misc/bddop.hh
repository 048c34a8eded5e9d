#pragma once

// The project's own operations beside the BDD package.  They live in the
// global namespace, next to the package's functions, and report their
// errors through the package's error codes and handler.

#include <bdd.h>

// Error code of an impossible pair join; its text is
// "Unmergeable rewritings.".
inline constexpr int BDD_PAIRJOIN = -23;

// f with every variable that is not in the cube vars quantified away.  A
// constant vars (true or false) quantifies every variable.
bdd bdd_exist_outside(const bdd& f, const bdd& vars);
bdd bdd_forall_outside(const bdd& f, const bdd& vars);
bdd bdd_unique_outside(const bdd& f, const bdd& vars);

// l op r (the package's operator codes), then quantification of every
// variable that is not in vars, in one pass.
bdd bdd_apply_exist_outside(const bdd& l, const bdd& r, int op,
                            const bdd& vars);
bdd bdd_apply_forall_outside(const bdd& l, const bdd& r, int op,
                             const bdd& vars);
bdd bdd_apply_unique_outside(const bdd& l, const bdd& r, int op,
                             const bdd& vars);

// 1 when f implies g, else 0.
int bdd_entails(const bdd& f, const bdd& g);

// The cube of the literals forced from the root down; f becomes the node
// where the forced part ends, so that result & f is the f passed in.
bdd bdd_forced_prefix(bdd& f);

// Merge of two cubes: a variable of one cube only keeps its literal; a
// variable of both is positive when exactly one of its literals is.
bdd bdd_merge_cubes(const bdd& a, const bdd& b);

// A new pair doing the same replacements as p.
bddPair* bdd_duplicate_pair(const bddPair* p);
// A new pair doing the renamings of both, or null (after reporting
// BDD_PAIRJOIN) when they rename one variable differently.
bddPair* bdd_join_pairs(const bddPair* p, const bddPair* q);

// Reference increment and decrement of a node.
BDD bdd_ref_node(BDD n);
BDD bdd_unref_node(BDD n);
