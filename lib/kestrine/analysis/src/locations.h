// Declaration locations as the analysis reads them: the declaration and implementation
// entries of a symbol's location record (the database's line maps are `DbLineMaps`).
#pragma once

#include "kestrine/analysis/outline.h"
#include "kestrine/db/database.h"
#include "kestrine/db/loc_table.h"

namespace kestrine::analysis {

/// The declaration entry of a symbol declared twice: its first entry (the second is the
/// implementation of a routine), except for a type declared forward first, whose full
/// declaration is the second. A symbol declared once: its only entry.
inline db::LocEntryId declaration_entry(db::Database &db, types::SymId sym, const db::LocRef &ref) {
  if (!ref.first)
    return ref.latest;
  return db.sym_data(sym).kind.is_type() ? ref.latest : ref.first;
}
/// The implementation entry of a routine declared twice; 0 for anything else.
inline db::LocEntryId implementation_entry(db::Database &db, types::SymId sym,
                                           const db::LocRef &ref) {
  return ref.first && !db.sym_data(sym).kind.is_type() ? ref.latest : 0;
}

} // namespace kestrine::analysis
