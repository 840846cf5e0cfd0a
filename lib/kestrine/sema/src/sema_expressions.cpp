// The expression operations of `Sema`: each hands the parser's values to the expression
// evaluator (expr_eval.h), evaluates the node there over `Sema::EvalContext` and hands
// the result back.

// The database's headers come first: they must not see the parser's `Sym` and `Ty`.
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

/// The evaluator's view of a `Sema`: its scopes, System's built-in types, its compiler
/// options and its source text. Keeps nothing but `s`, which must outlive it.
class Sema::EvalContext final : public sema::ExprContext {
public:
  explicit EvalContext(Sema& s) : ExprContext(*s.db_), s_(s) {}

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
    std::optional<int64_t> size;
    for (uint8_t entry : sema_builtins::kFoldEntries)
      if (s_.fold_type(entry) == ty) {
        size = sema_builtins::size_of(entry, s_.options_);
        break;
      }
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

sema::ExprValue Sema::eval_value(const TypedExpr& e) const {
  sema::ExprValue v;
  v.value = e.value;
  v.sym = t::SymId::from_u32(e.sym);
  v.ty = t::TyId::from_u32(e.ty);
  v.callable = e.callable;
  v.form = e.form;
  return v;
}

std::vector<sema::ExprValue> Sema::eval_values(std::span<const TypedExpr> list) const {
  std::vector<sema::ExprValue> out;
  out.reserve(list.size());
  for (const TypedExpr& e : list)
    out.push_back(eval_value(e));
  return out;
}

TypedExpr Sema::parser_value(const sema::ExprValue& v) const {
  TypedExpr e;
  e.value = v.value;
  e.sym = v.sym.as_u32();
  e.ty = v.ty.as_u32();
  e.callable = v.callable;
  e.form = v.form;
  return e;
}

TypedExpr Sema::literal_value(uint8_t kind, SourcePos start, uint32_t length) {
  EvalContext ctx(*this);
  return parser_value(sema::literal_expr(ctx, static_cast<sema::LiteralKind>(kind), start, length));
}

TypedExpr Sema::resolve_designator(const TypedExpr* prefix, std::string_view name, std::span<const Ty> type_args,
                                   bool at_cursor, bool conditional, bool inherited) {
  EvalContext ctx(*this);
  t::TypeArgsId args;
  if (!type_args.empty()) {
    t::TypeArgs list;
    for (Ty a : type_args)
      list.types.push_back(t::TyId::from_u32(a));
    args = db_->intern_type_args(std::move(list));
  }
  std::optional<sema::ExprValue> before = prefix ? std::optional(eval_value(*prefix)) : std::nullopt;
  std::optional<sema::ExprValue> v = sema::name_expr(ctx, before ? &*before : nullptr, name, at_cursor, args,
                                                     conditional, inherited, true);
  return v ? parser_value(*v) : TypedExpr::unknown();
}

TypedExpr Sema::implicit_call(TypedExpr routine) {
  EvalContext ctx(*this);
  return parser_value(sema::bare_call_expr(ctx, eval_value(routine)));
}
bool Sema::is_implicit_call(const TypedExpr&) const { return false; }

TypedExpr Sema::call_value(TypedExpr callee, std::span<TypedExpr> args) {
  EvalContext ctx(*this);
  std::vector<sema::ExprValue> list = eval_values(args);
  return parser_value(sema::call_expr(ctx, eval_value(callee), list));
}

TypedExpr Sema::index_value(TypedExpr operand, std::span<TypedExpr> indexes) {
  EvalContext ctx(*this);
  std::vector<sema::ExprValue> list = eval_values(indexes);
  return parser_value(sema::index_expr(ctx, eval_value(operand), list));
}

TypedExpr Sema::deref_value(TypedExpr operand) {
  EvalContext ctx(*this);
  return parser_value(sema::deref_expr(ctx, eval_value(operand)));
}

TypedExpr Sema::unary_op(sema::UnaryOp op, TypedExpr operand) {
  EvalContext ctx(*this);
  return parser_value(sema::unary_expr(ctx, op, eval_value(operand)));
}

TypedExpr Sema::binary_op(sema::BinaryOp op, TypedExpr left, TypedExpr right) {
  EvalContext ctx(*this);
  return parser_value(sema::binary_expr(ctx, op, eval_value(left), eval_value(right)));
}

TypedExpr Sema::set_constructor_value(std::span<SetElement>) { return parser_value(sema::set_expr({})); }

TypedExpr Sema::conditional_value(TypedExpr condition, TypedExpr then_value, TypedExpr else_value) {
  EvalContext ctx(*this);
  return parser_value(sema::if_expr(ctx, eval_value(condition), eval_value(then_value), eval_value(else_value)));
}

TypedExpr Sema::bool_constant(bool value) {
  EvalContext ctx(*this);
  return parser_value(sema::boolean_expr(ctx, value));
}

bool Sema::is_declared(const QualifiedIdent& name) const {
  EvalContext ctx(const_cast<Sema&>(*this)); // lookups only read
  return sema::declared(ctx, name.value_text.view());
}

TypedExpr Sema::size_of_value(const TypedExpr& argument) {
  EvalContext ctx(*this);
  return parser_value(sema::sizeof_expr(ctx, eval_value(argument)));
}

TypedExpr Sema::builtin_string_type_expr() {
  EvalContext ctx(*this);
  return parser_value(sema::string_type_expr(ctx));
}
TypedExpr Sema::builtin_file_type_expr() {
  EvalContext ctx(*this);
  return parser_value(sema::file_type_expr(ctx));
}
TypedExpr Sema::inherited_call() {
  EvalContext ctx(*this);
  return parser_value(sema::inherited_expr(ctx));
}
TypedExpr Sema::typed_expr(TypedExpr value) const {
  if (value.ty == 0) value.ty = local_var_ty(value.sym);
  EvalContext ctx(const_cast<Sema&>(*this)); // reads types only
  return parser_value(sema::typed_expr(ctx, eval_value(value)));
}

Ty Sema::expr_type(const TypedExpr& value) const {
  EvalContext ctx(const_cast<Sema&>(*this)); // overload resolution only reads
  return sema::expr_type(ctx, eval_value(value)).as_u32();
}

Ty Sema::for_in_element_type(const TypedExpr& collection) const {
  TypedExpr typed = typed_expr(collection);
  EvalContext ctx(const_cast<Sema&>(*this)); // lookups only read
  return sema::for_in_element_type(ctx, eval_value(typed)).as_u32();
}

TypedExpr Sema::anonymous_method_value(Ty routine_type) {
  EvalContext ctx(*this);
  return parser_value(sema::typed_value(t::TyId::from_u32(routine_type)));
}

} // namespace kestrine
