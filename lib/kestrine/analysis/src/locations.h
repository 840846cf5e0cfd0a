// Declaration locations as the analysis reads them: the declaration and implementation
// entries of a symbol's location record (the database's line maps are `DbLineMaps`).
#pragma once

#include "kestrine/analysis/outline.h"
#include "kestrine/db/loc_table.h"

namespace kestrine::analysis {

/// The declaration entry of a symbol: its first entry when it was declared twice (the
/// second is the implementation), else its only one.
inline db::LocEntryId declaration_entry(const db::LocRef& ref) { return ref.first ? ref.first : ref.latest; }
/// The implementation entry; 0 when the symbol was declared once.
inline db::LocEntryId implementation_entry(const db::LocRef& ref) { return ref.first ? ref.latest : 0; }

} // namespace kestrine::analysis
