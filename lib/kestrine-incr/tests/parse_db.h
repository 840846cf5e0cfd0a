// A toy parse database for tracked structs and specified values. A source text such as
// "a=1:5; b=2" parses into one `Item` per entry (name, value, late tag 5); the parse
// specifies each item's documentation text unless the text starts with "nodoc|".
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "kestrine/incr/derived.h"
#include "kestrine/incr/input.h"
#include "kestrine/incr/tracked.h"

namespace parse {

namespace incr = kestrine::incr;
using SourceId = incr::TypedId<struct SourceTag>;
using ItemId = incr::TypedId<struct ItemTag>;
using GroupId = incr::TypedId<struct GroupTag>;
struct ParseDb;

struct Item {
  std::string name;
  int value = 0;
  incr::LateField<uint32_t> tag; // set by the parse after the item exists
  friend bool operator==(const Item &, const Item &) = default;
};
struct Group {
  size_t size = 0;
  friend bool operator==(const Group &, const Group &) = default;
};

/// A value that counts its live instances (moved-from ones do not count).
struct Counted {
  static inline std::atomic<int> live{0};
  explicit Counted(int v) : value(v), alive(true) { ++live; }
  Counted(Counted &&o) noexcept : value(o.value), alive(o.alive) { o.alive = false; }
  Counted(const Counted &) = delete;
  ~Counted() {
    if (alive)
      --live;
  }
  friend bool operator==(const Counted &a, const Counted &b) { return a.value == b.value; }
  int value;
  bool alive;
};

#define PARSE_QUERY(Name, KeyT, ValueT)                                                            \
  struct Name {                                                                                    \
    using Db = ParseDb;                                                                            \
    using Key = KeyT;                                                                              \
    using Value = ValueT;                                                                          \
    static constexpr std::string_view kName = #Name;                                               \
    static Value execute(ParseDb &db, Key key);                                                    \
  };
PARSE_QUERY(Parse, SourceId, std::vector<ItemId>) // creates the items
PARSE_QUERY(ItemValue, ItemId, int)               // reads an item's fields
PARSE_QUERY(Sum, SourceId, int)                   // sum of ItemValue over the parse
PARSE_QUERY(TagOf, ItemId, uint32_t)              // reads an item's late tag
PARSE_QUERY(Length, SourceId, Counted)            // the text's length, counting values
PARSE_QUERY(Lengthy, SourceId, Counted)           // the same with an untracked read
#undef PARSE_QUERY

struct ItemDoc { // specified by Parse; its own body says "computed"
  using Db = ParseDb;
  using Key = ItemId;
  using Value = std::string;
  static constexpr std::string_view kName = "ItemDoc";
  static std::string execute(ParseDb &db, ItemId key);
  static incr::DatabaseKeyIndex specify_entity(ParseDb &db, ItemId key);
};
struct LengthDoc { // specified by Length for no entity it created: a misuse
  using Db = ParseDb;
  using Key = ItemId;
  using Value = std::string;
  static constexpr std::string_view kName = "LengthDoc";
  static std::string execute(ParseDb &, ItemId) { return {}; }
  static incr::DatabaseKeyIndex specify_entity(ParseDb &db, ItemId key);
};

struct ParseStorage : incr::DatabaseStorage {
  incr::InputIngredient<std::string, SourceId> sources{*this, "sources"};
  incr::TrackedStructIngredient<Item, ItemId> items{*this, "Item"};
  incr::TrackedStructIngredient<Group, GroupId> groups{*this, "Group"};
  incr::DerivedIngredient<Parse> parse{*this};
  incr::DerivedIngredient<ItemValue> item_value{*this};
  incr::DerivedIngredient<Sum> sum{*this};
  incr::DerivedIngredient<TagOf> tag_of{*this};
  incr::DerivedIngredient<ItemDoc> item_doc{*this};
  incr::DerivedIngredient<Length> length{*this};
  incr::DerivedIngredient<Lengthy> lengthy{*this};
  incr::DerivedIngredient<LengthDoc> length_doc{*this};
  std::atomic<int> runs_parse{0}, runs_value{0}, runs_sum{0}, runs_tag{0}, runs_doc{0},
      runs_length{0};
  bool group_items = false;    // Parse also creates a Group after the items
  bool read_doc_first = false; // Parse reads each item's doc before specifying it
};

struct ParseDb : incr::DatabaseOf<ParseDb, ParseStorage> {
  using DatabaseOf::DatabaseOf;
  ParseStorage &s() { return storage(); }
  SourceId add_source(std::string text) {
    auto w = cancel_others_and_get_mut();
    return s().sources.create(w, std::move(text));
  }
  void set_source(SourceId id, std::string text) {
    auto w = cancel_others_and_get_mut();
    s().sources.set(w, id, std::move(text));
  }
};

} // namespace parse

extern template class kestrine::incr::DerivedIngredient<parse::Parse>;
extern template class kestrine::incr::DerivedIngredient<parse::ItemValue>;
extern template class kestrine::incr::DerivedIngredient<parse::Sum>;
extern template class kestrine::incr::DerivedIngredient<parse::TagOf>;
extern template class kestrine::incr::DerivedIngredient<parse::ItemDoc>;
extern template class kestrine::incr::DerivedIngredient<parse::Length>;
extern template class kestrine::incr::DerivedIngredient<parse::Lengthy>;
extern template class kestrine::incr::DerivedIngredient<parse::LengthDoc>;
