/*
 * Derives two textual keys for a symbol from its chain of parents: a documentation ID and a cref
 * key. The ID is a kind prefix followed by a body of dotted qualifier, name and parameters; the
 * cref key has no prefix, sets a unit off with a bar and writes type parameters in braces. Both
 * use the same parameter writer, which adds a list only where the bare name would be ambiguous or
 * the symbol is a class operator.
 */
#include "kestrine/db/doc_id.h"

#include <vector>

#include <fmt/format.h>

#include "kestrine/db/model.h"
#include "kestrine/db/sym_display.h"
#include "kestrine/types/class_operator.h"

namespace kestrine::db {

namespace {
using Tag = SymKind::Tag;

// The symbol and its parents, outermost first.
std::vector<SymId> containers_of(Database &db, SymId sym) {
  std::vector<SymId> chain;
  // The walk starts at the parent, so `sym` itself is not in the result; `write_cref_key` appends
  // it afterwards.
  for (SymId p = db.sym_data(sym).parent; p; p = db.sym_data(p).parent)
    chain.push_back(p);
  return {chain.rbegin(), chain.rend()};
}

// Whether a method shares its name with another member of its class: an overload chain
// whose members need not be flagged overload (overrides of inherited overloads).
bool in_member_overload_chain(Database &db, SymId sym) {
  const Sym &s = db.sym_data(sym);
  if (s.kind.tag != Tag::Method)
    return false;
  if (s.kind.overload_next())
    return true;
  ObjectDefId def = s.parent ? sym_object_def(db, s.parent) : ObjectDefId();
  if (!def)
    return false;
  // The last method of a chain has no next link. The class table gives one symbol for a name and
  // arity, so getting a different one back shows that `sym` shares its name, while a lone method
  // finds itself.
  SymId head = db.object_def_data(def).members.get(db.sym_name_data(s.name),
                                                   uint8_t(sym_type_param_count(db, sym)));
  return head && head != sym;
}
} // namespace

std::string_view documentation_id_prefix(SymKind::Tag kind) {
  switch (kind) {
  case Tag::Var:
  case Tag::Constant:
  case Tag::TypedConstant:
  case Tag::Field:
  case Tag::ThreadVar:
  case Tag::ResourceString: return "F:";
  case Tag::Method: return "M:";
  case Tag::Property: return "P:";
  case Tag::Type:
  case Tag::TypeParam: return "T:";
  case Tag::Unit:
  case Tag::Namespace: return "N:";
  case Tag::Param:
  case Tag::Label:
  // These kinds have no prefix letter, so their ID is the body alone.
  case Tag::Error: return "";
  }
  return "";
}

DocumentationId DocumentationId::make(Database &db, SymId sym) {
  return DocumentationId(db, documentation_id_prefix(db.sym_data(sym).kind.tag), sym);
}

void DocumentationId::write(std::string &out) const {
  out += prefix_;
  // The text is computed from the database on each call, so the database must outlive this object.
  write_documentation_id_body(*db_, sym_, out);
}

std::string DocumentationId::text() const {
  std::string out;
  write(out);
  return out;
}

std::string documentation_id(Database &db, SymId sym) {
  return DocumentationId::make(db, sym).text();
}

void write_documentation_id_body(Database &db, SymId sym, std::string &out) {
  write_documentation_id_qualifier(db, sym, out);
  write_documentation_id_name(db, sym, out);
  write_documentation_id_params(db, sym, out);
}

void write_documentation_id_qualifier(Database &db, SymId sym, std::string &out) {
  for (SymId c : containers_of(db, sym)) {
    write_documentation_id_name(db, c, out);
    out += '.';
  }
}

void write_documentation_id_name(Database &db, SymId sym, std::string &out) {
  out += sym_name(db, sym);
  // The count follows one backtick for a type and two for other symbols: TList<T> gives TList`1,
  // and a method Map<K, V> gives Map``2. Nothing is added for zero parameters.
  if (size_t n = sym_type_param_count(db, sym))
    fmt::format_to(std::back_inserter(out), "{}{}",
                   db.sym_data(sym).kind.tag == Tag::Type ? "`" : "``", n);
}

void write_documentation_id_params(Database &db, SymId sym, std::string &out) {
  const Sym &s = db.sym_data(sym);
  bool class_operator =
      s.kind.tag == Tag::Method && s.kind.method_kind == MethodKind::ClassOperator;
  // A method that is alone under its name keeps the bare name, even if it takes parameters.
  if (!s.is_overload() && !class_operator && !in_member_overload_chain(db, sym))
    return;
  TyId ty = db.sym_ty(sym);
  ProcDefId proc = ty ? ty_proc_def(db, ty) : ProcDefId();
  if (!proc)
    return;
  const ProcDef &def = db.proc_def_data(proc);
  if (!def.params.empty()) {
    out += '(';
    bool first = true;
    for (SymId p : def.params) {
      if (!first)
        out += ',';
      first = false;
      TyId pty = db.sym_ty(p);
      // A parameter whose type is missing or in error still fills its place, so the number of
      // entries matches the number of parameters.
      if (!pty || ty_is_error(db, pty))
        out += "Void";
      else
        write_ty_display(db, pty, out);
    }
    out += ')';
  }
  // Conversion operators may differ in nothing but their result type, so only they get a `~` and
  // the result.
  if (def.kind != MethodKind::ClassOperator)
    return;
  std::string_view name = db.sym_name_data(s.name);
  // The source name may carry this four-character prefix: "&op_Implicit" is looked up as
  // "Implicit".
  if (name.starts_with("&op_"))
    name.remove_prefix(4);
  if (!class_operator_is_conversion(class_operator_from_source_name(name)))
    return;
  out += '~';
  if (def.result)
    write_ty_display(db, def.result, out);
}

void write_cref_key(Database &db, SymId sym, std::string &out) {
  std::vector<SymId> chain = containers_of(db, sym);
  chain.push_back(sym);
  for (size_t i = 0; i < chain.size(); ++i) {
    SymId s = chain[i];
    // The separator depends on the symbol before it: class C with method M in unit U gives
    // `U|C.M`.
    if (i)
      out += db.sym_data(chain[i - 1]).kind.tag == Tag::Unit ? '|' : '.';
    out += sym_name(db, s);
    write_type_params(db, s, "{", "}", out);
    if (db.sym_data(s).kind.overload_next())
      write_documentation_id_params(db, s, out);
  }
}

std::string cref_key(Database &db, SymId sym) {
  std::string out;
  write_cref_key(db, sym, out);
  // Type parameters already come in braces, but the types in a parameter list may still show angle
  // brackets, which XML does not allow unescaped in an attribute value.
  for (char &c : out) {
    if (c == '<')
      c = '{';
    else if (c == '>')
      c = '}';
  }
  return out;
}

} // namespace kestrine::db
