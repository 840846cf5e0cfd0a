// The expression operations of `Sema` over a unit whose System has the compiler's
// built-in declarations: what the parser gets back for {$IF} conditions and constants.
#include "kestrine/db/model.h"
#include "kestrine/db/parse_queries.h"
#include "kestrine/db/storage.h"
#include "kestrine/sema/sema.h"
#include "kestrine/sema/system_unit.h"

#include <gtest/gtest.h>

namespace kestrine {
namespace {

// System is declared as Delphi 11 on Win32 whatever version a test later hands to make, so a
// result that differs between two Sema objects comes from their options and not from these
// declarations.
void declare_system(db::Database &db, db::UnitId unit) {
  declare_system_unit(db, unit, env::CompilerVersion::Delphi11, env::Platform::Win32, true);
}
const db::UnitParser kSystemOnly{nullptr, nullptr, declare_system, nullptr};

// The lit helper takes the first match in this text, so a token added here must not also occur
// inside an earlier one: "2" would be found at offset 0, within 200.
constexpr std::string_view kText = "200 'x' nil 4294967296 65 35";

class SemaExpressions : public ::testing::Test {
protected:
  SemaExpressions() {
    db.set_env_options(db::EnvOptions{});
    db::PackageId package = db.new_error_package(db.intern_sym_name(db::CompactText("p")));
    db::SourceFileId file = db.intern_source_file(db::SourceFilePath{"/mem/U.pas"});
    db.set_source_file_text(file, std::string(kText));
    db::UnitInfoId info = db.intern_unit_info(
        db::UnitInfo{db::CompactText("U"),
                     db::UnitSource::from_file(db::MainSourceKind::Unit, file), package, false});
    // The guard goes in before new_unit_record, so the unit is created inside the unit query for
    // this info. Holding it in a member keeps that query active through the test body as well, not
    // just through the constructor.
    query.emplace(db.runtime().local_state().push_active_query(
        incr::DatabaseKeyIndex{db.storage().unit_query.index(), info.as_id()}));
    unit = db::new_unit_record(db, info);
  }

  Sema make(env::CompilerVersion version) {
    Sema s(db, unit, false, types::CompilerOptions(version, env::Platform::Win32));
    s.add_implicit_uses(); // as the parser does after the heading
    return s;
  }
  static sema::ExprValue name(Sema &s, std::string_view n, bool conditional = false) {
    return s.resolve_designator(nullptr, n, {}, false, conditional, false);
  }
  // Hands a token over as its position and length in kText: nil becomes offset 8 and length 3. A
  // token that is not in the text would give npos, which the cast cuts to 4294967295.
  static sema::ExprValue lit(Sema &s, uint8_t kind, std::string_view token) {
    size_t at = kText.find(token);
    return s.literal_value(kind, main_file_pos(static_cast<uint32_t>(at)),
                           static_cast<uint32_t>(token.size()));
  }
  // The dotted name goes in as one string, so telling System from AnsiString is left to
  // is_declared.
  static QualifiedIdent qualified(std::string_view text) {
    QualifiedIdent q;
    q.value_text = db::CompactText(text);
    return q;
  }

