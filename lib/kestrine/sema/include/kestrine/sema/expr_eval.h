// Typing and constant evaluation of expressions, node by node, as the parser builds
// them bottom-up: literals, names and members, calls with overload resolution, indexes,
// dereferences, operators, conditional expressions and the intrinsics of {$IF}
// conditions. Each node becomes an `ExprValue` (expr_value.h: its symbol, its type and,
// for a constant, its value); `ExprContext` is what the analysis of the unit supplies.
//
//   ExprValue v = binary_expr(ctx, BinaryOp::GreaterOrEqual,
//                             *name_expr(ctx, nullptr, "CompilerVersion", ...),
//                             literal_expr(ctx, LiteralKind::Integer, pos, 2));
//   is_true(v)   // {$IF CompilerVersion >= 35} under a 36.0 toolchain
//
// Failed evaluation is a value (`ConstValue` Error), never a diagnostic; a failed
// overload resolution logs at debug level (target "kestrine_sema::expr").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrine/db/database.h"
#include "kestrine/sema/expr_ops.h"
#include "kestrine/sema/expr_value.h"
#include "kestrine/sema/name_lookup.h"
#include "kestrine/sema/type_compat.h"
#include "kestrine/source/source_pos.h"
#include "kestrine/types/const_value.h"

namespace kestrine::sema {

using types::ConstValue;
using types::TypeArgsId;

enum class LiteralKind : uint8_t { Integer = 0, Real = 1, String = 2, Nil = 3 };

/// What a routine body's scope contributes to `inherited`: its `Self` type and its
/// procedural type (whose declaring symbol is the routine).
struct SelfScope {
  TyId self_ty;
  TyId proc_ty;
};

/// What expression evaluation needs from the analysis of one unit. The database must be
/// inside the query that analyses the unit (placeholder types are created there).
class ExprContext {
public:
  explicit ExprContext(db::Database &db) : db_(&db) {}
  virtual ~ExprContext() = default;

  db::Database &db() const { return *db_; }

  /// The entry of the System unit's built-in types record at `position` (positions are
  /// those of `BuiltinTypeEntry`).
  virtual TyId builtin_type(uint8_t position) = 0;
  /// The CompilerVersion number of the unit's compiler options (36.0 for Delphi 12).
  virtual double compiler_version() = 0;
  /// Name lookup: `start` null searches the scope stack, else the type's members.
  virtual LookupResult lookup(TyId start, std::string_view name, uint8_t arity,
                              LookupFlags flags) = 0;
  /// The size of a value of `ty` in bytes when known.
  virtual std::optional<uint32_t> size_of(TyId ty) = 0;
  /// The source text of a range of the unit (empty when it cannot be read).
  virtual std::string source_text(SourcePos start, uint32_t length) = 0;
  /// The scope type of the current declaration scope.
  virtual TyId scope_ty() = 0;
  /// The routine scopes that have a `Self`, innermost first.
  virtual std::vector<SelfScope> self_scopes() = 0;

private:
  db::Database *db_;
};

// ---- Literals and simple nodes ----

/// An integer, real, string or nil literal whose text is the source range.
ExprValue literal_expr(ExprContext &ctx, LiteralKind kind, SourcePos start, uint32_t length);
/// `Boolean`(v) typed Boolean: the result of `Defined` and `Declared`.
ExprValue boolean_expr(ExprContext &ctx, bool v);
/// The type keywords `string` and `file` where an expression is expected.
ExprValue string_type_expr(ExprContext &ctx);
ExprValue file_type_expr(ExprContext &ctx);
/// A value of `ty` without a constant value.
ExprValue typed_value(TyId ty);
/// A set constructor: no value, no type (the elements are dropped).
ExprValue set_expr(std::span<const ExprValue> elements);
/// if cond then a else b: no value; the type of `then_value`, else of `else_value`.
ExprValue if_expr(ExprContext &ctx, ExprValue cond, ExprValue then_value, ExprValue else_value);

// ---- Names and members ----

/// A name, optionally a member of `prev` (the expression before the dot). None when the
/// name does not resolve. In conditional mode a first name SizeOf, Declared or Defined
/// gives its intrinsic form without lookup.
std::optional<ExprValue> name_expr(ExprContext &ctx, const ExprValue *prev, std::string_view name,
                                   bool kibitz, TypeArgsId type_args, bool conditional,
                                   bool inherited, bool search_uses);
/// `inherited` alone: the member of the same name as the innermost method with a `Self`,
/// looked up in the ancestors; an empty value when none is found.
ExprValue inherited_expr(ExprContext &ctx);
/// The symbol is a constructor.
bool is_constructor_expr(ExprContext &ctx, const ExprValue &e);

// ---- Calls, indexes, operators ----

/// A routine name used without an argument list.
ExprValue bare_call_expr(ExprContext &ctx, ExprValue e);
/// A call, or a typecast when the callee is a type and there is one argument.
ExprValue call_expr(ExprContext &ctx, ExprValue callee, std::span<const ExprValue> args);
ExprValue index_expr(ExprContext &ctx, ExprValue base, std::span<const ExprValue> indexes);
ExprValue deref_expr(ExprContext &ctx, ExprValue e);
ExprValue unary_expr(ExprContext &ctx, UnaryOp op, ExprValue e);
ExprValue binary_expr(ExprContext &ctx, BinaryOp op, ExprValue left, ExprValue right);

// ---- Types and values of finished nodes ----

/// e.ty when set; else the call result type; else the unknown type.
TyId expr_type(ExprContext &ctx, const ExprValue &e);
/// The result type of calling `e` (a callable with a symbol); null when not callable or
/// without a result.
TyId call_result_type(ExprContext &ctx, const ExprValue &e);
/// `e` with its type filled in; a small integer constant widens to Integer.
ExprValue typed_expr(ExprContext &ctx, ExprValue e);
/// The value and type of a constant declaration's expression: a missing value is Error,
/// a missing type a new placeholder type in the current scope type.
std::pair<ConstValue, TyId> const_value_and_type(ExprContext &ctx, ExprValue e);
/// The condition of {$IF} and {$ELSEIF}: true only for `Boolean`(true).
bool is_true(const ExprValue &e);

// ---- Conditional-mode intrinsics ----

/// Declared(name): the name resolves from the current scope.
bool declared(ExprContext &ctx, std::string_view name);
/// SizeOf(e): `Integer`(size) when the size of e's type is known, else Error; typed Integer.
ExprValue sizeof_expr(ExprContext &ctx, const ExprValue &e);

// ---- Loops and overloads ----

/// The element type of `for X in collection`; null when unknown.
TyId for_in_element_type(ExprContext &ctx, const ExprValue &collection);

/// Whether rank `a` is strictly better than `b` (best first: Exact, Compatible,
/// IntegerToFloat, Convert, Variant, Unresolved, Incompatible).
bool conversion_better(Conversion a, Conversion b);

/// The routine of the overload chain starting at `first` that fits `args` best, with its
/// routine type substituted in the generic context (container's arguments, then
/// `type_args`); (null, null) when none fits. Among equal scores the first candidate of
/// the chain (the newest declaration) wins.
std::pair<SymId, TyId> resolve_overload(ExprContext &ctx, SymId first, TyId container,
                                        TypeArgsId type_args, std::span<const ExprValue> args);

} // namespace kestrine::sema
