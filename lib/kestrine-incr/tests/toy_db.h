// A toy database for the engine tests: two inputs (a table of numbers and a singleton
// factor), an interned table of case-insensitive names, and derived queries forming a
// chain, a diamond, a backdating pair and a keyless sum. Every body counts its runs.
#pragma once

#include <atomic>
#include <cctype>
#include <string>

#include "kestrine/incr/derived.h"
#include "kestrine/incr/input.h"
#include "kestrine/incr/interner.h"

namespace toy {

namespace incr = kestrine::incr;

struct NumTag {};
using NumId = incr::TypedId<NumTag>;

struct ToyDb;

struct AsciiNoCaseHash {
  size_t operator()(const std::string &s) const {
    size_t h = 1469598103934665603ull;
    for (unsigned char c : s)
      h = (h ^ static_cast<size_t>(std::tolower(c))) * 1099511628211ull;
    return h;
  }
};
struct AsciiNoCaseEq {
  bool operator()(const std::string &a, const std::string &b) const {
    if (a.size() != b.size())
      return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) !=
          std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  }
};

#define TOY_QUERY(Name, KeyT, ValueT)                                                              \
  struct Name {                                                                                    \
    using Db = ToyDb;                                                                              \
    using Key = KeyT;                                                                              \
    using Value = ValueT;                                                                          \
    static constexpr std::string_view kName = #Name;                                               \
    static Value execute(ToyDb &db, Key key);                                                      \
  };

// chain: nums -> Doubled -> PlusOne -> Chain (which also reads the factor)
TOY_QUERY(Doubled, NumId, int)
TOY_QUERY(PlusOne, NumId, int)
TOY_QUERY(Chain, NumId, int)
// backdating: Parity changes rarely; Label reads only Parity
TOY_QUERY(Parity, NumId, int)
TOY_QUERY(Label, NumId, std::string)
// diamond: Base -> Left, Right -> Top
TOY_QUERY(Base, NumId, int)
TOY_QUERY(Left, NumId, int)
TOY_QUERY(Right, NumId, int)
TOY_QUERY(Top, NumId, int)
// reads Parity(1), Parity(2), Parity(3) in that order
TOY_QUERY(ParityOrder, incr::NoKey, int)
// keyless sum of Doubled over every number
TOY_QUERY(Total, incr::NoKey, int)
// keyed by a string (interned by the ingredient): length of the name times the factor
TOY_QUERY(NameLen, std::string, int)
// reads nothing
TOY_QUERY(Constant, incr::NoKey, int)
// reads a number and something untracked
TOY_QUERY(Untracked, NumId, int)
#undef TOY_QUERY

struct Runs {
  std::atomic<int> doubled{0}, plus_one{0}, chain{0}, parity{0}, label{0}, base{0}, left{0},
      right{0}, top{0}, parity_order{0}, total{0}, name_len{0}, constant{0}, untracked{0};
};

struct ToyStorage : incr::DatabaseStorage {
  incr::InputIngredient<int, NumId> nums{*this, "nums"};
  incr::SingletonIngredient<int> factor{*this, "factor"};
  incr::InternedIngredient<std::string, incr::Id, AsciiNoCaseHash, AsciiNoCaseEq> names{*this,
                                                                                        "names"};
  incr::DerivedIngredient<Doubled> doubled{*this};
  incr::DerivedIngredient<PlusOne> plus_one{*this};
  incr::DerivedIngredient<Chain> chain{*this};
  incr::DerivedIngredient<Parity> parity{*this};
  incr::DerivedIngredient<Label> label{*this};
  incr::DerivedIngredient<Base> base{*this};
  incr::DerivedIngredient<Left> left{*this};
  incr::DerivedIngredient<Right> right{*this};
  incr::DerivedIngredient<Top> top{*this};
  incr::DerivedIngredient<ParityOrder> parity_order{*this};
  incr::DerivedIngredient<Total> total{*this};
  incr::DerivedIngredient<NameLen> name_len{*this};
  incr::DerivedIngredient<Constant> constant{*this};
  incr::DerivedIngredient<Untracked> untracked{*this};
  Runs runs;
};

struct ToyDb : incr::DatabaseOf<ToyDb, ToyStorage> {
  using DatabaseOf::DatabaseOf;

  NumId add_num(int v, incr::Durability d = incr::Durability::LOW) {
    auto w = cancel_others_and_get_mut();
    return storage().nums.create(w, v, d);
  }
  void set_num(NumId id, int v, incr::Durability d = incr::Durability::LOW) {
    auto w = cancel_others_and_get_mut();
    storage().nums.set(w, id, v, d);
  }
  void set_factor(int v) {
    auto w = cancel_others_and_get_mut();
    storage().factor.set(w, v);
  }
  int num(NumId id) { return storage().nums.data(*this, id); }
  int factor() { return storage().factor.get(*this); }
};

} // namespace toy

extern template class kestrine::incr::DerivedIngredient<toy::Doubled>;
extern template class kestrine::incr::DerivedIngredient<toy::PlusOne>;
extern template class kestrine::incr::DerivedIngredient<toy::Chain>;
extern template class kestrine::incr::DerivedIngredient<toy::Parity>;
extern template class kestrine::incr::DerivedIngredient<toy::Label>;
extern template class kestrine::incr::DerivedIngredient<toy::Base>;
extern template class kestrine::incr::DerivedIngredient<toy::Left>;
extern template class kestrine::incr::DerivedIngredient<toy::Right>;
extern template class kestrine::incr::DerivedIngredient<toy::Top>;
extern template class kestrine::incr::DerivedIngredient<toy::ParityOrder>;
extern template class kestrine::incr::DerivedIngredient<toy::Total>;
extern template class kestrine::incr::DerivedIngredient<toy::NameLen>;
extern template class kestrine::incr::DerivedIngredient<toy::Constant>;
extern template class kestrine::incr::DerivedIngredient<toy::Untracked>;
