#include "kestrine/sema/cref_resolve.h"

#include <string>

#include <gtest/gtest.h>

#include "kestrine/sema/unit_names.h"
#include "lookup_fixture.h"

namespace kestrine::sema {
namespace {

using testing::LookupFixture;
using testing::Tag;
using types::SymKind;

// unit Demo.Util (package P) uses Lib:
//   TFoo = class  Bar; procedure M; TInner = class procedure N; end; private FPriv end
//   Lone: a symbol with neither type nor parent
// unit Lib: InLib, TLibType { Member }
// units of the package also named A, A.B (A.B has Member C) and Gen
// unit System without source: TObject { Create }, and Integer, a type written in no scope
// aliases in Demo.Util: TId = Integer, TBase = TObject; in TFoo: TSize = Integer
class Crefs : public LookupFixture {
protected:
  void SetUp() override {
    build([&] {
      lib = unit("Lib");
      in_lib = global(lib, "InLib", SymKind::simple(Tag::Var));
      lib_type = class_ty(lib, "TLibType");
      lib_member = member(lib_type, "Member", SymKind::field(false));
      demo = unit("Demo.Util");
      register_unit_name(db, demo.unit, "Demo.Util", demo.info, false);
      add_used_unit(db, demo.unit, "Lib", lib.info, false);
      foo = class_ty(demo, "TFoo");
      bar = member(foo, "Bar", SymKind::field(false));
      method = member(foo, "M", SymKind::method(types::MethodKind::Procedure));
      priv = db::new_sym(db, "FPriv", SymKind::field(false), types::Visibility::Private, 0, {},
                         db.ty_data(foo).sym);
      def_of(foo).members.insert_replace("FPriv", 0, priv);
      inner = object_ty("TInner", db.ty_data(foo).sym, foo, types::ObjectKind::Class, {},
                        &def_of(foo).members);
      inner_method = member(inner, "N", SymKind::method(types::MethodKind::Procedure));
      lone = db::testing::make_sym(db, "Lone", SymKind::simple(Tag::Var));
      a = unit("A");
      ab = unit("A.B");
      c = global(ab, "C", SymKind::simple(Tag::Var));
      gen = unit("Gen");
      system = unit("System");
      tobject = class_ty(system, "TObject");
      create = member(tobject, "Create", SymKind::method(types::MethodKind::Constructor));
      SymId integer_sym = global(system, "Integer", SymKind::simple(Tag::Type));
      TyId integer = ty(types::TyData{types::TyData::Pointer{}}, integer_sym);
      db.set_sym_ty(integer_sym, integer);
      id_alias = global(demo, "TId", SymKind::simple(Tag::Type), integer);
      base_alias = global(demo, "TBase", SymKind::simple(Tag::Type), tobject);
      size_alias = db::testing::make_sym(db, "TSize", SymKind::simple(Tag::Type),
                                         db.ty_data(foo).sym, integer);
      def_of(foo).members.insert_replace("TSize", 0, size_alias);
    });
    for (const auto *u : {&lib, &demo, &a, &ab, &gen, &system})
      publish(*u);
    package = db.unit_info_data(demo.info).package;
    // Unit resolution in the package: only these names resolve, as units without source
    // found in the package's unit list.
    db::PackageUnits units;
    for (const auto *u : {&lib, &a, &ab, &gen, &demo})
      units.emplace(db.unit_info_data(u->info).name, u->info);
    db.set_package_units(package, units);
    db.set_project_group_package_projects(incr::NoKey{}, db::PackageProjects{});
    for (std::string_view name :
         {"Lib", "A", "A.B", "A.B.C", "A.B.D", "A.X", "Gen", "Gen.T", "Demo", "Demo.Util",
          "Demo.Util.TFoo", "Demo.Util.TFoo.Bar", "Nowhere"}) {
      types::UnitRefId ref =
          db.intern_unit_ref(db::UnitRef{compact_text::CompactText(name), package});
      db.set_package_resolve_unit(
          ref, db.intern_unit_info(db::UnitInfo{compact_text::CompactText(name),
                                                db::UnitSource::missing(), package, false}));
    }
    // System without source resolves to its record of built-in declarations.
    db.set_package_resolve_unit(
        db.intern_unit_ref(db::UnitRef{compact_text::CompactText("System"), package}), system.info);
  }
  SymId first_stage(SymId from, std::string_view text) {
    auto cref = xmldoc::Cref::parse(text);
    EXPECT_TRUE(cref.has_value()) << text;
    return cref ? resolve_cref(db, demo.unit, from, *cref) : SymId();
  }
  SymId second_stage(std::string_view text) {
    auto cref = xmldoc::Cref::parse(text);
    EXPECT_TRUE(cref.has_value()) << text;
    return cref ? resolve_cref_in_package(db, package, *cref) : SymId();
  }

