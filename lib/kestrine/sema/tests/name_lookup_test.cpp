/*
 * Checks how a name is resolved against a hand-built stack of scopes: first inside a method body,
 * then inside single types, then for attribute names, and last for the scope records themselves.
 * The database tests create their records inside build, publish the units afterwards so that used
 * units can be reached, and then run NameLookup, lookup_name or CompletionWalk. The scope vector
 * is input and state at once: hits in used units and helpers found there are stored in its unit
 * record, so the order of lookups within a test matters. The ScopeRecords tests need no database
 * and work on made-up ids.
 */
#include "kestrine/sema/name_lookup.h"

#include <string>

#include <gtest/gtest.h>

#include "lookup_fixture.h"

namespace kestrine::sema {
namespace {

using testing::LookupFixture;
using testing::Tag;
using types::ObjectKind;
using types::SymKind;
using types::TyData;
using F = LookupFlags;

// Keeps order and duplicates, so one vector comparison checks a whole completion walk, including
// two symbols that share a name.
std::vector<std::string> names(db::Database &db, const std::vector<SymId> &syms) {
  std::vector<std::string> out;
  for (SymId s : syms)
    out.emplace_back(db::sym_name(db, s));
  return out;
}

// Main uses U1, U2. Inside the method TFoo.M<G>(P), in `with A, B do`:
//   unit Main: X (var), T (type), TBase {B, X2}, TFoo(TBase) {X, F}, TA {W, OnlyA}, TB {W}
//   U1: Dup, OnlyU1; U2: Dup
//   locals: Self, T (var), P; routine type parameter G
class InsideAMethod : public LookupFixture {
protected:
  // Records are created inside build; publish is a write and has to wait until that query is over.
  void SetUp() override {
    build([&] {
      u1 = unit("U1");
      u2 = unit("U2");
      main = unit("Main");
      // The order of this list decides the Dup cases: both units declare Dup, and U2, being last,
      // must win.
      record(main).uses = {u1.info, u2.info};
      dup1 = global(u1, "Dup", SymKind::simple(Tag::Var));
      only_u1 = global(u1, "OnlyU1", SymKind::simple(Tag::Var));
      dup2 = global(u2, "Dup", SymKind::simple(Tag::Var));
      global_x = global(main, "X", SymKind::simple(Tag::Var));
      // The unit-level T is a type because a local variable T is added below; the pair shows what
      // TypesOnly changes.
      TyId t_ty = class_ty(main, "T", {}, ObjectKind::Record);
      type_t = db.ty_data(t_ty).sym;
      base = class_ty(main, "TBase");
      base_b = member(base, "B", SymKind::field(false));
      foo = class_ty(main, "TFoo", base);
      foo_x = member(foo, "X", SymKind::field(false));
      ta = class_ty(main, "TA", {}, ObjectKind::Record);
      tb = class_ty(main, "TB", {}, ObjectKind::Record);
      wa = member(ta, "W", SymKind::field(false));
      only_a = member(ta, "OnlyA", SymKind::field(false));
      wb = member(tb, "W", SymKind::field(false));
      SymId m = member(foo, "M", SymKind::method(types::MethodKind::Procedure));
      TyId m_ty = proc_ty(m, foo);
      // G is attached to the symbol M and never inserted in the body, so a lookup has to get to it
      // through the routine's type.
      g = type_params(m, {"G"})[0];

      // The unit record takes position 0 and the method body position 1. Tests that read the
      // imports cache rely on the unit being scopes[0].
      scopes = unit_stack(main);
      LocalScope body;
      body.proc_ty = m_ty;
      body.self_ty = foo;
      body.insert("Self", db::testing::make_sym(
                              db, "Self", SymKind::param(types::ParamModifier::None), m, foo));
      local_t = var("T");
      body.insert("T", local_t);
      param_p = db::testing::make_sym(db, "P", SymKind::param(types::ParamModifier::Const), m);
      body.insert("P", param_p);
      // TA opens at depth 1 and TB at depth 2. Both have a W, so TB's hides TA's, while OnlyA is
      // still reached in TA.
      body.open_block(ta);
      body.open_block(tb);
      scopes.emplace_back(std::move(body));
    });
    // The uses list holds unit infos; publishing lets the unit query turn each info into its
    // record.
    publish(u1);
    publish(u2);
    publish(main);
  }

