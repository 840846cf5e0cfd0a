// The expression operations of `Sema`: each converts the parser's values to the
// expression evaluator's, evaluates the node there and converts back.
#include "expr_bridge.h"

namespace kestrine {

namespace t = kestrine::types;

TypedExpr Sema::literal_value(uint8_t kind, SourcePos start, uint32_t length) {
  ExprBridge ctx(*this);
  return ctx.out(sema::literal_expr(ctx, static_cast<sema::LiteralKind>(kind), start, length));
}

TypedExpr Sema::resolve_designator(const TypedExpr* prefix, std::string_view name, std::span<const Ty> type_args,
                                   bool at_cursor, bool conditional, bool inherited) {
  ExprBridge ctx(*this);
  t::TypeArgsId args;
  if (!type_args.empty()) {
    t::TypeArgs list;
    for (Ty a : type_args)
      list.types.push_back(db_ty(a));
    args = db_->intern_type_args(std::move(list));
  }
  std::optional<sema::ExprValue> before = prefix ? std::optional(ctx.in(*prefix)) : std::nullopt;
  std::optional<sema::ExprValue> v = sema::name_expr(ctx, before ? &*before : nullptr, name, at_cursor, args,
                                                     conditional, inherited, true);
  return v ? ctx.out(*v) : TypedExpr::unknown();
}

TypedExpr Sema::implicit_call(TypedExpr routine) {
  ExprBridge ctx(*this);
  return ctx.out(sema::bare_call_expr(ctx, ctx.in(routine)));
}
bool Sema::is_implicit_call(const TypedExpr&) const { return false; }

TypedExpr Sema::call_value(TypedExpr callee, std::span<TypedExpr> args) {
  ExprBridge ctx(*this);
  std::vector<sema::ExprValue> list = ctx.in(args);
  return ctx.out(sema::call_expr(ctx, ctx.in(callee), list));
}

TypedExpr Sema::index_value(TypedExpr operand, std::span<TypedExpr> indexes) {
  ExprBridge ctx(*this);
  std::vector<sema::ExprValue> list = ctx.in(indexes);
  return ctx.out(sema::index_expr(ctx, ctx.in(operand), list));
}

TypedExpr Sema::deref_value(TypedExpr operand) {
  ExprBridge ctx(*this);
  return ctx.out(sema::deref_expr(ctx, ctx.in(operand)));
}

TypedExpr Sema::set_constructor_value(std::span<SetElement>) { return ExprBridge(*this).out(sema::set_expr({})); }

TypedExpr Sema::conditional_value(TypedExpr condition, TypedExpr then_value, TypedExpr else_value) {
  ExprBridge ctx(*this);
  return ctx.out(sema::if_expr(ctx, ctx.in(condition), ctx.in(then_value), ctx.in(else_value)));
}

TypedExpr Sema::bool_constant(bool value) {
  ExprBridge ctx(*this);
  return ctx.out(sema::boolean_expr(ctx, value));
}

bool Sema::is_declared(const QualifiedIdent& name) const {
  ExprBridge ctx(const_cast<Sema&>(*this)); // lookups only read
  return sema::declared(ctx, name.value_text.view());
}

TypedExpr Sema::size_of_value(const TypedExpr& argument) {
  ExprBridge ctx(*this);
  return ctx.out(sema::sizeof_expr(ctx, ctx.in(argument)));
}

TypedExpr Sema::builtin_string_type_expr() {
  ExprBridge ctx(*this);
  return ctx.out(sema::string_type_expr(ctx));
}
TypedExpr Sema::builtin_file_type_expr() {
  ExprBridge ctx(*this);
  return ctx.out(sema::file_type_expr(ctx));
}
TypedExpr Sema::inherited_call() {
  ExprBridge ctx(*this);
  return ctx.out(sema::inherited_expr(ctx));
}
TypedExpr Sema::typed_expr(TypedExpr value) const {
  if (value.ty == 0) value.ty = local_var_ty(value.sym);
  ExprBridge ctx(const_cast<Sema&>(*this)); // reads types only
  return ctx.out(sema::typed_expr(ctx, ctx.in(value)));
}

Ty Sema::expr_type(const TypedExpr& value) const {
  ExprBridge ctx(const_cast<Sema&>(*this)); // overload resolution only reads
  t::TyId ty = sema::expr_type(ctx, ctx.in(value));
  return ty ? sema_ty(ty) : 0;
}

Ty Sema::for_in_element_type(const TypedExpr& collection) const {
  TypedExpr typed = typed_expr(collection);
  ExprBridge ctx(const_cast<Sema&>(*this)); // lookups only read
  t::TyId element = sema::for_in_element_type(ctx, ctx.in(typed));
  return element ? sema_ty(element) : 0;
}

TypedExpr Sema::anonymous_method_value(Ty routine_type) {
  ExprBridge ctx(*this);
  return ctx.out(sema::typed_value(db_ty(routine_type)));
}

} // namespace kestrine
