/*
 * Tests the database as its callers see it: table layout, interning, inputs, tracked records,
 * computed, set and specified query values, revisions, snapshots and file paths. Each test opens
 * its own Database and often compares ids or revision numbers, so the order of the calls within a
 * test matters. Tracked records can be made only while a query runs, which is why such steps are
 * wrapped in in_query and the handles are kept for checks after it. The death tests match the
 * message with which misuse stops the process.
 */
#include "kestrine/db/database.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "kestrine/db/model.h"
#include "kestrine/db/storage.h"
#include "support/log.h"
#include "test_db.h"

namespace kestrine::db {
namespace {

using testing::in_query;
using testing::make_sym;
using testing::make_unit;
using Kind = incr::IngredientKind;

incr::IngredientIndex index(Kind k, uint16_t n) { return incr::IngredientIndex::make(k, n); }

TEST(DatabaseLayout, IngredientsInTableOrder) {
  Database db;
  Storage &s = db.storage();
  // These counts must follow when a table is added or removed. They also bound the loop at the end
  // of this test.
  EXPECT_EQ(s.ingredient_count(Kind::Interned), 9u);
  EXPECT_EQ(s.ingredient_count(Kind::Input), 1u);
  EXPECT_EQ(s.ingredient_count(Kind::Singleton), 3u);
  EXPECT_EQ(s.ingredient_count(Kind::Tracked), 8u);
  EXPECT_EQ(s.ingredient_count(Kind::Query), 43u);
  // Every table sits at the index the table gives it, under its own name.
  struct Case {
    // The rows hold references to the tables inside `s`, so they are valid only while `db` lives.
    // In `raw` the low 16 bits are the position within a kind and the bits above them the kind:
    // 0x30003 is position 3 of kind 3, the tracked tables.
    const incr::Ingredient &ingredient;
    uint32_t raw;
    std::string_view debug;
  } cases[] = {
      {s.sym_name_table, 0x00000, "Interned(SymName)"},
      {s.generic_instance_table, 0x00008, "Interned(GenericInstance)"},
      {s.project_table, 0x10000, "Input(Project)"},
      {s.env_options_table, 0x20000, "Singleton(EnvOptions)"},
      {s.project_group_table, 0x20001, "Singleton(ProjectGroup)"},
      {s.open_files_table, 0x20002, "Singleton(OpenFiles)"},
      {s.package_table, 0x30000, "Tracked(Package)"},
      {s.sym_table, 0x30003, "Tracked(Sym)"},
      {s.enum_def_table, 0x30007, "Tracked(EnumDef)"},
      {s.unit_query, 0x40000, "Query(unit)"},
      {s.unit_module_query, 0x40001, "Query(unit_module)"},
      {s.open_index_type_query, 0x40009, "Query(open_index_type)"},
      {s.unit_builtin_types_query, 0x4000a, "Query(Unit_builtin_types)"},
      {s.package_options_query, 0x40018, "Query(package_options)"},
      {s.unit_symbol_index_query, 0x4001d, "Query(unit_symbol_index)"},
      {s.generic_instance_resolve_query, 0x40024, "Query(GenericInstance_resolve)"},
      {s.package_member_relations_query, 0x40028, "Query(package_member_relations)"},
      {s.sym_param_spelling_query, 0x40029, "Query(Sym_param_spelling)"},
      {s.sym_type_alias_query, 0x4002a, "Query(Sym_type_alias)"},
  };
  for (const auto &c : cases) {
    // The three checks tie the table's own index, the debug name with its kind, and the plain name
    // together, so a table moved without its name fails here.
    EXPECT_EQ(c.ingredient.index().as_u32(), c.raw) << c.debug;
    EXPECT_EQ(ingredient_debug_name(c.ingredient.index()), c.debug);
    EXPECT_EQ(ingredient_name(c.ingredient.index()), c.ingredient.name());
  }
  // The dispatcher finds every table at its index, kind by kind.
  for (Kind k : {Kind::Interned, Kind::Input, Kind::Singleton, Kind::Tracked, Kind::Query})
    for (uint16_t n = 0; n < s.ingredient_count(k); ++n) {
      // This covers the tables that have no row above, so a gap or a swap anywhere in the
      // dispatcher shows up.
      EXPECT_EQ(s.ingredient(index(k, n)).index(), index(k, n));
      EXPECT_EQ(s.ingredient(index(k, n)).name(), ingredient_name(index(k, n)));
    }
}

TEST(DatabaseLayoutDeathTest, InvalidIngredientKind) {
  // The kinds run from 0 for interned to 4 for queries. 0x50000 holds kind 5 and 0x70001 kind 7,
  // so neither the name lookup nor the dispatcher has a table for them.
  EXPECT_DEATH(ingredient_debug_name(incr::IngredientIndex::from_u32(0x50000)),
               "Invalid ingredient kind 5");
  Database db;
  EXPECT_DEATH(db.maybe_changed_after(
                   incr::DependencyIndex::for_table(incr::IngredientIndex::from_u32(0x70001)),
                   incr::Revision::start()),
               "Invalid ingredient kind 7");
}

TEST(DatabaseLayoutDeathTest, DispatcherChecksKeys) {
  Database db;
  Storage &s = db.storage();
  incr::Revision r1 = incr::Revision::start();
  // Builds a dependency on a single key of a table, without checking that the key exists.
  auto dep = [](const incr::Ingredient &i, uint32_t key) {
    return incr::DependencyIndex(incr::DatabaseKeyIndex{i.index(), incr::Id::from_u32(key)});
  };
  // A query that has no stored result must report a change, since there is nothing to compare
  // with.
  EXPECT_TRUE(db.maybe_changed_after(dep(s.package_dep_graph_query, 1), r1)); // no memo yet
  // The query has the one key 1, which the failed comparison prints as its left side.
  EXPECT_DEATH(db.maybe_changed_after(dep(s.package_dep_graph_query, 2), r1), "left: 1");
  // This query is keyed by an OrdRepr, so the id has to convert back to one of its values, and 9
  // does not.
  EXPECT_DEATH(db.maybe_changed_after(dep(s.open_index_type_query, 9), r1), "Invalid OrdRepr id");
  // A dependency on a whole table carries no key, but a query can be checked only for a given key.
  EXPECT_DEATH(db.maybe_changed_after(incr::DependencyIndex::for_table(s.unit_query.index()), r1),
               "on a `None` value");
  // Marking an output is accepted for a tracked record and stops for interned and singleton
  // tables. The parentheses in the messages are escaped because EXPECT_DEATH matches a regular
  // expression.
  incr::DatabaseKeyIndex executor{s.unit_query.index(), incr::Id::from_u32(1)};
  db.mark_validated_output(executor, dep(s.sym_table, 1)); // tracked: nothing to do
  EXPECT_DEATH(
      db.mark_validated_output(executor, dep(s.sym_name_table, 1)),
      "internal error: entered unreachable code: mark_validated_output: Interned\\(SymName\\)");
  EXPECT_DEATH(db.mark_validated_output(executor, dep(s.open_files_table, 1)),
               "mark_validated_output: Singleton\\(OpenFiles\\)");
}

TEST(Database, InterningANameByTextMatchesInterningItsCompactText) {
  Database db;
  // Inline and heap-held texts, each interned first by one form and then by the other.
  for (std::string_view text : {"Foo", "Spring.Collections.Generics.TCollectionBase"}) {
    SymNameId by_value = db.intern_sym_name(CompactText(text));
    EXPECT_EQ(db.intern_sym_name_text(text), by_value) << text;
    std::string later = std::string(text) + "2";
    SymNameId by_text = db.intern_sym_name_text(later);
    EXPECT_EQ(db.intern_sym_name(CompactText(later)), by_text) << later;
    EXPECT_EQ(db.sym_name_data(by_text).view(), later);
  }
  // Two texts and their two variants ending in "2" make four entries. A larger count would mean
  // that the two ways of interning had made separate entries for one text.
  EXPECT_EQ(db.storage().sym_name_table.size(), 4u);
}

TEST(Database, InterningGivesOneIdPerValue) {
  Database db;
  SymNameId foo = db.intern_sym_name("Foo");
  // Ids start at 1 in each table, so an id says nothing without its table: the first sym key below
  // gets 1 as well.
  EXPECT_EQ(foo.as_u32(), 1u);
  EXPECT_EQ(db.intern_sym_name("Foo"), foo);
  EXPECT_NE(db.intern_sym_name("foo"), foo); // exact texts
  EXPECT_EQ(db.sym_name_data(foo).view(), "Foo");
  EXPECT_EQ(db.intern_sym_key("Foo").as_u32(), 1u); // each type its own table
  // `a` and `b` differ only in is_main_source, which shows that the flag is part of a unit info's
  // identity.
  UnitInfo a{"U", UnitSource::missing(), PackageId::from_u32(1), false};
  UnitInfo b = a;
  b.is_main_source = true;
  EXPECT_EQ(db.intern_unit_info(a), db.intern_unit_info(a));
  EXPECT_NE(db.intern_unit_info(a), db.intern_unit_info(b));
  // The second call passes a separate but equal list, so equality goes by the elements.
  TypeArgsId args = db.intern_type_args(TypeArgs{{TyId::from_u32(3), TyId::from_u32(4)}});
  EXPECT_EQ(db.intern_type_args(TypeArgs{{TyId::from_u32(3), TyId::from_u32(4)}}), args);
  EXPECT_EQ(db.intern_generic_instance({TyId::from_u32(1), args}),
            db.intern_generic_instance({TyId::from_u32(1), args}));
}

TEST(Database, InputsAndSingletons) {
  Database db;
  incr::Revision r1 = db.runtime().current_revision();
  ProjectId p1 = db.new_project(Project{"A", {}, {}, FrameworkType::Vcl, {}});
  ProjectId p2 = db.new_project(Project{"B", {}, {}, FrameworkType::None, {}});
  EXPECT_EQ(p1.as_u32(), 1u);
  EXPECT_EQ(p2.as_u32(), 2u);
  EXPECT_EQ(db.project_data(p2).name.view(), "B");
  // Writing replaces the whole record under the same id, so handles to the project stay valid.
  db.set_project(p1, Project{"A2", {}, {}, FrameworkType::Fmx, {}});
  EXPECT_EQ(db.project_data(p1).name.view(), "A2");
  // The projects are given in reverse order of creation, to show that the group keeps the order it
  // is given.
  db.set_project_group(ProjectGroup{{p2, p1}});
  EXPECT_EQ(db.project_group().projects, (std::vector<ProjectId>{p2, p1}));
  // Since `r1` there were two new projects, one set_project and one set_project_group, which makes
  // four.
  EXPECT_EQ(db.runtime().current_revision().as_u64(), r1.as_u64() + 4); // every write a revision
  // Singletons and keyless queries have the id 1.
  EXPECT_EQ(
      db.storage().project_group_package_projects_query.key_index(incr::NoKey{}).key_index.as_u32(),
      1u);
}

TEST(DatabaseDeathTest, SingletonReadBeforeSet) {
  Database db;
  // The environment options have no default, so they must be set before the first read.
  EXPECT_DEATH(db.env_options(), "Singleton not found");
}

TEST(DatabaseDeathTest, TrackedStructOutsideQuery) {
  Database db;
  // A tracked record belongs to the query that creates it, so making one with no query running
  // stops the process.
  EXPECT_DEATH(db.new_package(Package{"P", {}}), "assertion failed: self.query_in_progress\\(\\)");
}

TEST(Database, TrackedRecordsInsideQuery) {
  Database db;
  in_query(db, 1, [&] {
    testing::UnitFixture u = make_unit(db, "Demo");
    SymId x = make_sym(db, "X", SymKind::simple(SymKind::Tag::Var), u.sym);
    // A new symbol has no type; it reads as null until set_sym_ty gives it one.
    EXPECT_TRUE(db.sym_ty(x).is_null());
    TyId t = db.new_ty(Ty{TyData::boolean(BoolKind::Boolean), {}, u.ty});
    db.set_sym_ty(x, t);
    EXPECT_EQ(db.sym_ty(x), t);
    EXPECT_EQ(db.sym_data(x).parent, u.sym);
    EXPECT_EQ(sym_name(db, x), "X");
    // The creating query fills a record after creating it.
    db.unit_data_for_update(u.unit).decls.insert_replace("X", 0, x);
    // Inserted as "X" and looked up as "x": the table ignores case, unlike the interned names.
    EXPECT_EQ(db.unit_data(u.unit).decls.get("x", 0), x);
    EXPECT_EQ(db.unit_ty(u.unit), u.ty);
    EXPECT_EQ(db.sym_key_index(x).ingredient_index, db.storage().sym_table.index());
  });
}

TEST(Database, OpenIndexTypeIsMadeOncePerRepr) {
  Database db;
  // No in_query is needed here, because the type is created inside the query that this call runs.
  TyId a = db.open_index_type(OrdRepr::Int32);
  EXPECT_EQ(db.open_index_type(OrdRepr::Int32), a);
  EXPECT_NE(db.open_index_type(OrdRepr::Int64), a);
  const Ty &t = db.ty_data(a);
  const auto *o = t.data.get<TyData::Ordinal>();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->repr, OrdRepr::Int32);
  EXPECT_EQ(o->kind, OrdKind::Integer);
  // The bounds describe an empty range, with low 0 above high -1, and the type has neither a
  // symbol nor a scope.
  EXPECT_EQ(o->low, 0);
  EXPECT_EQ(o->high, -1);
  EXPECT_TRUE(t.sym.is_null());
  EXPECT_TRUE(t.scope.is_null());
}

TEST(Database, ResetRunsAComputedQueryAgain) {
  Database db;
  TyId a = db.open_index_type(OrdRepr::UInt8);
  // Both values are taken before the reset. The run count must then rise by one while the change
  // revision stays as it was.
  uint64_t runs = db.runtime().stats().executions;
  incr::Revision changed =
      db.storage().open_index_type_query.peek_memo(OrdRepr::UInt8)->revisions.changed_at;
  db.reset_open_index_type(OrdRepr::UInt8);
  // The body runs again and re-creates the same type: same id, and the old change stands.
  EXPECT_EQ(db.open_index_type(OrdRepr::UInt8), a);
  EXPECT_EQ(db.runtime().stats().executions, runs + 1);
  // A rerun that gives an equal result keeps its old change revision, so whatever depends on it
  // need not run again.
  EXPECT_EQ(db.storage().open_index_type_query.peek_memo(OrdRepr::UInt8)->revisions.changed_at,
            changed);
  // A set value replaces the computed one until it is set again.
  db.set_open_index_type(OrdRepr::UInt8, TyId::from_u32(99));
  db.reset_open_index_type(OrdRepr::UInt8);
  EXPECT_EQ(db.open_index_type(OrdRepr::UInt8), TyId::from_u32(99));
}

TEST(Database, DefaultsOfSpecifiedQueries) {
  Database db;
  // Declared outside the lambda, so the values are read after the creating query has ended.
  testing::UnitFixture u;
  SymId s;
  UnitModuleId m;
  in_query(db, 1, [&] {
    u = make_unit(db, "Demo");
    s = make_sym(db, "S", SymKind::simple(SymKind::Tag::Type));
    m = db.new_unit_module(UnitModule{u.unit});
  });
  // These queries answer with a null id, a null pointer or no value when nothing was specified.
  // The ones in UnspecifiedValuesStopWithTheirMessage stop the process instead.
  EXPECT_TRUE(db.unit_intf(u.unit).is_null());
  EXPECT_EQ(db.unit_source_map(u.unit), nullptr);
  EXPECT_FALSE(db.sym_type_params(s).has_value());
  EXPECT_EQ(db.sym_attrs(s), nullptr);
  EXPECT_TRUE(db.package_source_project(u.package).is_null());
  EXPECT_EQ(db.syntax_tree(m), nullptr);
  EXPECT_EQ(sym_type_param_count(db, s), 0u);
}

TEST(Database, SpecifiedValuesAreRead) {
  Database db;
  testing::UnitFixture u;
  SymId g, t1, t2;
  in_query(db, 1, [&] {
    u = make_unit(db, "Demo");
    g = make_sym(db, "TList", SymKind::simple(SymKind::Tag::Type), u.sym);
    t1 = make_sym(db, "T", SymKind::type_param(0), g);
    t2 = make_sym(db, "U", SymKind::type_param(1), g);
    // Values must be specified in the same query that created the record, hence all of it happens
    // inside this lambda. The order of the parameters, T and then U, is kept and checked below.
    db.specify_sym_type_params(g, TypeParams(absl::InlinedVector<SymId, 2>{t1, t2}));
    db.specify_sym_doc(g, std::string("A list."));
    CompilerOptions o(CompilerVersion::Delphi11, Platform::Win64);
    db.specify_package_options(u.package, o);
    db.specify_unit_special_types(u.unit, SpecialTypes{});
  });
  EXPECT_EQ(sym_type_param_list(db, g), (std::vector<SymId>{t1, t2}));
  EXPECT_EQ(db.sym_doc(g), "A list.");
  EXPECT_EQ(db.package_options(u.package).version, CompilerVersion::Delphi11);
  EXPECT_EQ(db.unit_ty(u.unit), u.ty);
}

TEST(DatabaseDeathTest, SpecifyMisuseStops) {
  Database db;
  SymId s;
  testing::UnitFixture u;
  // Both records belong to this query. The checks that follow try to specify values for them from
  // outside it.
  in_query(db, 1, [&] {
    u = make_unit(db, "Demo");
    s = make_sym(db, "S", SymKind::simple(SymKind::Tag::Var));
  });
  // EXPECT_DEATH runs its statement in a child process, so `db` is the same for each check here.
  // This one fails because no query is running.
  EXPECT_DEATH(db.specify_sym_doc(s, std::string("x")),
               "can only use `specify` with an active query");
  // A query is running now, but it is not the one that created `s`.
  EXPECT_DEATH(in_query(db, 2, [&] { db.specify_sym_doc(s, std::string("x")); }),
               "can only use `specfiy` on entities created during current query");
  // These two queries take no specified values at all, and they say so before the origin of `u`
  // matters.
  EXPECT_DEATH(in_query(db, 3, [&] { db.specify_unit_module(u.unit, UnitModuleId()); }),
               "specify not implemented");
  EXPECT_DEATH(in_query(db, 3, [&] { db.specify_unit_sym_key_map(u.unit, {}); }),
               "specify not implemented");
}

TEST(DatabaseDeathTest, UnspecifiedValuesStopWithTheirMessage) {
  Database db;
  testing::UnitFixture u;
  UnitInfoId compiled;
  PackageId binary;
  in_query(db, 1, [&] {
    u = make_unit(db, "Demo");
    // The compiled package and, below, the compiled unit lead to the branches that stop with "not
    // yet implemented".
    binary = db.new_package(Package{"Bin", PackageSource{PackageSource::Tag::Compiled, false, {}}});
    // Replaces the fixture's unit with one built from the same symbol, which is why the messages
    // still name Demo.
    u.unit = db.new_unit(Unit{u.sym, u.info, {}, {}, {}, {}, {}, {}}); // no Unit_ty specified
    compiled = db.intern_unit_info(UnitInfo{"Bin", UnitSource::compiled(), u.package, false});
  });
  EXPECT_DEATH(db.unit_ty(u.unit), "Expect ty for unit Demo");
  EXPECT_DEATH(db.unit_builtin_types(u.unit), "Expect builtin types for the unit Demo");
  EXPECT_DEATH(db.unit_special_types(u.unit), "Expect special types for the unit Demo");
  EXPECT_DEATH(db.parse_state(u.unit), "Parse state unspecified for the unit 'Demo'");
  // The package is still the one make_unit created, so no options were specified for it in this
  // test.
  EXPECT_DEATH(db.package_options(u.package),
               "package_options is not specified for the package Demo");
  EXPECT_DEATH(db.package_main_source(u.package), "package_main_source unspecified");
  EXPECT_DEATH(db.unit(compiled), "not yet implemented: unit_symbol for compiled unit");
  EXPECT_DEATH(db.package_deps(binary), "not yet implemented: package_deps");
  EXPECT_DEATH(db.package_units(binary), "not yet implemented: package_units");
}

TEST(DatabaseDeathTest, SnapshotDuringQueryStops) {
  Database db;
  // The snapshot is taken inside the lambda, so the query is still running when the check is made.
  EXPECT_DEATH(in_query(db, 1, [&] { Database snap = db.snapshot(); }),
               "it is not legal to `snapshot` during a query");
}

TEST(Database, SetValuesStandUntilSetAgain) {
  Database db;
  // No such file is needed on disk, as the text is set before it is first read.
  SourceFileId f = db.intern_source_file(SourceFilePath{"/nowhere/a.pas"});
  db.set_source_file_text(f, "a\r\nb");
  EXPECT_EQ(db.source_file_text(f), "a\r\nb");
  auto starts = db.source_file_line_map(f).map.line_starts();
  // In "a\r\nb" the characters \r and \n sit at offsets 1 and 2 and count as one line break, so
  // the second line starts at 3.
  EXPECT_EQ(std::vector<uint32_t>(starts.begin(), starts.end()), (std::vector<uint32_t>{0, 3}));
  db.reset_source_file_text(f); // a set value is no computed one: reset leaves it
  EXPECT_EQ(db.source_file_text(f), "a\r\nb");
  db.set_source_file_text(f, "x\ny\nz");
  // The new text has two breaks and so three lines. A line map left over from the old text would
  // still report two.
  EXPECT_EQ(db.source_file_line_map(f).map.line_count(), 3u); // the line map follows
}

TEST(Database, ChangeChecksByKind) {
  Database db;
  // This write opens revision 2, so the checks against `r1` ask about a change that came after it.
  db.set_project_group(ProjectGroup{}); // R2
  incr::Revision r1 = incr::Revision::start();
  Storage &s = db.storage();
  // Without a key the question is about the table as a whole, with a key about that one entry.
  auto changed = [&](const incr::Ingredient &i, std::optional<incr::Id> key, incr::Revision r) {
    return db.maybe_changed_after(
        key ? incr::DependencyIndex(incr::DatabaseKeyIndex{i.index(), *key})
            : incr::DependencyIndex::for_table(i.index()),
        r);
  };
  EXPECT_FALSE(changed(s.sym_name_table, std::nullopt, r1));
  EXPECT_FALSE(changed(s.sym_table, std::nullopt, r1));
  EXPECT_FALSE(changed(s.env_options_table, incr::Id::singleton(), r1)); // never set
  // The group was written in revision 2: that is after revision 1, but not after the current
  // revision, as the next check shows.
  EXPECT_TRUE(changed(s.project_group_table, incr::Id::singleton(), r1));
  EXPECT_FALSE(
      changed(s.project_group_table, incr::Id::singleton(), db.runtime().current_revision()));
}

TEST(Database, KibitzMovesTheParseMode) {
  auto sink = std::make_shared<TestLogSink>();
  // The sink is set for the whole process, so the test takes it away again at its end.
  set_log_sink(sink);
  Database db;
  UnitInfoId a = db.intern_unit_info(UnitInfo{"A", UnitSource::missing(), {}, false});
  incr::Revision r = db.runtime().current_revision();
  db.set_kibitz(std::nullopt);
  // Clearing a kibitz that is not there opens no revision, but the call is logged all the same.
  EXPECT_EQ(db.runtime().current_revision(), r); // nothing to change
  EXPECT_EQ(sink->count_containing("set_kibitz None"), 1u);

  Kibitz k{KibitzMode::Hover, a, FileOffset{kestrine::SourceFile{3}, 120}};
  db.set_kibitz(k);
  // Setting the kibitz puts its unit into cursor mode, with the kibitz's own mode and position.
  EXPECT_EQ(db.unit_parse_mode(a), ParseMode::cursor(KibitzMode::Hover, k.pos));
  EXPECT_EQ(sink->count_containing(
                "set_kibitz Some(Kibitz { mode: Hover, unit: UnitInfo(Id { value: 1 }), pos: "
                "FileOffset { file: SourceFile(Id { value: 3 }), offset: 120 } })"),
            1u);
  // Taken anew, so that only the second, identical call is counted.
  r = db.runtime().current_revision();
  db.set_kibitz(k); // Plain, then the cursor again: two revisions
  EXPECT_EQ(db.runtime().current_revision().as_u64(), r.as_u64() + 2);
  db.clear_parse_flag();
  // Clearing the kibitz returns its unit to a plain parse mode, which is checked next.
  db.set_kibitz(std::nullopt);
  EXPECT_EQ(db.unit_parse_mode(a), ParseMode::plain(false, true, false));
  EXPECT_FALSE(db.kibitz().has_value());
  set_log_sink(nullptr);
}

TEST(Database, SnapshotsShareAndCopy) {
  Database db;
  UnitInfoId a = db.intern_unit_info(UnitInfo{"A", UnitSource::missing(), {}, false});
  db.set_kibitz(Kibitz{KibitzMode::Completion, a, {}});
  // Cleared before the snapshot is taken, so the snapshot has to show the changed flag.
  db.clear_parse_flag();
  Database snap = db.snapshot();
  EXPECT_EQ(snap.shared_handle(), db.shared_handle());
  EXPECT_EQ(snap.kibitz(), db.kibitz());
  EXPECT_FALSE(snap.parse_flag());
  // The unit info was interned before the snapshot, and its id must lead to the same record there.
  EXPECT_EQ(snap.unit_info_data(a).name.view(), "A");
  // A registered path is answered without looking for a file, so the id found through `db` can
  // only come from this call on the snapshot.
  snap.register_file_path("C:\\x.pas", SourceFileId::from_u32(1));
  EXPECT_EQ(db.source_file_for_path("C:\\x.pas"), SourceFileId::from_u32(1)); // one path map
}

// Gives each test a directory with one unit file and an empty folder "sub", removed again
// afterwards. The process id in its name keeps test processes that run at the same time apart.
class SourceFilePaths : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / fmt::format("kestrine_db_paths_{}", ::getpid());
    std::filesystem::create_directories(dir_ / "sub");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // test body starts.
    std::ofstream(dir_ / "Unit1.pas") << "unit Unit1;";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(SourceFilePaths, NormalisedSpellingsGiveOneFile) {
  Database db;
  Result<SourceFileId> a = db.source_file_for_path((dir_ / "Unit1.pas").string());
  ASSERT_TRUE(a.has_value()) << a.error().display();
  // This path takes a detour through "sub" and changes the case of the file name, yet it must give
  // the same id as the plain one.
  Result<SourceFileId> b = db.source_file_for_path((dir_ / "sub" / ".." / "unit1.PAS").string());
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*a, *b);
  // The file keeps the spelling it has on disk, not that of the later request.
  EXPECT_EQ(db.source_file_path(*a), (dir_ / "Unit1.pas").string());
}

