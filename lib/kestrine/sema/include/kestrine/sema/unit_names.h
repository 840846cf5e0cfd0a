// The namespace table of a unit: the tree of the dotted unit names it knows, one
// `Namespace` symbol per name part, so that System, System.SysUtils and SysUtils can be
// resolved in code. A node whose full name is a unit's name also names that unit.
//
//   add_used_unit(db, unit, "SysUtils", sysutils_info, module_flag);
//   // declared name System.SysUtils: the table now holds System -> SysUtils (naming the
//   // unit) and a top-level SysUtils naming it too; the unit's uses list ends with it.
//
// Both run inside the query that parses `unit` (they update its record).
#pragma once

#include <string_view>

#include "kestrine/types/ids.h"

namespace kestrine::db {
class Database;
} // namespace kestrine::db

namespace kestrine::sema {

/// Enters the dotted `name` into the namespace table of `unit` and marks the node of its
/// last part with `info` (replacing an earlier unit there). Existing nodes are reused
/// whatever their letter case; new nodes are `Namespace` symbols spelt as written, with
/// flag bit 0 unless `module_flag`.
void register_unit_name(db::Database &db, types::UnitId unit, std::string_view name,
                        types::UnitInfoId info, bool module_flag);

/// Records that `unit` uses `info`, written as `written`: registers the unit's declared
/// name when it differs from `written` (ASCII case ignored), then `written`, and appends
/// `info` to the unit's uses list (duplicates are kept).
void add_used_unit(db::Database &db, types::UnitId unit, std::string_view written,
                   types::UnitInfoId info, bool module_flag);

} // namespace kestrine::sema
