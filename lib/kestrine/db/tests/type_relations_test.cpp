/*
 * Checks the edges collected from a unit's classes and interfaces, and the walks that follow them.
 * An edge has a source, a target and a kind: 0 for a base type or an overridden method, 1 for an
 * implemented interface or interface method. TypeRelations merges lists of edges into by_source
 * and by_target, and the descendant walks use by_target to get from a base to what derives from
 * it. The models are built inside `in_query` and collected after it; the last test goes through
 * the package queries, which also take in used units.
 */
#include "kestrine/db/type_relations.h"

#include <gtest/gtest.h>

#include "model_builder.h"

namespace kestrine::db {
namespace {

// "Source>Target:kind" for each edge.
std::vector<std::string> edges(Database &db, const std::vector<TypeRelation> &list) {
  std::vector<std::string> out;
  for (const TypeRelation &r : list)
    out.push_back(fmt::format("{}>{}:{}", sym_name(db, r.source), sym_name(db, r.target), r.kind));
  return out;
}

// A unit of classes and interfaces:
//   IX = interface; IY = interface(IX); TA = class(TObject); TB = class(TA, IY);
//   TC = class(TB); TAlias = TB
// IX declares Foo and the overloads Put(Integer), Put(string); TA implements Foo and both
// Put overloads (so TB implements IX through its ancestor); TA.Run is virtual, TB.Run
// overrides it, TC.Run overrides TB.Run and is abstract.
class Relations : public ::testing::Test {
protected:
  void SetUp() override {
    in_query(db, 1, [&] {
      ModelBuilder m(db, "U");
      unit = m.u.unit;
      // Each call returns the type that later calls name as base or interface, so ancestors have
      // to come first.
      auto cls = [&](std::string_view name, ObjectKind kind, TyId base,
                     std::vector<TyId> interfaces = {}) {
        SymId s = m.decl(m.type(name));
        TyId t = m.object(s, kind, base, std::move(interfaces));
        syms[std::string(name)] = s;
        return t;
      };
      TyId tobject = cls("TObject", ObjectKind::Class, {});
      TyId ix = cls("IX", ObjectKind::Interface, {});
      TyId iy = cls("IY", ObjectKind::Interface, ix);
      TyId ta = cls("TA", ObjectKind::Class, tobject);
      TyId tb = cls("TB", ObjectKind::Class, ta, {iy});
      cls("TC", ObjectKind::Class, tb);
      // The alias shares TB's type and gives no type edge of its own, yet that type's interfaces
      // are walked once more for member edges.
      syms["TAlias"] = m.decl(m.type("TAlias", {}, tb));

      auto method = [&](std::string_view owner, std::string_view name,
                        std::initializer_list<testing::ParamSpec> params, SymFlags flags = 0,
                        SymId next = {}) {
        return m.method(syms[std::string(owner)], name, MethodKind::Procedure, params, {}, flags,
                        next);
      };
      // The string overload is made first and not passed to `m.member`; the Integer one holds it
      // as `next`, which is how it is reached. The labels in `syms` tell the two apart, as both
      // symbols are named Put.
      SymId ix_put_s = method("IX", "Put", {{"S", m.string()}}, kSymOverload);
      syms["IX.Put(string)"] = ix_put_s;
      syms["IX.Put(Integer)"] =
          m.member(method("IX", "Put", {{"N", m.integer()}}, kSymOverload, ix_put_s));
      syms["IX.Foo"] = m.member(method("IX", "Foo", {}));
      SymId ta_put_s = method("TA", "Put", {{"S", m.string()}}, kSymOverload);
      syms["TA.Put(string)"] = ta_put_s;
      syms["TA.Put(Integer)"] =
          m.member(method("TA", "Put", {{"N", m.integer()}}, kSymOverload, ta_put_s));
      syms["TA.Foo"] = m.member(method("TA", "Foo", {}));
      syms["TA.Run"] = m.member(method("TA", "Run", {}));
      syms["TB.Run"] = m.member(method("TB", "Run", {}, kSymOverride));
      SymId tc_run = m.member(method("TC", "Run", {}, kSymOverride));
      // The abstract flag sits on the procedure's definition and not among the symbol flags, so it
      // is set through the symbol's type.
      db.proc_def_data_for_update(ty_proc_def(db, db.sym_ty(tc_run))).flags |= kProcAbstract;
      syms["TC.Run"] = tc_run;
    });
  }
  SymId operator[](std::string_view name) { return syms.at(std::string(name)); }

