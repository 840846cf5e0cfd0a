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
  explicit EvalContext(Sema &s) : ExprContext(*s.db_), s_(s) {}

  t::TyId builtin_type(uint8_t position) override {
    const std::vector<t::TyId> *types = builtin_record();
    return types && position < types->size() ? (*types)[position] : t::TyId();
  }
  double compiler_version() override {
    return t::compiler_version_number(s_.options_.compiler_version).value_or(0);
  }

  sema::LookupResult lookup(t::TyId start, std::string_view name, uint8_t arity,
                            sema::LookupFlags flags) override {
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
  std::string source_text(SourcePos start, uint32_t length) override {
    return s_.range_text(start, length);
  }
  t::TyId scope_ty() override { return t::TyId::from_u32(s_.scope_ty()); }
  std::vector<sema::SelfScope> self_scopes() override {
    std::vector<sema::SelfScope> out;
    for (auto scope = s_.scopes_.rbegin(); scope != s_.scopes_.rend(); ++scope) {
      auto *local = std::get_if<sema::LocalScope>(&*scope);
      if (local && local->proc_ty && local->self_ty)
        out.push_back(sema::SelfScope{*local->self_ty, local->proc_ty});
    }
    return out;
  }

private:
  // System's built-in types: of the System unit this unit sees, or of this unit when it
  // is System; none while System itself is being parsed below this unit.
  const std::vector<t::TyId> *builtin_record() {
    if (s_.system_)
      return &db().unit_builtin_types(s_.system_).types;
    db::UnitInfo info = db().unit_info_data(db().unit_data(s_.unit_).info);
    if (!db::is_system_unit_name(info.name.view()))
      return nullptr;
    return &db().unit_builtin_types(s_.module_ && s_.intf_ ? s_.intf_ : s_.unit_).types;
  }
  Sema &s_;
};

namespace {
// A node's value as Sema hands it to the parser: without the details of how its name
// was found (the type arguments written with it, the container whose members held it,
// the completion mark); the node the parser builds from it next does not get them.
sema::ExprValue handed_back(sema::ExprValue v) {
  v.type_args = {};
  v.container = {};
  v.kibitz = false;
  return v;
}

// A name's value as Sema hands it to the parser: it keeps the type arguments written
// with the name and the container that held it, which the call or implicit call built
// from it next reads its result type in (TMake.One<TFoo> is a TFoo); the completion
// mark stays with the name.
sema::ExprValue name_handed_back(sema::ExprValue v) {
  v.kibitz = false;
  return v;
}
} // namespace

sema::ExprValue Sema::literal_value(uint8_t kind, SourcePos start, uint32_t length) {
  EvalContext ctx(*this);
  return handed_back(sema::literal_expr(ctx, static_cast<sema::LiteralKind>(kind), start, length));
}

sema::ExprValue Sema::resolve_designator(const sema::ExprValue *prefix, std::string_view name,
                                         std::span<const Ty> type_args, bool at_cursor,
                                         bool conditional, bool inherited) {
  EvalContext ctx(*this);
  // As in a type name, the list is the one `intern_type_args` made of the written types.
  t::TypeArgsId args = type_args.empty() ? t::TypeArgsId() : t::TypeArgsId::from_u32(type_args[0]);
  std::optional<sema::ExprValue> v =
      sema::name_expr(ctx, prefix, name, at_cursor, args, conditional, inherited, true);
  return v ? name_handed_back(*v) : sema::ExprValue{};
}

sema::ExprValue Sema::implicit_call(sema::ExprValue routine) {
  EvalContext ctx(*this);
  return handed_back(sema::bare_call_expr(ctx, std::move(routine)));
}
bool Sema::is_implicit_call(const sema::ExprValue &) const { return false; }

sema::ExprValue Sema::call_value(sema::ExprValue callee, std::span<sema::ExprValue> args) {
  EvalContext ctx(*this);
  return handed_back(sema::call_expr(ctx, std::move(callee), args));
}

sema::ExprValue Sema::index_value(sema::ExprValue operand, std::span<sema::ExprValue> indexes) {
  EvalContext ctx(*this);
  return handed_back(sema::index_expr(ctx, std::move(operand), indexes));
}

sema::ExprValue Sema::deref_value(sema::ExprValue operand) {
  EvalContext ctx(*this);
  return handed_back(sema::deref_expr(ctx, std::move(operand)));
}

sema::ExprValue Sema::unary_op(sema::UnaryOp op, sema::ExprValue operand) {
  EvalContext ctx(*this);
  return handed_back(sema::unary_expr(ctx, op, std::move(operand)));
}

sema::ExprValue Sema::binary_op(sema::BinaryOp op, sema::ExprValue left, sema::ExprValue right) {
  EvalContext ctx(*this);
  return handed_back(sema::binary_expr(ctx, op, std::move(left), std::move(right)));
}

sema::ExprValue Sema::set_constructor_value(std::span<SetElement>) {
  return handed_back(sema::set_expr({}));
}

sema::ExprValue Sema::conditional_value(sema::ExprValue condition, sema::ExprValue then_value,
                                        sema::ExprValue else_value) {
  EvalContext ctx(*this);
  return handed_back(
      sema::if_expr(ctx, std::move(condition), std::move(then_value), std::move(else_value)));
}

sema::ExprValue Sema::bool_constant(bool value) {
  EvalContext ctx(*this);
  return handed_back(sema::boolean_expr(ctx, value));
}

bool Sema::is_declared(const QualifiedIdent &name) const {
  EvalContext ctx(const_cast<Sema &>(*this)); // lookups only read
  return sema::declared(ctx, name.value_text.view());
}

sema::ExprValue Sema::size_of_value(const sema::ExprValue &argument) {
  EvalContext ctx(*this);
  return handed_back(sema::sizeof_expr(ctx, argument));
}

sema::ExprValue Sema::builtin_string_type_expr() {
  EvalContext ctx(*this);
  return handed_back(sema::string_type_expr(ctx));
}
sema::ExprValue Sema::builtin_file_type_expr() {
  EvalContext ctx(*this);
  return handed_back(sema::file_type_expr(ctx));
}
sema::ExprValue Sema::inherited_call() {
  EvalContext ctx(*this);
  return handed_back(sema::inherited_expr(ctx));
}
sema::ExprValue Sema::typed_expr(sema::ExprValue value) const {
  if (!value.ty && value.sym)
    value.ty = db_->sym_ty(value.sym);
  EvalContext ctx(const_cast<Sema &>(*this)); // reads types only
  return handed_back(sema::typed_expr(ctx, std::move(value)));
}

Ty Sema::expr_type(const sema::ExprValue &value) const {
  EvalContext ctx(const_cast<Sema &>(*this)); // overload resolution only reads
  return sema::expr_type(ctx, value).as_u32();
}

Ty Sema::for_in_element_type(const sema::ExprValue &collection) const {
  sema::ExprValue typed = typed_expr(collection);
  EvalContext ctx(const_cast<Sema &>(*this)); // lookups only read
  return sema::for_in_element_type(ctx, typed).as_u32();
}

sema::ExprValue Sema::anonymous_method_value(Ty routine_type) {
  EvalContext ctx(*this);
  return handed_back(sema::typed_value(t::TyId::from_u32(routine_type)));
}

} // namespace kestrine