TEST_F(SourceFilePaths, MissingFilesAndDocuments) {
  Database db;
  std::string missing = (dir_ / "Missing.pas").string();
  // A path lookup fails for a file that is not there, whereas the document lookup gives an id for
  // the same path.
  EXPECT_FALSE(db.source_file_for_path(missing).has_value());
  Result<SourceFileId> doc = db.source_file_for_document(missing);
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(db.source_file_path(*doc), missing);
  // A registered path is found as it stands until the map is cleared.
  db.register_file_path(missing, SourceFileId::from_u32(42));
  EXPECT_EQ(db.source_file_for_path(missing), SourceFileId::from_u32(42));
  db.clear_file_paths();
  EXPECT_FALSE(db.source_file_for_path(missing).has_value());
}

// Queries of one revision share the paths found missing (every unit of a folder looks for
// its include files beside itself); a later revision, and any caller outside a query,
// asks the file system again.
TEST_F(SourceFilePaths, QueriesOfARevisionShareWhatIsMissing) {
  Database db;
  std::string late = (dir_ / "sub" / "Late.inc").string();
  // Differs from `late` only in case, in the folder as well as in the file name, so both must lead
  // to the same answer.
  std::string spelt = (dir_ / "SUB" / "late.INC").string();
  auto create = [&] { std::ofstream(dir_ / "sub" / "Late.inc") << "{ late }"; };
  testing::in_query(db, 1, [&] {
    Result<SourceFileId> first = db.source_file_for_path(late);
    ASSERT_FALSE(first.has_value());
    EXPECT_FALSE(db.source_file_for_path(spelt).has_value());
    // The file exists from here on, but the query that already missed it must get the same failure
    // again, down to its message.
    create();
    Result<SourceFileId> again = db.source_file_for_path(late);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().display(), first.error().display());
  });
  EXPECT_TRUE(db.source_file_for_path(late).has_value()); // outside a query
  // Taken away once more, so that the next query of this revision finds nothing on disk either.
  std::filesystem::remove(dir_ / "sub" / "Late.inc");
  testing::in_query(db, 1, [&] { EXPECT_FALSE(db.source_file_for_path(spelt).has_value()); });
  // Creating the file alone does not open a revision; the write to the database on the next line
  // does.
  create();
  db.new_project(Project{"P", {}, {}, FrameworkType::None, {}}); // a write: the next revision
  testing::in_query(db, 1, [&] {
    Result<SourceFileId> found = db.source_file_for_path(spelt);
    ASSERT_TRUE(found.has_value()) << found.error().display();
    // Asked for as `spelt`, the file still reports the path spelt as it is on disk.
    EXPECT_EQ(db.source_file_path(*found), late);
  });
}

} // namespace
} // namespace kestrine::db
