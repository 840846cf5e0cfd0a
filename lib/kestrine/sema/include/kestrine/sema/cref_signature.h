// The overload a cref's parameter list names.
//
//   /// <see cref="WillRaise(TTestLocalMethod, string)"/>
//   procedure WillRaise(const M: TTestMethod; const S: string); overload;
//   procedure WillRaise(const M: TTestLocalMethod; const S: string); overload;  // <- this one
//
// Types are compared by the names the cref writes against the parameters' displayed
// types, ASCII case-insensitively, spaces ignored; a qualified name and its unqualified
// tail match each other ("System.string" and "string").
#pragma once

#include "kestrine/types/ids.h"
#include "kestrine/xmldoc/cref.h"

namespace kestrine::db {
class Database;
} // namespace kestrine::db

namespace kestrine::sema {

/// The first routine, in declaration order, of `found`'s overload chain whose parameter
/// types (and result type, when the signature writes one) are those of `signature`; null
/// when none is. A symbol that is not a method is returned unchanged. Only reads the
/// database.
types::SymId pick_overload(db::Database &db, types::SymId found,
                           const xmldoc::Signature &signature);

} // namespace kestrine::sema
