// Declarations as the parser makes them from small units: generic parameters with their
// constraints and their numbering after the enclosing types', the implementation that
// pairs with each declaration, attributes on their symbols, and the unit-level copies of
// enumeration elements.
#include "kestrine/db/model.h"
#include "kestrine/db/sym_attributes.h"
#include "kestrine/parser/loose_sources.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kestrine {
namespace {

namespace t = kestrine::types;

/// One unit parsed to its end, interface and implementation, in a private database.
struct Parsed {
  // Declared before the parser so that it is destroyed after it: the parser's Sema is made from
  // these files, and db() hands out their database.
  LooseSources files;
  std::unique_ptr<Parser> parser;
  std::vector<std::string> diagnostics;

  explicit Parsed(std::string text) {
    SourceFile u = files.add("U.pas", std::move(text));
    parser = std::make_unique<Parser>(files.make_sema(u, LooseSources::default_options()),
                                      ParseMode::plain(false));
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // parse is recorded and the test runs on. Diagnostics are collected separately, and each test
    // checks that there are none.
    EXPECT_TRUE(parser->parse_file_guarded(MainSourceKind::Unit).ok());
    for (const ReportedDiagnostic &d : parser->sema().diagnostics())
      diagnostics.push_back(d.diagnostic.message());
  }
  db::Database &db() { return files.database(); }
  Sema &sema() { return parser->sema(); }
  // The arity is the number of type parameters and is part of the key: TBox<T, U, V> is found only
  // with 3, a plain type with the default 0.
  db::SymId sym(std::string_view name, uint8_t arity = 0) {
    return db::SymId::from_u32(sema().lookup(name, arity));
  }
  db::TyId ty(db::SymId s) { return db().sym_ty(s); }
  // Takes the symbol of the type, not its id, and gives a null symbol if the type has no member
  // table or no such member. It asks with arity 0, which finds the generic methods Put and Take
  // too, but a nested generic type such as TInner<V> must be fetched from the table with its own
  // count.
  db::SymId member(db::SymId type, std::string_view name) {
    const t::SymTable *members = db::ty_member_table(db(), ty(type));
    return members ? members->get(name, 0) : db::SymId();
  }
  const t::TyData::TypeParam *type_param(db::SymId s) {
    // This variable does not hide the namespace alias t in the next line, because name lookup
    // before :: ignores variables. The result is null both for a symbol without a type and for one
    // whose type is not a type parameter.
    db::TyId t = ty(s);
    return t ? db().ty_data(t).data.get<t::TyData::TypeParam>() : nullptr;
  }
  /// The member found through a value of type `ty`, as `Value.Name` resolves.
  std::string member_through(db::TyId type, std::string_view name) {
    // Only the type is filled in, so the member has to be found from the type alone.
    sema::ExprValue value;
    value.ty = type;
    Sym found = sema().resolve_designator(&value, name, {}, false, false, false).sym.as_u32();
    if (found == 0)
      return "none";
    // The parent's name is part of the answer, so a test sees which type supplied the member:
    // looking up Hello through T gives "TBase.Hello".
    db::SymId s = db::SymId::from_u32(found);
    return std::string(db::sym_name(db(), db().sym_data(s).parent)) + "." +
           std::string(db::sym_name(db(), s));
  }
};

TEST(GenericParams, ConstraintsStayOnTheParameterAndLookupSearchesThem) {
  Parsed p("unit U; interface type\n"
           "TBase = class procedure Hello; end;\n"
           "IShow = interface procedure Show; end;\n"
           "TBox<T: TBase; U: IShow, constructor; V> = class Item: T; end;\n"
           "implementation end.");
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(p.diagnostics.empty()) << p.diagnostics.front();
  db::SymId box = p.sym("TBox", 3);
  ASSERT_TRUE(box);
  std::vector<db::SymId> params = db::sym_type_param_list(p.db(), box);
  ASSERT_EQ(params.size(), 3u);
  // One case for each parameter, in the order T, U, V. The constructor constraint of U names no
  // type, so only IShow is expected in its list.
  struct Case {
    const char *member;
    std::vector<db::TyId> constraints;
    const char *found;
  } cases[] = {
      {"Hello", {p.ty(p.sym("TBase"))}, "TBase.Hello"},
      {"Show", {p.ty(p.sym("IShow"))}, "IShow.Show"},
      {"Hello", {}, "none"}, // no constraint: nothing to search
  };
  for (size_t i = 0; i < params.size(); ++i) {
    const Case &c = cases[i];
    const t::TyData::TypeParam *param = p.type_param(params[i]);
    ASSERT_NE(param, nullptr) << i;
    // A parameter without constraints may hold a null list or an empty one; both compare equal to
    // the empty expectation.
    std::vector<db::TyId> got = param->constraints ? *param->constraints : std::vector<db::TyId>{};
    EXPECT_EQ(got, c.constraints) << i;
    EXPECT_EQ(p.member_through(p.ty(params[i]), c.member), c.found) << i;
  }
  // A field of the parameter's type reaches the constraint's members.
  EXPECT_EQ(p.member_through(p.ty(p.member(box, "Item")), "Hello"), "TBase.Hello");
}

// Ordinals count from the outermost type inwards: T of TFoo is 0, U of Put and V of TInner are
// both 1, being each the first after T, and W of Take is 2, after T and V.
TEST(GenericParams, RoutineParametersAreNumberedAfterTheEnclosingTypes) {
  Parsed p("unit U; interface type\n"
           "TFoo<T> = class\n"
           "  procedure Put<U>(A: T); overload;\n"
           "  procedure Put<U>(A: U); overload;\n"
           "  type TInner<V> = class procedure Take<W>(A: W); end;\n"
           "end;\n"
           "implementation\n"
           "procedure TFoo<T>.Put<U>(A: U); begin end;\n"
           "procedure TFoo<T>.Put<U>(A: T); begin end;\n"
           "end.");
  EXPECT_TRUE(p.diagnostics.empty()) << p.diagnostics.front();
  db::SymId foo = p.sym("TFoo", 1);
  ASSERT_TRUE(foo);
  db::SymId put_u = p.member(foo, "Put"); // the newest declaration heads the chain
  ASSERT_TRUE(put_u);
  db::SymId put_t = p.db().sym_data(put_u).kind.overload_next();
  ASSERT_TRUE(put_t);
  // Tells the two overloads apart by the type of their first parameter A: T has ordinal 0 and U
  // has 1. The result is -1 if A is not of a type parameter's type.
  auto first_param_ordinal = [&](db::SymId routine) {
    const t::ProcDef &def = p.db().proc_def_data(db::sym_proc_def(p.db(), routine));
    const t::TyData::TypeParam *param = p.type_param(def.params.at(0));
    return param ? int(param->ordinal) : -1;
  };
  EXPECT_EQ(first_param_ordinal(put_t), 0);
  EXPECT_EQ(first_param_ordinal(put_u), 1);
  // The symbol keeps its place in its own list; its type counts the class's first.
  db::SymId u = db::sym_type_param_list(p.db(), put_u).at(0);
  EXPECT_EQ(p.db().sym_data(u).kind.ordinal, 0);
  EXPECT_EQ(p.type_param(u)->ordinal, 1);
  // Asked for with arity 1 directly, since member() looks up arity 0 only.
  db::SymId inner = db::ty_member_table(p.db(), p.ty(foo))->get("TInner", 1);
  ASSERT_TRUE(inner);
  EXPECT_EQ(p.type_param(db::sym_type_param_list(p.db(), inner).at(0))->ordinal, 1);
  db::SymId take = p.member(inner, "Take");
  ASSERT_TRUE(take);
  // Two enclosing generic types come before W, so both T and V are counted.
  EXPECT_EQ(p.type_param(db::sym_type_param_list(p.db(), take).at(0))->ordinal, 2);

  // Each implementation pairs with its own declaration: the one of (A: U) comes first.
  const db::LocTable &locs = p.db().unit_data(p.sema().unit()).decl_locations;
  // Gives the position of the name in the implementation. A symbol without a location and one
  // whose first is 0 both give 0, meaning that no implementation was paired.
  auto implementation_at = [&](db::SymId s) -> SourcePos {
    std::optional<db::LocRef> ref = locs.find(s);
    if (!ref || ref->first == 0)
      return 0;
    return locs.get(ref->latest).name_start;
  };
  SourcePos at_u = implementation_at(put_u), at_t = implementation_at(put_t);
  // Both positions are checked against 0 first, because a missing implementation of put_u would
  // otherwise pass the comparison below.
  ASSERT_NE(at_u, 0u);
  ASSERT_NE(at_t, 0u);
  // The bodies stand in the opposite order to the declarations, so pairing them by order alone
  // would make this fail.
  EXPECT_LT(at_u, at_t);
}

// The class constructor and the constructor share the written name Create, and the operator is
// written Add. The members are stored as "Create@", "Create" and "&op_Addition", and each body
// must reach the member of its own kind.
TEST(Implementations, SpecialMethodsPairUnderTheirStoredNames) {
  Parsed p("unit U; interface type\n"
           "TSvc = class\n"
           "  class constructor Create;\n"
           "  constructor Create;\n"
           "  class operator Add(A, B: TSvc): TSvc;\n"
           "end;\n"
           "implementation\n"
           "class constructor TSvc.Create; begin end;\n"
           "constructor TSvc.Create; begin end;\n"
           "class operator TSvc.Add(A, B: TSvc): TSvc; begin end;\n"
           "end.");
  EXPECT_TRUE(p.diagnostics.empty()) << p.diagnostics.front();
  const t::SymTable *members = db::ty_member_table(p.db(), p.ty(p.sym("TSvc")));
  ASSERT_NE(members, nullptr);
  const db::LocTable &locs = p.db().unit_data(p.sema().unit()).decl_locations;
  // Starting from 0 means that the first position must also be a real one, as 0 is not greater
  // than 0.
  SourcePos previous = 0;
  // The stored names are listed in the order of the bodies in the source, so the positions must
  // rise from one to the next. If the two Create bodies were paired the wrong way round, the
  // second step would go backwards.
  for (const char *stored : {"Create@", "Create", "&op_Addition"}) {
    db::SymId s = members->get(stored, 0);
    ASSERT_TRUE(s) << stored;
    std::optional<db::LocRef> ref = locs.find(s);
    ASSERT_TRUE(ref && ref->first != 0) << stored << " has no implementation";
    EXPECT_GT(locs.get(ref->latest).name_start, previous) << stored;
    previous = locs.get(ref->latest).name_start;
  }
}

// The two Explicit operators have the same parameter and differ only in their result, so only the
// result type can pair them. Count is declared with the alias TIndex but implemented with Integer,
// and must pair all the same.
TEST(Implementations, OnlyConversionOperatorsPairByResultType) {
  Parsed p("unit U; interface type\n"
           "TIndex = Integer;\n"
           "TMoney = record\n"
           "  class operator Explicit(A: TMoney): Integer;\n"
           "  class operator Explicit(A: TMoney): Double;\n"
           "  function Count: TIndex;\n"
           "end;\n"
           "implementation\n"
           "class operator TMoney.Explicit(A: TMoney): Double; begin end;\n"
           "class operator TMoney.Explicit(A: TMoney): Integer; begin end;\n"
           "function TMoney.Count: Integer; begin end;\n"
           "end.");
  EXPECT_TRUE(p.diagnostics.empty()) << p.diagnostics.front();
  db::SymId money = p.sym("TMoney");
  const t::SymTable *members = db::ty_member_table(p.db(), p.ty(money));
  ASSERT_NE(members, nullptr);
  // The Double operator is declared last and so heads the overload chain; the Integer one follows
  // it.
  db::SymId to_double = members->get("&op_Explicit", 0);
  ASSERT_TRUE(to_double);
  db::SymId to_integer = p.db().sym_data(to_double).kind.overload_next();
  ASSERT_TRUE(to_integer);
  const db::LocTable &locs = p.db().unit_data(p.sema().unit()).decl_locations;
  // Gives the position of the implementation's name, or 0 if the symbol has none, so the checks
  // against 0 come before the comparison.
  auto paired = [&](db::SymId s) {
    std::optional<db::LocRef> ref = locs.find(s);
    return ref && ref->first != 0 ? locs.get(ref->latest).name_start : SourcePos(0);
  };
  // The implementation of the Double one comes first; a result written as the type the
  // alias names still pairs a routine that is no conversion.
  ASSERT_NE(paired(to_double), 0u);
  ASSERT_NE(paired(to_integer), 0u);
  EXPECT_LT(paired(to_double), paired(to_integer));
  EXPECT_NE(paired(members->get("Count", 0)), 0u);
}

TEST(Attributes, AreStoredOnTheirSymbols) {
  // The attribute is written Name while its class is NameAttribute, so the target check below also
  // covers finding the class by the shortened name. The attribute on P stands only in the
  // declaration, not in the method's body.
  Parsed p("unit U; interface type\n"
           "NameAttribute = class constructor Create(const S: string); end;\n"
           "[Name('box'), Name('two')] TBox = class\n"
           "  [Name('f')] F: Integer;\n"
           "  procedure Run([Name('p')] P: Integer);\n"
           "end;\n"
           "TPlain = class end;\n"
           "implementation\n"
           "constructor NameAttribute.Create(const S: string); begin end;\n"
           "procedure TBox.Run(P: Integer); begin end;\n"
           "end.");
  EXPECT_TRUE(p.diagnostics.empty()) << p.diagnostics.front();
  db::TyId name_ty = p.ty(p.sym("NameAttribute"));
  ASSERT_TRUE(name_ty);
  db::SymId box = p.sym("TBox");
  db::SymId run = p.member(box, "Run");
  ASSERT_TRUE(run);
  // A parameter is reached through the routine's definition, as it is not a member of the class.
  db::SymId param = p.db().proc_def_data(db::sym_proc_def(p.db(), run)).params.at(0);
  struct Case {
    const char *what;
    db::SymId sym;
    std::vector<std::string> args; // the first argument of each attribute, in order
  } cases[] = {
      {"type", box, {"box", "two"}},
      {"field", p.member(box, "F"), {"f"}},
      {"parameter", param, {"p"}},
      {"no attributes", p.sym("TPlain"), {}},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(c.sym) << c.what;
    const db::Shared<db::SymAttributes> &attrs = p.db().sym_attrs(c.sym);
    // A symbol without attributes has a null pointer here, not an empty list.
    if (c.args.empty()) {
      EXPECT_EQ(attrs, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(attrs, nullptr) << c.what;
    std::vector<std::string> got;
    for (const db::AttributeUse &use : attrs->list) {
      EXPECT_EQ(use.target, name_ty) << c.what;
      // The count and the kind are asserted, not just expected, because the lines after them read
      // the first argument as a string.
      ASSERT_EQ(use.args.size(), 1u) << c.what;
      ASSERT_EQ(use.args[0].value.kind(), t::ConstValue::Kind::String) << c.what;
      got.push_back(use.args[0].value.as_string());
    }
    // Comparing whole lists checks the order as well: TBox must give "box" before "two".
    EXPECT_EQ(got, c.args) << c.what;
  }
}

// An unscoped element exists twice, once among the members of its type and once as a copy in the
// unit's symbol table. This holds for a type nested in a class too, as InA shows, but not for an
// element declared under SCOPEDENUMS ON.
TEST(EnumerationElements, UnscopedOnesHaveACopyInTheUnitTable) {
  Parsed p("unit U; interface type\n"
           "TColor = (\n"
           "  /// The first.\n"
           "  Red, Green = 4);\n"
           "TKind = class type TInner = (InA, InB); end;\n"
           "{$SCOPEDENUMS ON} TScoped = (ScA); {$SCOPEDENUMS OFF}\n"
           "implementation end.");
  EXPECT_TRUE(p.diagnostics.empty()) << p.diagnostics.front();
  db::Database &db = p.db();
  const db::Unit &unit = db.unit_data(p.sema().unit());
  struct Case {
    const char *name;
    const char *type;
    int32_t value;
  } cases[] = {{"Red", "TColor", 0}, {"Green", "TColor", 4}, {"InA", "TInner", 0}};
  for (const Case &c : cases) {
    db::SymId copy = unit.symbol_table.get(c.name, 0);
    ASSERT_TRUE(copy) << c.name;
    const t::Sym &s = db.sym_data(copy);
    // Comparing with the whole mask requires all of its bits, not just one of them.
    EXPECT_EQ(s.flags & t::kSymUnitEnumCopy, t::kSymUnitEnumCopy) << c.name;
    // The copy belongs to the unit, but its type is still the enumeration, as the checks on ty
    // show.
    EXPECT_EQ(s.parent, unit.sym) << c.name;
    // Asserted because the next line dereferences the pointer.
    ASSERT_NE(s.kind.const_value(), nullptr) << c.name;
    EXPECT_EQ(*s.kind.const_value(), t::ConstValue::integer(c.value)) << c.name;
    db::TyId ty = db.sym_ty(copy);
    ASSERT_TRUE(ty) << c.name;
    EXPECT_EQ(db::sym_name(db, db.ty_data(ty).sym), c.type) << c.name;
    // The element itself stays among its type's members; the copy is found at it.
    db::SymId element = db.enum_def_data(db::ty_enum_def(db, ty)).members.get(c.name, 0);
    ASSERT_TRUE(element) << c.name;
    EXPECT_NE(element, copy) << c.name;
    EXPECT_EQ(unit.decl_locations.find(copy), unit.decl_locations.find(element)) << c.name;
    // Unit walks list the element under its type, not the copy as a declaration.
    EXPECT_FALSE(unit.decls.get(c.name, 0)) << c.name;
  }
  db::SymId red = unit.symbol_table.get("Red", 0);
  // The copy carries the element's documentation comment.
  db::SymId red_element =
      db.enum_def_data(db::ty_enum_def(db, db.sym_ty(red))).members.get("Red", 0);
  // Without this check a lost comment on the element could not be told from a failure to carry it
  // over to the copy.
  ASSERT_TRUE(unit.doc_comments.contains(red_element));
  EXPECT_EQ(unit.doc_comments.at(red), unit.doc_comments.at(red_element));
  // ScA was declared while scoped enumerations were on, so the unit's table has no entry for it.
  EXPECT_FALSE(unit.symbol_table.get("ScA", 0));
  // A plain lookup of the name answers with the copy, which the loop above has shown to be a
  // different symbol from the element.
  EXPECT_EQ(p.sema().lookup("Green"), unit.symbol_table.get("Green", 0).as_u32());
}

} // namespace
} // namespace kestrine
