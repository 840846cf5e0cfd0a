// The unit files of one directory, read once and kept as a sorted FST map.
//
// A unit file is a regular file (links followed) whose extension is "pas" in any letter
// case and whose stem is valid UTF-8; the unit name is the stem as spelled on disk:
//
//   Beta.pas, alpha.PAS, Gamma.inc, Delta.pas/   -> names {"Beta", "alpha"}
//   map.find("BETA") -> "Beta"      (lookups ignore ASCII case, answers keep the disk's)
//
// The file systems Delphi projects come from ignore case, so lookups do too. Where the
// directory holds stems that differ only in case (Foo.pas beside Foo.PAS), the smallest
// spelling in byte order stands for all of them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "compact_text/compact_text.h"
#include "fst/map.h"
#include "support/error.h"

namespace kestrine::db {

struct UnitMap {
  /// The unit names, one per case-folded name, in ascending byte order.
  std::vector<compact_text::CompactText> names;
  /// ASCII-lowercased name -> index into `names`.
  fst::Map map;

  /// The on-disk spelling of the unit `name` (ASCII case ignored); none when absent.
  /// Does not allocate.
  std::optional<std::string_view> find(std::string_view name) const;
  bool empty() const { return names.empty(); }
  friend bool operator==(const UnitMap &a, const UnitMap &b) { return a.names == b.names; }
};

/// Lists `path` (one level) and builds its map; the error of opening the listing.
Result<UnitMap> read_unit_map(std::string_view path);

/// The map of `names` (any order; case-only duplicates keep the smallest spelling).
UnitMap build_unit_map(std::vector<compact_text::CompactText> names);

/// Whether a directory entry's file name is a unit file name (".pas", any case, a
/// non-empty UTF-8 stem); gives the stem.
std::optional<std::string_view> unit_file_stem(std::string_view file_name);

} // namespace kestrine::db
