/*
 * Checks the walks over a unit's declarations and the relation maps they fill. Small symbol models
 * are built inside in_query, then walked either with callbacks that record the visiting order or
 * with a MemberMap that collects pairs of symbols. In such a map the source is the implementing
 * member or derived type, and the target is the interface member, base type or interface. Further
 * tests cover the visibility filter that the documented walks apply, bases that are generic
 * instances, a cyclic base chain, and the assertion against nested unit symbols.
 */
#include "kestrine/db/unit_walks.h"

#include <gtest/gtest.h>

#include "model_builder.h"

namespace kestrine::db {
namespace {

// A unit whose interface part declares A and TB (with members B1, B2 and the overloads
// P#2 -> P#1 of P) and whose implementation declares C.
struct TwoParts {
  explicit TwoParts(Database &db) {
    in_query(db, 1, [&] {
      ModelBuilder m(db, "U");
      intf = m.u.unit;
      m.decl(make_sym(db, "A", SymKind::simple(Tag::Var), m.u.sym));
      SymId tb = m.decl(m.type("TB"));
      m.object(tb, ObjectKind::Class);
      m.member(make_sym(db, "B1", SymKind::field(false), tb));
      // P#1 is never entered in the member table. It can be reached only through P#2, which takes
      // it as its last argument, so a walk has to follow that link to see both.
      SymId p1 = m.method(tb, "P#1", MethodKind::Procedure, {}, {}, kSymOverload);
      SymId p2 = m.method(tb, "P#2", MethodKind::Procedure, {}, {}, kSymOverload, p1);
      // Entered between B1 and B2 because the expected visiting order depends on it: the overloads
      // must appear at this place, P#1 ahead of P#2 although the link runs the other way.
      db.object_def_data_for_update(sym_object_def(db, tb)).members.insert_replace("P", 0, p2);
      m.member(make_sym(db, "B2", SymKind::field(false), tb));
      // The second unit record shares the symbol and info of the first and starts without
      // declarations. C goes only here, and specify_unit_intf then links the interface part to it.
      whole = db.new_unit(Unit{m.u.sym, m.u.info, {}, {}, {}, {}, {}, {}});
      m.decl(make_sym(db, "C", SymKind::simple(Tag::Var), m.u.sym), whole);
      db.specify_unit_intf(whole, intf);
    });
  }
  UnitId intf, whole;
};

TEST(UnitWalks, InterfacePartThenOwnWithOverloadsAndMembers) {
  Database db;
  TwoParts u(db);
  std::vector<SymId> seen;
  auto record = [&](SymId s) { seen.push_back(s); };
  // Both callbacks append to one vector, so the order across them is checked too. U must come up
  // once, although both parts carry its symbol. The result is false because no visit returned
  // true.
  EXPECT_FALSE(walk_unit_declarations(db, u.whole, record, [&](SymId s) {
    seen.push_back(s);
    return false;
  }));
  EXPECT_EQ(names(db, seen),
            (std::vector<std::string>{"U", "A", "TB", "B1", "P#1", "P#2", "B2", "C"}));

  // A visit that stops at TB never sees its members or C, and the walk reports it.
  seen.clear();
  EXPECT_TRUE(walk_unit_declarations(db, u.whole, record, [&](SymId s) {
    seen.push_back(s);
    return sym_name(db, s) == "TB";
  }));
  EXPECT_EQ(names(db, seen), (std::vector<std::string>{"U", "A", "TB"}));

  // Without an interface record of its own a unit walks only its declarations.
  seen.clear();
  // Starting from the interface part leaves out C, which belongs to the other record.
  walk_symbols_check(db, u.intf, record);
  EXPECT_EQ(names(db, seen), (std::vector<std::string>{"U", "A", "TB", "B1", "P#1", "P#2", "B2"}));
}

TEST(MemberMap, InsertKeepsBothDirectionsOnce) {
  MemberMap m;
  SymId x = SymId::from_index(1), y = SymId::from_index(2), z = SymId::from_index(3);
  m.insert(x, y);
  // The repeated pair must not add a second entry: x keeps the targets y, z in insertion order,
  // and y keeps the single source x. As y was never inserted as a source, its own targets stay
  // empty.
  m.insert(x, y);
  m.insert(x, z);
  EXPECT_EQ(m.targets_of(x).items(), (std::vector<SymId>{y, z}));
  EXPECT_EQ(m.sources_of(y).items(), std::vector<SymId>{x});
  EXPECT_TRUE(m.targets_of(y).empty());
}

TEST(DocVisibility, Filter) {
  Database db;
  in_query(db, 1, [&] {
    struct Case {
      Visibility visibility;
      bool show_private, show_protected, passes;
    };
    // Each flag opens only its own pair of levels, strict and plain. The first row sets
    // show_protected for a strict private symbol and the fifth sets show_private for a strict
    // protected one, and both must be rejected. Public, published and automated symbols pass with
    // both flags off.
    const Case cases[] = {
        {Visibility::StrictPrivate, false, true, false},
        {Visibility::StrictPrivate, true, false, true},
        {Visibility::Private, false, false, false},
        {Visibility::Private, true, false, true},
        {Visibility::StrictProtected, true, false, false},
        {Visibility::Protected, false, true, true},
        {Visibility::Public, false, false, true},
        {Visibility::Published, false, false, true},
        {Visibility::Automated, false, false, true},
    };
    for (const Case &c : cases) {
      SymId s = new_sym(db, "X", SymKind::simple(Tag::Var), c.visibility, 0, {}, {});
      EXPECT_EQ(passes_doc_visibility(db, s, DocVisibility{c.show_private, c.show_protected, {}}),
                c.passes)
          << visibility_name(c.visibility) << c.show_private << c.show_protected;
      // With both flags on, only the exclusion callback can reject the symbol, so it must outrank
      // every visibility.
      DocVisibility excluding{true, true, [&](SymId e) { return e == s; }};
      EXPECT_FALSE(passes_doc_visibility(db, s, excluding));
    }
  });
}

// TBase = class(TObject) with A; IFoo = interface with A, B; TFoo = class(TBase, IFoo)
// with a private B; TFoo's unit walks fill the relation maps.
class Collectors : public ::testing::Test {
protected:
  void SetUp() override {
    in_query(db, 1, [&] {
      ModelBuilder m(db, "U");
      unit = m.u.unit;
      tobject = m.decl(m.type("TObject"));
      // Types are built from the root down, since each object call yields the type id that the
      // next one takes as its base or interface.
      TyId tobject_ty = m.object(tobject, ObjectKind::Class);
      tbase = m.decl(m.type("TBase"));
      TyId tbase_ty = m.object(tbase, ObjectKind::Class, tobject_ty);
      base_a = m.member(m.method(tbase, "A", MethodKind::Procedure, {}));
      ifoo = m.decl(m.type("IFoo"));
      TyId ifoo_ty = m.object(ifoo, ObjectKind::Interface);
      ifoo_a = m.member(m.method(ifoo, "A", MethodKind::Procedure, {}));
      ifoo_b = m.member(m.method(ifoo, "B", MethodKind::Procedure, {}));
      tfoo = m.decl(m.type("TFoo"));
      m.object(tfoo, ObjectKind::Class, tbase_ty, {ifoo_ty});
      // TFoo declares B but no A, so IFoo.A can be met only by the A inherited from TBase. B is
      // made with new_sym so that it can be given private visibility.
      foo_b = m.member(new_sym(db, "B", SymKind::method(MethodKind::Procedure), Visibility::Private,
                               0, {}, tfoo));
    });
  }
  Database db;
  UnitId unit;
  SymId tobject, tbase, base_a, ifoo, ifoo_a, ifoo_b, tfoo, foo_b;
};

TEST_F(Collectors, MemberImplementationsThroughAncestors) {
  MemberMap all;
  EXPECT_FALSE(walk_symbols_editor(db, unit, all));
  EXPECT_EQ(all.sources_of(ifoo_a).items(), std::vector<SymId>{base_a});
  EXPECT_EQ(all.sources_of(ifoo_b).items(), std::vector<SymId>{foo_b});
  // The search starts at the given type and moves up through its bases: TFoo has no A, so TBase
  // supplies it. From TBase, neither it nor TObject has a B, and the result is null.
  EXPECT_EQ(all.find_member(db, sym_object_def(db, tfoo), ifoo_a), base_a);
  EXPECT_TRUE(all.find_member(db, sym_object_def(db, tbase), ifoo_b).is_null());

  // Filtered: the private implementation is left out, the interface member is not filtered.
  MemberMap visible;
  walk_symbols_documented(db, unit, visible, DocVisibility{});
  EXPECT_EQ(visible.sources_of(ifoo_a).items(), std::vector<SymId>{base_a});
  EXPECT_TRUE(visible.sources_of(ifoo_b).empty());
  // An excluded type records nothing.
  MemberMap none;
  // Both flags are on, so the empty map is due to the exclusion alone. TFoo is the only type here
  // that implements an interface.
  walk_symbols_documented(db, unit, none,
                          DocVisibility{true, true, [&](SymId s) { return s == tfoo; }});
  EXPECT_TRUE(none.by_source().empty());
}

TEST_F(Collectors, BaseTypesAndInterfaces) {
  MemberMap types;
  walk_symbols_editor_members(db, unit, types);
  // The order matters: the base class comes first, then the interfaces.
  EXPECT_EQ(types.targets_of(tfoo).items(), (std::vector<SymId>{tbase, ifoo}));
  EXPECT_EQ(types.targets_of(tbase).items(), std::vector<SymId>{tobject});
  EXPECT_EQ(types.sources_of(ifoo).items(), std::vector<SymId>{tfoo});

  MemberMap filtered;
  // Excluding TBase removes it in both roles: TFoo keeps only IFoo as a target, and the pair from
  // TBase to TObject is not recorded either.
  walk_symbols_documented_members(db, unit, filtered,
                                  DocVisibility{false, false, [&](SymId s) { return s == tbase; }});
  EXPECT_EQ(filtered.targets_of(tfoo).items(), std::vector<SymId>{ifoo});
  EXPECT_TRUE(filtered.targets_of(tbase).empty());
}

// A base that is an instance of a generic type is related as the instance without
// substitution (an anonymous instance has no symbol: nothing), and as the generic type's
// own symbol with it.
TEST(MemberMapSubstitution, GenericBase) {
  Database db;
  testing::UnitFixture lib;
  UnitId unit;
  SymId tlist, tints;
  in_query(db, 1, [&] {
    lib = testing::make_unit(db, "Lib");
    tlist = make_sym(db, "TList", SymKind::simple(Tag::Type), lib.sym);
    // The builder below adds to U, so TList has to be entered into Lib's declarations by hand.
    db.unit_data_for_update(lib.unit).decls.insert_replace("TList", 1, tlist);
    ModelBuilder m(db, "U");
    unit = m.u.unit;
    db.unit_data_for_update(unit).uses = {lib.info};
    m.type_params(tlist, {"T"});
    m.object(tlist, ObjectKind::Class);
    // The instance refers to TList by interned name, not by symbol. U therefore has to list Lib
    // among its uses for the name to lead to the generic type.
    TyId instance = m.ty(TyData{TyData::GenericInstance{
                             db.intern_sym_name(CompactText("TList")), m.args({m.integer()}), {}}},
                         {}, m.u.ty);
    tints = m.decl(m.type("TInts"));
    m.object(tints, ObjectKind::Class, instance);
  });
  // Ties Lib's info, which U uses, to its unit before the walks run.
  db.set_unit(lib.info, lib.unit);
  // Both maps take the same walk over the same unit, so the differing targets come from the
  // substituting mode alone.
  MemberMap plain, substituting = MemberMap::new_substituting();
  walk_symbols_editor_members(db, unit, plain);
  walk_symbols_editor_members(db, unit, substituting);
  EXPECT_TRUE(plain.targets_of(tints).empty());
  EXPECT_EQ(substituting.targets_of(tints).items(), std::vector<SymId>{tlist});
}

TEST(MemberMapFind, CyclicBaseChainEnds) {
  Database db;
  in_query(db, 1, [&] {
    ModelBuilder m(db, "U");
    SymId tx = m.type("TX"), ty = m.type("TY");
    TyId tx_ty = m.object(tx, ObjectKind::Class);
    TyId ty_ty = m.object(ty, ObjectKind::Class, tx_ty);
    // The cycle needs a second step: TY is created with TX as its base, and only then is there a
    // type id to set as the base of TX.
    db.object_def_data_for_update(ty_object_def(db, tx_ty)).base = ty_ty;
    // Neither type has a member of this name, so no match can end the search early. Going from TX
    // to TY and back to TX, it must still finish and return null.
    SymId probe = make_sym(db, "Missing", SymKind::method(MethodKind::Procedure));
    EXPECT_TRUE(MemberMap().find_member(db, ty_object_def(db, tx_ty), probe).is_null());
  });
}

TEST(UnitWalksDeathTest, UnitSymbolAmongDeclarationsStops) {
  Database db;
  // The statement runs in a child process, which must die with this text on stderr. The
  // parentheses are escaped because the text is a regular expression. Both callbacks do nothing,
  // so the stop cannot come from them.
  EXPECT_DEATH(in_query(db, 1,
                        [&] {
                          ModelBuilder m(db, "U");
                          m.decl(make_sym(db, "Inner", SymKind::simple(Tag::Unit)));
                          walk_unit_declarations(
                              db, m.u.unit, [](SymId) {}, [](SymId) { return false; });
                        }),
               "assertion failed: !sym.kind.is_unit\\(\\)");
}

} // namespace
} // namespace kestrine::db
