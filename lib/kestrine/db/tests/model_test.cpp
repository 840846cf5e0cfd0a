/*
 * Builds small model records straight into a Database and checks what the reading functions make
 * of them: kinds, member tables, signatures, symbol walks, name searches and instance resolution.
 * The fixture's helpers allocate types, and `in_query` supplies the pretend query in which records
 * are made. Values that belong to no query, such as the unit behind a UnitInfo, are set between
 * those blocks, so several tests make records, publish them with `set_unit` and only then search.
 * Two tests repeat a question after changing a record, because an earlier answer must not outlive
 * what it was read from. The last two tests cover text locations and the unit search across a
 * project group.
 */
#include "kestrine/db/model.h"

#include <gtest/gtest.h>

#include "test_db.h"
#include "kestrine/db/unit_walks.h"

namespace kestrine::db {
namespace {

using testing::in_query;
using testing::make_sym;
using testing::make_unit;
using Tag = SymKind::Tag;

// A fixture that builds records inside one pretend query.
class Model : public ::testing::Test {
protected:
  // Links the type to `sym` but not the symbol to the type. A test that needs both directions
  // calls `set_sym_ty` afterwards, since many questions start from the symbol.
  TyId ty(TyData data, SymId sym = {}, TyId scope = {}) {
    return db.new_ty(Ty{std::move(data), sym, scope});
  }
  // Takes `def` for its members and flags only: `kind` overwrites whatever kind the definition
  // carries. The type gets no symbol, so a test that asks by name must make one for it.
  TyId object(ObjectKind kind, ObjectDef def = {}) {
    def.kind = kind;
    return ty(TyData{TyData::Object{{}, db.new_object_def(std::move(def))}});
  }
  TyId proc(TyId result, SymId sym = {}) {
    ProcDef def;
    // The kind follows from the result alone: a null `result` makes a procedure, any other a
    // function.
    def.kind = result ? MethodKind::Function : MethodKind::Procedure;
    def.result = result;
    return ty(TyData{TyData::Proc{{}, db.new_proc_def(std::move(def))}}, sym);
  }
  Database db;
};

// One question covers several declared kinds: a class answers Instance and a dispinterface answers
// Interface, the same as a plain interface would be expected to be used.
TEST_F(Model, KindsOfObjectTypes) {
  in_query(db, 1, [&] {
    EXPECT_EQ(ty_kind(db, object(ObjectKind::Class)), TyKind::Instance);
    EXPECT_EQ(ty_kind(db, object(ObjectKind::Record)), TyKind::Record);
    EXPECT_EQ(ty_kind(db, object(ObjectKind::DispInterface)), TyKind::Interface);
    EXPECT_EQ(ty_kind(db, object(ObjectKind::ClassHelper)), TyKind::Helper);
    // The upper bound is 2^32 - 1, which an Int32 cannot hold, so bounds must be carried in
    // something wider than the 32-bit type they describe.
    EXPECT_EQ(ty_kind(db, ty(TyData::ordinal(OrdRepr::UInt32, 0, 4294967295, OrdKind::Integer))),
              TyKind::Int);
    // What makes this array dynamic is its index: an open index type has no declared bounds.
    EXPECT_EQ(ty_kind(db, ty(TyData{TyData::Array{{}, db.open_index_type(OrdRepr::Int32)}})),
              TyKind::DynArray);
  });
}

TEST_F(Model, EnumerationsOpenTheirMembersSubrangesDoNot) {
  in_query(db, 1, [&] {
    SymId red = make_sym(db, "Red", SymKind::constant(ConstValue::integer(0)));
    EnumDef def;
    def.members.insert_replace("Red", 0, red);
    EnumDefId e = db.new_enum_def(std::move(def));
    // `color` and `sub` share one definition and differ only in the fifth argument, 1 against 0.
    // That argument alone decides whether the type offers the members as a table; the definition
    // stays reachable from both.
    TyId color = ty(TyData::ordinal(OrdRepr::UInt8, 0, 0, OrdKind::Enum, 1, e));
    TyId sub = ty(TyData::ordinal(OrdRepr::UInt8, 0, 0, OrdKind::Enum, 0, e));
    ASSERT_NE(ty_member_table(db, color), nullptr);
    // Member names are looked up without regard to case: the entry is "Red", the question "RED".
    // The 0 is the number of type parameters, part of the key.
    EXPECT_EQ(ty_member_table(db, color)->get("RED", 0), red);
    EXPECT_EQ(ty_member_table(db, sub), nullptr);
    EXPECT_EQ(ty_enum_def(db, sub), e);
    // A set of an anonymous enumeration reaches the enumeration's definition.
    EXPECT_EQ(ty_ordinal_enum_def(db, ty(TyData{TyData::Set{sub}})), e);
    // A Boolean is an ordinal too, but no enumeration definition stands behind it, so the answer
    // is null and callers have to test for that.
    EXPECT_TRUE(
        ty_ordinal_enum_def(db, ty(TyData{TyData::Set{ty(TyData::boolean(BoolKind::Boolean))}}))
            .is_null());
  });
}

TEST_F(Model, MethodReferenceSignature) {
  in_query(db, 1, [&] {
    TyId integer = ty(TyData::ordinal(OrdRepr::Int32, INT32_MIN, INT32_MAX, OrdKind::Integer));
    SymId invoke = make_sym(db, "Invoke", SymKind::method(MethodKind::Function));
    TyId invoke_ty = proc(integer, invoke);
    // The signature of the reference is that of its Invoke member, read through the symbol's type.
    // Without this link there would be no Proc type to find.
    db.set_sym_ty(invoke, invoke_ty);
    ObjectDef def;
    // The flag marks the interface as a method reference. The interface at the end of the test has
    // neither the flag nor a member, and must give no signature.
    def.flags = ObjectDef::kMethodReference;
    def.members.insert_replace("Invoke", 0, invoke);
    TyId ref = object(ObjectKind::Interface, std::move(def));
    auto sig = ty_proc_signature(db, ref);
    ASSERT_TRUE(sig.has_value());
    EXPECT_EQ(sig->first, ty_proc_def(db, invoke_ty));
    EXPECT_EQ(db.proc_def_data(sig->first).result, integer);
    // The type symbol of the reference gives the same signature; a plain interface none.
    SymId tfunc = make_sym(db, "TFunc", SymKind::simple(Tag::Type), {}, ref);
    EXPECT_EQ(sym_proc_def(db, tfunc), sig->first);
    EXPECT_FALSE(ty_proc_signature(db, object(ObjectKind::Interface)).has_value());
  });
}

// Four symbols, two answers. A variable of a named procedural type gives null, while one of an
// anonymous type gives that type's definition. A constant gives null even with the anonymous type,
// and a type symbol gives its own definition.
TEST_F(Model, ProcDefOfVariables) {
  in_query(db, 1, [&] {
    SymId named_type = make_sym(db, "TProc", SymKind::simple(Tag::Type));
    TyId named = proc({}, named_type);
    db.set_sym_ty(named_type, named);
    TyId anonymous = proc({});
    SymId a = make_sym(db, "A", SymKind::simple(Tag::Var), {}, named);
    SymId b = make_sym(db, "B", SymKind::simple(Tag::Var), {}, anonymous);
    SymId c = make_sym(db, "C", SymKind::constant(ConstValue::integer(1)), {}, anonymous);
    EXPECT_TRUE(sym_proc_def(db, a).is_null());
    EXPECT_EQ(sym_proc_def(db, b), ty_proc_def(db, anonymous));
    EXPECT_TRUE(sym_proc_def(db, c).is_null());
    EXPECT_EQ(sym_proc_def(db, named_type), ty_proc_def(db, named));
  });
}

TEST_F(Model, SymbolUnitAndNames) {
  in_query(db, 1, [&] {
    testing::UnitFixture u = make_unit(db, "Demo");
    SymId cls = make_sym(db, "TFoo", SymKind::simple(Tag::Type), u.sym);
    // The name is stored with its "@" and only the display name drops it, so lookups must use the
    // stored form. The parents run from the constructor to TFoo to the unit symbol, which is how
    // `sym_unit` gets its answer.
    SymId ctor = make_sym(db, "Create@", SymKind::method(MethodKind::ClassConstructor), cls);
    EXPECT_EQ(sym_unit(db, ctor), u.unit);
    EXPECT_EQ(sym_display_name(db, ctor), "Create");
    EXPECT_EQ(sym_name(db, ctor), "Create@");
    // This chain of parents ends at Outer, which is no unit symbol, so the unit is null and no
    // assertion fires.
    SymId loose = make_sym(db, "Loose", SymKind::simple(Tag::Var),
                           make_sym(db, "Outer", SymKind::simple(Tag::Var)));
    EXPECT_TRUE(sym_unit(db, loose).is_null());
    EXPECT_EQ(sym_declared_or_unit_ty(db, u.sym), u.ty);
    // A unit symbol has no declared type; only the variant that also accepts units returns the
    // unit's type for it.
    EXPECT_EQ(sym_declared_ty(db, u.sym), std::nullopt);
    // Compares addresses: the table must be the one inside the unit record, not a copy of it.
    EXPECT_EQ(ty_member_table(db, u.ty), &db.unit_data(u.unit).symbol_table);
    EXPECT_EQ(unit_name(db, u.unit), "Demo");
  });
}

TEST_F(Model, WalkVisitsChainsLastFirstAndDeclaredTypes) {
  std::vector<std::string> seen;
  in_query(db, 1, [&] {
    testing::UnitFixture u = make_unit(db, "Demo");
    // Three overloads chained in declaration order: Foo#1 -> Foo#2 -> Foo#3.
    SymId f3 = make_sym(db, "Foo#3", SymKind::method(MethodKind::Procedure), u.sym);
    SymId f2 = make_sym(db, "Foo#2", SymKind::method(MethodKind::Procedure, f3), u.sym);
    SymId f1 = make_sym(db, "Foo#1", SymKind::method(MethodKind::Procedure, f2), u.sym);
    // A class with two members, and an alias of it that opens nothing.
    SymId cls = make_sym(db, "TFoo", SymKind::simple(Tag::Type), u.sym);
    ObjectDef def;
    def.members.insert_replace("M1", 0, make_sym(db, "M1", SymKind::field(false), cls));
    def.members.insert_replace("M2", 0, make_sym(db, "M2", SymKind::field(false), cls));
    // The type's symbol is `cls`. The alias below gets the same type, but since that type names
    // another symbol, the walk does not open the members a second time under TBar.
    TyId cls_ty = ty(TyData{TyData::Object{{}, db.new_object_def(std::move(def))}}, cls);
    db.set_sym_ty(cls, cls_ty);
    SymId alias = make_sym(db, "TBar", SymKind::simple(Tag::Type), u.sym, cls_ty);
    Unit &record = db.unit_data_for_update(u.unit);
    // Only the head of the chain is entered. The walk gets to Foo#2 and Foo#3 through `next`, and
    // then reports the chain from its far end.
    record.decls.insert_replace("Foo", 0, f1);
    record.decls.insert_replace("TFoo", 0, cls);
    record.decls.insert_replace("TBar", 0, alias);
    walk_symbols(db, u.unit, [&](SymId s) { seen.emplace_back(sym_name(db, s)); });
  });
  // The unit symbol comes first, then the declarations in the order they were entered, with the
  // members of TFoo directly after their class.
  EXPECT_EQ(seen, (std::vector<std::string>{"Demo", "Foo#3", "Foo#2", "Foo#1", "TFoo", "M1", "M2",
                                            "TBar"}));
}

TEST_F(Model, WalkIncludesTheInterfacePartFirst) {
  std::vector<std::string> seen;
  in_query(db, 1, [&] {
    testing::UnitFixture intf = make_unit(db, "Demo", [&](Unit &u) {
      u.decls.insert_replace("A", 0, make_sym(db, "A", SymKind::simple(Tag::Var)));
    });
    SymId b = make_sym(db, "B", SymKind::simple(Tag::Var));
    // The full unit reuses the symbol and UnitInfo of the interface part, so both records stand
    // for one unit and "Demo" is reported once, ahead of A and B.
    UnitId full = db.new_unit(Unit{intf.sym, intf.info, {}, {}, {}, {}, {}, {}});
    db.unit_data_for_update(full).decls.insert_replace("B", 0, b);
    db.specify_unit_intf(full, intf.unit);
    walk_symbols(db, full, [&](SymId s) { seen.emplace_back(sym_name(db, s)); });
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"Demo", "A", "B"}));
}

TEST_F(Model, FindInUsedUnitsPrefersTheLastUse) {
  testing::UnitFixture a, b, user;
  SymId xa, xb;
  in_query(db, 1, [&] {
    a = make_unit(db, "A");
    b = make_unit(db, "B");
    xa = make_sym(db, "X", SymKind::simple(Tag::Var), a.sym);
    xb = make_sym(db, "X", SymKind::simple(Tag::Var), b.sym);
    db.unit_data_for_update(a.unit).decls.insert_replace("X", 0, xa);
    db.unit_data_for_update(b.unit).decls.insert_replace("X", 0, xb);
    user = make_unit(db, "User", [&](Unit &u) { u.uses = {a.info, b.info}; });
  });
  // The uses clause holds UnitInfo ids, not units. The search can get from `a.info` to the
  // declarations of A only once these values are set.
  db.set_unit(a.info, a.unit);
  db.set_unit(b.info, b.unit);
  // Both units declare X and the uses are A, then B, so B's symbol wins. Asking for "x" shows that
  // case does not matter.
  EXPECT_EQ(unit_find_in_used_units(db, user.unit, "x", 0), xb);
  // The key includes the number of type parameters: X was entered with 0, so asking for 1 finds
  // nothing.
  EXPECT_TRUE(unit_find_in_used_units(db, user.unit, "X", 1).is_null());
}

// A search is not answered from an earlier one once the answer may differ: the user's
// uses grew, a used unit changed in place, or another run of a query asks.
TEST_F(Model, FindInUsedUnitsSeesWhatChangedSinceAnEarlierSearch) {
  testing::UnitFixture a, b, user;
  SymId xa, xb;
  in_query(db, 1, [&] {
    a = make_unit(db, "A");
    xa = make_sym(db, "X", SymKind::simple(Tag::Var), a.sym);
    db.unit_data_for_update(a.unit).decls.insert_replace("X", 0, xa);
  });
  // Query 2 makes the same records under the same ids on every run: B (declaring X when
  // `b_has_x`) and a user of A and of `user_uses`.
  auto run_2 = [&](bool b_has_x, std::vector<UnitInfoId> user_uses) {
    xb = make_sym(db, "X", SymKind::simple(Tag::Var));
    b = make_unit(db, "B", [&](Unit &u) {
      if (b_has_x)
        u.decls.insert_replace("X", 0, xb);
    });
    // A always comes first, so the uses are {A} or {A, B}, and an X in B takes precedence whenever
    // B is listed.
    user_uses.insert(user_uses.begin(), a.info);
    user = make_unit(db, "User", [&](Unit &u) { u.uses = user_uses; });
  };
  // This first run exists to obtain the ids of B, so that they can be published below. The later
  // runs make their records again under those ids, with other contents.
  in_query(db, 2, [&] { run_2(false, {}); });
  db.set_unit(a.info, a.unit);
  db.set_unit(b.info, b.unit);
  in_query(db, 2, [&] {
    // B now declares X, but the user lists only A, so the answer must still be A's symbol.
    run_2(true, {});
    EXPECT_EQ(unit_find_in_used_units(db, user.unit, "X", 0), xa);
    db.unit_data_for_update(user.unit).uses.push_back(b.info);
    EXPECT_EQ(unit_find_in_used_units(db, user.unit, "X", 0), xb) << "the uses grew";
    db.unit_data_for_update(b.unit).decls = {};
    EXPECT_EQ(unit_find_in_used_units(db, user.unit, "X", 0), xa) << "B changed in place";
  });
  in_query(db, 2, [&] {
    // The last answer of the previous run was A's X. This run starts with B listed and declaring
    // X, under the same ids, so an answer kept by id alone would be wrong.
    run_2(true, {b.info});
    EXPECT_EQ(unit_find_in_used_units(db, user.unit, "X", 0), xb) << "another run";
  });
}

// A running query's resolution of an instance stands only while what it read stays.
TEST_F(Model, InstanceRootSeesWhatChangedSinceAnEarlierResolution) {
  testing::UnitFixture a, user;
  TyId boxed;
  in_query(db, 1, [&] {
    a = make_unit(db, "A");
    boxed = object(ObjectKind::Class);
    SymId box = make_sym(db, "TBox", SymKind::simple(Tag::Type), a.sym, boxed);
    db.unit_data_for_update(a.unit).decls.insert_replace("TBox", 0, box);
  });
  db.set_unit(a.info, a.unit);
  in_query(db, 2, [&] {
    user = make_unit(db, "User");
    // Makes an instance without arguments whose scope is the user unit. With a null `sym` it can
    // be resolved only by searching for its name from that unit.
    auto named = [&](std::string_view name, SymId sym) {
      return ty(TyData{TyData::GenericInstance{db.intern_sym_name(name), {}, {}}}, sym, user.ty);
    };
    TyId ref = named("TBox", {});
    EXPECT_TRUE(ty_instance_root(db, ref).is_null());
    db.unit_data_for_update(user.unit).uses.push_back(a.info);
    EXPECT_EQ(ty_instance_root(db, ref), boxed) << "the uses grew";

    // TLater is never entered among any declarations, so the name search keeps failing. Only the
    // symbol written into the type itself can resolve it.
    TyId forward = named("TLater", {});
    EXPECT_TRUE(ty_instance_root(db, forward).is_null());
    TyId later = object(ObjectKind::Class);
    SymId later_sym = make_sym(db, "TLater", SymKind::simple(Tag::Type), user.sym, later);
    db.ty_data_for_update(forward).sym = later_sym;
    EXPECT_EQ(ty_instance_root(db, forward), later) << "the type changed in place";

    SymId open_sym = make_sym(db, "TOpen", SymKind::simple(Tag::Type), user.sym);
    TyId open = named("TOpen", open_sym);
    EXPECT_TRUE(ty_instance_root(db, open).is_null());
    TyId first = object(ObjectKind::Class);
    db.set_sym_ty(open_sym, first);
    EXPECT_EQ(ty_instance_root(db, open), first) << "the symbol's type was set";
    TyId second = object(ObjectKind::Record);
    // Setting the type again from a class to a record shows that a successful resolution is
    // dropped as well, not just a failed one.
    db.set_sym_ty(open_sym, second);
    EXPECT_EQ(ty_instance_root(db, open), second) << "the symbol's type was set again";
  });
}

TEST_F(Model, GenericInstancesThatCannotResolve) {
  in_query(db, 1, [&] {
    testing::UnitFixture u = make_unit(db, "Demo");
    TypeArgsId args = db.intern_type_args(TypeArgs{{db.open_index_type(OrdRepr::Int32)}});
    TyId missing =
        ty(TyData{TyData::GenericInstance{db.intern_sym_name("TMissing"), args, {}}}, {}, u.ty);
    // An unresolved instance counts as Void, resolves to itself and has no declaring symbol, so
    // callers get a value rather than a failure.
    EXPECT_EQ(ty_kind(db, missing), TyKind::Void);
    EXPECT_EQ(ty_resolve_instance(db, missing), missing);
    EXPECT_TRUE(ty_decl_sym(db, missing).is_null());
    // A generic instance whose symbol's type is the instance itself.
    SymId self_sym = make_sym(db, "TSelf", SymKind::simple(Tag::Type), u.sym);
    TyId self =
        ty(TyData{TyData::GenericInstance{db.intern_sym_name("TSelf"), {}, {}}}, self_sym, u.ty);
    // Closes a loop from type to symbol and back to the type. The resolution has to notice this
    // and answer null instead of following it forever.
    db.set_sym_ty(self_sym, self);
    EXPECT_TRUE(ty_instance_root(db, self).is_null());
    EXPECT_EQ(ty_kind(db, self), TyKind::Void);
  });
}

TEST(ModelDeathTest, UnitSymbolAmongMembersStops) {
  Database db;
  // The records are built inside the death statement, which runs in a child process. The expected
  // message is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH(in_query(db, 1,
                        [&] {
                          testing::UnitFixture u = make_unit(db, "Demo");
                          SymId inner = make_sym(db, "Inner", SymKind::simple(Tag::Unit));
                          db.unit_data_for_update(u.unit).decls.insert_replace("Inner", 0, inner);
                          walk_symbols(db, u.unit, [](SymId) {});
                        }),
               "assertion failed: !sym.kind.is_unit\\(\\)");
}

} // namespace
} // namespace kestrine::db

