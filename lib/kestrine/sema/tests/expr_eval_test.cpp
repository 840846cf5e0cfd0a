/*
 * Tests how expressions get a constant value, a type and a symbol, from single literals up to
 * overloaded calls on generic instances. Each test declares symbols through the ExprTest helpers,
 * passes ExprValue operands together with the shared ctx to the evaluator, and inspects the
 * ExprValue that comes back. Two outcomes without a usable constant are kept apart throughout: an
 * empty value, and a value that is present but is Error. Since lookups read ctx as it stands at
 * the time of the call, declarations and changes to the scope, the version or the self classes
 * have to come before the expressions that depend on them.
 */
#include "kestrine/sema/expr_eval.h"

#include <cmath>

#include "expr_fixture.h"
#include "support/log.h"

namespace kestrine::sema::testing {
namespace {

using Kind = ConstValue::Kind;

// Wraps a constant without giving it a type, so tests built on it show what the evaluator derives
// from the value alone.
ExprValue value(ConstValue v) {
  ExprValue e;
  e.value = std::move(v);
  return e;
}
ConstValue i32(int32_t v) { return ConstValue::integer(v); }
ConstValue i64(int64_t v) { return ConstValue::int64(v); }
ConstValue ext(double v) { return ConstValue::extended(v); }
ConstValue txt(std::string v) { return ConstValue::string(std::move(v)); }
ConstValue boolean(bool v) { return ConstValue::boolean(v); }
ConstValue err() { return ConstValue::error(); }

class ExprEval : public ExprTest {};

TEST_F(ExprEval, IntegerLiteralsTakeTheSmallestFittingType) {
  struct Row {
    std::string text;
    ConstValue value;
    BuiltinTypeEntry ty;
  };
  // At each width the signed type is tried before the unsigned one: 127 is a ShortInt, 200 a Byte,
  // 256 a SmallInt and 65535 a Word. The value keeps only the bits, so 4294967295 is stored as -1
  // and its type Cardinal is what tells it from a real -1. The same holds for the largest UInt64
  // in 64 bits. A literal too big for 64 bits gives Error but still has a type, Integer.
  const Row rows[] = {
      {"0", i32(0), kBuiltinShortInt},
      {"127", i32(127), kBuiltinShortInt},
      {"200", i32(200), kBuiltinByte},
      {"256", i32(256), kBuiltinSmallInt},
      {"$FFFF", i32(65535), kBuiltinWord},
      {"65536", i32(65536), kBuiltinInteger},
      {"4294967295", i32(-1), kBuiltinCardinal},
      {"4294967296", i64(4294967296), kBuiltinInt64},
      {"$FFFFFFFFFFFFFFFF", i64(-1), kBuiltinUInt64},
      {"99999999999999999999", err(), kBuiltinInteger},
  };
  for (const Row &row : rows) {
    ExprValue e = integer(row.text);
    // Must be an ASSERT, because the next line dereferences the optional value.
    ASSERT_TRUE(e.value) << row.text;
    EXPECT_TRUE(identical(*e.value, row.value)) << row.text << ": " << e.value->debug();
    EXPECT_EQ(e.ty, t(row.ty)) << row.text;
    EXPECT_EQ(e.form, ExprForm::Value);
  }
}

TEST_F(ExprEval, OtherLiterals) {
  struct Row {
    LiteralKind kind;
    std::string text;
    ConstValue value;
    BuiltinTypeEntry ty;
  };
  // A string literal of exactly one character is a Char, and characters are counted, not bytes:
  // #$20AC takes three bytes in UTF-8 but is still one Char. The empty literal is therefore a
  // String. Malformed literals keep the type of their kind and only their value turns into Error.
  const Row rows[] = {
      {LiteralKind::Real, "1.5e3", ext(1500), kBuiltinExtended},
      {LiteralKind::Real, "1.5x", err(), kBuiltinExtended},
      {LiteralKind::String, "'x'", txt("x"), kBuiltinChar},
      {LiteralKind::String, "#$20AC", txt("\u20AC"), kBuiltinChar},
      {LiteralKind::String, "'xy'", txt("xy"), kBuiltinString},
      {LiteralKind::String, "''", txt(""), kBuiltinString},
      {LiteralKind::String, "'open", err(), kBuiltinString},
      {LiteralKind::Nil, "nil", i64(0), kBuiltinPointer},
  };
  for (const Row &row : rows) {
    ExprValue e = lit(row.kind, row.text);
    ASSERT_TRUE(e.value) << row.text;
    EXPECT_TRUE(identical(*e.value, row.value)) << row.text << ": " << e.value->debug();
    EXPECT_EQ(e.ty, t(row.ty)) << row.text;
  }
}

// Operands of different width meet in the wider kind: 2147483647 plus an Int64 1 gives 2147483648,
// while the same sum in 32 bits wraps to the smallest Integer. Divide works in reals, so 7 / 2 is
// 3.5 and 1 / 0 is infinity. Div and Mod work on integers and give Error for a zero divisor, and
// also for the smallest value by -1, whose quotient does not fit.
TEST_F(ExprEval, FoldsEachOperatorFamily) {
  struct Row {
    const char *what;
    BinaryOp op;
    ConstValue a, b, want;
  };
  // The side matters for NaN: on the left it counts as greater than 1, on the right the comparison
  // is false.
  const double nan = std::nan("");
  // Div truncates toward zero, so -7 div 2 is -3, and Mod takes the sign of the left operand: 7
  // mod -2 is 1, -7 mod 2 is -1. Comparing kinds that have no common order yields false, not
  // Error, whichever way the operator points. Shift counts are reduced by the width of the left
  // operand: 1 shl 33 in 32 bits is 1 shl 1, which is 2, whereas an Int64 is really shifted by 40.
  const Row rows[] = {
      {"wrapping add", BinaryOp::Add, i32(2147483647), i32(1), i32(-2147483647 - 1)},
      {"widening add", BinaryOp::Add, i32(2147483647), i64(1), i64(2147483648)},
      {"real add", BinaryOp::Add, i32(1), ext(0.5), ext(1.5)},
      {"concatenation", BinaryOp::Add, txt("a"), txt("b"), txt("ab")},
      {"string plus number", BinaryOp::Add, txt("a"), i32(1), err()},
      {"subtract", BinaryOp::Subtract, i32(5), i32(7), i32(-2)},
      {"multiply", BinaryOp::Multiply, i64(3), i32(4), i64(12)},
      {"divide", BinaryOp::Divide, i32(7), i32(2), ext(3.5)},
      {"divide by zero", BinaryOp::Divide, i32(1), i32(0), ext(INFINITY)},
      {"div", BinaryOp::Div, i32(-7), i32(2), i32(-3)},
      {"div Int64", BinaryOp::Div, i64(7), i32(2), i64(3)},
      {"div by zero", BinaryOp::Div, i32(7), i32(0), err()},
      {"div by Int64 zero", BinaryOp::Div, i32(7), i64(0), err()},
      {"div smallest by -1", BinaryOp::Div, i32(-2147483647 - 1), i32(-1), err()},
      {"div smallest Int64 by -1", BinaryOp::Div, i64(INT64_MIN), i32(-1), err()},
      {"div of reals", BinaryOp::Div, ext(7), i32(2), err()},
      {"mod", BinaryOp::Mod, i32(7), i32(-2), i32(1)},
      {"mod negative", BinaryOp::Mod, i32(-7), i32(2), i32(-1)},
      {"mod by zero", BinaryOp::Mod, i32(7), i32(0), err()},
      {"mod smallest by -1", BinaryOp::Mod, i32(-2147483647 - 1), i32(-1), err()},
      {"equal across variants", BinaryOp::Equal, i32(1), ext(1.0), boolean(true)},
      {"number is no string", BinaryOp::Equal, i32(1), txt("1"), boolean(false)},
      {"strings by case", BinaryOp::NotEqual, txt("abc"), txt("ABC"), boolean(true)},
      {"strings by bytes", BinaryOp::Less, txt("a"), txt("b"), boolean(true)},
      {"prefix is less", BinaryOp::LessOrEqual, txt("ab"), txt("abc"), boolean(true)},
      {"incomparable less", BinaryOp::Less, i32(1), txt("a"), boolean(false)},
      {"incomparable greater", BinaryOp::GreaterOrEqual, i32(1), txt("a"), boolean(false)},
      {"Booleans are unordered", BinaryOp::Less, boolean(true), boolean(false), boolean(false)},
      {"NaN on the left is greatest", BinaryOp::Greater, ext(nan), i32(1), boolean(true)},
      {"NaN on the right is incomparable", BinaryOp::LessOrEqual, i32(1), ext(nan), boolean(false)},
      {"real versus integer", BinaryOp::GreaterOrEqual, ext(36.0), i32(35), boolean(true)},
      {"and of Booleans", BinaryOp::And, boolean(true), boolean(false), boolean(false)},
      {"or of integers", BinaryOp::Or, i32(12), i32(3), i32(15)},
      {"xor widening", BinaryOp::Xor, i32(-1), i64(1), i64(-2)},
      {"and of mixed kinds", BinaryOp::And, boolean(true), i32(1), err()},
      {"shl modulo 32", BinaryOp::Shl, i32(1), i32(33), i32(2)},
      {"shl of Int64", BinaryOp::Shl, i64(1), i32(40), i64(int64_t{1} << 40)},
      {"shl of a real", BinaryOp::Shl, ext(1), i32(1), err()},
      {"shr", BinaryOp::Shr, i32(16), i32(2), i32(4)},
      {"in is not folded", BinaryOp::In, i32(1), i32(1), err()},
      {"is is not folded", BinaryOp::Is, i32(1), i32(1), err()},
  };
  for (const Row &row : rows) {
    ExprValue r = binary_expr(ctx, row.op, value(row.a), value(row.b));
    ASSERT_TRUE(r.value) << row.what;
    EXPECT_TRUE(identical(*r.value, row.want)) << row.what << ": " << r.value->debug();
  }
}

TEST_F(ExprEval, BinaryResultTypes) {
  ExprValue x = typed_value(t(kBuiltinInteger)); // a variable: no value
  // An operand without a value makes the sum an Error value, not an empty one, yet the result type
  // is still worked out from the operand types.
  ExprValue r = binary_expr(ctx, BinaryOp::Add, x, integer("1"));
  EXPECT_TRUE(r.value && r.value->is_error());
  EXPECT_EQ(r.ty, t(kBuiltinInteger));
  EXPECT_EQ(binary_expr(ctx, BinaryOp::Less, integer("1"), integer("2")).ty, t(kBuiltinBoolean));
  // A comparison is Boolean whatever its operands are, even if the right one has neither value nor
  // type.
  EXPECT_EQ(binary_expr(ctx, BinaryOp::NotIn, integer("1"), ExprValue{}).ty, t(kBuiltinBoolean));
  // The result of As takes its type from the right operand, the target of the cast.
  EXPECT_EQ(binary_expr(ctx, BinaryOp::As, x, typed_value(t(kBuiltinString))).ty,
            t(kBuiltinString));
  EXPECT_EQ(binary_expr(ctx, BinaryOp::Add, ExprValue{}, x).ty,
            t(kBuiltinInteger)); // right's without left's
}

TEST_F(ExprEval, UnaryMinusRetypesIntegers) {
  struct Row {
    ConstValue operand, want;
    BuiltinTypeEntry ty;
  };
  // The type is chosen afresh from the negated value, not taken from the operand: 128 becomes
  // -128, which fits ShortInt, but 200 becomes -200, which needs SmallInt. The smallest Integer
  // wraps to itself, and its type Cardinal reflects the true result 2147483648. Int64 operands
  // stay Int64 however small they are, and the smallest one gives Error instead of wrapping.
  const Row rows[] = {
      {i32(5), i32(-5), kBuiltinShortInt},
      {i32(128), i32(-128), kBuiltinShortInt},
      {i32(200), i32(-200), kBuiltinSmallInt},
      {i32(-200), i32(200), kBuiltinByte},
      {i32(-40000), i32(40000), kBuiltinWord},
      {i32(100000), i32(-100000), kBuiltinInteger},
      {i32(-2147483647 - 1), i32(-2147483647 - 1), kBuiltinCardinal},
      {i64(5), i64(-5), kBuiltinInt64},
      {i64(INT64_MIN), err(), kBuiltinInt64},
      {ext(1.5), ext(-1.5), kBuiltinExtended},
      {txt("a"), err(), kBuiltinAbsent},
  };
  for (const Row &row : rows) {
    ExprValue r = unary_expr(ctx, UnaryOp::Minus, value(row.operand));
    ASSERT_TRUE(r.value) << row.operand.debug();
    EXPECT_TRUE(identical(*r.value, row.want)) << row.operand.debug() << ": " << r.value->debug();
    EXPECT_EQ(r.ty, t(row.ty)) << row.operand.debug();
  }
  // With no value to choose a type from, minus falls back to Absent and drops the Integer type of
  // its operand, unlike the binary Add above.
  ExprValue var = unary_expr(ctx, UnaryOp::Minus, typed_value(t(kBuiltinInteger)));
  EXPECT_TRUE(var.value && var.value->is_error());
  EXPECT_EQ(var.ty, t(kBuiltinAbsent));
}

TEST_F(ExprEval, OtherUnaryOperators) {
  // On integers Not flips every bit, so 0 becomes -1, and the operand's type is kept.
  ExprValue n = unary_expr(ctx, UnaryOp::Not, integer("0"));
  EXPECT_TRUE(identical(*n.value, i32(-1)));
  EXPECT_EQ(n.ty, t(kBuiltinShortInt));
  EXPECT_TRUE(
      identical(*unary_expr(ctx, UnaryOp::Not, value(boolean(true))).value, boolean(false)));
  // Not leaves a missing value missing, where minus turns it into Error.
  EXPECT_FALSE(unary_expr(ctx, UnaryOp::Not, typed_value(t(kBuiltinBoolean))).value);
  // An address is typed but is never a constant here, even when its operand is one.
  ExprValue a = unary_expr(ctx, UnaryOp::AddressOf, integer("1"));
  EXPECT_FALSE(a.value);
  EXPECT_EQ(a.ty, t(kBuiltinPointer));
  EXPECT_TRUE(identical(*unary_expr(ctx, UnaryOp::Plus, integer("3")).value, i32(3)));
}

TEST_F(ExprEval, ConditionalDirectiveIntrinsics) {
  SymId foo = variable("Foo", t(kBuiltinInteger));
  (void)foo;
  // {$IF CompilerVersion >= 35}
  auto compiler_version_at_least = [&](double version) {
    // The version is read from ctx during the lookup, so it must be set before name is called. It
    // stays changed after the lambda returns.
    ctx.version = version;
    return is_true(
        binary_expr(ctx, BinaryOp::GreaterOrEqual, name("CompilerVersion", true), integer("35")));
  };
  // Has to run before the declaration below: CompilerVersion needs a symbol in scope even in
  // conditional mode. Since the symbol declared next has no constant of its own, the results for
  // 36 and 34 can only come from ctx.version.
  EXPECT_FALSE(name_expr(ctx, nullptr, "CompilerVersion", false, {}, true, false,
                         true));                    // not declared here
  variable("CompilerVersion", t(kBuiltinExtended)); // a variable without constant value
  EXPECT_TRUE(compiler_version_at_least(36.0));
  EXPECT_FALSE(compiler_version_at_least(34.0));
  // The intrinsic names come before lookup, only in conditional mode and as first names.
  EXPECT_EQ(name("sizeof", true).form, ExprForm::SizeOf);
  EXPECT_EQ(name("DECLARED", true).form, ExprForm::Declared);
  EXPECT_EQ(name("Defined", true).form, ExprForm::Defined);
  // The same name with conditional mode off goes through ordinary lookup and finds nothing.
  EXPECT_FALSE(name_expr(ctx, nullptr, "Defined", false, {}, false, false, true));
  EXPECT_TRUE(declared(ctx, "foo"));
  EXPECT_FALSE(declared(ctx, "Bar"));
  EXPECT_TRUE(is_true(boolean_expr(ctx, true)));
  // {$IF SizeOf(Integer) = 4}; a type of unknown size gives Error, so the test is false.
  ExprValue size = sizeof_expr(ctx, name("Integer"));
  EXPECT_TRUE(identical(*size.value, i32(4)));
  EXPECT_EQ(size.ty, t(kBuiltinInteger));
  EXPECT_TRUE(is_true(binary_expr(ctx, BinaryOp::Equal, size, integer("4"))));
  // Word has no known size in this setup. The Error passes into the comparison, which is_true then
  // treats as false, so a condition on an unknown size is not met.
  ExprValue unknown = sizeof_expr(ctx, name("Word"));
  EXPECT_TRUE(unknown.value->is_error());
  EXPECT_FALSE(is_true(binary_expr(ctx, BinaryOp::Equal, unknown, integer("2"))));
  EXPECT_TRUE(sizeof_expr(ctx, ExprValue{}).value->is_error());
  // {$IF 'a' < 'b'} and {$IF 1 < 'a'}
  EXPECT_TRUE(is_true(binary_expr(ctx, BinaryOp::Less, str("'a'"), str("'b'"))));
  EXPECT_FALSE(is_true(binary_expr(ctx, BinaryOp::Less, integer("1"), str("'a'"))));
  // Only a Boolean true counts. A nonzero integer or a missing value is not converted.
  EXPECT_FALSE(is_true(integer("1")));
  EXPECT_FALSE(is_true(ExprValue{}));
}

TEST_F(ExprEval, NamesCarryConstantValuesAndTypes) {
  SymId max =
      db::testing::make_sym(db, "MaxCount", SymKind::constant(i32(10)), unit.sym, t(kBuiltinByte));
  ctx.scope.insert_replace("MaxCount", 0, max);
  // Declared as a plain variable with no constant attached, so the value true found below is
  // supplied by the name lookup itself.
  SymId truth = db::testing::make_sym(db, "True", SymKind::simple(SymKind::Tag::Var), unit.sym,
                                      t(kBuiltinBoolean));
  ctx.scope.insert_replace("True", 0, truth);
  ExprValue m = name("maxcount");
  EXPECT_EQ(m.sym, max);
  EXPECT_TRUE(identical(*m.value, i32(10)));
  // Reading the name keeps the declared Byte. Widening to Integer happens only in the separate
  // typed_expr step.
  EXPECT_EQ(m.ty, t(kBuiltinByte));
  EXPECT_EQ(typed_expr(ctx, m).ty, t(kBuiltinInteger)); // small constants widen
  EXPECT_TRUE(identical(*name("TRUE").value, boolean(true)));
  EXPECT_FALSE(name_expr(ctx, nullptr, "Missing", false, {}, false, false, true));
  // A constant declaration: a missing value is Error, a missing type a placeholder.
  auto [v, ty] = const_value_and_type(ctx, ExprValue{});
  EXPECT_TRUE(v.is_error());
  EXPECT_EQ(db.ty_data(ty).data.tag(), TyData::Tag::Placeholder);
  // The placeholder belongs to the unit in ctx, which gives the untyped constant a scope of its
  // own.
  EXPECT_EQ(db.ty_data(ty).scope, unit.ty);
}

TEST_F(ExprEval, MembersAndConstructors) {
  TyId cls = object("TFoo");
  SymId field =
      db::testing::make_sym(db, "FCount", SymKind::field(false), type_sym(cls), t(kBuiltinInteger));
  def_of(cls).members.insert_replace("FCount", 0, field);
  // No result type is given for the constructor, so the type of the Create expression has to come
  // from the class it is called on.
  routine("Create", {}, {}, false, &def_of(cls).members, MethodKind::Constructor, type_sym(cls));
  routine("GetName", {}, t(kBuiltinString), false, &def_of(cls).members, MethodKind::Function,
          type_sym(cls));
  ExprValue foo = name("TFoo");
  ExprValue created = name_expr(ctx, &foo, "Create", false, {}, false, false, true).value();
  EXPECT_EQ(created.ty, cls);
  EXPECT_TRUE(is_constructor_expr(ctx, created));
  ExprValue obj = typed_value(cls);
  ExprValue count = name_expr(ctx, &obj, "fcount", false, {}, false, false, true).value();
  EXPECT_EQ(count.sym, field);
  EXPECT_EQ(count.container, cls);
  EXPECT_EQ(count.ty, t(kBuiltinInteger));
  ExprValue get = name_expr(ctx, &obj, "GetName", false, {}, false, false, true).value();
  // Naming a routine does not call it: the expression is callable and its own type stays empty.
  // expr_type then answers with the result type, as for a call without arguments, and so agrees
  // with call_expr.
  EXPECT_TRUE(get.callable);
  EXPECT_FALSE(get.ty);
  EXPECT_EQ(expr_type(ctx, get), t(kBuiltinString));
  EXPECT_EQ(call_expr(ctx, get, {}).ty, t(kBuiltinString));
  // A member of something without a type does not resolve; nor does a missing member.
  ExprValue untyped;
  EXPECT_FALSE(name_expr(ctx, &untyped, "FCount", false, {}, false, false, true));
  EXPECT_FALSE(name_expr(ctx, &obj, "Missing", false, {}, false, false, true));
  // The dynamic-array constructor.
  ExprValue arr = typed_value(anon(TyData{TyData::Array{{}, t(kBuiltinInteger)}}));
  // A dynamic array has no member table, so Create is recognised from the array type and returns
  // that same type.
  EXPECT_EQ(name_expr(ctx, &arr, "Create", false, {}, false, false, true)->ty, arr.ty);
  EXPECT_EQ(expr_type(ctx, ExprValue{}), t(kBuiltinAbsent));
}

TEST_F(ExprEval, TypecastsKeepTheValue) {
  ExprValue arg = integer("65");
  // Calling a type name is a cast: the result takes the type of the callee while the constant 65
  // passes through unchanged.
  ExprValue cast = call_expr(ctx, name("Byte"), std::span(&arg, 1));
  EXPECT_TRUE(identical(*cast.value, i32(65)));
  EXPECT_EQ(cast.ty, t(kBuiltinByte));
  ExprValue s = call_expr(ctx, string_type_expr(ctx), std::span(&arg, 1));
  EXPECT_EQ(s.ty, t(kBuiltinString)); // no symbol: the callee unchanged
}

class Overloads : public ExprTest {
protected:
  // Returns the symbol that call_expr settled on, which lets tests compare it directly with the
  // overload they expect. The name is looked up at each call, so overloads must be declared first.
  SymId call(std::string_view routine_name, std::vector<ExprValue> args) {
    return call_expr(ctx, name(routine_name), args).sym;
  }
};

// Each routine name has two overloads that both accept the argument with different conversions. F
// and G declare the same pair in opposite order, so the position of a declaration can't explain
// the choice. The literals matter too: 5 is a ShortInt, which has to be converted even for the
// Integer parameter, while 200 is already a Byte and matches K exactly.
TEST_F(Overloads, RanksByTheOrderOfConversionsNotTheirCodes) {
  // Declared in both orders: Compatible beats IntegerToFloat.
  SymId f_double = routine("F", {{"X", t(kBuiltinDouble)}}, t(kBuiltinDouble), true);
  SymId f_int = routine("F", {{"X", t(kBuiltinInteger)}}, t(kBuiltinInteger), true);
  SymId g_int = routine("G", {{"X", t(kBuiltinInteger)}}, t(kBuiltinInteger), true);
  SymId g_double = routine("G", {{"X", t(kBuiltinDouble)}}, t(kBuiltinDouble), true);
  // Convert beats Variant.
  SymId h_string = routine("H", {{"X", t(kBuiltinString)}}, {}, true);
  routine("H", {{"X", t(kBuiltinVariant)}}, {}, true);
  // Exact beats Compatible.
  SymId k_byte = routine("K", {{"X", t(kBuiltinByte)}}, {}, true);
  routine("K", {{"X", t(kBuiltinInteger)}}, {}, true);
  EXPECT_EQ(call("F", {integer("5")}), f_int);
  EXPECT_EQ(call("G", {integer("5")}), g_int);
  EXPECT_EQ(call("G", {lit(LiteralKind::Real, "0.5")}), g_double);
  EXPECT_EQ(call("H", {str("'c'")}), h_string);
  EXPECT_EQ(call("K", {integer("200")}), k_byte);
  ExprValue result = call_expr(ctx, name("F"), std::vector<ExprValue>{integer("5")});
  // The type of the call follows the chosen overload, so it is Integer and not the Double of the
  // first declaration.
  EXPECT_EQ(result.ty, t(kBuiltinInteger));
  (void)f_double;
}

TEST_F(Overloads, EqualRanksPickTheLastDeclared) {
  routine("F", {{"X", t(kBuiltinInteger)}}, {}, true);
  SymId last = routine("F", {{"X", t(kBuiltinInt64)}}, {}, true);
  // The ShortInt 5 converts equally well to Integer and Int64. The narrower parameter gets no
  // preference, and the later declaration wins the tie.
  EXPECT_EQ(call("F", {integer("5")}), last);
}

TEST_F(Overloads, VarParametersRankByTypeAndDefaultsWidenTheCount) {
  SymId by_var = routine("F", {{"X", t(kBuiltinInteger), ParamModifier::Var}}, {}, true);
  // The default for Y lets this overload take one or two arguments, and both counts are tried
  // below.
  SymId two = routine(
      "F", {{"X", t(kBuiltinString)}, {"Y", t(kBuiltinInteger), ParamModifier::None, i32(0)}}, {},
      true);
  TyId ints = anon(TyData{TyData::Array{{}, t(kBuiltinInteger)}});
  EXPECT_EQ(call("F", {typed_value(t(kBuiltinInteger))}), by_var);
  EXPECT_EQ(call("F", {str("'ab'")}), two);
  EXPECT_EQ(call("F", {str("'ab'"), integer("1")}), two);
  // An incompatible argument rules a candidate out.
  std::vector<ExprValue> arr = {typed_value(ints)};
  // An array fits neither Integer nor String, and the failure is reported as an empty symbol and
  // type, so callers have to test the pair before using it.
  EXPECT_EQ(resolve_overload(ctx, name("F").sym, {}, {}, arr), (std::pair<SymId, TyId>{}));
}

TEST_F(Overloads, NoFitLogsAndLeavesTheCallUntyped) {
  SymId first = routine("F", {{"X", t(kBuiltinInteger)}}, t(kBuiltinInteger), true);
  routine("F", {{"X", t(kBuiltinInteger)}, {"Y", t(kBuiltinInteger)}}, t(kBuiltinInteger), true);
  auto sink = std::make_shared<TestLogSink>();
  set_log_sink(sink);
  // Three arguments exceed the longest overload, and the empty list below falls short of the
  // shortest. Each failing call logs one message, which makes the count of 2.
  ExprValue none =
      call_expr(ctx, name("F"), std::vector<ExprValue>{integer("1"), integer("2"), integer("3")});
  ExprValue few = call_expr(ctx, name("F"), std::vector<ExprValue>{});
  // The sink is global, so it must be removed again or it would receive the messages of later
  // tests.
  set_log_sink(nullptr);
  EXPECT_FALSE(none.ty);
  // Only the names are compared, which leaves open which of the two F symbols the failed call
  // carries.
  EXPECT_EQ(db.sym_data(none.sym).name, db.sym_data(first).name);
  EXPECT_FALSE(few.ty);
  EXPECT_EQ(sink->count_containing("No overload found for "), 2u);
}

TEST_F(Overloads, RoutineArgumentsMatchProceduralParameters) {
  // Parameters are matched by type and not by name: the fitting Handler calls its parameter B, the
  // callback type calls it A. The argument is itself overloaded, and one matching overload is
  // enough, although the first one declared takes a string.
  TyId callback = proc_type({{"A", t(kBuiltinInteger)}}, {});
  SymId takes_callback = routine("Run", {{"P", callback}}, {}, true);
  routine("Run", {{"P", t(kBuiltinString)}}, {}, true);
  routine("Handler", {{"A", t(kBuiltinString)}}, {}, true);
  routine("Handler", {{"B", t(kBuiltinInteger)}}, {}, true); // one overload fits
  EXPECT_EQ(call("Run", {name("Handler")}), takes_callback);
}

TEST_F(ExprEval, IndexesDereferencesAndForIn) {
  TyId ints = anon(TyData{TyData::Array{{}, t(kBuiltinInteger)}});
  TyId matrix = anon(TyData{TyData::Array{{}, ints}});
  // Each index removes one array layer. Two indexes lead from the matrix through its rows to
  // Integer, but on the plain array the second one finds an Integer, which can't be indexed, and
  // the type ends up empty.
  ExprValue idx[2] = {integer("0"), integer("1")};
  EXPECT_EQ(index_expr(ctx, typed_value(matrix), std::span(idx, 2)).ty, t(kBuiltinInteger));
  EXPECT_EQ(index_expr(ctx, typed_value(ints), std::span(idx, 2)).ty, TyId());
  EXPECT_EQ(index_expr(ctx, typed_value(t(kBuiltinString)), std::span(idx, 1)).ty,
            t(kBuiltinWideChar));
  EXPECT_EQ(index_expr(ctx, typed_value(t(kBuiltinAnsiString)), std::span(idx, 1)).ty,
            t(kBuiltinAnsiChar));
  EXPECT_EQ(index_expr(ctx, typed_value(t(kBuiltinPChar)), std::span(idx, 1)).ty, t(kBuiltinChar));
  EXPECT_EQ(index_expr(ctx, typed_value(t(kBuiltinVariant)), std::span(idx, 1)).ty,
            t(kBuiltinVariant));
  EXPECT_EQ(index_expr(ctx, typed_value(t(kBuiltinInteger)), std::span(idx, 1)).ty, TyId());
  EXPECT_EQ(deref_expr(ctx, typed_value(t(kBuiltinPChar))).ty, t(kBuiltinChar));
  EXPECT_EQ(deref_expr(ctx, typed_value(t(kBuiltinInteger))).ty, TyId());

  // A default array property declared by the ancestor, redeclared with override.
  TyId list = object("TList");
  TyId derived = object("TDerivedList", list);
  // Adds Items to a class and marks it as the default property. With a result type the property is
  // typed as a function from the index to that result; without one it is Absent, as for a
  // redeclaration that repeats only the name.
  auto property = [&](TyId owner, TyId result, bool override_flag) {
    SymId p = db::new_sym(db, "Items", SymKind::property(false), Visibility::Public,
                          override_flag ? types::kSymOverride : SymFlags(0), {}, type_sym(owner));
    db.set_sym_ty(
        p, result
               ? anon(TyData{TyData::Proc{
                     {}, signature(MethodKind::Function, {{"I", t(kBuiltinInteger)}}, result, p)}})
               : t(kBuiltinAbsent));
    def_of(owner).members.insert_replace("Items", 0, p);
    def_of(owner).default_property = p;
  };
  property(list, t(kBuiltinString), false);
  EXPECT_EQ(index_expr(ctx, typed_value(list), std::span(idx, 1)).ty, t(kBuiltinString));
  // Checked while the derived class has no property of its own, so the search must climb to TList.
  EXPECT_EQ(index_expr(ctx, typed_value(derived), std::span(idx, 1)).ty, t(kBuiltinString));
  // Now the search stops at a property without a type, and the String must still be found through
  // the one it overrides.
  property(derived, {}, true);
  EXPECT_EQ(index_expr(ctx, typed_value(derived), std::span(idx, 1)).ty, t(kBuiltinString));

  // for X in S: sets, arrays, strings and enumerators.
  TyId set = anon(TyData{TyData::Set{t(kBuiltinByte)}});
  EXPECT_EQ(for_in_element_type(ctx, typed_value(set)), t(kBuiltinByte));
  EXPECT_EQ(for_in_element_type(ctx, typed_value(ints)), t(kBuiltinInteger));
  EXPECT_EQ(for_in_element_type(ctx, typed_value(t(kBuiltinString))), t(kBuiltinWideChar));
  TyId enumerator = object("TEnumerator");
  SymId current = db::new_sym(db, "Current", SymKind::property(false), Visibility::Public, 0,
                              t(kBuiltinInteger), type_sym(enumerator));
  def_of(enumerator).members.insert_replace("Current", 0, current);
  TyId collection = object("TCollection");
  // Must precede the declaration of GetEnumerator, since the same class is expected to have no
  // element type before it and Integer after it.
  EXPECT_EQ(for_in_element_type(ctx, typed_value(collection)), TyId());
  routine("GetEnumerator", {}, enumerator, false, &def_of(collection).members, MethodKind::Function,
          type_sym(collection));
  // The element type is reached in two steps: the result of GetEnumerator is TEnumerator, and the
  // type of its Current property is Integer.
  EXPECT_EQ(for_in_element_type(ctx, typed_value(collection)), t(kBuiltinInteger));
  EXPECT_EQ(for_in_element_type(ctx, typed_value(t(kBuiltinInteger))), TyId());
}

TEST_F(ExprEval, InheritedFindsTheAncestorsMember) {
  TyId base = object("TBase");
  TyId derived = object("TDerived", base);
  SymId base_run = routine("Run", {}, t(kBuiltinInteger), false, &def_of(base).members,
                           MethodKind::Function, type_sym(base));
  SymId own_run = routine("Run", {}, t(kBuiltinInteger), false, &def_of(derived).members,
                          MethodKind::Function, type_sym(derived));
  // Outside a class there is no ancestor to search, so the result has no symbol.
  EXPECT_FALSE(inherited_expr(ctx).sym);
  // Pairs the class with the type of the routine being compiled, which is all the lookup is given
  // to arrive at Run. It must begin above TDerived, or it would return own_run.
  ctx.selves = {SelfScope{derived, db.sym_ty(own_run)}};
  ExprValue e = inherited_expr(ctx);
  EXPECT_EQ(e.sym, base_run);
  EXPECT_EQ(e.container, base);
}

TEST_F(ExprEval, ConditionalExpressionsAndSetsCarryNoValue) {
  // Even a constant true condition is not folded. The type comes from the first branch, and from
  // the second only if the first has none.
  ExprValue c = if_expr(ctx, value(boolean(true)), integer("1"), str("'a'"));
  EXPECT_FALSE(c.value);
  EXPECT_EQ(c.ty, t(kBuiltinShortInt));
  EXPECT_EQ(if_expr(ctx, ExprValue{}, ExprValue{}, str("'a'")).ty, t(kBuiltinChar));
  ExprValue elems[1] = {integer("1")};
  ExprValue set = set_expr(elems);
  EXPECT_FALSE(set.value);
  EXPECT_FALSE(set.ty);
}

} // namespace
} // namespace kestrine::sema::testing

