/*
 * Tests how types derive from each other: substitution of type arguments, ancestors and
 * interfaces, inherited and overridden members, and generic or circular declarations. The tests
 * declare their types inside `build`, link them through their object definitions, and then query
 * the database functions. Where a generic instance has to be found by name, the unit is entered in
 * its own uses list and published before the first query. Several cases declare types that refer
 * to themselves, so they also check that the walks end.
 */
#include "kestrine/sema/inheritance.h"

#include <string>

#include <gtest/gtest.h>

#include "kestrine/sema/generic_instances.h"
#include "kestrine/sema/name_lookup.h"
#include "lookup_fixture.h"

namespace kestrine::sema {
namespace {

using testing::LookupFixture;
using testing::Tag;
using types::MethodKind;
using types::ObjectKind;
using types::SymKind;
using types::TyData;
using types::Visibility;

// Adds members to hand-made classes on top of `LookupFixture`. `main` and the two types are null
// until a test's `build` fills them, so `add` with parameter types must come after that.
class Inheritance : public LookupFixture {
protected:
  /// A member with visibility and flags; a method gets a procedural type whose
  /// parameters have the types `params`.
  SymId add(TyId owner, std::string_view name, SymKind kind, Visibility vis = Visibility::Public,
            types::SymFlags flags = 0, std::vector<TyId> params = {}) {
    // Read before `kind` is moved into the new symbol below.
    bool method = kind.tag == Tag::Method;
    SymId s = db::new_sym(db, name, std::move(kind), vis, flags, {}, db.ty_data(owner).sym);
    if (method) {
      // The symbol is created first so that it can own its parameters. They are all called P,
      // since signatures are compared here by type.
      types::ProcDef def;
      for (TyId p : params)
        def.params.push_back(db::new_sym(db, "P", SymKind::param(types::ParamModifier::None),
                                         Visibility::Public, 0, p, s));
      db.set_sym_ty(s, ty(TyData{TyData::Proc{{}, db.new_proc_def(std::move(def))}}, s, owner));
    }
    // An overload joins the chain of the member already there.
    if (SymId head = def_of(owner).members.get(name, 0); head && (flags & types::kSymOverload)) {
      // The old head must be linked before `insert_replace` puts the new symbol in its place, or
      // the chain would be lost. Adding Draw(Integer) and then Draw(Text) leaves Draw(Text) as
      // head with Draw(Integer) next. A member without the overload flag simply replaces the
      // entry.
      db.sym_data_for_update(s).kind.next_overload = head;
    }
    def_of(owner).members.insert_replace(name, 0, s);
    return s;
  }
  std::vector<std::string> names(const std::vector<SymId> &syms) {
    std::vector<std::string> out;
    for (SymId s : syms)
      out.emplace_back(db::sym_name(db, s));
    return out;
  }
  TyId integer, text;
  db::testing::UnitFixture main;
};

// A substitution makes a new type for an object type only. The instance shares its definition and
// symbol with the generic, and the type arguments alone tell them apart.
TEST_F(Inheritance, SubstitutingTypeArguments) {
  TyId list, t_ty, set_of_t, ref_of_t, third;
  types::TypeArgsId ints;
  build([&] {
    main = unit("Main");
    integer =
        ty(TyData::ordinal(types::OrdRepr::Int32, INT32_MIN, INT32_MAX, types::OrdKind::Integer));
    text = ty(TyData{TyData::String{}});
    list = class_ty(main, "TList");
    SymId t = type_params(db.ty_data(list).sym, {"T"})[0];
    t_ty = db.sym_ty(t);
    // Gives TList its own parameter as argument, as inside its declaration, so that substitution
    // has a T to replace. The object definition is carried over, because assigning `data` replaces
    // the whole record.
    db.ty_data_for_update(list).data =
        TyData{TyData::Object{db.intern_type_args({{t_ty}}), db::ty_object_def(db, list)}};
    set_of_t = ty(TyData{TyData::Set{t_ty}});
    ref_of_t = ty(TyData{TyData::ClassRef{t_ty}});
    // A parameter at index 2, beyond the argument lists used below.
    third = ty(TyData{TyData::TypeParam{2}});
    ints = db.intern_type_args({{integer}});
  });
  TyId list_of_int = db::ty_substitute(db, list, ints);
  ASSERT_NE(list_of_int, list);
  EXPECT_EQ(db::ty_object_def(db, list_of_int), db::ty_object_def(db, list));
  EXPECT_EQ(db::ty_type_args(db, list_of_int), ints);
  EXPECT_EQ(db.ty_data(list_of_int).sym, db.ty_data(list).sym);
  EXPECT_EQ(db::ty_substitute(db, list, ints), list_of_int); // memoized
  // Without arguments the type itself comes back, not a copy.
  EXPECT_EQ(db::ty_substitute(db, list, {}), list);
  EXPECT_EQ(db::ty_substitute(db, t_ty, ints), integer);
  // Two arguments cover the indexes 0 and 1, so the parameter at index 2 stays as it is.
  EXPECT_EQ(db::ty_substitute(db, third, db.intern_type_args({{integer, text}})), third);
  // Sets and class references come back unchanged even though they mention T; arrays and pointers,
  // in the next test, do not.
  EXPECT_EQ(db::ty_substitute(db, set_of_t, ints), set_of_t);
  EXPECT_EQ(db::ty_substitute(db, ref_of_t, ints), ref_of_t);
}

TEST_F(Inheritance, ArraysAndPointersOfParameters) {
  TyId arr, ptr, self_arr, t_ty;
  build([&] {
    main = unit("Main");
    integer =
        ty(TyData::ordinal(types::OrdRepr::Int32, INT32_MIN, INT32_MAX, types::OrdKind::Integer));
    t_ty = ty(TyData{TyData::TypeParam{0}});
    arr = ty(TyData{TyData::Array{{}, t_ty}});
    ptr = ty(TyData{TyData::Pointer{t_ty}});
    // type TArr<T> = array of TArr<T>: the element names the type being declared.
    SymId arr_sym = global(main, "TArr", SymKind::simple(Tag::Type));
    // Entered under arity 1, the number of arguments with which the instance below asks for it.
    record(main).decls.insert_replace("TArr", 1, arr_sym);
    record(main).uses = {main.info}; // so that the instance's name is found
    type_params(arr_sym, {"T"});
    // The instance refers to TArr by name and not by `TyId`, so it can be made before the array
    // type that contains it.
    TyId inst = ty(TyData{TyData::GenericInstance{
                       db.intern_sym_name("TArr"), db.intern_type_args({{t_ty}}), {}}},
                   {}, main.ty);
    self_arr = ty(TyData{TyData::Array{{}, inst}}, arr_sym, main.ty);
    // Closes the loop: from here on the name TArr leads to the array whose element names TArr.
    db.set_sym_ty(arr_sym, self_arr);
  });
  // Must follow the complete declarations and precede the first substitution that resolves TArr by
  // name.
  publish(main);
  types::TypeArgsId ints = db.intern_type_args({{integer}});
  TyId a = db::ty_substitute(db, arr, ints);
  EXPECT_EQ(db.ty_data(a).data.get<TyData::Array>()->element, integer);
  EXPECT_EQ(db.ty_data(db::ty_substitute(db, ptr, ints)).data.get<TyData::Pointer>()->target,
            integer);
  // A plain expansion would go on forever, as each element asks for TArr again. Only the outer
  // array is checked here; the `SelfReferencingArray` tests check the full shape.
  TyId resolved = db::ty_substitute(db, self_arr, ints); // terminates
  EXPECT_TRUE(db.ty_data(resolved).data.get<TyData::Array>() != nullptr);
}

// Covers two different questions: whether one type derives from another, and which interfaces a
// class implements. They disagree on IA, as the checks below show.
TEST_F(Inheritance, DerivationAndInterfaces) {
  TyId ia, ib, base, derived, rec, cx, cy, ccycle;
  build([&] {
    main = unit("Main");
    ia = class_ty(main, "IA", {}, ObjectKind::Interface);
    ib = class_ty(main, "IB", ia, ObjectKind::Interface);
    base = class_ty(main, "TBase");
    def_of(base).interfaces = {ib};
    derived = class_ty(main, "TDerived", base);
    rec = class_ty(main, "TRec", {}, ObjectKind::Record);
    // Interfaces that derive from each other in a circle.
    cx = class_ty(main, "IX", {}, ObjectKind::Interface);
    cy = class_ty(main, "IY", cx, ObjectKind::Interface);
    // IX gets its base only now because IY, which already derives from IX, had to exist first.
    def_of(cx).base = cy;
    ccycle = class_ty(main, "TCycle");
    def_of(ccycle).interfaces = {cx};
  });
  // `want` is the answer to whether `a` inherits from `c`; a type counts as inheriting from
  // itself.
  struct Case {
    TyId a, c;
    bool want;
  };
  // TCycle lists IX alone. IY could be reached only through the base of IX, which a class's
  // interface list does not follow, so the last case is false.
  const Case cases[] = {
      {derived, base, true},  {derived, derived, true},
      {base, derived, false}, {derived, ib, true}, // listed by an ancestor
      {derived, ia, false},                        // only where a class lists it
      {ib, ia, true},                              // along an interface's own chain
      {rec, base, false},     {ccycle, cy, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(db::ty_inherits_from(db, c.a, c.c), c.want)
        << db::sym_name(db, db.ty_data(c.a).sym) << " " << db::sym_name(db, db.ty_data(c.c).sym);
  // TBase lists only IB, yet IA is in the result, ahead of the interface derived from it.
  // `ty_inherits_from` does not count IA for the same class.
  EXPECT_EQ(db::ty_implemented_interfaces(db, derived), (std::vector<TyId>{ia, ib}));
  EXPECT_TRUE(db::ty_implemented_interfaces(db, rec).empty());
  // TCycle does list IX, but an interface whose bases form a circle adds nothing to the result.
  EXPECT_TRUE(db::ty_implemented_interfaces(db, ccycle).empty());
  // The type itself is not among its ancestors.
  EXPECT_EQ(db::ty_ancestors(db, derived), std::vector<TyId>{base});
  EXPECT_EQ(db::ty_ancestors(db, cx), std::vector<TyId>{cy}); // the circle ends at the start
}

// Gives TBase one member for each reason to be left out of TDerived's inherited list, plus two
// that stay. Hidden and Secret go for their visibility, although both classes are in one unit,
// Create@ as a class constructor, Paint because it is overridden, and Name because a method hides
// it. Kept and Draw remain.
TEST_F(Inheritance, InheritedMembersAndOverrides) {
  TyId base, derived;
  SymId paint, derived_paint, draw_int, draw_text, own_draw, by_sig;
  build([&] {
    main = unit("Main");
    integer =
        ty(TyData::ordinal(types::OrdRepr::Int32, INT32_MIN, INT32_MAX, types::OrdKind::Integer));
    text = ty(TyData{TyData::String{}});
    base = class_ty(main, "TBase");
    add(base, "Hidden", SymKind::field(false), Visibility::Private);
    add(base, "Secret", SymKind::field(false), Visibility::StrictPrivate);
    add(base, "Kept", SymKind::field(false), Visibility::Protected);
    add(base, "Create@", SymKind::method(MethodKind::ClassConstructor));
    add(base, "Name", SymKind::field(false));
    paint = add(base, "Paint", SymKind::method(MethodKind::Procedure));
    draw_int = add(base, "Draw", SymKind::method(MethodKind::Procedure), Visibility::Public,
                   types::kSymOverload, {integer});
    draw_text = add(base, "Draw", SymKind::method(MethodKind::Procedure), Visibility::Public,
                    types::kSymOverload, {text});
    derived = class_ty(main, "TDerived", base);
    // Has no parameters, like the Paint of TBase, so the two signatures agree.
    derived_paint = add(derived, "Paint", SymKind::method(MethodKind::Procedure),
                        Visibility::Public, types::kSymOverride);
    add(derived, "Name", SymKind::method(MethodKind::Function)); // another kind hides the field
    // An overload with another signature leaves the inherited ones visible.
    own_draw = add(derived, "Draw", SymKind::method(MethodKind::Procedure), Visibility::Public,
                   types::kSymOverload);
  });
  EXPECT_EQ(db::sym_overridden_member(db, derived_paint), paint);
  // The method that starts the line overrides nothing.
  EXPECT_TRUE(db::sym_overridden_member(db, paint).is_null());
  EXPECT_EQ(names(db.object_def_inherited_members(db::ty_object_def(db, derived))),
            (std::vector<std::string>{"Kept", "Draw"}));
  // Draw(Text) heads the base's chain; the list holds the head as its table does.
  EXPECT_EQ(db.object_def_inherited_members(db::ty_object_def(db, derived))[1], draw_text);
  build([&] {
    // A free-standing Draw(Integer) that belongs to no class and is in no table. It serves purely
    // as the name and signature to search for.
    by_sig = db::new_sym(db, "Draw", SymKind::method(MethodKind::Procedure), Visibility::Public, 0,
                         {}, {});
    types::ProcDef def;
    def.params.push_back(db::new_sym(db, "P", SymKind::param(types::ParamModifier::None),
                                     Visibility::Public, 0, integer, by_sig));
    db.set_sym_ty(by_sig, ty(TyData{TyData::Proc{{}, db.new_proc_def(std::move(def))}}));
  });
  ObjectDefId base_def = db::ty_object_def(db, base);
  // Draw(Text) heads the chain, so the search has to step on to the next overload to find the
  // match.
  EXPECT_EQ(db::object_def_find_member_by_signature(db, base_def, by_sig), draw_int);
  // TDerived has just the Draw without parameters. The exact match in TBase is not reached,
  // because the search stops at the first table with the name.
  EXPECT_EQ(db::object_def_find_member_by_signature(db, db::ty_object_def(db, derived), by_sig),
            own_draw)
      << "the nearest table that has the name answers, with its first overload when none matches";
  // A member looked up in its own class finds itself.
  EXPECT_EQ(db::object_def_find_member_by_signature(db, base_def, paint), paint);
}

TEST_F(Inheritance, CyclicClassesEndEveryWalk) {
  // TA = class; TB = class(TA) end; TA = class(TB) end;
  TyId a, b, c;
  build([&] {
    main = unit("Main");
    a = class_ty(main, "TA");
    b = class_ty(main, "TB", a);
    // Set after TB exists. Each class is now both ancestor and descendant of the other.
    def_of(a).base = b;
    add(a, "InA", SymKind::field(false));
    add(b, "InB", SymKind::field(false));
    c = class_ty(main, "TC");
  });
  // Going round the circle would lead back to the starting class, whose own members must not count
  // as inherited: TB gets InA but not InB.
  EXPECT_EQ(names(db.object_def_inherited_members(db::ty_object_def(db, b))),
            (std::vector<std::string>{"InA"}));
  EXPECT_EQ(names(db.object_def_inherited_members(db::ty_object_def(db, a))),
            (std::vector<std::string>{"InB"}));
  // TC is unrelated and neither class has a default property, so these two walks find nothing that
  // could stop them early and must notice the circle.
  EXPECT_FALSE(db::ty_inherits_from(db, a, c));
  EXPECT_TRUE(db::ty_default_property(db, a).is_null());
  EXPECT_EQ(db::ty_ancestors(db, a), std::vector<TyId>{b});
}

// The base of TIntBox is stored as a named instance, TBox<Integer>. Ancestor walks must turn it
// into the real class with its arguments, while the member symbols remain those of the generic
// TBox.
TEST_F(Inheritance, MembersOfGenericAncestorsAreInstantiated) {
  // TBox<T> = class Value: T end; TIntBox = class(TBox<Integer>) end
  TyId box, int_box, t_ty;
  SymId value, default_prop;
  build([&] {
    main = unit("Main");
    integer =
        ty(TyData::ordinal(types::OrdRepr::Int32, INT32_MIN, INT32_MAX, types::OrdKind::Integer));
    box = class_ty(main, "TBox");
    t_ty = db.sym_ty(type_params(db.ty_data(box).sym, {"T"})[0]);
    // Keeps the object definition and sets T as the type's own argument, which the resolved
    // instance then has replaced by Integer.
    db.ty_data_for_update(box).data =
        TyData{TyData::Object{db.intern_type_args({{t_ty}}), db::ty_object_def(db, box)}};
    value = add(box, "Value", SymKind::field(false));
    default_prop = add(box, "Items", SymKind::property(false));
    def_of(box).default_property = default_prop;
    // Holds just the name and the arguments; TBox itself has to be looked up, which is why it is
    // declared with arity 1 below.
    TyId inst = ty(TyData{TyData::GenericInstance{
                       db.intern_sym_name("TBox"), db.intern_type_args({{integer}}), {}}},
                   {}, main.ty);
    int_box = class_ty(main, "TIntBox", inst);
    record(main).decls.insert_replace("TBox", 1, db.ty_data(box).sym);
    record(main).uses = {main.info}; // so that the instance's name is found
  });
  publish(main);
  std::vector<TyId> ancestors = db::ty_ancestors(db, int_box);
  ASSERT_EQ(ancestors.size(), 1u);
  // The instance has the definition of TBox itself, so a member added to the generic is a member
  // of each instance.
  EXPECT_EQ(db::ty_object_def(db, ancestors[0]), db::ty_object_def(db, box));
  EXPECT_EQ(db.type_args_data(db::ty_type_args(db, ancestors[0])).types[0], integer);
  EXPECT_EQ(db::ty_default_property(db, int_box), default_prop);
  std::vector<SemaScope> scopes = unit_stack(main);
  NameLookup lookup(db, scopes, "Value", 0, innermost(scopes));
  ASSERT_TRUE(lookup.run(int_box, LookupFlags::SearchUses));
  // There is one Value symbol for all instances. That T is Integer here can be learned from the
  // container alone, so code that needs the member's type must keep both.
  EXPECT_EQ(lookup.result().sym, value);
  EXPECT_EQ(lookup.result().container, ancestors[0]); // the instantiated ancestor
  // A generic instance type is searched as the type it stands for only with SearchUses.
  TyId inst = db.object_def_data(db::ty_object_def(db, int_box)).base;
  EXPECT_TRUE(lookup.run(inst, LookupFlags::SearchUses));
  EXPECT_FALSE(lookup.run(inst, LookupFlags::None));
}

// type TArr<T> = array of TArr<T>. Resolving TArr<Integer> nests the pair (TArr, T),
// whose answer is an array of TArr itself, and that answer with Integer: each pair's
// answer must be the same whichever of them is asked for first.
class SelfReferencingArray : public Inheritance, public ::testing::WithParamInterface<bool> {
protected:
  // Runs anew for each test instance with a fresh database, so no answer from the other order is
  // left over.
  void SetUp() override {
    build([&] {
      main = unit("Main");
      integer =
          ty(TyData::ordinal(types::OrdRepr::Int32, INT32_MIN, INT32_MAX, types::OrdKind::Integer));
      SymId arr_sym = global(main, "TArr", SymKind::simple(Tag::Type));
      record(main).decls.insert_replace("TArr", 1, arr_sym);
      record(main).uses = {main.info}; // so that the instance's name is found
      TyId t_ty = db.sym_ty(type_params(arr_sym, {"T"})[0]);
      // The argument list of TArr's own parameter, which the element TArr<T> uses. Together with
      // TArr it forms the nested pair.
      own = db.intern_type_args({{t_ty}});
      TyId inst =
          ty(TyData{TyData::GenericInstance{db.intern_sym_name("TArr"), own, {}}}, {}, main.ty);
      self_arr = ty(TyData{TyData::Array{{}, inst}}, arr_sym, main.ty);
      db.set_sym_ty(arr_sym, self_arr);
    });
    publish(main);
    ints = db.intern_type_args({{integer}});
  }
  /// "array of array of TArr": the arrays down to TArr's own type.
  std::string shape(TyId t) {
    std::string out;
    // Stops at TArr itself, since its element would lead on without end. The limit of 8 keeps a
    // wrong, ever deeper answer finite: such a type ends in "...", and one that reaches something
    // other than an array ends in "?".
    for (int depth = 0; depth < 8 && t != self_arr; ++depth) {
      const auto *a = db.ty_data(t).data.get<TyData::Array>();
      if (!a)
        return out + "?";
      out += "array of ";
      t = a->element;
    }
    return out + (t == self_arr ? "TArr" : "...");
  }
  TyId self_arr;
  types::TypeArgsId own, ints;
};

TEST_P(SelfReferencingArray, EachPairHasOneAnswer) {
  const bool outer_first = GetParam();
  // Asks for TArr<Integer> first in one of the two runs, so that the nested pair gets resolved in
  // the course of it and not by a direct question.
  if (outer_first)
    EXPECT_EQ(shape(db::ty_substitute(db, self_arr, ints)), "array of array of TArr");
  // With its own parameter as argument, TArr gives one array over the declared type.
  TyId inner = db::ty_substitute(db, self_arr, own);
  EXPECT_EQ(shape(inner), "array of TArr");
  // One array comes from `inner`, and its element TArr becomes "array of array of TArr" with
  // Integer, which makes three.
  EXPECT_EQ(shape(db::ty_substitute(db, inner, ints)), "array of array of array of TArr");
  // In one run this repeats the first question, in the other it is asked for the first time, after
  // the nested pair. The shape must be the same in both.
  EXPECT_EQ(shape(db::ty_substitute(db, self_arr, ints)), "array of array of TArr");
}

// Runs the test with false and with true, one run for each order of asking.
INSTANTIATE_TEST_SUITE_P(AskedFirst, SelfReferencingArray, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           // Names each run after what it asks for first, so a failure tells the
                           // order.
                           return info.param ? std::string("TArrOfInteger")
                                             : std::string("TheNestedPair");
                         });

} // namespace
} // namespace kestrine::sema
