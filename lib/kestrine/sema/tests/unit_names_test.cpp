/*
 * Checks how the dotted names of used units become a tree of namespace symbols on the using unit,
 * and how lookups then walk that tree. The fixture tests make their units inside `build`, register
 * names through `add_used_unit` or `register_unit_name`, and compare the tree's text, its symbols
 * or lookup results. Lookups run after `build` has returned, over a scope stack made from the
 * finished units. The death test works on a database of its own and covers a tree entry that is no
 * namespace.
 */
#include "kestrine/sema/unit_names.h"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kestrine/sema/name_lookup.h"
#include "lookup_fixture.h"

namespace kestrine::sema {
namespace {

using testing::LookupFixture;
using types::TyData;

class UnitNames : public LookupFixture {
protected:
  /// A used unit named `name` (its own package).
  types::UnitInfoId info(std::string_view name) {
    return db.intern_unit_info(
        db::UnitInfo{compact_text::CompactText(name), db::UnitSource::missing(), {}, false});
  }
  /// The tree as text: "System{SysUtils=System.SysUtils}" (=unit name where a node names one).
  std::string tree(const SymTable &table) {
    // Walks the table depth first in its own order. Each recursive call starts with an empty
    // `out`, so a nested list gets no leading space after its brace.
    std::string out;
    for (const auto &e : table) {
      if (!out.empty())
        out += ' ';
      out += db::sym_name(db, e.sym);
      // Dereferenced unchecked: every entry walked must have a type that holds a `Scope`.
      const auto &scope = *db.ty_data(db.sym_ty(e.sym)).data.get<TyData::Scope>();
      // A node that is only a step on a path has no unit, so "System.SysUtils" alone prints
      // `System` without an equals sign.
      if (scope.unit)
        out += fmt::format("={}", db.unit_info_data(scope.unit).name.view());
      if (!scope.table->empty())
        out += fmt::format("{{{}}}", tree(*scope.table));
    }
    return out;
  }
};

TEST_F(UnitNames, UsesClausesBuildTheTree) {
  struct Use {
    std::string_view written, declared;
  };
  struct Case {
    std::vector<Use> uses;
    std::string want;
  };
  const Case cases[] = {
      {{{"System.SysUtils", "System.SysUtils"}, {"System.Classes", "System.Classes"}},
       "System{SysUtils=System.SysUtils Classes=System.Classes}"},
      // Reached through a unit-scope prefix: known by both names.
      {{{"SysUtils", "System.SysUtils"}},
       "System{SysUtils=System.SysUtils} SysUtils=System.SysUtils"},
      // The same name in another letter case is registered once, as written.
      {{{"sysutils", "SysUtils"}}, "sysutils=SysUtils"},
      // A.B after A: A keeps its unit and B joins A's table.
      {{{"A", "A"}, {"A.B", "A.B"}}, "A=A{B=A.B}"},
      // System names a unit only once System itself is used.
      {{{"System.Types", "System.Types"}, {"System", "System"}},
       "System=System{Types=System.Types}"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    build([&] {
      db::testing::UnitFixture u = unit("Main"); // a unit of its own for each case
      std::vector<types::UnitInfoId> want_uses;
      for (const Use &use : c.uses) {
        want_uses.push_back(info(use.declared));
        // Registers the written name in the tree and appends the declared unit to `uses`. Written
        // "SysUtils" for "System.SysUtils" gives two top-level entries, yet `uses` gains one
        // element, which the second expectation checks along with the clause order.
        add_used_unit(db, u.unit, use.written, want_uses.back(), false);
      }
      EXPECT_EQ(tree(db.unit_data(u.unit).namespaces), c.want);
      EXPECT_EQ(db.unit_data(u.unit).uses, want_uses);
    });
  }
}

TEST_F(UnitNames, NodesAreNamespaceSymbolsFlaggedOutsideModules) {
  build([&] {
    db::testing::UnitFixture u = unit("Main");
    register_unit_name(db, u.unit, "Vcl.Forms", info("Vcl.Forms"), false);
    register_unit_name(db, u.unit, "Data.DB", info("Data.DB"), true);
    // Differs from the first name only in letter case, so no third top-level node appears and the
    // first spelling stays. Passing true does not clear what false set earlier: `Vcl` keeps flags
    // 1, while `Data`, registered only with true, has 0.
    register_unit_name(db, u.unit, "VCL.forms", info("Vcl.Forms"), true); // existing nodes
    const SymTable &top = db.unit_data(u.unit).namespaces;
    ASSERT_EQ(top.size(), 2u);
    SymId vcl = top.get("vcl", 0), data = top.get("Data", 0);
    EXPECT_EQ(db.sym_data(vcl).kind.tag, types::SymKind::Tag::Namespace);
    EXPECT_EQ(db.sym_data(vcl).flags, 1);
    EXPECT_EQ(db.sym_data(data).flags, 0);
    // The node's type leads back to its symbol, and a top-level node has no enclosing scope.
    EXPECT_EQ(db.ty_data(db.sym_ty(vcl)).sym, vcl);
    EXPECT_TRUE(db.ty_data(db.sym_ty(vcl)).scope.is_null());
    EXPECT_EQ(tree(top), "Vcl{Forms=Vcl.Forms} Data{DB=Data.DB}");
  });
}

TEST_F(UnitNames, DottedNamesResolveThroughTheTree) {
  db::testing::UnitFixture lib, main;
  SymId now;
  build([&] {
    lib = unit("System.SysUtils");
    now = global(lib, "Now", types::SymKind::simple(testing::Tag::Method));
    main = unit("Main");
    add_used_unit(db, main.unit, "SysUtils", lib.info, false);
  });
  publish(lib);
  publish(main);
  std::vector<SemaScope> scopes = unit_stack(main);
  // A dotted name is resolved one segment at a time: the type of the symbol found for "System" is
  // what the lookup of "SysUtils" runs in, and that one's type serves "Now".
  NameLookup system(db, scopes, "System", 0, innermost(scopes));
  ASSERT_TRUE(system.run({}, LookupFlags::None));
  TyId system_ty = db.sym_ty(system.result().sym);
  NameLookup sysutils(db, scopes, "SysUtils", 0, innermost(scopes));
  ASSERT_TRUE(sysutils.run(system_ty, LookupFlags::None));
  EXPECT_TRUE(sysutils.result().container.is_null());
  // The node names the unit: its members open too, also from the top-level alias.
  NameLookup member(db, scopes, "Now", 0, innermost(scopes));
  ASSERT_TRUE(member.run(db.sym_ty(sysutils.result().sym), LookupFlags::None));
  EXPECT_EQ(member.result().sym, now);
  // The container is the unit's own type, not the namespace node the lookup went through.
  EXPECT_EQ(member.result().container, lib.ty);
  NameLookup alias(db, scopes, "SysUtils", 0, innermost(scopes));
  ASSERT_TRUE(alias.run({}, LookupFlags::TypesOnly)); // namespaces pass as types
  ASSERT_TRUE(member.run(db.sym_ty(alias.result().sym), LookupFlags::None));
  EXPECT_EQ(member.result().sym, now);
}

TEST_F(UnitNames, TheInterfacePartsNamesStayVisibleInTheImplementation) {
  db::testing::UnitFixture intf;
  types::UnitId impl;
  build([&] {
    intf = unit("Main");
    register_unit_name(db, intf.unit, "System.Classes", info("System.Classes"), false);
    // The implementation part is a second unit record sharing the interface's symbol and info. It
    // starts with an empty name tree, and `specify_unit_intf` links it to the interface.
    impl = db.new_unit(db::Unit{intf.sym, intf.info, {}, {}, {}, {}, {}, {}});
    db.specify_unit_intf(impl, intf.unit);
    db.specify_unit_ty(impl, ty(TyData{TyData::Unit{impl}}, intf.sym));
    register_unit_name(db, impl, "Vcl.Forms", info("Vcl.Forms"), false);
  });
  std::vector<SemaScope> scopes;
  // Only the implementation is on the stack, so "System", registered on the interface alone, can
  // be found only through that link. "Vcl" comes from the implementation's own tree.
  scopes.emplace_back(UnitScope{impl, {}, HelperMap{impl}});
  for (std::string_view name : {"System", "Vcl"}) {
    NameLookup lookup(db, scopes, name, 0, innermost(scopes));
    EXPECT_TRUE(lookup.run({}, LookupFlags::TypesOnly)) << name;
  }
}

TEST(UnitNamesDeathTest, ANonNamespaceEntryStops) {
  db::Database db;
  EXPECT_DEATH(
      db::testing::in_query(db, 1,
                            [&] {
                              db::testing::UnitFixture u = db::testing::make_unit(db, "Main");
                              SymId v = db::testing::make_sym(
                                  db, "V", types::SymKind::simple(types::SymKind::Tag::Var), {},
                                  db::testing::make_unit(db, "Other").ty);
                              // Puts a variable where a namespace node belongs. Registering "V.W"
                              // has to descend through `V`, whose type is a unit's, and must stop
                              // at the assertion instead of adding `W` there.
                              db.unit_data_for_update(u.unit).namespaces.insert_replace("V", 0, v);
                              register_unit_name(db, u.unit, "V.W", {}, false);
                            }),
      "assertion failed: \\*unit == self.unit");
}

} // namespace
} // namespace kestrine::sema