  // Declared before query and therefore destroyed after it: the guard comes from this database's
  // runtime state and has to be released first.
  db::Database db{db::DatabaseParsers{&kSystemOnly}};
  std::optional<incr::ActiveQueryGuard> query;
  db::UnitId unit;
};

TEST_F(SemaExpressions, CompilerVersionConditionsFollowTheOptions) {
  // Delphi 11 has CompilerVersion 35 and Delphi 10.4 has 34, so CompilerVersion >= 35 holds for
  // the first and fails for the second.
  for (auto [version, want] : {std::pair{env::CompilerVersion::Delphi11, true},
                               {env::CompilerVersion::Delphi104, false}}) {
    Sema s = make(version);
    sema::ExprValue v = s.binary_op(sema::BinaryOp::GreaterOrEqual,
                                    name(s, "CompilerVersion", true), lit(s, 0, "35"));
    // A fatal check, because the next line dereferences the value.
    ASSERT_TRUE(v.value);
    EXPECT_EQ(v.value->debug(), ConstValue::boolean(want).debug());
  }
}

TEST_F(SemaExpressions, LiteralsGetSystemTypes) {
  Sema s = make(env::CompilerVersion::Delphi11);
  // 200 lies within 0..255, so the literal gets Byte and not Integer.
  EXPECT_EQ(lit(s, 0, "200").ty, name(s, "Byte").ty);
  EXPECT_EQ(lit(s, 2, "'x'").ty, name(s, "Char").ty);
  EXPECT_EQ(lit(s, 3, "nil").ty, name(s, "Pointer").ty);
  // Int64 values stay Int64 through the parser's values, small or not.
  EXPECT_EQ(lit(s, 3, "nil").value->kind(), ConstValue::Kind::Int64);
  EXPECT_EQ(lit(s, 0, "4294967296").value->kind(), ConstValue::Kind::Int64);
  sema::ExprValue arg = lit(s, 0, "65");
  // Calling a type name is a cast: the constant stays 65 and the result takes the type Integer.
  // The argument needs a variable of its own because the span points at it.
  sema::ExprValue cast = s.call_value(name(s, "Integer"), std::span(&arg, 1));
  EXPECT_EQ(cast.value->debug(), ConstValue::integer(65).debug());
  EXPECT_EQ(cast.ty, name(s, "Integer").ty);
}

TEST_F(SemaExpressions, DeclaredAndSizeOf) {
  Sema s = make(env::CompilerVersion::Delphi11);
  EXPECT_TRUE(s.is_declared(qualified("AnsiString")));
  EXPECT_TRUE(s.is_declared(qualified("System.AnsiString")));
  EXPECT_FALSE(s.is_declared(qualified("System.NoSuchThing")));
  EXPECT_FALSE(s.is_declared(qualified("NoSuchThing")));
  EXPECT_EQ(s.size_of_value(name(s, "Pointer")).value->debug(), ConstValue::integer(4).debug());
  // An expression without a type still yields a constant, of kind Error, rather than no value at
  // all.
  EXPECT_EQ(s.size_of_value(sema::ExprValue{}).value->kind(), ConstValue::Kind::Error);
  EXPECT_EQ(name(s, "SizeOf", true).form, sema::ExprForm::SizeOf);
}

TEST_F(SemaExpressions, InlineVariablesAndForInElementsGetTheirTypes) {
  Sema s = make(env::CompilerVersion::Delphi11);
  // var X := 200 gives an Integer variable; other constants keep their type.
  EXPECT_EQ(s.typed_expr(lit(s, 0, "200")).ty, name(s, "Integer").ty);
  EXPECT_EQ(s.typed_expr(lit(s, 2, "'x'")).ty, name(s, "Char").ty);
  // for C in collection: the element type, none for what cannot be enumerated.
  auto typed = [](types::TyId ty) {
    sema::ExprValue e;
    e.ty = ty;
    return e;
  };
  // An array type with an empty index type is a dynamic array, here of Double.
  types::TyId doubles =
      db.new_ty(types::Ty{types::TyData{types::TyData::Array{{}, name(s, "Double").ty}}, {}, {}});
  // The result is a raw type number in which 0 stands for no element type, hence as_u32 on the
  // expected side.
  EXPECT_EQ(s.for_in_element_type(typed(doubles)), name(s, "Double").ty.as_u32());
  EXPECT_EQ(s.for_in_element_type(typed(types::TyId::from_u32(s.builtin_type_b()))),
            name(s, "Char").ty.as_u32());
  EXPECT_EQ(s.for_in_element_type(typed(name(s, "Integer").ty)), 0u);
}

TEST_F(SemaExpressions, ARoutineNameHasTheTypeOfItsResult) {
  Sema s = make(env::CompilerVersion::Delphi11);
  // Chr is named but not called, and the type reported is still the Char it returns.
  EXPECT_EQ(s.expr_type(name(s, "Chr")), name(s, "Char").ty.as_u32());
  EXPECT_EQ(s.expr_type(lit(s, 0, "200")), name(s, "Byte").ty.as_u32());
  EXPECT_NE(s.expr_type(sema::ExprValue{}), 0u); // the unknown type, not none
}

} // namespace
} // namespace kestrine
