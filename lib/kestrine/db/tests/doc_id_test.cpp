/*
 * Builds small models of units, types and routines inside a query and compares the names derived
 * from their symbols. A documentation ID is a kind prefix such as "M:" plus a dotted body; a cref
 * key sets the unit off with a bar. The ID gives generic arity as a count, the key gives the type
 * parameter names. The two also differ on when a routine shows its parameter types, so most tests
 * check both. Overloads must be built in order, since a new one takes an existing one as its last
 * argument. The last test reads a unit's key map after the query has ended.
 */
#include "kestrine/db/doc_id.h"

#include <gtest/gtest.h>

#include "kestrine/db/sym_display.h"
#include "model_builder.h"

namespace kestrine::db {
namespace {

struct Golden {
  SymId sym;
  std::string_view id;
  std::string_view key;
};

// Checks three texts per row. The expected key text is not stored: it is the ID with its prefix
// cut off, so "T:U.TFoo" must give "U.TFoo".
void expect_goldens(Database &db, std::initializer_list<Golden> goldens) {
  for (const Golden &g : goldens) {
    EXPECT_EQ(documentation_id(db, g.sym), g.id);
    // The ID is printed on failure because all rows share these lines, and the line number alone
    // would not tell which row failed.
    EXPECT_EQ(cref_key(db, g.sym), g.key) << g.id;
    // The body is the symbol's key within its unit.
    std::string_view prefix = documentation_id_prefix(db.sym_data(g.sym).kind.tag);
    EXPECT_EQ(sym_key_text(db, g.sym), g.id.substr(prefix.size()));
  }
}

// The worked examples of unit U.
TEST(DocumentationId, WorkedExamples) {
  Database db;
  in_query(db, 1, [&] {
    ModelBuilder m(db, "U");
    SymId foo = m.type("TFoo");
    TyId foo_ty = m.object(foo, ObjectKind::Record);
    SymId count = make_sym(db, "FCount", SymKind::field(false), foo, m.integer());

    SymId pair = m.type("TPair");
    std::vector<TyId> kv = m.type_params(pair, {"K", "V"});
    m.object(pair, ObjectKind::Class);
    // Two parameters but no overload directive, so the ID ends at "Add" without a list.
    SymId add =
        m.method(pair, "Add", MethodKind::Procedure,
                 {{"Key", kv[0], ParamModifier::Const}, {"Value", kv[1], ParamModifier::Const}});
    // The parameter has its own symbol, reachable only through the method's procedural type. Its
    // kind has no prefix, so the expected ID starts directly with the unit name.
    SymId key_param = db.proc_def_data(ty_proc_def(db, db.sym_ty(add))).params[0];

    SymId map = m.method(foo, "Map", MethodKind::Function, {}, m.integer());
    // A method's arity is written with two backticks and a type's with one, so Map gives "Map``1"
    // where TPair gives "TPair`2".
    m.type_params(map, {"R"});

    SymId put_string =
        m.method(foo, "Put", MethodKind::Procedure, {{"A", m.string()}}, {}, kSymOverload);
    // Passing put_string links the two overloads. Both IDs carry a parameter list because of the
    // directive, but only the key of the linking symbol does: "Put(Integer)" here against plain
    // "Put" for put_string.
    SymId put_integer = m.method(foo, "Put", MethodKind::Procedure, {{"A", m.integer()}}, {},
                                 kSymOverload, put_string);
    // An overload without parameters gets no empty parentheses, which leaves the plain name to it
    // alone among its overloads.
    SymId reset = m.method(foo, "Reset", MethodKind::Procedure, {}, {}, kSymOverload);
    // A conversion gets its parameter list and "~" with the result type even without an overload
    // directive. The key shows neither.
    SymId implicit =
        m.method(foo, "&op_Implicit", MethodKind::ClassOperator, {{"A", m.integer()}}, foo_ty);
    SymId create = m.method(foo, "Create@", MethodKind::ClassConstructor, {});

    SymId tlist = m.type("TList");
    m.type_params(tlist, {"T"});
    // The generic instance is put together by hand from an interned name and its arguments. The ID
    // writes them in angle brackets, "TList<Integer>".
    TyId list_of_integer =
        m.ty(TyData{TyData::GenericInstance{
                 db.intern_sym_name(CompactText("TList")), m.args({m.integer()}), {}}},
             {}, m.u.ty);
    // This overload links to no other, so its ID has the list while its key stays plain. The
    // linked pair further down shows the other case.
    SymId take =
        m.method(foo, "Take", MethodKind::Procedure, {{"L", list_of_integer}}, {}, kSymOverload);

    expect_goldens(db, {
                           {foo, "T:U.TFoo", "U|TFoo"},
                           {count, "F:U.TFoo.FCount", "U|TFoo.FCount"},
                           {pair, "T:U.TPair`2", "U|TPair{K,V}"},
                           {add, "M:U.TPair`2.Add", "U|TPair{K,V}.Add"},
                           {map, "M:U.TFoo.Map``1", "U|TFoo.Map{R}"},
                           {put_integer, "M:U.TFoo.Put(Integer)", "U|TFoo.Put(Integer)"},
                           {put_string, "M:U.TFoo.Put(string)", "U|TFoo.Put"},
                           {reset, "M:U.TFoo.Reset", "U|TFoo.Reset"},
                           {implicit, "M:U.TFoo.&op_Implicit(Integer)~TFoo", "U|TFoo.&op_Implicit"},
                           {create, "M:U.TFoo.Create@", "U|TFoo.Create@"},
                           {key_param, "U.TPair`2.Add.Key", "U|TPair{K,V}.Add.Key"},
                           {take, "M:U.TFoo.Take(TList<Integer>)", "U|TFoo.Take"},
                           {m.u.sym, "N:U", "U"},
                       });

    // Inside an overload chain the key carries the parameter types, brackets replaced.
    SymId take_string =
        m.method(foo, "Take", MethodKind::Procedure, {{"S", m.string()}}, {}, kSymOverload);
    SymId take_list = m.method(foo, "Take", MethodKind::Procedure, {{"L", list_of_integer}}, {},
                               kSymOverload, take_string);
    EXPECT_EQ(cref_key(db, take_list), "U|TFoo.Take(TList{Integer})");
  });
}

TEST(DocumentationId, Prefixes) {
  // Pairs a symbol kind with its prefix. Parameters, labels and error symbols expect an empty one,
  // so that their ID is the body alone.
  struct Case {
    Tag tag;
    std::string_view prefix;
  };
  const Case cases[] = {
      {Tag::Var, "F:"},       {Tag::Constant, "F:"},  {Tag::TypedConstant, "F:"},
      {Tag::Field, "F:"},     {Tag::ThreadVar, "F:"}, {Tag::ResourceString, "F:"},
      {Tag::Method, "M:"},    {Tag::Property, "P:"},  {Tag::Type, "T:"},
      {Tag::TypeParam, "T:"}, {Tag::Unit, "N:"},      {Tag::Namespace, "N:"},
      {Tag::Param, ""},       {Tag::Label, ""},       {Tag::Error, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(documentation_id_prefix(c.tag), c.prefix) << sym_kind_name(c.tag);
}

TEST(DocumentationId, EdgeCases) {
  Database db;
  in_query(db, 1, [&] {
    ModelBuilder m(db, "U");
    SymId foo = m.type("TFoo");
    TyId foo_ty = m.object(foo, ObjectKind::Record);

    // An existing but empty type-parameter list gives no arity.
    SymId empty = m.type("TEmpty");
    // std::in_place makes the list present with no elements, which differs from having no list.
    // The arity must come from the element count, or the ID would end in "`0".
    db.specify_sym_type_params(empty, TypeParams(std::in_place));
    EXPECT_EQ(documentation_id(db, empty), "T:U.TEmpty");

    // An overload whose type is no procedural type gets no parameter list.
    SymId broken = new_sym(db, "Broken", SymKind::method(MethodKind::Procedure), Visibility::Public,
                           kSymOverload, m.integer(), foo);
    EXPECT_EQ(documentation_id(db, broken), "M:U.TFoo.Broken");
    // The type is null here, where the case above has a type of the wrong sort. Both must fall
    // back to the plain name despite the directive.
    SymId untyped = new_sym(db, "NoType", SymKind::method(MethodKind::Procedure),
                            Visibility::Public, kSymOverload, {}, foo);
    EXPECT_EQ(documentation_id(db, untyped), "M:U.TFoo.NoType");

    // An untyped parameter is Void.
    SymId fill = m.method(foo, "Fill", MethodKind::Procedure,
                          {{"X", {}, ParamModifier::Const}, {"N", m.integer()}}, {}, kSymOverload);
    // The Const modifier of X leaves no trace in the list; only types are written, joined by a
    // comma without a space.
    EXPECT_EQ(documentation_id(db, fill), "M:U.TFoo.Fill(Void,Integer)");

    // Conversion operators in any letter case get "~"; other operators do not.
    SymId lower =
        m.method(foo, "&op_implicit", MethodKind::ClassOperator, {{"A", m.string()}}, foo_ty);
    SymId explicit_op =
        m.method(foo, "&op_Explicit", MethodKind::ClassOperator, {{"A", foo_ty}}, m.integer());
    // Its result type is the same as that of the implicit conversion, so the missing "~" here is
    // due to the operator's name and not to its type.
    SymId addition = m.method(foo, "&op_Addition", MethodKind::ClassOperator,
                              {{"A", foo_ty}, {"B", foo_ty}}, foo_ty);
    EXPECT_EQ(documentation_id(db, lower), "M:U.TFoo.&op_implicit(string)~TFoo");
    EXPECT_EQ(documentation_id(db, explicit_op), "M:U.TFoo.&op_Explicit(TFoo)~Integer");
    EXPECT_EQ(documentation_id(db, addition), "M:U.TFoo.&op_Addition(TFoo,TFoo)");

    // Overrides of two inherited overloads need no overload directive; they still get
    // their parameter lists, so that the two keep apart.
    SymId add_values = m.method(foo, "AddRange", MethodKind::Procedure, {{"Values", m.integer()}},
                                {}, kSymOverride);
    // Only add_list holds a link, to add_values, yet both IDs need a list. The decision therefore
    // cannot rest on a symbol's own flags and link; the older override has to be seen as one of
    // several.
    SymId add_list = m.member(m.method(foo, "AddRange", MethodKind::Procedure,
                                       {{"List", m.string()}}, {}, kSymOverride, add_values));
    EXPECT_EQ(documentation_id(db, add_list), "M:U.TFoo.AddRange(string)");
    EXPECT_EQ(documentation_id(db, add_values), "M:U.TFoo.AddRange(Integer)");
    EXPECT_EQ(cref_key(db, add_list), "U|TFoo.AddRange(string)");
    EXPECT_EQ(cref_key(db, add_values), "U|TFoo.AddRange");
    // A lone override keeps the plain form.
    SymId lone = m.member(
        m.method(foo, "Lone", MethodKind::Procedure, {{"A", m.integer()}}, {}, kSymOverride));
    EXPECT_EQ(documentation_id(db, lone), "M:U.TFoo.Lone");

    // A local variable's qualifier names its routine, unlike the display qualifier.
    SymId bar = m.method(foo, "Bar", MethodKind::Procedure, {});
    // The routine is the variable's parent, which gives "TFoo.Bar.X" in the ID and key. The
    // display text leaves Bar out.
    SymId x = make_sym(db, "X", SymKind::simple(Tag::Var), bar, m.integer());
    EXPECT_EQ(documentation_id(db, x), "F:U.TFoo.Bar.X");
    EXPECT_EQ(SymDisplay::qualified(db, x).text(), "TFoo.X");
    EXPECT_EQ(cref_key(db, x), "U|TFoo.Bar.X");

    // A generic method's container chain keeps the generic arities; nested types too.
    SymId outer = m.type("TOuter");
    m.type_params(outer, {"T"});
    // Each level counts its own parameters only: TInner shows 2, not 3, although it sits inside
    // TOuter with one more.
    SymId inner = m.type("TInner", outer);
    m.type_params(inner, {"A", "B"});
    SymId go = m.method(inner, "Go", MethodKind::Procedure, {});
    EXPECT_EQ(documentation_id(db, go), "M:U.TOuter`1.TInner`2.Go");
    EXPECT_EQ(cref_key(db, go), "U|TOuter{T}.TInner{A,B}.Go");

    // A unit named with dots, and a symbol without parent.
    testing::UnitFixture dotted = testing::make_unit(db, "Vendor.Lib");
    SymId t = make_sym(db, "TThing", SymKind::simple(Tag::Type), dotted.sym);
    // The dot in the unit name is kept, so the ID does not show where the unit ends. The key does,
    // by its bar.
    EXPECT_EQ(documentation_id(db, t), "T:Vendor.Lib.TThing");
    EXPECT_EQ(cref_key(db, t), "Vendor.Lib|TThing");
    EXPECT_EQ(documentation_id(db, make_sym(db, "L1", SymKind::simple(Tag::Label))), "L1");
  });
}

// The key map holds every symbol of the unit under its documentation-ID body.
TEST(DocumentationId, UnitKeyMap) {
  Database db;
  UnitId unit;
  // Filled from the last index to the first, because an overload can only link to one that exists:
  // put[0] links to put[1], and that to put[2].
  std::vector<SymId> put(3);
  SymId foo;
  in_query(db, 1, [&] {
    ModelBuilder m(db, "U");
    unit = m.u.unit;
    foo = m.decl(m.type("TFoo"));
    m.object(foo, ObjectKind::Class);
    put[2] = m.member(
        m.method(foo, "Put", MethodKind::Procedure, {{"A", m.string()}}, {}, kSymOverload));
    put[1] =
        m.method(foo, "Put", MethodKind::Procedure, {{"A", m.integer()}}, {}, kSymOverload, put[2]);
    put[0] = m.method(foo, "Put", MethodKind::Procedure, {}, {}, kSymOverload, put[1]);
    // Makes put[0] the member entry for "Put" in place of put[2]. The links run from newer to
    // older, so a walk that started at put[2] would miss the other two.
    db.object_def_data_for_update(sym_object_def(db, foo)).members.insert_replace("Put", 0, put[0]);
  });
  const SymKeyMap &map = db.unit_sym_key_map(unit);
  // A missing key yields a null symbol, so the comparison fails instead of dereferencing the end
  // iterator.
  auto at = [&](std::string_view key) {
    auto it = map.find(db.intern_sym_key(CompactText(key)));
    return it == map.end() ? SymId() : it->second;
  };
  // The unit, TFoo and three Put overloads. A collision between two overload keys would make this
  // smaller.
  EXPECT_EQ(map.size(), 5u);
  EXPECT_EQ(at("U"), db.unit_data(unit).sym);
  EXPECT_EQ(at("U.TFoo"), foo);
  EXPECT_EQ(at("U.TFoo.Put"), put[0]);
  EXPECT_EQ(at("U.TFoo.Put(Integer)"), put[1]);
  EXPECT_EQ(at("U.TFoo.Put(string)"), put[2]);
}

} // namespace
} // namespace kestrine::db