  // Each call uses a new NameLookup, so no result is left over from the call before, but the
  // scopes are shared and keep their caches. It also checks that run's return value agrees with
  // the stored result.
  LookupResult find(std::string_view name, LookupFlags flags, uint8_t arity = 0) {
    NameLookup lookup(db, scopes, name, arity, innermost(scopes));
    bool hit = lookup.run({}, flags);
    EXPECT_EQ(hit, lookup.result().found);
    return lookup.result();
  }

  db::testing::UnitFixture u1, u2, main;
  SymId dup1, dup2, only_u1, global_x, type_t, base_b, foo_x, wa, wb, only_a, g, local_t, param_p;
  TyId base, foo, ta, tb;
  std::vector<SemaScope> scopes;
};

// The rows share one scope stack, so their order counts. Dup without SearchUses runs before the
// row that caches it, and each used-unit name is asked for only once with SearchUses, because a
// second hit would come from the cache with via_uses false.
TEST_F(InsideAMethod, NamesResolveInScopeOrder) {
  struct Case {
    std::string_view name;
    LookupFlags flags;
    SymId want; // null: not found
    TyId container;
    bool via_uses;
  };
  const Case cases[] = {
      {"W", F::None, wb, tb, false},               // the innermost with target first
      {"OnlyA", F::None, only_a, ta, false},       // then the outer one
      {"p", F::None, param_p, {}, false},          // locals, ASCII case ignored
      {"T", F::None, local_t, {}, false},          // the local variable hides the unit's type
      {"T", F::TypesOnly, type_t, main.ty, false}, // ... except where only types may stand
      {"G", F::None, g, {}, false},                // the routine's generic parameter
      {"X", F::None, foo_x, foo, false},           // the Self chain before the unit scope
      {"B", F::None, base_b, base, false},         // members of the ancestors
      {"TFoo", F::None, db.ty_data(foo).sym, main.ty, false},
      {"Dup", F::None, {}, {}, false},           // used units only with SearchUses
      {"Dup", F::SearchUses, dup2, u2.ty, true}, // the last used unit first
      {"OnlyU1", F::SearchUses, only_u1, u1.ty, true},
      {"Missing", F::SearchUses, {}, {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name));
    LookupResult r = find(c.name, c.flags);
    // A null want means a miss is expected; the remaining fields are then not compared. A mismatch
    // here ends the test, so the rows after it do not run.
    ASSERT_EQ(r.found, !c.want.is_null());
    if (!r.found)
      continue;
    EXPECT_EQ(r.sym, c.want);
    EXPECT_EQ(r.container, c.container);
    EXPECT_EQ(r.via_uses, c.via_uses);
  }
}

// Both names are found with arity 0 in the table above. They were entered under 0, so asking for
// one type argument must miss instead of falling back to the plain name.
TEST_F(InsideAMethod, ArityIsPartOfTheName) {
  EXPECT_FALSE(find("G", F::None, 1).found);
  EXPECT_FALSE(find("TFoo", F::None, 1).found);
}

// A start type replaces the walk over the scopes: members of TFoo and its ancestors are found, but
// the parameter P is not, although it is in the current body.
TEST_F(InsideAMethod, StartTypeSearchesOnlyThatType) {
  NameLookup lookup(db, scopes, "X", 0, innermost(scopes));
  ASSERT_TRUE(lookup.run(foo, F::None));
  EXPECT_EQ(lookup.result().sym, foo_x);
  // The same object runs a second time, so the earlier hit on X must not survive. InheritedOnly
  // skips TFoo's own members and begins with TBase, where there is no X.
  EXPECT_FALSE(lookup.run(foo, F::InheritedOnly)); // X is TFoo's own
  NameLookup b(db, scopes, "B", 0, innermost(scopes));
  EXPECT_TRUE(b.run(foo, F::InheritedOnly));
  NameLookup p(db, scopes, "P", 0, innermost(scopes));
  EXPECT_FALSE(p.run(foo, F::None)); // no scope walk
}

// The first lookup walks the used units and stores its hit in the imports table of scopes[0]; the
// second is answered from there. via_uses tells the two routes apart. The three spellings Dup, DUP
// and dup all lead to one entry.
TEST_F(InsideAMethod, UsedUnitHitsAreCachedInTheUnitRecord) {
  LookupResult first = lookup_name(db, scopes, {}, "Dup", 0, F::SearchUses);
  ASSERT_TRUE(first.found);
  EXPECT_TRUE(first.via_uses);
  LookupResult again = lookup_name(db, scopes, {}, "DUP", 0, F::SearchUses);
  ASSERT_TRUE(again.found);
  EXPECT_EQ(again.sym, dup2);
  EXPECT_FALSE(again.via_uses); // answered by the imports table
  EXPECT_EQ(std::get<UnitScope>(scopes[0]).imports.get("dup", 0), dup2);
}

// Unlike a lookup, the completion walk does not drop hidden names: W, T, X and Dup each appear
// twice. Of the last three entries, the first Dup is U2's, and the second Dup and OnlyU1 are U1's.
TEST_F(InsideAMethod, CompletionListsEveryScopeInnermostFirst) {
  CompletionWalk walk(db, scopes, innermost(scopes));
  walk.run({}, F::SearchUses);
  std::vector<std::string> got = names(db, walk.symbols());
  // with targets, locals, generic parameters, class members, ancestors, the unit, used
  // units from the last to the first
  std::vector<std::string> want = {"W",  "W",  "OnlyA", "Self", "T",     "P",     "G",
                                   "X",  "M",  "B",     "X",    "T",     "TBase", "TFoo",
                                   "TA", "TB", "Dup",   "Dup",  "OnlyU1"};
  EXPECT_EQ(got, want);
  // The walk went through the used units with SearchUses but must not fill the cache that named
  // lookups read.
  EXPECT_TRUE(std::get<UnitScope>(scopes[0]).imports.empty());

  // TypesOnly drops variables, fields and methods. The type parameter G stays because it can stand
  // where a type is expected, and the T left in the list is the unit's record, not the local
  // variable.
  CompletionWalk types_only(db, scopes, innermost(scopes));
  types_only.run({}, F::TypesOnly);
  EXPECT_EQ(names(db, types_only.symbols()),
            (std::vector<std::string>{"G", "T", "TBase", "TFoo", "TA", "TB"}));
}

// ---- Types: helpers, ancestors, class references, cycles ----

class TypeMembers : public LookupFixture {
protected:
  // Looks only in t. The scopes must hold at least one record, since innermost takes size() - 1.
  // Whether the name was found is read from the result, so the return value of run is not needed.
  LookupResult in_type(TyId t, std::string_view name, LookupFlags flags) {
    NameLookup lookup(db, scopes, name, 0, innermost(scopes));
    lookup.run(t, flags);
    return lookup.result();
  }
  db::testing::UnitFixture main;
  // Keeps units that are created inside a build lambda, so that they can be published once build
  // has returned.
  std::vector<db::testing::UnitFixture> fixtures;
  std::vector<SemaScope> scopes;
};

// TFoo has two candidate helpers, one in Main and one in the used unit Lib. Bar is in TFoo and in
// Main's helper; Baz is in TFoo and in Lib's helper, which makes visible which helper was asked.
TEST_F(TypeMembers, HelpersHideMembersOfTheHelpedType) {
  SymId own_bar, helper_bar, ext_baz, own_baz;
  TyId foo;
  db::testing::UnitFixture lib;
  build([&] {
    lib = unit("Lib");
    main = unit("Main");
    record(main).uses = {lib.info};
    foo = class_ty(main, "TFoo");
    own_bar = member(foo, "Bar", SymKind::simple(Tag::Var));
    own_baz = member(foo, "Baz", SymKind::simple(Tag::Var));
    TyId helper = class_ty(main, "TFooHelper", {}, ObjectKind::ClassHelper);
    def_of(helper).helper_for = foo;
    helper_bar = member(helper, "Bar", SymKind::simple(Tag::Var));
    TyId ext = class_ty(lib, "TFooLibHelper", {}, ObjectKind::ClassHelper);
    def_of(ext).helper_for = foo;
    ext_baz = member(ext, "Baz", SymKind::simple(Tag::Var));
    // This list is how a unit offers its helpers to the units that use it; helper_for alone only
    // links the helper to its type.
    record(lib).helpers = {ext};
    scopes = unit_stack(main);
    // Main's own helper goes straight into the map of the unit scope, which holds one helper for
    // each helped type.
    std::get<UnitScope>(scopes[0]).helpers.map.emplace(foo, helper);
  });
  publish(lib);
  publish(main);
  EXPECT_EQ(in_type(foo, "Bar", F::None).sym, helper_bar);
  EXPECT_EQ(in_type(foo, "Bar", F::NoHelpers).sym, own_bar);
  EXPECT_EQ(in_type(foo, "Bar", F::NoHelpers).container, foo);
  // The unit's own helper takes the slot: the used unit's helper of TFoo is not
  // consulted, and the helper passes a name it lacks on to TFoo.
  EXPECT_EQ(in_type(foo, "Baz", F::None).sym, own_baz);
  EXPECT_EQ(in_type(foo, "Baz", F::SearchUses).sym, own_baz);
  EXPECT_NE(in_type(foo, "Baz", F::SearchUses).sym, ext_baz);
}

// Here Main has no helper of its own, so the slot for TFoo is free and Lib's helper can take it.
TEST_F(TypeMembers, HelpersOfUsedUnitsCountOnlyWithSearchUses) {
  SymId own_baz, ext_baz;
  TyId foo, ext;
  db::testing::UnitFixture lib;
  build([&] {
    lib = unit("Lib");
    main = unit("Main");
    record(main).uses = {lib.info};
    foo = class_ty(lib, "TFoo");
    own_baz = member(foo, "Baz", SymKind::simple(Tag::Var));
    ext = class_ty(lib, "TFooHelper", {}, ObjectKind::ClassHelper);
    def_of(ext).helper_for = foo;
    ext_baz = member(ext, "Baz", SymKind::simple(Tag::Var));
    record(lib).helpers = {ext};
    scopes = unit_stack(main);
  });
  publish(lib);
  publish(main);
  // This has to run before the next line, while no helper has been cached yet. Afterwards the map
  // holds Lib's helper for TFoo, and NoHelpers must still get past it.
  EXPECT_EQ(in_type(foo, "Baz", F::None).sym, own_baz);
  EXPECT_EQ(in_type(foo, "Baz", F::SearchUses).sym, ext_baz);
  EXPECT_EQ(in_type(foo, "Baz", F::SearchUses | F::NoHelpers).sym, own_baz);
  // The found external helper is now cached in the map.
  EXPECT_EQ(std::get<UnitScope>(scopes[0]).helpers.map.at(foo), ext);
  // A helper type itself also finds the helped type's members.
  EXPECT_EQ(in_type(ext, "Baz", F::None).sym, ext_baz);
}

// TFoo has no Bar itself, so a hit can come only from one of the two helpers.
TEST_F(TypeMembers, TheHelperOfTheLastUsedUnitWins) {
  SymId in_first, in_second;
  TyId foo;
  build([&] {
    db::testing::UnitFixture base = unit("Base"), first = unit("First"), second = unit("Second");
    main = unit("Main");
    foo = class_ty(base, "TFoo");
    // Makes a helper for TFoo in unit u, lists it among that unit's helpers and returns its Bar,
    // so the test can tell which helper answered.
    auto helper = [&](const db::testing::UnitFixture &u, std::string_view name) {
      TyId h = class_ty(u, name, {}, ObjectKind::ClassHelper);
      def_of(h).helper_for = foo;
      record(u).helpers = {h};
      return member(h, "Bar", SymKind::simple(Tag::Var));
    };
    in_first = helper(first, "TFirstHelper");
    in_second = helper(second, "TSecondHelper");
    // Second comes after First and is therefore asked first; swapping them would make in_first the
    // expected symbol.
    record(main).uses = {base.info, first.info, second.info};
    scopes = unit_stack(main);
    fixtures = {base, first, second};
  });
  for (const auto &u : fixtures)
    publish(u);
  publish(main);
  EXPECT_EQ(in_type(foo, "Bar", F::SearchUses).sym, in_second);
  // Guards the check above: were both helpers to share one Bar symbol, it would pass whichever
  // helper won.
  EXPECT_NE(in_first, in_second);
}

// The start type is null, so this walks the scopes, the innermost being the helper's own object
// scope. The helper has no Bar, and the lookup has to follow helper_for to TFoo. The unit scope's
// helper map plays no part, as nothing was put into it.
TEST_F(TypeMembers, HelperScopeFallsBackToTheHelpedType) {
  SymId own_bar;
  TyId helper;
  build([&] {
    main = unit("Main");
    TyId foo = class_ty(main, "TFoo");
    own_bar = member(foo, "Bar", SymKind::simple(Tag::Var));
    helper = class_ty(main, "TFooHelper", {}, ObjectKind::ClassHelper);
    def_of(helper).helper_for = foo;
    scopes = unit_stack(main);
    scopes.emplace_back(
        ObjectScope{helper, db::ty_object_def(db, helper), types::Visibility::Public});
  });
  publish(main);
  NameLookup lookup(db, scopes, "Bar", 0, innermost(scopes));
  ASSERT_TRUE(lookup.run({}, F::None));
  EXPECT_EQ(lookup.result().sym, own_bar);
}

TEST_F(TypeMembers, CyclicAncestorsEndTheWalk) {
  // TA = class; TB = class(TA) end; TA = class(TB) end;
  TyId a, b;
  SymId in_b;
  build([&] {
    main = unit("Main");
    a = class_ty(main, "TA");
    b = class_ty(main, "TB", a);
    // TA exists before TB, so the loop can be closed only by changing TA's base afterwards.
    def_of(a).base = b;
    in_b = member(b, "InB", SymKind::simple(Tag::Var));
    scopes = unit_stack(main);
  });
  publish(main);
  EXPECT_FALSE(in_type(a, "Missing", F::SearchUses).found);
  // Finding InB from TA shows that the walk does follow the base link before it stops at the type
  // it has already met.
  EXPECT_EQ(in_type(a, "InB", F::SearchUses).sym, in_b);
  CompletionWalk walk(db, scopes, innermost(scopes));
  walk.run(a, F::SearchUses);
  // The walk visits TA, then TB, and stops on returning to TA, so InB is listed once.
  EXPECT_EQ(walk.symbols(), std::vector<SymId>{in_b});
}

TEST_F(TypeMembers, DeepChainsAndLongCyclesAreWalkedOnce) {
  // T0 ... T{n-1}, each derived from the one before, and a loop of 40 classes (far more
  // than a usual chain): the walk finds the root's member from the deepest class and
  // ends on a loop as soon as it returns to a type met before.
  constexpr int kChain = 20000, kLoop = 40;
  std::vector<TyId> chain, loop;
  SymId in_root, in_loop;
  // Gives each class a name of its own, for example T12 for 'T' and 12; equal names would replace
  // each other in the unit's symbol table.
  auto numbered = [](char letter, int i) {
    std::string name(1, letter);
    name += std::to_string(i);
    return name;
  };
  build([&] {
    main = unit("Main");
    for (int i = 0; i < kChain; ++i)
      chain.push_back(class_ty(main, numbered('T', i), i ? chain.back() : TyId()));
    // The member sits in T0 and the lookup starts at T19999, so all 20000 classes are visited
    // before it is found.
    in_root = member(chain.front(), "InRoot", SymKind::simple(Tag::Var));
    for (int i = 0; i < kLoop; ++i)
      loop.push_back(class_ty(main, numbered('L', i), i ? loop.back() : TyId()));
    // L0 was created without a base; pointing it at L39 closes the ring.
    def_of(loop.front()).base = loop.back();
    in_loop = member(loop.front(), "InLoop", SymKind::simple(Tag::Var));
    scopes = unit_stack(main);
  });
  publish(main);
  EXPECT_EQ(in_type(chain.back(), "InRoot", F::SearchUses).sym, in_root);
  EXPECT_FALSE(in_type(chain.back(), "Missing", F::SearchUses).found);
  // From L20 the walk goes down to L0, the 21st class, and finds InLoop there. For Missing it goes
  // on from L0 to L39 and down to L21, and ends on meeting L20 again after 40 classes.
  EXPECT_EQ(in_type(loop[kLoop / 2], "InLoop", F::SearchUses).sym, in_loop);
  EXPECT_FALSE(in_type(loop[kLoop / 2], "Missing", F::SearchUses).found);
  CompletionWalk walk(db, scopes, innermost(scopes));
  walk.run(loop[kLoop / 2], F::SearchUses);
  // Even when the walk starts in the middle of the ring, the member must be listed exactly once.
  EXPECT_EQ(walk.symbols(), std::vector<SymId>{in_loop});
}

// Each of these types leads back to itself by a different link: pointer target, constraint or
// helped type. A lookup that follows such links must remember where it has been.
TEST_F(TypeMembers, SelfReferringTypesTerminate) {
  // type P = ^P; T: U; U: T (constraints naming each other); a helper for itself.
  TyId p, t, u, self_helper;
  SymId in_c;
  build([&] {
    main = unit("Main");
    // The pointer is created without a target and then pointed at itself, because its id is not
    // known earlier. T is completed the same way once U exists.
    p = ty(TyData{TyData::Pointer{}});
    db.ty_data_for_update(p).data = TyData{TyData::Pointer{p}};
    TyId c = class_ty(main, "TC");
    in_c = member(c, "InC", SymKind::simple(Tag::Var));
    t = ty(TyData{TyData::TypeParam{0, nullptr}});
    u = ty(TyData{
        TyData::TypeParam{1, std::make_shared<const std::vector<TyId>>(std::vector<TyId>{t, c})}});
    db.ty_data_for_update(t).data = TyData{
        TyData::TypeParam{0, std::make_shared<const std::vector<TyId>>(std::vector<TyId>{u})}};
    self_helper = class_ty(main, "THelp", {}, ObjectKind::RecordHelper);
    def_of(self_helper).helper_for = self_helper;
    scopes = unit_stack(main);
    // The helper is also entered as the helper of itself, so both the map and helper_for lead back
    // to the same type.
    std::get<UnitScope>(scopes[0]).helpers.map.emplace(self_helper, self_helper);
  });
  publish(main);
  EXPECT_FALSE(in_type(p, "X", F::None).found);
  EXPECT_FALSE(in_type(t, "X", F::SearchUses).found);
  // The path is T, then U, whose first constraint is T again and is skipped, then TC, which holds
  // InC. Giving up at the first repeated type would miss it.
  EXPECT_EQ(in_type(t, "InC", F::SearchUses).sym, in_c); // through U's second constraint
  EXPECT_FALSE(in_type(self_helper, "X", F::SearchUses).found);
  CompletionWalk walk(db, scopes, innermost(scopes));
  walk.run(t, F::None);
  EXPECT_EQ(walk.symbols(), std::vector<SymId>{in_c});
}

// A named lookup through a class reference finds instance fields too. Only completion filters: by
// default it lists what can be used on the class itself, here Create, and with InstanceMembers it
// lists Field instead.
TEST_F(TypeMembers, ClassReferencesOpenClassMembers) {
  TyId meta;
  SymId create, field;
  build([&] {
    main = unit("Main");
    TyId foo = class_ty(main, "TFoo");
    create = member(foo, "Create", SymKind::method(types::MethodKind::ClassFunction));
    field = member(foo, "Field", SymKind::field(false));
    meta = ty(TyData{TyData::ClassRef{foo}});
    scopes = unit_stack(main);
  });
  publish(main);
  EXPECT_EQ(in_type(meta, "Field", F::None).sym, field); // the named lookup finds it
  CompletionWalk walk(db, scopes, innermost(scopes));
  walk.run(meta, F::None);
  EXPECT_EQ(walk.symbols(), std::vector<SymId>{create});
  CompletionWalk instance(db, scopes, innermost(scopes));
  instance.run(meta, F::InstanceMembers);
  EXPECT_EQ(instance.symbols(), std::vector<SymId>{field});
}

TEST_F(TypeMembers, EnumerationsAndUnitsOpenTheirTables) {
  TyId color, sub;
  SymId red, in_lib;
  db::testing::UnitFixture lib;
  build([&] {
    main = unit("Main");
    lib = unit("Lib");
    in_lib = global(lib, "InLib", SymKind::simple(Tag::Var));
    red = db::testing::make_sym(db, "Red", SymKind::constant(types::ConstValue::integer(0)));
    types::EnumDef def;
    def.members.insert_replace("Red", 0, red);
    types::EnumDefId e = db.new_enum_def(std::move(def));
    // The two types share one definition and differ only in the fifth argument. With 1 the element
    // table can be searched, with 0 it cannot.
    color = ty(TyData::ordinal(types::OrdRepr::UInt8, 0, 0, types::OrdKind::Enum, 1, e));
    sub = ty(TyData::ordinal(types::OrdRepr::UInt8, 0, 0, types::OrdKind::Enum, 0, e));
    scopes = unit_stack(main);
    scopes.emplace_back(EnumScope{color, e});
  });
  publish(main);
  EXPECT_EQ(in_type(color, "red", F::None).sym, red);
  EXPECT_EQ(in_type(color, "red", F::None).container, color);
  EXPECT_FALSE(in_type(sub, "Red", F::None).found); // a subrange opens nothing
  // Main does not use Lib, and Lib is not published; its unit type alone is enough to get to its
  // symbol table.
  EXPECT_EQ(in_type(lib.ty, "InLib", F::None).sym, in_lib);
  // Red was never entered in Main's symbol table, so this hit can come only from the enumeration
  // scope on top of the stack.
  NameLookup lookup(db, scopes, "Red", 0, innermost(scopes));
  ASSERT_TRUE(lookup.run({}, F::None));
  EXPECT_EQ(lookup.result().container, color);
}

// ---- Attribute names and the imports cache ----

class AttributeNames : public LookupFixture {};

// With the Attribute flag the name is tried with the suffix Attribute first and then as written,
// and only types count. The last row has a variable with the plain name, which must not get in the
// way of the suffixed class.
TEST_F(AttributeNames, SuffixFirstThenTheNameTypesOnly) {
  struct Case {
    bool attribute_class, plain_type, plain_var;
    std::string_view want; // "" none
  };
  const Case cases[] = {
      {true, true, false, "SerializableAttribute"},
      {false, true, false, "Serializable"},
      {false, false, true, ""}, // a plain symbol is never an attribute
      {true, false, true, "SerializableAttribute"},
  };
  for (const Case &c : cases) {
    // A new database for each row keeps the symbols of one combination out of the next.
    db::Database fresh;
    db::testing::UnitFixture u;
    db::testing::in_query(fresh, 1, [&] {
      u = db::testing::make_unit(fresh, "Main");
      auto add = [&](std::string_view name, Tag tag) {
        SymId s = db::testing::make_sym(fresh, name, SymKind::simple(tag), u.sym);
        fresh.unit_data_for_update(u.unit).symbol_table.insert_replace(name, 0, s);
      };
      if (c.attribute_class)
        add("SerializableAttribute", Tag::Type);
      if (c.plain_type)
        add("Serializable", Tag::Type);
      if (c.plain_var)
        add("Serializable", Tag::Var);
    });
    std::vector<SemaScope> scopes;
    scopes.emplace_back(UnitScope{u.unit, {}, HelperMap{u.unit}});
    LookupResult r = lookup_name(fresh, scopes, {}, "Serializable", 0, F::Attribute);
    SCOPED_TRACE(std::string(c.want));
    ASSERT_EQ(r.found, !c.want.empty());
    if (r.found) {
      EXPECT_EQ(db::sym_name(fresh, r.sym), c.want);
    }
  }
}

// Lib has both the attribute class and a variable with the plain name. If the first hit were
// cached under the name that was asked for, the second lookup would wrongly return the attribute
// class.
TEST_F(AttributeNames, AnAttributeHitDoesNotAnswerThePlainName) {
  db::testing::UnitFixture lib, main;
  SymId attr, plain;
  build([&] {
    lib = unit("Lib");
    main = unit("Main");
    record(main).uses = {lib.info};
    attr = global(lib, "SerializableAttribute", SymKind::simple(Tag::Type));
    plain = global(lib, "Serializable", SymKind::simple(Tag::Var));
  });
  publish(lib);
  publish(main);
  std::vector<SemaScope> scopes = unit_stack(main);
  EXPECT_EQ(lookup_name(db, scopes, {}, "Serializable", 0, F::Attribute | F::SearchUses).sym, attr);
  LookupResult later = lookup_name(db, scopes, {}, "Serializable", 0, F::SearchUses);
  EXPECT_EQ(later.sym, plain);
  // Both are cached, each under its own key.
  LookupResult again = lookup_name(db, scopes, {}, "Serializable", 0, F::Attribute | F::SearchUses);
  EXPECT_EQ(again.sym, attr);
  // A false via_uses shows that the answer came from the cache and not from a second walk over
  // Lib.
  EXPECT_FALSE(again.via_uses);
}

// ---- Scope records ----

TEST(ScopeRecords, LocalInsertKeepsDepthsParallel) {
  // symbol_depths runs parallel to the symbol entries: element i is the block depth at which entry
  // i was declared. Replacing a name moves it to the end, and both lists have to move together.
  LocalScope s;
  auto id = [](uint32_t n) { return SymId::from_u32(n); };
  s.insert("Self", id(1));
  s.insert("Result", id(2));
  s.insert("A", id(3));
  // A parameter named Result replaces the implicit one and moves to the end.
  EXPECT_EQ(s.insert("result", id(4)), id(2));
  ASSERT_EQ(s.symbols.size(), 3u);
  EXPECT_EQ(s.symbols.entries()[2].sym, id(4));
  s.open_block();
  s.insert("X", id(5));
  s.insert("A", id(6)); // re-declared at depth 1: leaves with the block
  // The entries are now Self, result, X and A. The new A took the place of the one at depth 0 and
  // moved to the end with depth 1.
  EXPECT_EQ(s.symbol_depths, (std::vector<uint32_t>{0, 0, 1, 1}));
  // A block opened with a type is also recorded as a with target; closing it must remove that
  // target but leave the symbols of depth 1 alone.
  s.open_block(TyId::from_u32(9));
  s.close_block();
  EXPECT_TRUE(s.with_scopes.empty());
  s.close_block();
  EXPECT_EQ(s.depth, 0u);
  EXPECT_EQ(s.symbols.size(), 2u);
  EXPECT_TRUE(s.symbols.get("X", 0).is_null());
  // The A from depth 0 does not come back: it was replaced, not hidden, so closing the block
  // leaves no A at all.
  EXPECT_TRUE(s.symbols.get("A", 0).is_null());
  EXPECT_EQ(s.symbols.get("Self", 0), id(1));
  EXPECT_EQ(s.symbol_depths, (std::vector<uint32_t>{0, 0}));
}

// Each target is stored with the depth its block was opened at, 1 and 2 here, which ties it to the
// block whose closing removes it.
TEST(ScopeRecords, WithTargetsStackInnermostLast) {
  LocalScope s;
  s.open_block(TyId::from_u32(1));
  s.open_block(TyId::from_u32(2));
  EXPECT_EQ(s.with_scopes,
            (std::vector<WithScope>{{TyId::from_u32(1), 1}, {TyId::from_u32(2), 2}}));
  s.close_block();
  s.close_block();
  EXPECT_EQ(s.depth, 0u);
  EXPECT_TRUE(s.with_scopes.empty());
}

// The index stores the position plus one, so position 3 has the raw value 4 but is printed as 3.
TEST(ScopeRecords, IndexDisplaysZeroBasedAndStopsPastTheLimit) {
  EXPECT_EQ(fmt::format("{}", ScopeIndex::from_position(3)), "3");
  EXPECT_EQ(ScopeIndex::from_position(3).raw(), 4u);
  EXPECT_EQ(ScopeIndex::from_position(ScopeIndex::kMaxValue).position(), ScopeIndex::kMaxValue);
  // The sum is computed in size_t, so it really is one past the limit when it gets to the check.
  // The process must end with this message instead of returning a wrong index.
  EXPECT_DEATH(ScopeIndex::from_position(size_t{ScopeIndex::kMaxValue} + 1),
               "assertion failed: value <= Self::MAX_VALUE as usize");
}

} // namespace
} // namespace kestrine::sema
