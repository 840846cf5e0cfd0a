// Documentation IDs and cross-reference keys: the texts that name a symbol across the
// whole system, built only from the symbol model so that equal declarations give equal
// texts.
//
// A documentation ID is a kind prefix ("T:", "M:", "F:", "P:", "N:" or none) and a body
// of the whole container chain, the stored name, the generic arity and, for overloads and
// class operators, the parameter types. The body is also the symbol's key in its unit.
// The cross-reference key is the unit-qualified form cref resolution matches against:
//
//   documentation_id(db, put_integer)  == "M:U.TFoo.Put(Integer)"
//   documentation_id(db, pair)         == "T:U.TPair`2"
//   documentation_id(db, map)          == "M:U.TFoo.Map``1"
//   documentation_id(db, implicit_op)  == "M:U.TFoo.&op_Implicit(Integer)~TFoo"
//   cref_key(db, pair_add)             == "U|TPair{K,V}.Add"
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kestrine/db/database.h"

namespace kestrine::db {

/// "F:", "M:", "P:", "T:", "N:", or "" for parameters, labels and error symbols.
std::string_view documentation_id_prefix(SymKind::Tag kind);

/// A symbol's documentation ID: its prefix and the symbol, written as prefix + body.
class DocumentationId {
public:
  static DocumentationId make(Database &db, SymId sym);
  std::string_view prefix() const { return prefix_; }
  SymId sym() const { return sym_; }
  void write(std::string &out) const;
  std::string text() const;

private:
  DocumentationId(Database &db, std::string_view prefix, SymId sym)
      : db_(&db), prefix_(prefix), sym_(sym) {}
  Database *db_;
  std::string_view prefix_;
  SymId sym_;
};

/// Prefix + body: "M:U.TFoo.Put(Integer)".
std::string documentation_id(Database &db, SymId sym);

/// Qualifier, name and parameters: "U.TFoo.Put(Integer)".
void write_documentation_id_body(Database &db, SymId sym, std::string &out);
/// Every container from the outermost down to the parent, each by its name and ".";
/// routines and units included.
void write_documentation_id_qualifier(Database &db, SymId sym, std::string &out);
/// The stored name, then "`n" for a generic Type or "``n" for any other generic symbol.
void write_documentation_id_name(Database &db, SymId sym, std::string &out);
/// For an overload or a class operator with a procedural type: "(T1,T2)" of its
/// parameter types ("Void" for an untyped one; nothing without parameters) and, for a
/// conversion operator, "~" and the result type.
void write_documentation_id_params(Database &db, SymId sym, std::string &out);

/// The key before brackets are replaced: "U|TPair<K,V>.Add" spelled with "{" and "}"
/// for type parameters, parameter types as displayed.
void write_cref_key(Database &db, SymId sym, std::string &out);
/// The cross-reference key: "U|TFoo.Put(Integer)", every "<" and ">" made "{" and "}".
std::string cref_key(Database &db, SymId sym);

} // namespace kestrine::db

template <>
struct fmt::formatter<kestrine::db::DocumentationId> : fmt::formatter<std::string_view> {
  auto format(const kestrine::db::DocumentationId &d, fmt::format_context &ctx) const {
    return fmt::formatter<std::string_view>::format(d.text(), ctx);
  }
};