namespace kestrine::sema::testing {
namespace {

TEST_F(ExprEval, MembersOfAGenericInstanceAreSubstituted) {
  // TBox<T> = class Value: T; function Get: T; procedure Put(X: T) / Put(X: string; Y: Integer = 0)
  TyId box = object("TBox");
  TyData::TypeParam param;
  // The ordinal is the position in the argument list of an instance, so 0 stands for its first
  // type argument.
  param.ordinal = 0;
  TyId t_param = anon(TyData{param});
  SymId value_field =
      db::testing::make_sym(db, "Value", SymKind::field(false), type_sym(box), t_param);
  SymTable &members = def_of(box).members;
  members.insert_replace("Value", 0, value_field);
  routine("Get", {}, t_param, false, &members, MethodKind::Function, type_sym(box));
  SymId put_t =
      routine("Put", {{"X", t_param}}, {}, true, &members, MethodKind::Procedure, type_sym(box));
  SymId put_s = routine(
      "Put", {{"X", t(kBuiltinString)}, {"Y", t(kBuiltinInteger), ParamModifier::None, i32(0)}}, {},
      true, &members, MethodKind::Procedure, type_sym(box));
  TypeArgsId of_integer = db.intern_type_args(types::TypeArgs{{t(kBuiltinInteger)}});
  // The instance shares the definition of TBox and adds only its arguments. Members therefore
  // remain declared with T, and Integer has to be put in when they are looked up through boxed.
  ExprValue boxed =
      typed_value(anon(TyData{TyData::Object{of_integer, db::ty_object_def(db, box)}}));

  EXPECT_EQ(name_expr(ctx, &boxed, "Value", false, {}, false, false, true)->ty, t(kBuiltinInteger));
  ExprValue get = *name_expr(ctx, &boxed, "Get", false, {}, false, false, true);
  EXPECT_EQ(expr_type(ctx, get), t(kBuiltinInteger));
  ExprValue put = *name_expr(ctx, &boxed, "Put", false, {}, false, false, true);
  // Once T is replaced by Integer, 5 fits only the first Put. The string 'ab' fits only the
  // second, whose default covers the missing Y.
  EXPECT_EQ(call_expr(ctx, put, std::vector<ExprValue>{integer("5")}).sym, put_t);
  EXPECT_EQ(call_expr(ctx, put, std::vector<ExprValue>{str("'ab'")}).sym, put_s);
  // Without the instance as container T stays a type parameter, which no integer fits.
  EXPECT_FALSE(resolve_overload(ctx, put.sym, {}, {}, std::vector<ExprValue>{integer("5")}).first);
}

} // namespace
} // namespace kestrine::sema::testing

