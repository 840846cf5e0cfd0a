/*
 * Chooses among a routine's overloads the one whose parameter types, and result type if written,
 * fit the signature of a documentation reference. Types are compared as text, not as type records:
 * the written name and the displayed type are brought to one spelling and then matched, with a
 * qualifier allowed on either side. Overloads are tried oldest first and the first fit wins. A
 * symbol that is not a method passes through unchanged.
 */
#include "kestrine/sema/cref_signature.h"

#include <string>
#include <string_view>

#include "kestrine/db/model.h"
#include "kestrine/db/sym_display.h"
#include "support/ascii.h"

namespace kestrine::sema {

namespace {

using types::SymId;
using types::TyId;
using xmldoc::CrefName;
using xmldoc::CrefParamType;
using xmldoc::SimpleName;

/// Lower case without spaces, type-parameter braces as angle brackets: the form in which
/// a written type and a displayed one are compared.
std::string comparable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ' ')
      continue;
    c = ascii_lower(c);
    if (c == '{')
      c = '<';
    else if (c == '}')
      c = '>';
    out += c;
  }
  return out;
}

void write_name(const SimpleName &name, std::string &out) {
  out += name.ident.view();
  if (!name.type_param_list)
    return;
  out += '<';
  for (size_t i = 0; i < name.type_param_list->type_params.size(); ++i) {
    if (i)
      out += ',';
    out += name.type_param_list->type_params[i].view();
  }
  out += '>';
}

std::string written(const CrefName &name) {
  std::string out;
  if (const auto *simple = std::get_if<CrefName::Simple>(&name.value)) {
    write_name(simple->name, out);
  } else {
    const auto &names = std::get<CrefName::Qualified>(name.value).names;
    for (size_t i = 0; i < names.size(); ++i) {
      if (i)
        out += '.';
      write_name(names[i], out);
    }
  }
  return comparable(out);
}

/// Equal, or one is the other with a qualifier in front.
bool same_type_name(std::string_view a, std::string_view b) {
  // The longer name goes first. "system.integer" and "integer" match because a dot stands before
  // the common tail; "myinteger" and "integer" do not. At equal lengths ends_with means equality,
  // so the index below is not reached with -1.
  if (a.size() < b.size())
    std::swap(a, b);
  return a == b || (a.ends_with(b) && a[a.size() - b.size() - 1] == '.');
}

/// The displayed type of a parameter or result; empty for an untyped one.
std::string displayed(db::Database &db, TyId ty) {
  if (!ty || db::ty_is_error(db, ty))
    return {};
  return comparable(db::ty_display(db, ty));
}

bool param_matches(db::Database &db, TyId ty, const CrefParamType &type) {
  std::string shown = displayed(db, ty);
  if (std::holds_alternative<CrefParamType::Void>(type.value))
    return shown.empty();
  if (std::holds_alternative<CrefParamType::Variant>(type.value)) // its elements are TVarRec
    return shown == "arrayofconst" || shown == "arrayoftvarrec";
  if (const auto *open = std::get_if<CrefParamType::OpenArray>(&type.value)) {
    constexpr std::string_view kArrayOf = "arrayof";
    return shown.starts_with(kArrayOf) &&
           same_type_name(std::string_view(shown).substr(kArrayOf.size()), written(open->element));
  }
  // An untyped parameter displays as empty text and must not reach the name comparison; the Void
  // form above is the one that accepts it.
  return !shown.empty() &&
         same_type_name(shown, written(std::get<CrefParamType::Type>(type.value).name));
}

bool signature_matches(db::Database &db, SymId routine, const xmldoc::Signature &signature) {
  types::ProcDefId proc = db::sym_proc_def(db, routine);
  if (!proc)
    return false;
  const types::ProcDef &def = db.proc_def_data(proc);
  // Default values do not shorten the list: the reference has to name a type for each declared
  // parameter.
  if (def.params.size() != signature.param_types.size())
    return false;
  for (size_t i = 0; i < def.params.size(); ++i)
    if (!param_matches(db, db.sym_ty(def.params[i]), signature.param_types[i]))
      return false;
  if (!signature.result_type)
    return true;
  std::string result = displayed(db, def.result);
  return !result.empty() && same_type_name(result, written(*signature.result_type));
}

} // namespace

SymId pick_overload(db::Database &db, SymId found, const xmldoc::Signature &signature) {
  if (!found || db.sym_data(found).kind.tag != types::SymKind::Tag::Method)
    return found;
  for (SymId routine : db::sym_overloads_oldest_first(db, found))
    if (signature_matches(db, routine, signature))
      return routine;
  // Null rather than `found`, so that a signature fitting no overload does not resolve to an
  // arbitrary one.
  return {};
}

} // namespace kestrine::sema
