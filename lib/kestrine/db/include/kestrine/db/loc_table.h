// Where the declarations of a unit stand in its source: one keyed entry per declaration
// of a symbol, one named entry per region that is no symbol (the unit header, the
// sections, the requires clause).
//
//   LocTable t;
//   t.push_keyed(m, decl);        // in the class       -> LocRef { latest: 1, first: 0 }
//   t.push_keyed(m, impl);        // the implementation -> LocRef { latest: 2, first: 1 }
//   t.push_named(LocName::interface_section(), region);
//   fmt::format("{}", LocName::header(MainSourceKind::Program, "Demo")) == "program Demo"
//
// Positions are source-map positions; `resolve_loc` turns an entry into a file and
// line/column ranges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "compact_text/compact_text.h"
#include "kestrine/source/line_map.h"
#include "kestrine/source/source_map.h"
#include "kestrine/types/ids.h"

namespace kestrine::db {

enum class MainSourceKind : uint8_t;

/// One location: five 32-bit values.
struct LocEntry {
  SourcePos start = 0; ///< of the whole declaration
  SourcePos end = 0;
  SourcePos name_start = 0; ///< of the declared name
  uint32_t name_length = 0;
  types::SymId sym; ///< null for a named region
  friend bool operator==(const LocEntry &, const LocEntry &) = default;
};

/// An entry's number: its position + 1.
using LocEntryId = uint32_t;
inline constexpr size_t kMaxLocEntries = 0xFFFFFF01u;

/// What the table knows of one symbol: its latest declaration and, when it was declared
/// more than once, its first.
struct LocRef {
  LocEntryId latest = 0;
  LocEntryId first = 0;
  friend bool operator==(const LocRef &, const LocRef &) = default;
};

/// The name of an unkeyed region.
struct LocName {
  enum class Tag : uint8_t {
    Header = 0,
    Requires,
    CompactName,
    OwnedName,
    PlainName,
    InterfaceSection,
    ImplementationSection,
    InitializationSection,
    FinalizationSection,
    FinalEnd,
  };
  Tag tag = Tag::FinalEnd;
  MainSourceKind kind{};          ///< Header
  compact_text::CompactText name; ///< Header and the three text variants
  std::string owned;              ///< OwnedName

  static LocName header(MainSourceKind kind, compact_text::CompactText name) {
    return {Tag::Header, kind, std::move(name), {}};
  }
  static LocName of(Tag tag) { return {tag, {}, {}, {}}; }
  static LocName text(Tag tag, std::string_view text) {
    return tag == Tag::OwnedName ? LocName{tag, {}, {}, std::string(text)}
                                 : LocName{tag, {}, compact_text::CompactText(text), {}};
  }
  /// "program Demo", "requires", the text, "interface section", ..., "end".
  std::string display() const;
  friend bool operator==(const LocName &, const LocName &) = default;
};

/// A resolved location: zero-based lines and byte columns.
struct ResolvedLoc {
  types::SourceFileId file;
  LineColRange range;
  LineColRange selection_range;
  friend bool operator==(const ResolvedLoc &, const ResolvedLoc &) = default;
};

class LocTable {
public:
  struct Named {
    LocName name;
    LocEntryId entry;
    friend bool operator==(const Named &, const Named &) = default;
  };

  /// Records a declaration of `sym`.
  void push_keyed(types::SymId sym, SourcePos start, SourcePos end, SourcePos name_start,
                  uint32_t name_length);
  /// Records a named region.
  void push_named(LocName name, SourcePos start, SourcePos end, SourcePos name_start,
                  uint32_t name_length);
  /// Gives `b` the locations of `a`; nothing when `a` has none.
  void link_forward(types::SymId a, types::SymId b);
  std::optional<LocRef> find(types::SymId sym) const;
  /// The entry `id`; 0 or past the end stops the program.
  const LocEntry &get(LocEntryId id) const;
  /// The ids 1 .. size().
  size_t size() const { return entries_.size(); }
  const std::vector<Named> &named_items() const { return named_; }
  bool is_linked(types::SymId sym) const { return linked_.contains(sym); }

  friend bool operator==(const LocTable &, const LocTable &) = default;

private:
  LocEntryId append(LocEntry e);

  std::vector<LocEntry> entries_;
  std::vector<std::pair<types::SymId, LocRef>> index_order_; // insertion order of `index_`
  absl::flat_hash_map<types::SymId, size_t> index_;          // sym -> position in index_order_
  std::vector<Named> named_;
  absl::flat_hash_set<types::SymId> linked_;
};

/// The file of a source-map file id, and its line map; supplied by the database.
struct LineMapSource {
  virtual ~LineMapSource() = default;
  virtual const LineMap &line_map(kestrine::SourceFile file) = 0;
};

/// The file and line/column ranges of `entry`: the whole declaration with the name as the
/// selection when both lie in one file, else the name's range for both.
ResolvedLoc resolve_loc(const LocEntry &entry, const SourceMap &map, LineMapSource &lines);

} // namespace kestrine::db