namespace kestrine::sema::testing {
namespace {

TEST_F(ExprEval, CallingAGenericMethodReferenceValueSubstitutesItsArguments) {
  // TFunc<TResult> = reference to function: TResult; var F: TFunc<Integer>
  TyId func = object("TFunc", {}, {}, ObjectKind::Interface, ObjectDef::kMethodReference);
  TyData::TypeParam param;
  param.ordinal = 0;
  // The reference is called through this method. Its result is the bare type parameter, so Integer
  // can only come from the arguments of the variable's own type.
  routine("Invoke", {}, anon(TyData{param}), false, &def_of(func).members, MethodKind::Function,
          type_sym(func));
  TypeArgsId of_integer = db.intern_type_args(types::TypeArgs{{t(kBuiltinInteger)}});
  variable("F", anon(TyData{TyData::Object{of_integer, db::ty_object_def(db, func)}}));
  ExprValue f = name("F");
  EXPECT_TRUE(f.callable);
  EXPECT_EQ(expr_type(ctx, f), t(kBuiltinInteger));
}

} // namespace
} // namespace kestrine::sema::testing

namespace kestrine::sema::testing {
namespace {

TEST_F(ExprEval, CompilerVersionFollowsTheUnitsOptionsOverSystems) {
  db::testing::UnitFixture system = db::testing::make_unit(db, "System");
  SymId declared = db::testing::make_sym(db, "CompilerVersion", SymKind::constant(ext(36.0)),
                                         system.sym, t(kBuiltinExtended));
  ctx.scope.insert_replace("CompilerVersion", 0, declared);
  // Set apart from the declared 36 on purpose: with 34 the test for at least 35 fails, with the
  // declared value it would pass. Only the value is replaced, and the expression still refers to
  // the declared symbol.
  ctx.version = 34.0;
  ExprValue v = name("CompilerVersion", true);
  EXPECT_EQ(v.sym, declared);
  EXPECT_TRUE(identical(*v.value, ext(34.0)));
  EXPECT_FALSE(is_true(binary_expr(ctx, BinaryOp::GreaterOrEqual, v, integer("35"))));
  // A constant of that name in another unit keeps its own value.
  SymId own = db::testing::make_sym(db, "CompilerVersion", SymKind::constant(ext(1.0)), unit.sym,
                                    t(kBuiltinExtended));
  // Replaces the System entry under the same name, so the lookup now reaches the symbol of the
  // unit under test.
  ctx.scope.insert_replace("CompilerVersion", 0, own);
  EXPECT_TRUE(identical(*name("CompilerVersion").value, ext(1.0)));
}

} // namespace
} // namespace kestrine::sema::testing
