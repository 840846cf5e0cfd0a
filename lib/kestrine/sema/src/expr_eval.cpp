/*
 * Works out the type and, where there is one, the constant value of each expression node from the
 * values of its operands. Names are found through the context's lookup; a routine or procedural
 * value leaves name_expr marked callable and without a type, and with_type later supplies the
 * result type of its call. Calls choose among overloads with resolve_overload, whose choice rests
 * on the types of the arguments. The chosen symbol, its container and the written type arguments
 * travel in the value, because generic substitution needs them in later steps. Failures are not
 * thrown: they show as an empty value, a null type or an error constant.
 */
#include "kestrine/sema/expr_eval.h"

#include <limits>
#include <tuple>

#include "kestrine/db/inheritance.h"
#include "kestrine/db/model.h"
#include "kestrine/db/sym_display.h"
#include "kestrine/sema/system_builtins.h"
#include "kestrine/syntax/literals.h"
#include "support/ascii.h"
#include "support/log.h"

namespace kestrine::sema {

namespace {

using db::Database;
using types::ProcDefId;
using types::SymKind;
using types::TyData;
using Tag = TyData::Tag;
using SymTag = SymKind::Tag;
using types::MethodKind;

constexpr std::string_view kLogTarget = "kestrine_sema::expr";

// The result may be null, since the context has no built-in types to offer while System itself is
// still being read. Callers store it as it comes.
TyId builtin(ExprContext &ctx, BuiltinTypeEntry entry) { return ctx.builtin_type(entry); }

ExprValue constant(ConstValue v, TyId ty) {
  ExprValue e;
  e.value = std::move(v);
  e.ty = ty;
  return e;
}

const TyData &data(Database &db, TyId ty) { return db.ty_data(ty).data; }

// Null passes through here and in substitute(), so the two can be chained without checks. data()
// has no such test, and its callers must rule out null first.
TyId resolve(Database &db, TyId ty) { return ty ? db::ty_resolve_instance(db, ty) : ty; }

TyId substitute(Database &db, TyId ty, TypeArgsId args) {
  return ty ? db::ty_substitute(db, ty, args) : ty;
}

// The generic context of a member: the container's type arguments followed by those
// written with the name; null when both are empty.
TypeArgsId generic_context(Database &db, TyId container, TypeArgsId type_args) {
  TypeArgsId outer = container ? db::ty_type_args(db, container) : TypeArgsId();
  if (!outer)
    return type_args;
  if (!type_args)
    return outer;
  // Works on a copy, so the interned list of the container stays as it is. A container with
  // <Integer> and a name written with <string> give <Integer, string>.
  types::TypeArgs joined = db.type_args_data(outer);
  for (TyId t : db.type_args_data(type_args).types)
    joined.types.push_back(t);
  return db.intern_type_args(std::move(joined));
}

size_t type_arg_count(Database &db, TypeArgsId args) {
  return args ? db.type_args_data(args).types.size() : 0;
}

bool is_overloaded(Database &db, SymId sym) { return db.sym_data(sym).is_overload(); }

void log_no_overload(Database &db, SymId sym) {
  // The level is tested first so that the qualified name is built only when it will be logged.
  if (log_enabled(Level::Debug, kLogTarget))
    log::debug(kLogTarget, "No overload found for {}",
               db::SymDisplay::fully_qualified(db, sym).text());
}

// A constant that the System unit declares.
bool is_system_constant(Database &db, SymId sym) {
  // The parent must be the unit itself, so a constant nested in a class of System does not count.
  const types::Sym &s = db.sym_data(sym);
  if (s.kind.tag != SymTag::Constant || !s.parent || !db.sym_data(s.parent).kind.is_unit())
    return false;
  return db::is_system_unit_name(db::sym_name(db, s.parent));
}

// The result type of a signature, resolved and substituted in the generic context.
TyId result_in_context(Database &db, ProcDefId def, TypeArgsId context) {
  // A routine without a result type gives null, which callers take as "no type".
  TyId result = db.proc_def_data(def).result;
  if (!result)
    return {};
  return substitute(db, resolve(db, result), context);
}

// The character type of a string type.
TyId char_type(ExprContext &ctx, types::StringKind kind) {
  return builtin(ctx,
                 types::string_char_type_slot(kind) == 0 ? kBuiltinAnsiChar : kBuiltinWideChar);
}

// Does not recurse without end: call_result_type resolves overloads with an empty argument list,
// so no argument's type is asked for on the way.
TyId with_type(ExprContext &ctx, const ExprValue &e) {
  return e.ty ? e.ty : call_result_type(ctx, e);
}

// The default array property of an object type or of its nearest ancestor that has one;
// an overriding redeclaration stands for the property it overrides.
SymId default_property(Database &db, TyId ty) {
  SymId prop = db::ty_default_property(db, ty);
  // If the overridden property cannot be found, the redeclaration itself is returned.
  if (prop && (db.sym_data(prop).flags & types::kSymOverride))
    if (SymId overridden = db::sym_overridden_member(db, prop))
      return overridden;
  return prop;
}

// Whether some routine of `sym`'s overload chain has a procedural type fitting `sig`.
bool any_overload_fits(Database &db, SymId sym, ProcDefId sig, TypeArgsId sig_args) {
  // The counter ends the walk after 65535 routines, so a chain that loops back on itself cannot
  // hang the evaluator.
  uint32_t guard = 0;
  for (SymId s = sym; s && ++guard < 65536; s = db.sym_data(s).kind.overload_next()) {
    TyId ty = db.sym_ty(s);
    if (!ty)
      continue;
    if (const auto *p = data(db, ty).get<TyData::Proc>())
      if (proc_def_compatible(db, p->def, p->args, sig, sig_args))
        return true;
  }
  return false;
}

// The place of a rank in the order of overload ranking, best first.
int rank_order(Conversion c) {
  // A lower number is better. Unresolved stands above Incompatible, so a candidate with an
  // unresolved argument can still win when nothing better fits.
  switch (c) {
  case Conversion::Exact: return 0;
  case Conversion::Compatible: return 1;
  case Conversion::IntegerToFloat: return 2;
  case Conversion::Convert: return 3;
  case Conversion::Variant: return 4;
  case Conversion::Unresolved: return 5;
  case Conversion::Incompatible: return 6;
  }
  return 6;
}

// The type of a negated 32-bit integer constant `v` (the operand's value).
BuiltinTypeEntry negated_integer_type(int64_t v) {
  // The ranges are those of the result, mirrored onto the operand: 128 becomes -128 and fits
  // ShortInt, 129 becomes -129 and needs SmallInt, and -200 becomes 200, a Byte. The tests run
  // from narrow to wide, so the first match is the smallest type.
  if (v >= -127 && v <= 128)
    return kBuiltinShortInt;
  if (v >= -255 && v <= -128)
    return kBuiltinByte;
  if (v >= -32767 && v <= 32768)
    return kBuiltinSmallInt;
  if (v >= -65535 && v <= -32768)
    return kBuiltinWord;
  // Negating -2^31 gives 2^31, one more than Integer can hold.
  if (v == std::numeric_limits<int32_t>::min())
    return kBuiltinCardinal;
  return kBuiltinInteger;
}

bool is_integer_value(const ConstValue &v) {
  return v.kind() == ConstValue::Kind::Integer || v.kind() == ConstValue::Kind::Int64;
}
// Looks at integer kinds only; a real 0.0 is not zero here.
bool is_zero(const ConstValue &v) {
  return (v.kind() == ConstValue::Kind::Integer && v.as_integer() == 0) ||
         (v.kind() == ConstValue::Kind::Int64 && v.as_int64() == 0);
}

ConstValue int_div(const ConstValue &a, const ConstValue &b) {
  // Real operands are refused as well as a zero divisor. The quotient is cut toward zero, so -7
  // div 2 is -3.
  if (is_zero(b) || !is_integer_value(a) || !is_integer_value(b))
    return ConstValue::error();
  if (a.kind() == ConstValue::Kind::Integer && b.kind() == ConstValue::Kind::Integer) {
    // The one 32-bit quotient that does not fit its type; dividing here would be undefined
    // behaviour. The 64-bit branch below has the same test for its own minimum.
    if (a.as_integer() == std::numeric_limits<int32_t>::min() && b.as_integer() == -1)
      return ConstValue::error();
    return ConstValue::integer(a.as_integer() / b.as_integer());
  }
  // One 64-bit operand is enough to make the result 64-bit: Integer 7 div Int64 2 is Int64 3.
  int64_t x = a.kind() == ConstValue::Kind::Integer ? a.as_integer() : a.as_int64();
  int64_t y = b.kind() == ConstValue::Kind::Integer ? b.as_integer() : b.as_int64();
  if (x == std::numeric_limits<int64_t>::min() && y == -1)
    return ConstValue::error();
  return ConstValue::int64(x / y);
}

ConstValue fold(BinaryOp op, const ConstValue &a, const ConstValue &b) {
  switch (op) {
  case BinaryOp::Add: return add(a, b);
  case BinaryOp::Subtract: return sub(a, b);
  case BinaryOp::Multiply: return mul(a, b);
  case BinaryOp::Divide: return divide(a, b);
  case BinaryOp::Div: return int_div(a, b);
  case BinaryOp::Mod:
    // Tested before the remainder is taken; any other case checked_rem cannot compute also becomes
    // the error constant.
    if (is_zero(b))
      return ConstValue::error();
    return checked_rem(a, b).value_or(ConstValue::error());
  case BinaryOp::Equal: return ConstValue::boolean(a == b);
  case BinaryOp::NotEqual: return ConstValue::boolean(!(a == b));
  // Operands that cannot be ordered, such as a NaN, make all four ordering comparisons false, not
  // an error.
  case BinaryOp::Less: return ConstValue::boolean(partial_cmp(a, b) == std::partial_ordering::less);
  case BinaryOp::LessOrEqual: {
    auto c = partial_cmp(a, b);
    return ConstValue::boolean(c == std::partial_ordering::less ||
                               c == std::partial_ordering::equivalent);
  }
  case BinaryOp::Greater:
    return ConstValue::boolean(partial_cmp(a, b) == std::partial_ordering::greater);
  case BinaryOp::GreaterOrEqual: {
    auto c = partial_cmp(a, b);
    return ConstValue::boolean(c == std::partial_ordering::greater ||
                               c == std::partial_ordering::equivalent);
  }
  case BinaryOp::And: return logical_and(a, b);
  case BinaryOp::Or: return logical_or(a, b);
  case BinaryOp::Xor: return logical_xor(a, b);
  case BinaryOp::Shl: return shl(a, b);
  case BinaryOp::Shr: return shr(a, b);
  default: return ConstValue::error(); // is, is not, as, in, not in
  }
}

} // namespace

// ---- Literals and simple nodes ----

ExprValue literal_expr(ExprContext &ctx, LiteralKind kind, SourcePos start, uint32_t length) {
  switch (kind) {
  case LiteralKind::Integer: {
    std::optional<uint64_t> v = parse_int_literal(ctx.source_text(start, length));
    if (!v)
      return constant(ConstValue::error(), builtin(ctx, kBuiltinInteger));
    uint64_t n = *v;
    // The bits are kept in a signed 64-bit value, so 18446744073709551615 is stored as -1 and only
    // the UInt64 type tells the two apart.
    if (n > uint64_t{std::numeric_limits<int64_t>::max()})
      return constant(ConstValue::int64(static_cast<int64_t>(n)), builtin(ctx, kBuiltinUInt64));
    if (n > 4294967295u)
      return constant(ConstValue::int64(static_cast<int64_t>(n)), builtin(ctx, kBuiltinInt64));
    // Picks the smallest type that holds the number, signed before unsigned at each width: 100 is
    // ShortInt, 200 is Byte, 40000 is Word. 4294967295 is Cardinal and is stored as -1.
    BuiltinTypeEntry ty = n <= 127           ? kBuiltinShortInt
                          : n <= 255         ? kBuiltinByte
                          : n <= 32767       ? kBuiltinSmallInt
                          : n <= 65535       ? kBuiltinWord
                          : n <= 2147483647u ? kBuiltinInteger
                                             : kBuiltinCardinal;
    // Above 2^31 - 1 the value keeps its low 32 bits.
    return constant(ConstValue::integer(static_cast<int32_t>(static_cast<uint32_t>(n))),
                    builtin(ctx, ty));
  }
  case LiteralKind::Real: {
    std::optional<double> v = parse_real_literal(ctx.source_text(start, length));
    return constant(v ? ConstValue::extended(*v) : ConstValue::error(),
                    builtin(ctx, kBuiltinExtended));
  }
  case LiteralKind::String: {
    std::optional<std::string> v = parse_string_literal(ctx.source_text(start, length));
    if (!v)
      return constant(ConstValue::error(), builtin(ctx, kBuiltinString));
    // One character up to U+FFFF is one to three UTF-8 bytes with a single lead byte.
    size_t leads = 0;
    // Continuation bytes have the form 10xxxxxx; the bytes that do not are counted, one for each
    // character.
    for (unsigned char c : *v)
      leads += (c & 0xC0) != 0x80;
    // An empty literal has no lead byte and stays a string. A character above U+FFFF takes four
    // bytes, so the size test makes it a string as well.
    bool one_char = leads == 1 && v->size() <= 3;
    TyId ty = builtin(ctx, one_char ? kBuiltinChar : kBuiltinString);
    return constant(ConstValue::string(std::move(*v)), ty);
  }
  case LiteralKind::Nil: return constant(ConstValue::int64(0), builtin(ctx, kBuiltinPointer));
  }
  return constant(ConstValue::error(), builtin(ctx, kBuiltinAbsent));
}

ExprValue boolean_expr(ExprContext &ctx, bool v) {
  return constant(ConstValue::boolean(v), builtin(ctx, kBuiltinBoolean));
}
ExprValue string_type_expr(ExprContext &ctx) { return typed_value(builtin(ctx, kBuiltinString)); }
ExprValue file_type_expr(ExprContext &ctx) { return typed_value(builtin(ctx, kBuiltinFile)); }

ExprValue typed_value(TyId ty) {
  ExprValue e;
  e.ty = ty;
  return e;
}

// The elements are ignored and neither type nor value is set. In binary_expr such an operand lets
// the other side decide the type.
ExprValue set_expr(std::span<const ExprValue>) { return ExprValue{}; }

// The type comes from the first branch, or from the second if the first has none. No value is set,
// even when the condition is a constant.
ExprValue if_expr(ExprContext &ctx, ExprValue, ExprValue then_value, ExprValue else_value) {
  TyId ty = with_type(ctx, then_value);
  return typed_value(ty ? ty : else_value.ty);
}

// ---- Names and members ----

std::optional<ExprValue> name_expr(ExprContext &ctx, const ExprValue *prev, std::string_view name,
                                   bool kibitz, TypeArgsId type_args, bool conditional,
                                   bool inherited, bool search_uses) {
  // An empty optional means the name was not found or its prefix has no type. Otherwise the type
  // is set by the kind of symbol found, and the value, if any, in a separate step after that.
  Database &db = ctx.db();
  // Matched before any lookup, so in conditional mode a declared symbol of the same name does not
  // hide the intrinsic. The value carries just the form, with no symbol or type.
  if (conditional && !prev) {
    ExprValue intrinsic;
    if (ascii_iequals(name, "SizeOf"))
      intrinsic.form = ExprForm::SizeOf;
    else if (ascii_iequals(name, "Declared"))
      intrinsic.form = ExprForm::Declared;
    else if (ascii_iequals(name, "Defined"))
      intrinsic.form = ExprForm::Defined;
    if (intrinsic.form != ExprForm::Value)
      return intrinsic;
  }
  TyId start;
  // With a prefix the search begins in the prefix's type, which for a routine is the type of its
  // result. Without one, start stays null and the context searches from the current scope.
  if (prev) {
    start = with_type(ctx, *prev);
    if (!start)
      return std::nullopt;
  }
  uint8_t arity = 0;
  if (type_args) {
    const types::TypeArgs &args = db.type_args_data(type_args);
    arity = static_cast<uint8_t>(args.types.size());
    bool unresolved = false;
    // The list is interned anew only if some argument is a generic instance; otherwise the id
    // passed in is used unchanged.
    for (TyId t : args.types)
      unresolved |= t && db::ty_as_generic_instance(db, t).has_value();
    if (unresolved) {
      types::TypeArgs resolved;
      for (TyId t : args.types)
        resolved.types.push_back(resolve(db, t));
      type_args = db.intern_type_args(std::move(resolved));
    }
  }
  LookupFlags flags = LookupFlags::None;
  if (search_uses)
    flags |= LookupFlags::SearchUses;
  if (inherited)
    flags |= LookupFlags::InheritedOnly;
  LookupResult hit = ctx.lookup(start, name, arity, flags);
  // A method may be recorded without its type parameter count, so a failed search is repeated with
  // arity 0. A hit of another kind is dropped: a name written with type arguments must not settle
  // for a plain type of the same name.
  if (!hit.found && arity != 0) {
    hit = ctx.lookup(start, name, 0, flags);
    if (hit.found && db.sym_data(hit.sym).kind.tag != SymTag::Method)
      hit = LookupResult{};
  }
  if (!hit.found || !hit.sym) {
    // The value returned has no symbol, so call_expr hands it back unchanged and the call keeps
    // the array type.
    if (!type_args && start && ascii_iequals(name, "Create")) {
      const auto *a = data(db, start).get<TyData::Array>();
      if (a && !a->index)
        return typed_value(start); // the dynamic-array constructor
    }
    return std::nullopt;
  }
  SymId s = hit.sym;
  TyId container = hit.container;
  const types::Sym &sym = db.sym_data(s);
  ExprValue e;
  TyId sym_ty = db.sym_ty(s);
  switch (sym.kind.tag) {
  case SymTag::Var:
  case SymTag::TypedConstant:
  case SymTag::Field:
  case SymTag::Property: {
    // A value of a procedural type is marked callable and left untyped, so that using it gives the
    // type its call returns. Other values get their type with the container's arguments put in.
    TyId resolved = resolve(db, sym_ty);
    if (resolved && db::ty_proc_signature(db, resolved))
      e.callable = true;
    else
      e.ty = substitute(db, resolved, container ? db::ty_type_args(db, container) : TypeArgsId());
    break;
  }
  case SymTag::Method:
    switch (sym.kind.method_kind) {
    case MethodKind::Procedure:
    case MethodKind::Function:
    case MethodKind::ClassProcedure:
    case MethodKind::ClassFunction: e.callable = true; break;
    // A constructor yields the type it was named on, so TFoo.Create has type TFoo even if an
    // ancestor declares Create.
    case MethodKind::Constructor: e.ty = start; break;
    default:
      e.ty = substitute(db, resolve(db, sym_ty), generic_context(db, container, type_args));
      break;
    }
    break;
  default:
    e.ty = substitute(db, resolve(db, sym_ty), generic_context(db, container, type_args));
    break;
  }
  // The order of these tests matters. A constant named CompilerVersion in some other unit keeps
  // its own value, and the tests by name alone serve symbols that have no recorded constant.
  if (ascii_iequals(name, "CompilerVersion") && is_system_constant(db, s))
    e.value =
        ConstValue::extended(ctx.compiler_version()); // the unit's options decide, not System's
  else if (const ConstValue *v = sym.kind.const_value())
    e.value = *v;
  else if (ascii_iequals(name, "true"))
    e.value = ConstValue::boolean(true);
  else if (ascii_iequals(name, "false"))
    e.value = ConstValue::boolean(false);
  else if (ascii_iequals(name, "CompilerVersion"))
    e.value = ConstValue::extended(ctx.compiler_version());
  // Type arguments and container are kept beside the symbol because overload choice and result
  // substitution read them when the call is evaluated.
  e.sym = s;
  e.type_args = type_args;
  e.container = container;
  e.kibitz = kibitz;
  return e;
}

ExprValue inherited_expr(ExprContext &ctx) {
  Database &db = ctx.db();
  // Tries the enclosing methods in the order the context gives them, innermost first, and looks in
  // each one's ancestors for a routine with the same name and number of type parameters. The first
  // hit wins; with none, the value is empty. The type set is the routine's own, not its result.
  for (const SelfScope &scope : ctx.self_scopes()) {
    SymId routine = scope.proc_ty ? db.ty_data(scope.proc_ty).sym : SymId();
    if (!routine)
      continue;
    std::string_view name = db::sym_name(db, routine);
    uint8_t arity = static_cast<uint8_t>(db::sym_type_param_count(db, routine));
    LookupResult hit = ctx.lookup(scope.self_ty, name, arity,
                                  LookupFlags::SearchUses | LookupFlags::InheritedOnly);
    if (hit.found && hit.sym) {
      ExprValue e;
      e.sym = hit.sym;
      e.ty = db.sym_ty(hit.sym);
      e.container = hit.container;
      return e;
    }
  }
  return ExprValue{};
}

bool is_constructor_expr(ExprContext &ctx, const ExprValue &e) {
  return e.sym && ctx.db().sym_data(e.sym).kind.is_constructor();
}

// ---- Calls, indexes, operators ----

ExprValue bare_call_expr(ExprContext &ctx, ExprValue e) {
  Database &db = ctx.db();
  // A value without a symbol has nothing to choose from and is returned as it is.
  if (!e.sym)
    return e;
  if (!is_overloaded(db, e.sym)) {
    e.ty = with_type(ctx, e);
    return e;
  }
  // No arguments are passed, so only overloads that can be called with none qualify.
  auto [chosen, routine_ty] = resolve_overload(ctx, e.sym, e.container, e.type_args, {});
  if (!chosen) {
    log_no_overload(db, e.sym);
    // The symbol stays at the head of the overload chain while the type is cleared, so a failed
    // choice can be told from a resolved one.
    e.ty = {};
    return e;
  }
  // From here on the symbol is the chosen overload. Container and type arguments are left alone,
  // since the result below is substituted with the same context the choice used.
  e.sym = chosen;
  ProcDefId def = routine_ty ? db::ty_proc_def(db, routine_ty) : ProcDefId();
  e.ty = def ? result_in_context(db, def, generic_context(db, e.container, e.type_args)) : TyId();
  return e;
}

ExprValue call_expr(ExprContext &ctx, ExprValue callee, std::span<const ExprValue> args) {
  Database &db = ctx.db();
  // A type name applied to one argument is a cast. The operand's constant is carried over as it
  // stands; symbol and type come from the type name.
  if (callee.sym && db.sym_data(callee.sym).kind.tag == SymTag::Type && args.size() == 1) {
    ExprValue cast;
    cast.value = args[0].value;
    cast.sym = callee.sym;
    cast.ty = callee.ty;
    return cast;
  }
  if (!callee.sym)
    return callee; // a call through a procedural value, or a type without symbol
  // The new value starts without a constant and not callable, so the result of a call is not
  // folded and is not called a second time.
  ExprValue out;
  out.container = callee.container;
  out.kibitz = callee.kibitz;
  SymId s = callee.sym;
  bool method = db.sym_data(s).kind.tag == SymTag::Method;
  if (is_overloaded(db, s)) {
    auto [chosen, routine_ty] = resolve_overload(ctx, s, callee.container, callee.type_args, args);
    if (!chosen) {
      log_no_overload(db, s);
      out.sym = s;
      return out;
    }
    out.sym = chosen;
    // In kibitz mode a method call reports the type of the routine itself in place of its result
    // type. The path without overloads below does the same.
    if (callee.kibitz && db.sym_data(chosen).kind.tag == SymTag::Method) {
      out.ty = routine_ty;
    } else {
      ProcDefId def = routine_ty ? db::ty_proc_def(db, routine_ty) : ProcDefId();
      out.ty =
          def ? result_in_context(db, def, generic_context(db, callee.container, callee.type_args))
              : TyId();
    }
    return out;
  }
  out.sym = s;
  out.ty = callee.kibitz && method ? db.sym_ty(s) : with_type(ctx, callee);
  return out;
}

ExprValue index_expr(ExprContext &ctx, ExprValue base, std::span<const ExprValue> indexes) {
  Database &db = ctx.db();
  // A routine used as the base counts as called first, so the index applies to its result.
  TyId ty = resolve(db, with_type(ctx, base));
  if (!ty)
    return ExprValue{};
  const TyData &d = data(db, ty);
  switch (d.tag()) {
  case Tag::Array: {
    TyId cur = ty;
    // Each index removes one array level: two indexes on an array of arrays of Integer give
    // Integer. An index with no array left to take gives an empty value.
    for (size_t i = 0; i < indexes.size(); ++i) {
      const auto *a = cur ? data(db, cur).get<TyData::Array>() : nullptr;
      if (!a)
        return ExprValue{};
      cur = resolve(db, a->element);
    }
    return typed_value(cur);
  }
  case Tag::String: return typed_value(char_type(ctx, d.get<TyData::String>()->kind));
  case Tag::Object: {
    SymId prop = default_property(db, ty);
    if (!prop)
      return ExprValue{};
    TyId prop_ty = db.sym_ty(prop);
    if (!prop_ty)
      return ExprValue{};
    // An array property may have a routine type, and then indexing yields that routine's result;
    // otherwise the property's type is the element type. The object's type arguments are put in
    // last, so a property of type T on an instance with <Integer> gives Integer.
    ProcDefId reader = db::ty_proc_def(db, prop_ty);
    TyId result = reader ? db.proc_def_data(reader).result : prop_ty;
    return typed_value(substitute(db, resolve(db, result), d.get<TyData::Object>()->args));
  }
  case Tag::Pointer: return typed_value(d.get<TyData::Pointer>()->target);
  case Tag::Variant: return typed_value(builtin(ctx, kBuiltinVariant));
  default: return ExprValue{};
  }
}

ExprValue deref_expr(ExprContext &ctx, ExprValue e) {
  Database &db = ctx.db();
  TyId ty = resolve(db, with_type(ctx, e));
  const auto *p = ty ? data(db, ty).get<TyData::Pointer>() : nullptr;
  // Anything but a pointer gives a value with a null type.
  return typed_value(p ? resolve(db, p->target) : TyId());
}

ExprValue unary_expr(ExprContext &ctx, UnaryOp op, ExprValue e) {
  switch (op) {
  case UnaryOp::Plus: e.ty = with_type(ctx, e); return e;
  case UnaryOp::Minus: {
    // Negation is followed for constants only; an operand without a value gives the error constant
    // and the absent type.
    if (!e.value)
      return constant(ConstValue::error(), builtin(ctx, kBuiltinAbsent));
    const ConstValue &v = *e.value;
    switch (v.kind()) {
    case ConstValue::Kind::Integer: {
      int32_t x = v.as_integer();
      BuiltinTypeEntry ty = negated_integer_type(x);
      // -x would overflow. The bits are kept instead: read as unsigned they are 2147483648, which
      // agrees with the Cardinal type chosen above.
      if (x == std::numeric_limits<int32_t>::min())
        return constant(v, builtin(ctx, ty));
      return constant(ConstValue::integer(-x), builtin(ctx, ty));
    }
    case ConstValue::Kind::Int64: {
      int64_t x = v.as_int64();
      // The negation does not fit in 64 signed bits, so the result is an error, still typed Int64.
      if (x == std::numeric_limits<int64_t>::min())
        return constant(ConstValue::error(), builtin(ctx, kBuiltinInt64));
      return constant(ConstValue::int64(-x), builtin(ctx, kBuiltinInt64));
    }
    case ConstValue::Kind::Extended:
      return constant(ConstValue::extended(-v.as_extended()), builtin(ctx, kBuiltinExtended));
    default: return constant(ConstValue::error(), builtin(ctx, kBuiltinAbsent));
    }
  }
  case UnaryOp::AddressOf: return typed_value(builtin(ctx, kBuiltinPointer));
  case UnaryOp::Not: {
    ExprValue out = typed_value(with_type(ctx, e));
    // The type is known for any operand, while a value is added just for constants.
    if (e.value)
      out.value = logical_not(*e.value);
    return out;
  }
  case UnaryOp::None: break;
  }
  return e;
}

ExprValue binary_expr(ExprContext &ctx, BinaryOp op, ExprValue left, ExprValue right) {
  TyId lt = with_type(ctx, left);
  TyId rt = with_type(ctx, right);
  TyId ty;
  // The type is settled before the values are looked at, so an expression that cannot be folded
  // still has one. Arithmetic takes the left operand's type, and the right one's if the left has
  // none.
  switch (op) {
  case BinaryOp::Equal:
  case BinaryOp::NotEqual:
  case BinaryOp::Less:
  case BinaryOp::LessOrEqual:
  case BinaryOp::Greater:
  case BinaryOp::GreaterOrEqual:
  case BinaryOp::Is:
  case BinaryOp::IsNot:
  case BinaryOp::In:
  case BinaryOp::NotIn: ty = builtin(ctx, kBuiltinBoolean); break;
  case BinaryOp::As: ty = rt; break;
  default: ty = lt ? lt : rt; break;
  }
  // Both operands must be constant; there is no short cut for a boolean operator whose left side
  // alone would decide it. A missing value becomes the error constant.
  if (!left.value || !right.value)
    return constant(ConstValue::error(), ty);
  return constant(fold(op, *left.value, *right.value), ty);
}

// ---- Types and values of finished nodes ----

TyId expr_type(ExprContext &ctx, const ExprValue &e) {
  // Puts the absent type in place of null, for callers that need a type for each expression.
  if (TyId ty = with_type(ctx, e))
    return ty;
  return builtin(ctx, kBuiltinAbsent);
}

TyId call_result_type(ExprContext &ctx, const ExprValue &e) {
  if (!e.callable || !e.sym)
    return {};
  Database &db = ctx.db();
  ProcDefId def;
  TypeArgsId own_args; // the arguments of a value's procedural type (TFunc<Integer>)
  // With overloads, the result is that of the first one callable without arguments. Otherwise the
  // symbol may also be a variable of a procedural type, whose signature brings type arguments of
  // its own.
  if (is_overloaded(db, e.sym)) {
    auto [chosen, routine_ty] = resolve_overload(ctx, e.sym, e.container, e.type_args, {});
    if (!chosen)
      return {};
    TyId ty = db.sym_ty(chosen);
    def = ty ? db::ty_proc_def(db, ty) : ProcDefId();
  } else {
    TyId ty = resolve(db, db.sym_ty(e.sym));
    if (ty)
      if (auto sig = db::ty_proc_signature(db, ty))
        std::tie(def, own_args) = *sig;
  }
  if (!def)
    return {};
  TyId result = db.proc_def_data(def).result;
  if (!result)
    return {};
  // The order matters. For a field of type TFunc<T> in a class instantiated with <Integer>, the
  // first substitution turns the function's result into T and the second turns T into Integer.
  result = substitute(db, resolve(db, result), own_args);
  return substitute(db, result, generic_context(db, e.container, e.type_args));
}

ExprValue typed_expr(ExprContext &ctx, ExprValue e) {
  e.ty = with_type(ctx, e);
  // Gives small constants the general type: the literal 5, typed ShortInt until now, becomes
  // Integer. Cardinal is left alone because its stored value may be a wrapped negative number that
  // only the type explains.
  if (e.ty && e.value && e.value->kind() == ConstValue::Kind::Integer &&
      e.ty != builtin(ctx, kBuiltinCardinal))
    e.ty = builtin(ctx, kBuiltinInteger);
  return e;
}

std::pair<ConstValue, TyId> const_value_and_type(ExprContext &ctx, ExprValue e) {
  ConstValue value = e.value ? std::move(*e.value) : ConstValue::error();
  TyId ty = e.ty;
  // An expression without a type gets a placeholder type created in the current scope, so the
  // caller receives a type in this case too.
  if (!ty)
    ty = ctx.db().new_ty(types::Ty{TyData{TyData::Placeholder{}}, {}, ctx.scope_ty()});
  return {std::move(value), ty};
}

// The constant must be Boolean; a nonzero integer does not count as true.
bool is_true(const ExprValue &e) {
  return e.value && e.value->kind() == ConstValue::Kind::Boolean && e.value->as_boolean();
}

// ---- Conditional-mode intrinsics ----

bool declared(ExprContext &ctx, std::string_view name) {
  // The null start type makes the search begin at the current scope. A dotted name works too,
  // since the context splits it into parts when the arity is 0.
  return ctx.lookup({}, name, 0, LookupFlags::SearchUses).found;
}

ExprValue sizeof_expr(ExprContext &ctx, const ExprValue &e) {
  TyId ty = with_type(ctx, e);
  std::optional<uint32_t> size = ty ? ctx.size_of(ty) : std::nullopt;
  // An unknown size, or one above 2147483647, gives the error constant, and the type remains
  // Integer.
  ConstValue v = size && *size <= uint32_t{std::numeric_limits<int32_t>::max()}
                     ? ConstValue::integer(static_cast<int32_t>(*size))
                     : ConstValue::error();
  return constant(std::move(v), builtin(ctx, kBuiltinInteger));
}

// ---- Loops and overloads ----

TyId for_in_element_type(ExprContext &ctx, const ExprValue &collection) {
  Database &db = ctx.db();
  TyId ty = resolve(db, with_type(ctx, collection));
  if (!ty)
    return {};
  const TyData &d = data(db, ty);
  switch (d.tag()) {
  case Tag::Set: return d.get<TyData::Set>()->element;
  case Tag::Array: return d.get<TyData::Array>()->element;
  case Tag::String: return char_type(ctx, d.get<TyData::String>()->kind);
  case Tag::Object: {
    // An object is enumerated by pattern: the result type of GetEnumerator is searched for
    // Current, whose type is the element type. A missing link at any step gives null.
    LookupResult get = ctx.lookup(ty, "GetEnumerator", 0, LookupFlags::SearchUses);
    if (!get.found || !get.sym)
      return {};
    TyId routine = resolve(db, db.sym_ty(get.sym));
    ProcDefId def = routine ? db::ty_proc_def(db, routine) : ProcDefId();
    TyId enumerator = def ? resolve(db, db.proc_def_data(def).result) : TyId();
    if (!enumerator)
      return {};
    LookupResult current = ctx.lookup(enumerator, "Current", 0, LookupFlags::SearchUses);
    return current.found && current.sym ? db.sym_ty(current.sym) : TyId();
  }
  default: return {};
  }
}

// Strict: two equal ranks are not better than each other, which resolve_overload relies on to keep
// the earlier candidate.
bool conversion_better(Conversion a, Conversion b) { return rank_order(a) < rank_order(b); }

// Each candidate scores as badly as its worst argument, and the best score wins, the earlier
// candidate on a tie. For an Integer argument, an overload taking Integer scores Exact and beats
// one taking Double, which scores IntegerToFloat. With no arguments, the first candidate that
// accepts none wins. Returns nulls if nothing fits.
std::pair<SymId, TyId> resolve_overload(ExprContext &ctx, SymId first, TyId container,
                                        TypeArgsId type_args, std::span<const ExprValue> args) {
  Database &db = ctx.db();
  TypeArgsId context = generic_context(db, container, type_args);
  size_t n = args.size();
  Conversion best = Conversion::Incompatible;
  SymId winner;
  TyId winner_ty;
  uint32_t guard = 0;
  for (SymId cand = first; cand && ++guard < 65536; cand = db.sym_data(cand).kind.overload_next()) {
    // Written type arguments must match the candidate's parameter count; without them generic
    // candidates stay in the running.
    if (type_args && db::sym_type_param_count(db, cand) != type_arg_count(db, type_args))
      continue;
    TyId cand_ty = db.sym_ty(cand);
    ProcDefId def = cand_ty ? db::ty_proc_def(db, cand_ty) : ProcDefId();
    if (!def)
      continue;
    const types::ProcDef &pd = db.proc_def_data(def);
    // Both ends are inclusive: a routine with one required and one optional parameter accepts 1 to
    // 2 arguments.
    if (n < pd.arg_count.start || n > pd.arg_count.end)
      continue;
    Conversion score = Conversion::Exact;
    // The accepted count may exceed the declared parameters; arguments beyond them are not scored.
    size_t scored = std::min(n, pd.params.size());
    for (size_t i = 0; i < scored; ++i) {
      TyId param_ty = db.sym_ty(pd.params[i]);
      // A parameter without a type takes any argument and leaves the score alone, as does one
      // whose type is an error.
      if (!param_ty)
        continue;
      param_ty = substitute(db, resolve(db, param_ty), context);
      if (!param_ty || db::ty_is_error(db, param_ty))
        continue;
      const ExprValue &arg = args[i];
      Conversion rank;
      auto sig = db::ty_proc_signature(db, param_ty);
      // A routine passed to a procedural parameter is compared by signature and not called. In
      // other cases its result type is what must convert.
      if (arg.callable && arg.sym && sig) {
        rank = any_overload_fits(db, arg.sym, sig->first, sig->second) ? Conversion::Compatible
                                                                       : Conversion::Incompatible;
      } else {
        TyId arg_ty = with_type(ctx, arg);
        rank = arg_ty ? ty_conversion(db, param_ty, arg_ty) : Conversion::Incompatible;
      }
      // Keeps the worse of the two ranks, so one poor argument is not hidden by good ones.
      if (conversion_better(score, rank))
        score = rank;
      if (rank == Conversion::Incompatible)
        break;
    }
    // Since best starts at Incompatible and the test is strict, an incompatible candidate cannot
    // become the winner.
    if (conversion_better(score, best)) {
      best = score;
      winner = cand;
      winner_ty = cand_ty;
    }
  }
  if (!winner)
    return {};
  return {winner, substitute(db, winner_ty, context)};
}

} // namespace kestrine::sema
