/*
 * Supplies the bodies of the test queries. The hook queries forward to functions stored by the
 * test, Node adds its number and its dependencies through tracked fetches, and oracle repeats that
 * sum by plain recursion for comparison.
 */
#include "conc_db.h"

#include "kestrine/incr/derived_impl.h"

namespace conc {

int HookA::execute(ConcDb &db, NumId key) {
  ++db.s().runs_a;
  return db.s().a(db, key);
}
int HookB::execute(ConcDb &db, NumId key) {
  ++db.s().runs_b;
  return db.s().b(db, key);
}
int RecA::execute(ConcDb &db, NumId key) { return db.s().ra(db, key); }
int RecB::execute(ConcDb &db, NumId key) { return db.s().rb(db, key); }

int Node::execute(ConcDb &db, NumId key) {
  ++db.s().runs_node;
  long v = db.s().nums.data(db, key);
  for (uint32_t d : db.s().deps[key.as_id().index()])
    v += db.s().node.fetch(db, NumId::from_id(incr::Id::from_index(d)));
  return static_cast<int>(v % kModulus);
}

int oracle(ConcStorage &s, uint32_t i, std::vector<int> &memo) {
  // A negative entry means not yet computed, so callers fill memo with -1. The recursion ends
  // because deps[i] holds only indices below i.
  if (memo[i] >= 0)
    return memo[i];
  long v = s.nums.peek(NumId::from_id(incr::Id::from_index(i))).value;
  for (uint32_t d : s.deps[i])
    v += oracle(s, d, memo);
  return memo[i] = static_cast<int>(v % kModulus);
}

} // namespace conc

template class kestrine::incr::DerivedIngredient<conc::HookA>;
template class kestrine::incr::DerivedIngredient<conc::HookB>;
template class kestrine::incr::DerivedIngredient<conc::Node>;
template class kestrine::incr::DerivedIngredient<conc::RecA>;
template class kestrine::incr::DerivedIngredient<conc::RecB>;