namespace kestrine::db {
namespace {

TEST(Locations, LineColumnRangesFollowTheSetText) {
  Database db;
  SourceFileId f = db.intern_source_file(SourceFilePath{"a.pas"});
  db.set_source_file_text(f, "a\r\nb");
  EXPECT_EQ(file_loc_line_col_range(db, FileLoc{kestrine::SourceFile{f.as_u32()}, 3, 1}),
            (LineColRange{{1, 0}, {1, 1}}));
  Diagnostic d =
      Diagnostic::from_kind(DiagnosticKind::UndeclaredIdentifier("Foo"), {f, {0, 4}, {0, 7}});
  // The log line counts from one: the range starting at {0, 4} prints as 1:5.
  EXPECT_EQ(diagnostic_log_line(db, d), "[Error] a.pas:1:5: E2003 Undeclared identifier 'Foo'");
}

} // namespace
} // namespace kestrine::db

namespace kestrine::db {
namespace {

TEST(Convenience, FindUnitInGroupLooksInTheGroupsPackagesToo) {
  Database db;
  PackageId own, other;
  testing::in_query(db, 1, [&] {
    own = db.new_package(Package{"Own", {}});
    other = db.new_package(Package{"Other", {}});
  });
  UnitInfoId a = db.intern_unit_info(UnitInfo{"UnitA", UnitSource::missing(), own, false});
  UnitInfoId b = db.intern_unit_info(UnitInfo{"UnitB", UnitSource::missing(), other, false});
  ProjectId project = db.new_project(Project{"Other", {}, {}, FrameworkType::None, {}});
  db.set_package_units(own, PackageUnits{{"UnitA", a}});
  db.set_package_units(other, PackageUnits{{"UnitB", b}});
  // Gives the query's result directly, so the search can go from the name "Other" to the project
  // and on to its package without any main source being parsed.
  db.set_project_group_package_projects(incr::NoKey{}, PackageProjects{{{"Other", project}}});
  db.set_project_package(project, other);
  EXPECT_EQ(find_unit_in_group(db, own, "unita"), a);
  // UnitB is absent from the package the search starts with and is found through the group's other
  // package. Both lookups ignore case.
  EXPECT_EQ(find_unit_in_group(db, own, "UNITB"), b);
  EXPECT_EQ(find_unit_in_group(db, own, "UnitC"), std::nullopt);
}

} // namespace
} // namespace kestrine::db
