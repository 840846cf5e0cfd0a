// The bodies of the toy database's queries, and their instantiation.
#include "toy_db.h"

#include "kestrine/incr/derived_impl.h"

namespace toy {

// The counter rises only when the body runs; a fetch answered from a memo leaves it alone.
int Doubled::execute(ToyDb &db, NumId n) {
  ++db.storage().runs.doubled;
  return db.num(n) * 2;
}
int PlusOne::execute(ToyDb &db, NumId n) {
  ++db.storage().runs.plus_one;
  return db.storage().doubled.fetch(db, n) + 1;
}
// A number of 3 and a factor of 10 give 6, 7 and then 70. The factor is read only at this last
// step, so changing it gives Doubled and PlusOne no reason to run.
int Chain::execute(ToyDb &db, NumId n) {
  ++db.storage().runs.chain;
  return db.storage().plus_one.fetch(db, n) * db.factor();
}
int Parity::execute(ToyDb &db, NumId n) {
  ++db.storage().runs.parity;
  return db.num(n) % 2;
}
// Going from 3 to 5 runs Parity again, but its result stays 1, so the label can stand. A negative
// odd number gives -1, which is nonzero and still "odd".
std::string Label::execute(ToyDb &db, NumId n) {
  ++db.storage().runs.label;
  return db.storage().parity.fetch(db, n) ? "odd" : "even";
}
int Base::execute(ToyDb &db, NumId n) {
  ++db.storage().runs.base;
  return db.num(n);
}
int Left::execute(ToyDb &db, NumId n) {
  ++db.storage().runs.left;
  return db.storage().base.fetch(db, n) + 1;
}
int Right::execute(ToyDb &db, NumId n) {
  ++db.storage().runs.right;
  return db.storage().base.fetch(db, n) * 10;
}
// For 4, Base gives 4, Left 5, Right 40 and Top 45; both arms share one Base memo.
int Top::execute(ToyDb &db, NumId n) {
  ++db.storage().runs.top;
  return db.storage().left.fetch(db, n) + db.storage().right.fetch(db, n);
}
// Packs the parities as decimal digits: numbers 1, 2, 3 build up 1, 10, 101. Numbers with ids 1 to
// 3 must exist.
int ParityOrder::execute(ToyDb &db, incr::NoKey) {
  ++db.storage().runs.parity_order;
  int v = 0;
  for (uint32_t i = 1; i <= 3; ++i)
    v = v * 10 + db.storage().parity.fetch(db, NumId::from_u32(i));
  return v;
}
int Total::execute(ToyDb &db, incr::NoKey) {
  ++db.storage().runs.total;
  int sum = 0;
  // Ids start at 1, so the bound is inclusive.
  for (uint32_t i = 1; i <= db.storage().nums.size(); ++i)
    sum += db.storage().doubled.fetch(db, NumId::from_u32(i));
  return sum;
}
// The key's size needs no recorded read, because each key has its own memo; "abc" with a factor of
// 10 gives 30.
int NameLen::execute(ToyDb &db, std::string key) {
  ++db.storage().runs.name_len;
  return static_cast<int>(key.size()) * db.factor();
}
int Constant::execute(ToyDb &db, incr::NoKey) {
  ++db.storage().runs.constant;
  return 42;
}
int Untracked::execute(ToyDb &db, NumId n) {
  ++db.storage().runs.untracked;
  // With this report, an unchanged number is not enough to prove the memo current.
  db.runtime().report_untracked_read();
  return db.num(n);
}

} // namespace toy

// These definitions match the extern declarations in the header; each new query needs both.
template class kestrine::incr::DerivedIngredient<toy::Doubled>;
template class kestrine::incr::DerivedIngredient<toy::PlusOne>;
template class kestrine::incr::DerivedIngredient<toy::Chain>;
template class kestrine::incr::DerivedIngredient<toy::Parity>;
template class kestrine::incr::DerivedIngredient<toy::Label>;
template class kestrine::incr::DerivedIngredient<toy::Base>;
template class kestrine::incr::DerivedIngredient<toy::Left>;
template class kestrine::incr::DerivedIngredient<toy::Right>;
template class kestrine::incr::DerivedIngredient<toy::Top>;
template class kestrine::incr::DerivedIngredient<toy::ParityOrder>;
template class kestrine::incr::DerivedIngredient<toy::Total>;
template class kestrine::incr::DerivedIngredient<toy::NameLen>;
template class kestrine::incr::DerivedIngredient<toy::Constant>;
template class kestrine::incr::DerivedIngredient<toy::Untracked>;
