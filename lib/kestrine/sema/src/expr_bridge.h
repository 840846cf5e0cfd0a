// The expression evaluator's view of a `Sema` context (expr_eval.h), and the
// conversions between the parser's values and the evaluator's. Folding ids of built-in
// types become System's type records and back again.
#pragma once

// The database's headers come first: they must not see the folding `Sym` and `Ty`.
#include "kestrine/db/inheritance.h"
#include "kestrine/db/model.h"
#include "kestrine/sema/expr_eval.h"
#include "kestrine/sema/name_lookup.h"

#include <string>
#include <vector>

#include "builtin_names.h"
#include "kestrine/sema/sema.h"
#include "kestrine/sema/system_builtins.h"
#include "kestrine/types/versions.h"
#include "sema_internal.h"

namespace kestrine {

namespace t = kestrine::types;

class Sema::ExprBridge final : public sema::ExprContext {
public:
  explicit ExprBridge(Sema& s) : ExprContext(*s.db_), s_(s) {}

  t::TyId builtin_type(uint8_t position) override {
    const std::vector<t::TyId>* types = builtin_record();
    return types && position < types->size() ? (*types)[position] : t::TyId();
  }
  double compiler_version() override { return t::compiler_version_number(s_.options_.compiler_version).value_or(0); }

  sema::LookupResult lookup(t::TyId start, std::string_view name, uint8_t arity, sema::LookupFlags flags) override {
    // A dotted name: each part a member of what the part before it denotes.
    if (size_t dot = name.find('.'); dot != std::string_view::npos && arity == 0) {
      std::string_view first = name.substr(0, dot);
      sema::LookupResult head = lookup(start, first, 0, flags);
      t::TyId ty = head.found ? db().sym_ty(head.sym) : t::TyId();
      if (!ty && !start && s_.system_ && db::is_system_unit_name(first))
        ty = db().unit_ty(s_.system_); // System is read apart from the uses list
      if (!ty)
        return {};
      return lookup(ty, name.substr(dot + 1), 0, flags & ~sema::LookupFlags::InheritedOnly);
    }
    return s_.find_name(start, name, arity, flags);
  }
  std::optional<uint32_t> size_of(t::TyId ty) override {
    std::optional<int64_t> size = sema_builtins::size_of(s_.sema_ty(ty), s_.options_);
    if (!size || *size < 0 || *size > INT32_MAX)
      return std::nullopt;
    return static_cast<uint32_t>(*size);
  }
  std::string source_text(SourcePos start, uint32_t length) override { return s_.range_text(start, length); }
  t::TyId scope_ty() override { return t::TyId::from_u32(s_.scope_ty()); }
  std::vector<sema::SelfScope> self_scopes() override {
    std::vector<sema::SelfScope> out;
    for (auto scope = s_.scopes_.rbegin(); scope != s_.scopes_.rend(); ++scope) {
      auto* local = std::get_if<sema::LocalScope>(&*scope);
      if (local && local->proc_ty && local->self_ty)
        out.push_back(sema::SelfScope{*local->self_ty, local->proc_ty});
    }
    return out;
  }

  /// The parser's value as the evaluator's.
  sema::ExprValue in(const TypedExpr& e) {
    sema::ExprValue v;
    v.value = e.value;
    v.sym = t::SymId::from_u32(e.sym);
    v.ty = s_.db_ty(e.ty);
    v.callable = e.callable;
    v.form = e.form;
    return v;
  }
  std::vector<sema::ExprValue> in(std::span<const TypedExpr> list) {
    std::vector<sema::ExprValue> out;
    out.reserve(list.size());
    for (const TypedExpr& e : list)
      out.push_back(in(e));
    return out;
  }
  /// The evaluator's value as the parser's.
  TypedExpr out(const sema::ExprValue& v) const {
    TypedExpr e;
    e.value = v.value;
    e.sym = v.sym.as_u32();
    e.ty = v.ty ? s_.sema_ty(v.ty) : 0;
    e.callable = v.callable;
    e.form = v.form;
    return e;
  }

private:
  // System's built-in types: of the System unit this unit sees, or of this unit when it
  // is System; none while System itself is being parsed below this unit.
  const std::vector<t::TyId>* builtin_record() {
    if (s_.system_)
      return &db().unit_builtin_types(s_.system_).types;
    db::UnitInfo info = db().unit_info_data(db().unit_data(s_.unit_).info);
    if (!db::is_system_unit_name(info.name.view()))
      return nullptr;
    return &db().unit_builtin_types(s_.module_ && s_.intf_ ? s_.intf_ : s_.unit_).types;
  }
  Sema& s_;
};

} // namespace kestrine
