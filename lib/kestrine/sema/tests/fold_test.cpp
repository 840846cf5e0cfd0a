/*
 * Checks constant folding, special routine names, scope nesting and the define set through the
 * public calls of `Sema` and `DefineSet`. `Context` sets up a database with one unit text and an
 * active query, and `Fixture` puts a `Sema` for Delphi 11 on Win32 over it. The folding tests take
 * literals out of that text by offset and length, resolve names against the built-in System unit,
 * and compare the folded values.
 */
#include "kestrine/db/model.h"
#include "kestrine/db/parse_queries.h"
#include "kestrine/db/storage.h"
#include "kestrine/sema/define_set.h"
#include "kestrine/sema/sema.h"
#include "kestrine/sema/system_unit.h"

#include <gtest/gtest.h>

namespace kestrine {
namespace {

using K = ConstValue::Kind;

// System without source gets the built-ins; nothing else is parsed here.
void declare_system(db::Database &db, db::UnitId unit) {
  declare_system_unit(db, unit, env::CompilerVersion::Delphi11, env::Platform::Win32, true);
}
// The slots are positional and the third declares System. The null ones must not be needed by a
// test.
const db::UnitParser kSystemOnly{nullptr, nullptr, declare_system, nullptr};

/// A unit context over one text, as if inside the query that parses it.
struct Context {
  db::Database db{db::DatabaseParsers{&kSystemOnly}};
  db::UnitId unit;
  // Optional because the query's key needs the unit info's id, which exists only once the
  // constructor has interned it. Being declared after `db`, the guard is released before the
  // database goes away.
  std::optional<incr::ActiveQueryGuard> query;
  explicit Context(std::string text) {
    db.set_env_options(db::EnvOptions{});
    db::PackageId package = db.new_error_package(db.intern_sym_name(db::CompactText("p")));
    db::SourceFileId file = db.intern_source_file(db::SourceFilePath{"/mem/U.pas"});
    db.set_source_file_text(file, std::move(text));
    db::UnitInfoId info = db.intern_unit_info(
        db::UnitInfo{db::CompactText("U"),
                     db::UnitSource::from_file(db::MainSourceKind::Unit, file), package, false});
    query.emplace(db.runtime().local_state().push_active_query(
        incr::DatabaseKeyIndex{db.storage().unit_query.index(), info.as_id()}));
    // Made last, while the query pushed above is active.
    unit = db::new_unit_record(db, info);
  }
};

struct Fixture {
  // The tests address this text by zero-based offset: 35 is at 16, 2.5 at 19, 'ab' at 23, 'c' at
  // 28, $7FFFFFFF at 32 and 4294967296 at 42. A change to the text shifts every offset behind it.
  Context context{"CompilerVersion 35 2.5 'ab' 'c' $7FFFFFFF 4294967296"};
  Sema sema{context.db, context.unit, false,
            types::CompilerOptions(env::CompilerVersion::Delphi11, env::Platform::Win32)};
  sema::ExprValue name(std::string_view n, bool conditional = false) {
    return sema.resolve_designator(nullptr, n, {}, false, conditional, false);
  }
  sema::ExprValue lit(uint8_t kind, uint32_t offset, uint32_t len) {
    // Source positions start at 1, hence the added 1. The tests pass kind 0 for integers, 1 for
    // reals and 2 for strings, quotes included in the length.
    return sema.literal_value(kind, offset + 1, len);
  }
};

TEST(Fold, CompilerVersionComparison) {
  Fixture f;
  // The lower-case name must resolve as well. For Delphi 11 the constant is 35, so `>=` holds
  // through equality.
  sema::ExprValue v =
      f.sema.binary_op(sema::BinaryOp::GreaterOrEqual, f.name("compilerversion"), f.lit(0, 16, 2));
  ASSERT_TRUE(v.value);
  EXPECT_EQ(v.value->debug(), ConstValue::boolean(true).debug());
  v = f.sema.binary_op(sema::BinaryOp::Less, f.name("CompilerVersion"), f.lit(1, 19, 3));
  EXPECT_EQ(v.value->debug(), ConstValue::boolean(false).debug());
}

TEST(Fold, OperatorsAndTypes) {
  Fixture f;
  // $7FFFFFFF is 2147483647, the largest 32-bit Integer, while 4294967296 is 2^32 and needs Int64.
  sema::ExprValue big = f.lit(0, 32, 9);
  EXPECT_EQ(big.value->kind(), K::Integer);
  sema::ExprValue bigger = f.lit(0, 42, 10);
  EXPECT_EQ(bigger.value->kind(), K::Int64);
  sema::ExprValue sum = f.sema.binary_op(sema::BinaryOp::Add, big, f.lit(0, 16, 2));
  // Integer with Integer wraps to 32 bits, as the compiler's constant folding does.
  EXPECT_EQ(sum.value->kind(), K::Integer);
  // 2147483647 + 35 = 2147483682, and less 2^32 that is -2147483614.
  EXPECT_EQ(sum.value->as_integer(), -2147483614LL);
  // Built by hand, as the fixture's text has no literal 0.
  sema::ExprValue zero;
  zero.value = ConstValue::integer(0);
  // Division by zero still yields a value, one of kind Error.
  EXPECT_EQ(f.sema.binary_op(sema::BinaryOp::Div, f.lit(0, 16, 2), zero).value->kind(), K::Error);
  sema::ExprValue s = f.sema.binary_op(sema::BinaryOp::Add, f.lit(2, 23, 4), f.lit(2, 28, 3));
  EXPECT_EQ(s.value->debug(), ConstValue::string("abc").debug());
  // A quoted literal of one character has the type Char, yet adding it to a string above gave a
  // string.
  EXPECT_EQ(f.lit(2, 28, 3).ty, f.name("Char").ty);
  EXPECT_EQ(f.sema.unary_op(sema::UnaryOp::Not, f.name("False")).value->debug(),
            ConstValue::boolean(true).debug());
  // An operand without a value makes the result an error value.
  sema::ExprValue unknown =
      f.sema.binary_op(sema::BinaryOp::Add, f.name("Unknown"), f.lit(0, 16, 2));
  ASSERT_TRUE(unknown.value);
  EXPECT_EQ(unknown.value->kind(), K::Error);
}

TEST(Fold, SpecialRoutinesOnlyInConditions) {
  Fixture f;
  EXPECT_EQ(f.name("Defined", true).form, sema::ExprForm::Defined);
  EXPECT_EQ(f.name("SIZEOF", true).form, sema::ExprForm::SizeOf);
  EXPECT_EQ(f.name("Defined", false).form, sema::ExprForm::Value);
  EXPECT_EQ(f.sema.size_of_value(f.name("Pointer")).value->as_integer(), 4);
  // The pointer size follows the options at the time of the call, so the same `Sema` must answer 8
  // after the switch.
  f.sema.options().platform = env::Platform::Win64;
  EXPECT_EQ(f.sema.size_of_value(f.name("Pointer")).value->as_integer(), 8);
}

TEST(Scopes, BlockNeedsRoutineScope) {
  Fixture f;
  EXPECT_FALSE(f.sema.in_routine_scope());
  f.sema.push_scope(ScopeRequest::pseudo_routine("initialization@"));
  f.sema.push_scope(ScopeRequest::block());
  EXPECT_TRUE(f.sema.in_routine_scope());
  f.sema.pop_scope();
  f.sema.pop_scope();
  EXPECT_FALSE(f.sema.in_routine_scope());
  // A death test runs its statement in a child process, so the scopes of this process stay as they
  // were for the next check.
  EXPECT_DEATH(f.sema.pop_scope(), "Cannot end global scope");
  EXPECT_DEATH(f.sema.push_scope(ScopeRequest::block()), "Expect local scope for with/block scope");
}

TEST(DefineSet, IgnoresAsciiCase) {
  DefineSet d;
  EXPECT_FALSE(d.contains("X"));
  d.insert("iOSSimulator");
  EXPECT_TRUE(d.contains("IOSSIMULATOR"));
  d.remove("iossimulator");
  // Inserted in one spelling and removed in another, the name must be gone under both.
  EXPECT_FALSE(d.contains("iOSSimulator"));
  EXPECT_FALSE(d.contains(""));
}

} // namespace
} // namespace kestrine