  Database db;
  UnitId unit;
  std::map<std::string, SymId> syms;
};

// A type gives one edge for its base and one for each interface it names: TB has an edge of kind 0
// to TA and one of kind 1 to IY. TC gets no edge for the interface it merely inherits.
TEST_F(Relations, TypeEdgesOfAUnit) {
  EXPECT_EQ(edges(db, collect_unit_type_relations(db, unit)),
            (std::vector<std::string>{"IY>IX:0", "TA>TObject:0", "TB>TA:0", "TB>IY:1", "TC>TB:0"}));
}

// The eleven edges are 4 for TB, 4 for TC and 3 for TAlias. TA gives none by itself, since it
// names no interface and TA.Run carries no override flag.
TEST_F(Relations, MemberEdgesOfAUnit) {
  // TB and TC implement IY's ancestor IX through TA's members, each overload by signature,
  // listed as the walk meets them.
  std::vector<std::string> want = {
      "TA.Put>IX.Put:1",
      "TA.Put>IX.Put:1",
      "TA.Foo>IX.Foo:1",
      "TB.Run>TA.Run:0",
      "TA.Put>IX.Put:1",
      "TA.Put>IX.Put:1",
      "TA.Foo>IX.Foo:1",
      "TC.Run>TB.Run:0",
      // The alias relates its target's implementations again (its members are not walked).
      "TA.Put>IX.Put:1",
      "TA.Put>IX.Put:1",
      "TA.Foo>IX.Foo:1",
  };
  std::vector<TypeRelation> list = collect_unit_member_relations(db, unit);
  std::vector<std::string> got;
  for (const TypeRelation &r : list) {
    auto owner = [&](SymId s) {
      return std::string(sym_name(db, db.sym_data(s).parent)) + "." + std::string(sym_name(db, s));
    };
    got.push_back(fmt::format("{}>{}:{}", owner(r.source), owner(r.target), r.kind));
  }
  EXPECT_EQ(got, want);
  // The overloads pair up by signature.
  TypeRelations merged;
  // Merging drops repeats: TA.Foo>IX.Foo is collected three times, but IX.Foo ends up with one
  // related symbol.
  merged.add_edges(list);
  EXPECT_EQ(TypeRelations::get(merged.by_source, (*this)["TA.Put(Integer)"]).items(),
            std::vector<SymId>{(*this)["IX.Put(Integer)"]});
  EXPECT_EQ(TypeRelations::get(merged.by_source, (*this)["TA.Put(string)"]).items(),
            std::vector<SymId>{(*this)["IX.Put(string)"]});
  EXPECT_EQ(TypeRelations::get(merged.by_target, (*this)["IX.Foo"]).size(), 1u);
}

TEST_F(Relations, Descendants) {
  TypeRelations types;
  types.add_edges(collect_unit_type_relations(db, unit));
  auto below = [&](std::string_view s) {
    return names(db, type_hierarchy::collect_descendants(types.by_target, db, (*this)[s]));
  };
  // A class is listed among its own descendants, while an interface such as IX is not. From IX the
  // walk goes by IY to TB and on to TC.
  EXPECT_EQ(below("TA"), (std::vector<std::string>{"TA", "TB", "TC"}));
  EXPECT_EQ(below("IX"),
            (std::vector<std::string>{"TB", "TC"})); // IY is walked through, not listed
  EXPECT_EQ(below("IY"), (std::vector<std::string>{"TB", "TC"}));
  EXPECT_EQ(below("TC"), (std::vector<std::string>{"TC"}));

  TypeRelations members;
  members.add_edges(collect_unit_member_relations(db, unit));
  auto overriders = [&](std::string_view s) {
    std::vector<std::string> out;
    for (SymId x : member_hierarchy::collect_descendants(members.by_target, db, (*this)[s]))
      out.push_back(std::string(sym_name(db, db.sym_data(x).parent)) + "." +
                    std::string(sym_name(db, x)));
    return out;
  };
  // TC.Run is abstract: walked through, not listed; the start is never listed.
  EXPECT_EQ(overriders("TA.Run"), (std::vector<std::string>{"TB.Run"}));
  EXPECT_EQ(overriders("TB.Run"), std::vector<std::string>{});
  EXPECT_EQ(overriders("IX.Foo"), (std::vector<std::string>{"TA.Foo"}));
}

TEST(RelationSets, InsertKeepsOnePairAndFirstOrder) {
  TypeRelations r;
  SymId a = SymId::from_index(1), b = SymId::from_index(2), c = SymId::from_index(3);
  r.add_edges(std::vector<TypeRelation>{{a, b, 0}, {c, b, 1}, {a, b, 0}, {a, b, 1}});
  std::vector<RelatedSym> to_b(TypeRelations::get(r.by_target, b).begin(),
                               TypeRelations::get(r.by_target, b).end());
  // Symbol and kind together make an entry: the second {a, b, 0} is dropped, while {a, b, 1} is
  // kept and comes after c. In by_source the two kinds from a to b leave a single entry.
  EXPECT_EQ(to_b, (std::vector<RelatedSym>{{a, 0}, {c, 1}, {a, 1}}));
  EXPECT_EQ(TypeRelations::get(r.by_source, a).items(), std::vector<SymId>{b});
  // A symbol with no entry gets an empty set, so callers need no check of their own.
  EXPECT_EQ(TypeRelations::get(r.by_source, b).size(), 0u);
}

// Broken code with a cyclic base chain: every walk ends.
TEST(RelationsOfBrokenCode, CyclicBasesEnd) {
  Database db;
  UnitId unit;
  SymId tx, ty, i1;
  in_query(db, 1, [&] {
    ModelBuilder m(db, "U");
    unit = m.u.unit;
    tx = m.decl(m.type("TX"));
    ty = m.decl(m.type("TY"));
    i1 = m.decl(m.type("I1"));
    SymId i2 = m.decl(m.type("I2"));
    TyId i1_ty = m.object(i1, ObjectKind::Interface);
    TyId i2_ty = m.object(i2, ObjectKind::Interface, i1_ty);
    // I1 is made without a base because I2's type has to exist first; this line closes the circle.
    // The same is done below for TX and TY.
    db.object_def_data_for_update(ty_object_def(db, i1_ty)).base = i2_ty;
    m.member(m.method(i1, "Go", MethodKind::Procedure, {}));
    TyId tx_ty = m.object(tx, ObjectKind::Class, {}, {i2_ty});
    TyId ty_ty = m.object(ty, ObjectKind::Class, tx_ty);
    db.object_def_data_for_update(ty_object_def(db, tx_ty)).base = ty_ty;
    // The override flag starts a search for Go up the bases of TX, which lead to TY and back to
    // TX.
    m.member(m.method(tx, "Go", MethodKind::Procedure, {}, {}, kSymOverride));
  });
  TypeRelations types;
  types.add_edges(collect_unit_type_relations(db, unit));
  // The walk comes back to its start through TY, yet each class is listed once.
  EXPECT_EQ(names(db, type_hierarchy::collect_descendants(types.by_target, db, tx)),
            (std::vector<std::string>{"TX", "TY"}));
  // The override search and the interface walk end; nothing but TX.Go implementing
  // I1.Go can come out of them.
  for (const TypeRelation &r : collect_unit_member_relations(db, unit)) {
    EXPECT_EQ(sym_name(db, db.sym_data(r.source).parent), "TX");
    EXPECT_EQ(sym_name(db, db.sym_data(r.target).parent), "I1");
    EXPECT_EQ(r.kind, 1);
  }
}

// A package merges the relations of its units and of every unit they use, in any package.
TEST(PackageRelations, ReachThroughUses) {
  Database db;
  testing::UnitFixture a, b;
  UnitModuleId ma, mb;
  SymId tbase, tmine, tother;
  in_query(db, 1, [&] {
    b = testing::make_unit(db, "B");
    tbase = make_sym(db, "TBase", SymKind::simple(Tag::Type), b.sym);
    tother = make_sym(db, "TOther", SymKind::simple(Tag::Type), b.sym);
    a = testing::make_unit(db, "A", [&](Unit &u) { u.uses = {b.info}; });
    tmine = make_sym(db, "TMine", SymKind::simple(Tag::Type), a.sym);
    auto object = [&](UnitId unit, SymId sym, TyId base) {
      ObjectDef def;
      def.base = base;
      TyId t =
          db.new_ty(Ty{TyData{TyData::Object{{}, db.new_object_def(std::move(def))}}, sym, {}});
      db.set_sym_ty(sym, t);
      // The collecting starts from a unit, so a symbol left out of its declarations would give no
      // edges.
      db.unit_data_for_update(unit).decls.insert_replace(sym_name(db, sym), 0, sym);
      return t;
    };
    TyId base_ty = object(b.unit, tbase, {});
    object(b.unit, tother, base_ty);
    object(a.unit, tmine, base_ty);
    ma = db.new_unit_module(UnitModule{a.unit});
    mb = db.new_unit_module(UnitModule{b.unit});
  });
  db.set_unit(a.info, a.unit);
  db.set_unit(b.info, b.unit);
  db.set_unit_module(a.unit, ma);
  db.set_unit_module(b.unit, mb);
  PackageUnits units;
  units.emplace(CompactText("A"), a.info);
  // The package lists unit A alone; B belongs to a package of its own and is reached through A's
  // uses.
  db.set_package_units(a.package, std::move(units));

  EXPECT_EQ(package_relation_modules(db, a.package), (std::vector<UnitModuleId>{ma, mb}));
  const TypeRelations &r = *db.package_type_relations(a.package);
  EXPECT_EQ(names(db, type_hierarchy::collect_descendants(r.by_target, db, tbase)),
            (std::vector<std::string>{"TBase", "TMine", "TOther"}));
  // The relations of a single unit hold just its own edges: TMine>TBase comes from A and is added
  // only by the merge.
  EXPECT_EQ(edges(db, db.unit_type_relations(b.unit)->edges),
            (std::vector<std::string>{"TOther>TBase:0"}));
  EXPECT_TRUE(db.package_member_relations(a.package)->by_target.empty());
}

} // namespace
} // namespace kestrine::db