  db::testing::UnitFixture lib, demo, a, ab, gen, system;
  types::PackageId package;
  TyId foo, inner, lib_type, tobject;
  SymId in_lib, lib_member, bar, method, priv, inner_method, lone, c, id_alias, base_alias,
      size_alias, create;
};

TEST_F(Crefs, FirstStageFromTheCommentedSymbol) {
  struct Case {
    SymId from;
    std::string_view cref;
    SymId want;
  };
  const Case cases[] = {
      {method, "TFoo.Bar", bar},     // through the method's parent
      {method, "Bar", bar},          // the object scope of the parent
      {inner_method, "FPriv", priv}, // an enclosing class's private member
      {inner_method, "TFoo.TInner.N", inner_method},
      {db.ty_data(foo).sym, "M", method}, // a type opens its own members
      {method, "InLib", in_lib},          // used units count
      {method, "TLibType.Member", lib_member},
      {method, "Bar.X", {}},           // a field opens nothing
      {method, "Demo.Util", demo.sym}, // the unit's own namespace node
      {method, "Lib", {}},             // another unit's node: left to the second stage
      {method, "demo.util|TFoo", db.ty_data(foo).sym}, // qualified by its own name, any case
      {method, "Demo.Util|InLib", {}},                 // ... searches its own declarations only
      {method, "Lib|TLibType.Member", lib_member},
      {method, "Nowhere|TFoo", {}},
      {lone, "TFoo", {}},                      // neither a type nor a parent
      {demo.sym, "TFoo", db.ty_data(foo).sym}, // from the unit symbol
  };
  for (const Case &k : cases)
    EXPECT_EQ(first_stage(k.from, k.cref), k.want) << k.cref;
}

TEST_F(Crefs, TheSystemUnitWithoutSourceAnswersAUnitQualifier) {
  SymId object = db.ty_data(tobject).sym;
  EXPECT_EQ(first_stage(method, "System|TObject"), object);
  EXPECT_EQ(first_stage(method, "System|TMissing"), SymId());
  EXPECT_EQ(first_stage(method, "Nowhere|TObject"), SymId()); // other units need a source
}

TEST_F(Crefs, AnAliasIsReadWhereItIsDeclared) {
  struct Case {
    SymId from;
    std::string_view cref;
    SymId want;
  };
  const Case cases[] = {
      {id_alias, "TFoo", db.ty_data(foo).sym},   // not from System's Integer
      {base_alias, "TFoo", db.ty_data(foo).sym}, // not from TObject in System
      {base_alias, "InLib", in_lib},             // Demo.Util's used units
      {base_alias, "Create", create},            // the named class's own members
      {size_alias, "FPriv", priv},               // a nested alias sees its class
      {size_alias, "TId", id_alias},
      {id_alias, "System|TObject", db.ty_data(tobject).sym},
      {id_alias, "TMissing", {}},
  };
  for (const Case &k : cases)
    EXPECT_EQ(first_stage(k.from, k.cref), k.want) << k.cref;
  // The declared type itself still opens its own members.
  EXPECT_EQ(first_stage(db.ty_data(foo).sym, "Bar"), bar);
}

TEST_F(Crefs, SecondStageOfAVeryLongPathTriesOnlyNamesAUnitCanHave) {
  // Building, interning and resolving every dotted prefix would be quadratic in the
  // path. Only prefixes up to the longest unit name are answered here: asking for a
  // longer one runs the resolution query without its inputs, a fatal error.
  constexpr size_t kLongestUnitName = 1024;
  std::string tail;
  for (int i = 0; i < 50000; ++i)
    tail += ".Seg";
  auto answer_prefixes = [&](const std::string &path) {
    for (size_t dot = path.find('.'); dot != std::string::npos && dot <= kLongestUnitName;
         dot = path.find('.', dot + 1)) {
      std::string_view name = std::string_view(path).substr(0, dot);
      if (name == "A" || name == "A.B")
        continue;
      types::UnitRefId ref =
          db.intern_unit_ref(db::UnitRef{compact_text::CompactText(name), package});
      db.set_package_resolve_unit(
          ref, db.intern_unit_info(db::UnitInfo{compact_text::CompactText(name),
                                                db::UnitSource::missing(), package, false}));
    }
  };
  answer_prefixes("Seg" + tail);
  answer_prefixes("A.B" + tail);
  EXPECT_EQ(second_stage("Seg" + tail), SymId());
  EXPECT_EQ(second_stage("A.B" + tail), SymId()); // decided by A.B, which has no Seg
  EXPECT_EQ(second_stage("A.B.C"), c);
}

TEST_F(Crefs, SecondStageReadsUnitNames) {
  struct Case {
    std::string_view cref;
    SymId want;
  };
  const Case cases[] = {
      {"A.B", ab.sym}, // the whole path names a unit
      {"A.B.C", c},    // the longest unit prefix, then its member
      {"A.B.D", {}},   // decided by A.B: A alone is not tried
      {"A.X", {}},     // A names a unit without a member X
      {"Demo.Util.TFoo.Bar", bar},
      {"Gen.T{X}", {}},  // only Gen can be a unit name; Gen has no T
      {"Lib|InLib", {}}, // a unit qualifier: first stage only
      {"Nowhere", {}},
  };
  for (const Case &k : cases)
    EXPECT_EQ(second_stage(k.cref), k.want) << k.cref;
}

TEST_F(Crefs, TheRenderersOrderResolvesUnitNamesTheFirstStageLeaves) {
  auto cref = xmldoc::Cref::parse("A.B");
  ASSERT_TRUE(cref.has_value());
  EXPECT_TRUE(resolve_cref(db, demo.unit, method, *cref).is_null());
  EXPECT_EQ(resolve_cref_in_package(db, package, *cref), ab.sym);
  EXPECT_EQ(second_stage("Lib"), lib.sym);
}

} // namespace
} // namespace kestrine::sema
