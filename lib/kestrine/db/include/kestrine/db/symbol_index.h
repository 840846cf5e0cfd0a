// The symbol index of a unit: a flat list of its declared symbols with their display
// texts, outline kinds and locations, sorted by a case-folded key, and an FST map from
// each key to the run of items that bear it. Workspace symbol search and the document
// outline walk the map with an automaton instead of the list.
//
//   const SymbolIndex& index = *db.unit_symbol_index(unit);
//   fst::IgnoreCaseSubsequence query("tfb");
//   for (fst::Stream s = index.map.search(query); s.next();)
//     for (const SymbolItem& item : index.items_for(s.value()))
//       ...   // "TFoo.Bar" under the key "tfoo.bar"
//
// A class TFoo with a method Bar gives the items TFoo (key "tfoo") and Bar with container
// TFoo (key "tfoo.bar"). Symbols without a declaration location are left out, with
// everything below them.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compact_text/compact_text.h"
#include "fst/map.h"
#include "kestrine/db/database.h"
#include "kestrine/db/loc_table.h"

namespace kestrine::db {

/// A file and two line/column ranges: the whole declaration and its name.
using ItemLocation = ResolvedLoc;

/// One entry of the index.
struct SymbolItem {
  std::optional<CompactText> detail;    ///< the declaration suffix (": Integer", "(A: Integer)")
  std::optional<CompactText> container; ///< the enclosing type or enumeration; none at unit level
  CompactText name;                     ///< with type parameters: "TPair<K,V>"
  std::optional<ItemLocation> forward_location; ///< the first declaration when there were several
  ItemLocation location;                        ///< the latest declaration
  uint8_t kind = 0;                             ///< `sym_outline_kind`
  Visibility visibility = Visibility::Public;
};

/// "container.name" (or the name alone), A-Z folded to a-z, other bytes unchanged.
std::string symbol_item_key(const SymbolItem &item);

struct SymbolIndex {
  /// Sorted by key, equal keys adjacent in their original order.
  std::vector<SymbolItem> items;
  /// key -> (first << 32) | end: the items [first, end) of the key.
  fst::Map map;

  /// Sorts `items` by key (stably) and builds the map.
  static SymbolIndex build(std::vector<SymbolItem> items);
  /// The items of a map value; a value whose range is not inside the list stops the
  /// program.
  std::span<const SymbolItem> items_for(uint64_t value) const;

  /// Same length and pairwise: names, details and containers equal ignoring ASCII case,
  /// equal kinds, visibilities and locations, forward locations both absent or equal.
  friend bool operator==(const SymbolIndex &a, const SymbolIndex &b);
};

/// The outline kind code of a symbol: 0-8 the method kind of a method of a type, 9 a
/// unit or namespace, 11-17 object types (class 11, record 12, object 13, interface 14,
/// dispinterface 15, class helper 16, record helper 17), 18 an enumeration, 19 a
/// procedural type, 20 another type, 21 a variable, 22 a constant, 23 a resource
/// string, 24 a unit-level routine, 25 an enumeration element, 26 a field, 28 a
/// property, 30 a label, 31 a type parameter, 32 a parameter.
uint8_t sym_outline_kind(Database &db, SymId sym);

/// The items of a unit (the unit of a module): empty without a source map.
std::vector<SymbolItem> collect_unit_symbols(Database &db, UnitId unit);
/// Appends the items of `sym` and of what it declares (earlier overloads first);
/// locations are resolved against `table` and `map`.
void collect_symbol_items(Database &db, SymId sym, const std::optional<CompactText> &container,
                          const LocTable &table, const SourceMap &map, LineMapSource &lines,
                          std::vector<SymbolItem> &out);

/// The indexes of every unit of the project's package and of the units they use, each
/// source file once; none when `stop` was set before a unit.
std::optional<std::vector<Shared<SymbolIndex>>>
project_symbol_indexes(Database &db, ProjectId project, const std::atomic<bool> &stop);

} // namespace kestrine::db
