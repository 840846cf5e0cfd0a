/*
 * Checks the text shown for symbols and types, from a single keyword to a full declaration in
 * source form. Each test builds a small model in a fresh database inside in_query, mostly through
 * ModelBuilder, and compares the display with literal text. A symbol is shown by a chosen set of
 * parts (keyword, qualifier, name, type parameters, declaration suffix), while ty_display shows a
 * type by name if it has a symbol and by structure if it has none. Most tests therefore differ in
 * whether a type is tied to a symbol and in which parts they ask for.
 */
#include "kestrine/db/sym_display.h"

#include <gtest/gtest.h>

#include "model_builder.h"

namespace kestrine::db {
namespace {

// A set of bits carries no order: Qualifier comes last here, yet it is written before the name, as
// in "function TList<T>.IndexOf".
constexpr SymDisplayParts kSource =
    part_bit(SymDisplayPart::KindKeyword) | part_bit(SymDisplayPart::Name) |
    part_bit(SymDisplayPart::TypeParams) | part_bit(SymDisplayPart::DeclarationSuffix) |
    part_bit(SymDisplayPart::Qualifier);

std::string source_form(Database &db, SymId s) {
  return SymDisplay::for_sym(db, s, kSource).text();
}
// write_kind_keyword writes into a string given by the caller, so this wrapper starts with an
// empty one and returns it.
std::string keyword(Database &db, SymId s) {
  std::string out;
  write_kind_keyword(db, s, out);
  return out;
}

TEST(SymDisplay, KindKeywords) {
  Database db;
  in_query(db, 1, [&] {
    struct Case {
      SymKind kind;
      std::string_view want;
    };
    // Several kinds share a word: fields show as var, typed and untyped constants as const, and a
    // type parameter as type. Flags and method kinds add the class prefix.
    const Case cases[] = {
        {SymKind::simple(Tag::Var), "var"},
        {SymKind::constant(ConstValue::integer(1)), "const"},
        {SymKind::simple(Tag::TypedConstant), "const"},
        {SymKind::field(false), "var"},
        {SymKind::field(true), "class var"},
        {SymKind::method(MethodKind::Procedure), "procedure"},
        {SymKind::method(MethodKind::Destructor), "destructor"},
        {SymKind::method(MethodKind::ClassFunction), "class function"},
        {SymKind::method(MethodKind::ClassDestructor), "class destructor"},
        {SymKind::method(MethodKind::ClassOperator), "class operator"},
        {SymKind::property(false), "property"},
        {SymKind::property(true), "class property"},
        {SymKind::simple(Tag::Type), "type"},
        {SymKind::type_param(0), "type"},
        {SymKind::param(ParamModifier::Var), "param"},
        {SymKind::simple(Tag::ThreadVar), "threadvar"},
        {SymKind::resource_string(ConstValue::string("x")), "resourcestring"},
        {SymKind::simple(Tag::Label), "label"},
        {SymKind::simple(Tag::Unit), "unit"},
        {SymKind::simple(Tag::Namespace), "namespace"},
        {SymKind::simple(Tag::Error), "error"},
    };
    for (const Case &c : cases)
      EXPECT_EQ(keyword(db, make_sym(db, "X", c.kind)), c.want) << sym_kind_name(c.kind.tag);
  });
}

// The examples of source forms: a generic method, a method-pointer type, an enumeration
// constant and an indexed property.
TEST(SymDisplay, SourceFormsOfDeclarations) {
  Database db;
  in_query(db, 1, [&] {
    ModelBuilder m(db, "Classes");
    SymId list = m.type("TList");
    std::vector<TyId> t = m.type_params(list, {"T"});
    m.object(list, ObjectKind::Class);
    SymId index_of = m.member(m.method(list, "IndexOf", MethodKind::Function,
                                       {{"Item", t[0], ParamModifier::Const}}, m.integer()));
    // The source form qualifies by the enclosing type but not by the unit; the fully qualified
    // form below adds the unit and leaves out keyword and signature.
    EXPECT_EQ(source_form(db, index_of), "function TList<T>.IndexOf(const Item: T): Integer");
    EXPECT_EQ(source_form(db, list), "type TList<T> = class");
    EXPECT_EQ(SymDisplay::fully_qualified(db, index_of).text(), "Classes.TList<T>.IndexOf");

    SymId tobject = m.type("TObject");
    TyId tobject_ty = m.object(tobject, ObjectKind::Class);
    SymId notify = m.type("TNotify");
    // The words "of object" come from the kOfObject flag on the procedural type, not from a
    // parameter or from the symbol.
    db.set_sym_ty(notify, m.proc(notify, MethodKind::Procedure, {{"Sender", tobject_ty}}, {},
                                 ProcDef::kOfObject));
    EXPECT_EQ(source_form(db, notify), "type TNotify = procedure(Sender: TObject) of object");

    SymId color = m.type("TColor");
    // The definition has no members, so the ordinal 0 has no name to show, and the constant
    // appears as a cast, TColor(0).
    EnumDefId colors = db.new_enum_def(EnumDef{});
    TyId color_ty = m.ty(TyData::ordinal(OrdRepr::UInt8, 0, 0, OrdKind::Enum, 1, colors), color);
    db.set_sym_ty(color, color_ty);
    SymId red = make_sym(db, "clRed", SymKind::constant(ConstValue::integer(0)), m.u.sym, color_ty);
    EXPECT_EQ(source_form(db, red), "const clRed = TColor(0)");

    SymId strings = m.type("TStrings");
    m.object(strings, ObjectKind::Class);
    SymId prop = make_sym(db, "Strings", SymKind::property(false), strings);
    // An indexed property is typed as a function with this flag: its parameters go into square
    // brackets and its result becomes the property type.
    db.set_sym_ty(prop, m.proc(prop, MethodKind::Function, {{"Index", m.integer()}}, m.string(),
                               ProcDef::kIndexedProperty));
    EXPECT_EQ(source_form(db, prop), "property TStrings.Strings[Index: Integer]: string");
    // A property without an index has a type here as well, Integer, but the source form does not
    // show it.
    SymId plain = make_sym(db, "Count", SymKind::property(false), strings, m.integer());
    EXPECT_EQ(source_form(db, plain), "property TStrings.Count");
  });
}

TEST(SymDisplay, QualifierSkipsRoutinesParamsAndUnlessAskedTheUnit) {
  Database db;
  in_query(db, 1, [&] {
    ModelBuilder m(db, "Unit1");
    SymId outer = m.type("TOuter");
    m.type_params(outer, {"T"});
    m.object(outer, ObjectKind::Class);
    SymId inner = m.type("TInner", outer);
    m.object(inner, ObjectKind::Class);
    SymId run = m.method(inner, "Run", MethodKind::Procedure, {{"Count", m.integer()}});
    SymId local = make_sym(db, "X", SymKind::simple(Tag::Var), run, m.integer());
    // Parameters are kept in the routine's procedural definition, so the symbol is taken from
    // there through the type of Run.
    SymId param = db.proc_def_data(ty_proc_def(db, db.sym_ty(run))).params[0];

    EXPECT_EQ(SymDisplay::qualified(db, run).text(), "TOuter<T>.TInner.Run");
    EXPECT_EQ(SymDisplay::fully_qualified(db, run).text(), "Unit1.TOuter<T>.TInner.Run");
    // X is declared inside Run, but the routine is skipped and the path goes on with the enclosing
    // types.
    EXPECT_EQ(SymDisplay::qualified(db, local).text(), "TOuter<T>.TInner.X");
    EXPECT_EQ(source_form(db, local), "var TOuter<T>.TInner.X: Integer");
    // A parameter gets no qualifier at all, even in the fully qualified form.
    EXPECT_EQ(SymDisplay::fully_qualified(db, param).text(), "Count");
    EXPECT_EQ(source_form(db, param), "param Count: Integer");
    EXPECT_EQ(SymDisplay::fully_qualified(db, m.u.sym).text(), "Unit1");
  });
}

TEST(SymDisplay, DeclarationSuffixes) {
  Database db;
  in_query(db, 1, [&] {
    ModelBuilder m(db, "U");
    // Asks for the suffix alone, which brings its own leading space, equals sign or colon; an
    // empty string means that nothing follows the name.
    auto suffix = [&](SymId s) {
      return SymDisplay::for_sym_with_part(db, s, SymDisplayPart::DeclarationSuffix).text();
    };
    SymId foo = m.type("TFoo");
    SymId tobject = m.type("TObject");
    TyId tobject_ty = m.object(tobject, ObjectKind::Class);
    TyId foo_ty = m.object(foo, ObjectKind::Class, tobject_ty);
    EXPECT_EQ(suffix(foo), " = class(TObject)");
    // TBar is given the type that belongs to TFoo, so it is an alias and shows the other name
    // instead of the class structure.
    EXPECT_EQ(suffix(m.type("TBar", {}, foo_ty)), " = TFoo");
    // The type belongs to this very symbol, so its structure is shown, which for an ordinal is its
    // range.
    EXPECT_EQ(suffix(db.ty_data(m.integer()).sym), " = -2147483648..2147483647");
    EXPECT_EQ(suffix(db.ty_data(m.string()).sym), "");
    EXPECT_EQ(suffix(m.type("Real")), ""); // no type yet
    // Declared types that show no structure.
    for (TyData data :
         {TyData{TyData::Float{FloatKind::Double}}, TyData{TyData::Text{}},
          TyData{TyData::Variant{}}, TyData{TyData::Pointer{m.error()}},
          TyData{TyData::File{m.error()}}, TyData{TyData::String{StringKind::AnsiString, 0}},
          TyData{TyData::String{StringKind::ShortString, 0}}})
      EXPECT_EQ(suffix(db.ty_data(m.named("T", data)).sym), "");
    // A code page of 0 showed nothing in the loop above; a set one is part of the declaration and
    // appears in parentheses.
    EXPECT_EQ(
        suffix(db.ty_data(m.named("T", TyData{TyData::String{StringKind::AnsiString, 1252}})).sym),
        " = AnsiString(1252)");
    EXPECT_EQ(suffix(db.ty_data(m.named("T", TyData{TyData::Pointer{m.integer()}})).sym),
              " = ^Integer");

    EXPECT_EQ(suffix(make_sym(db, "V", SymKind::simple(Tag::Var), {}, foo_ty)), ": TFoo");
    EXPECT_EQ(suffix(make_sym(db, "F", SymKind::field(true), {}, m.integer())), ": Integer");
    // An error type is left out together with its colon, so broken code does not put a made-up
    // type on show.
    EXPECT_EQ(suffix(make_sym(db, "P", SymKind::param(ParamModifier::Const), {}, m.error())), "");
    // Quotes inside a string constant are doubled, as Pascal source needs: it's becomes 'it''s'.
    EXPECT_EQ(
        suffix(make_sym(db, "C", SymKind::constant(ConstValue::string("it's")), {}, m.string())),
        " = 'it''s'");
    // With no value stored there is nothing to put after an equals sign, and the known type is not
    // shown in its place.
    EXPECT_EQ(suffix(make_sym(db, "C", SymKind::simple(Tag::Constant), {}, m.integer())), "");
    EXPECT_EQ(suffix(make_sym(db, "S", SymKind::resource_string(ConstValue::string("Hi")), {},
                              m.string())),
              " = 'Hi'");
    EXPECT_EQ(suffix(make_sym(db, "L", SymKind::simple(Tag::Label), {}, m.integer())), "");
    // A method's suffix is its signature without keyword; defaults and modifiers show.
    SymId put = m.method(foo, "Put", MethodKind::Function,
                         {{"A", m.integer(), ParamModifier::Var}, {"B", {}, ParamModifier::Out}},
                         m.string());
    // Parameter B was given no type, so it ends after its name, which is how an untyped parameter
    // is written.
    EXPECT_EQ(suffix(put), "(var A: Integer; out B): string");
    SymId go = m.method(foo, "Go", MethodKind::Procedure, {});
    // No parameters and no result leave nothing to write, not even empty parentheses.
    EXPECT_EQ(suffix(go), "");
    ProcDef with_default;
    // The default 5 is written as " = 5", but the error value given to E next is dropped and just
    // its type remains.
    with_default.params.push_back(make_sym(
        db, "N", SymKind::param(ParamModifier::None, ConstValue::integer(5)), {}, m.integer()));
    with_default.params.push_back(make_sym(
        db, "E", SymKind::param(ParamModifier::None, ConstValue::error()), {}, m.integer()));
    // A parameter left without any type by broken input shows as untyped.
    with_default.params.push_back(make_sym(db, "Obj", SymKind::param(ParamModifier::Var)));
    // This type has no symbol, so ty_display has to spell out the whole signature, starting with
    // the keyword.
    TyId anon = m.ty(TyData{TyData::Proc{{}, db.new_proc_def(std::move(with_default))}});
    EXPECT_EQ(ty_display(db, anon), "procedure(N: Integer = 5; E: Integer; var Obj)");
  });
}

TEST(SymDisplay, StructuresOfAnonymousTypes) {
  Database db;
  in_query(db, 1, [&] {
    ModelBuilder m(db, "U");
    SymId color = m.type("TColor");
    EnumDef colors;
    for (auto [name, v] : {std::pair{"Red", 0}, {"Green", 1}, {"Blue", 2}})
      colors.members.insert_replace(
          name, 0, make_sym(db, name, SymKind::constant(ConstValue::integer(v)), color));
    EnumDefId colors_def = db.new_enum_def(std::move(colors));
    // Tied to TColor, so sets and arrays over it print that name; the enumeration cases below have
    // no symbol and print their bounds instead.
    TyId color_ty =
        m.ty(TyData::ordinal(OrdRepr::UInt8, 0, 2, OrdKind::Enum, 1, colors_def), color);
    db.set_sym_ty(color, color_ty);
    SymId foo = m.type("TFoo");
    TyId foo_ty = m.object(foo, ObjectKind::Class);
    // As an array index this symbol-less range is printed as array[0..9]. With no index type, or
    // with the open index type, the brackets are left out.
    TyId index = m.ty(TyData::ordinal(OrdRepr::Int32, 0, 9, OrdKind::Integer));

    struct Case {
      TyData data;
      // Empty where the type has no text to show, as for an error type or a type parameter without
      // a symbol.
      std::string_view want;
    };
    // Bounds print in the terms of their kind. A byte character outside printable ASCII is written
    // by number, 9 as #9 and 200 as #200; a wide one is written as a character unless it is a
    // control character or a surrogate, so 0xD800 becomes #55296. The upper bound -1 of a UInt64
    // is read as unsigned, 18446744073709551615. Enumeration bounds need a member for both ends:
    // 1..2 gives Green..Blue, but 7 has none and the whole text is empty.
    const Case cases[] = {
        {TyData::ordinal(OrdRepr::UInt8, 0, 0, OrdKind::Boolean), "False..True"},
        {TyData::ordinal(OrdRepr::UInt8, 9, 65, OrdKind::Char), "#9..'A'"},
        {TyData::ordinal(OrdRepr::UInt8, 32, 200, OrdKind::Char), "' '..#200"},
        {TyData::ordinal(OrdRepr::UInt16, 0xE9, 0xD800, OrdKind::WChar), "'\xC3\xA9'..#55296"},
        {TyData::ordinal(OrdRepr::UInt16, 127, 0x263A, OrdKind::WChar), "#127..'\xE2\x98\xBA'"},
        {TyData::ordinal(OrdRepr::Int8, -5, 5, OrdKind::Integer), "-5..5"},
        {TyData::ordinal(OrdRepr::UInt64, 0, -1, OrdKind::Integer), "0..18446744073709551615"},
        {TyData::ordinal(OrdRepr::UInt8, 1, 2, OrdKind::Enum, 0, colors_def), "Green..Blue"},
        {TyData::ordinal(OrdRepr::UInt8, 1, 7, OrdKind::Enum, 0, colors_def), ""},
        {TyData{TyData::Float{FloatKind::Real48}}, "Real48"},
        {TyData{TyData::Set{color_ty}}, "set of TColor"},
        {TyData{TyData::Array{{}, m.integer()}}, "array of Integer"},
        {TyData{TyData::Array{db.open_index_type(OrdRepr::Int32), m.integer()}},
         "array of Integer"},
        {TyData{TyData::Array{index, m.integer()}}, "array[0..9] of Integer"},
        {TyData{TyData::Array{color_ty, m.string()}}, "array[TColor] of string"},
        {TyData{TyData::String{StringKind::ShortString, 20}}, "string[20]"},
        {TyData{TyData::String{StringKind::AnsiString, 0}}, "AnsiString"},
        {TyData{TyData::String{StringKind::WideString, 0}}, "WideString"},
        {TyData{TyData::ClassRef{foo_ty}}, "class of TFoo"},
        {TyData{TyData::Pointer{m.integer()}}, "^Integer"},
        {TyData{TyData::File{m.error()}}, "file"},
        {TyData{TyData::File{m.integer()}}, "file of Integer"},
        {TyData{TyData::Text{}}, "Text"},
        {TyData{TyData::Variant{}}, "Variant"},
        {TyData{TyData::GenericInstance{
             db.intern_sym_name(CompactText("TDict")), m.args({m.integer(), m.string()}), {}}},
         "TDict<Integer, string>"},
        {TyData{TyData::TypeParam{}}, ""},
        {TyData::error(), ""},
    };
    for (const Case &c : cases)
      EXPECT_EQ(ty_display(db, m.ty(c.data)), c.want) << c.want;

    // Objects: keyword, base and helped type; the member list is not written.
    SymId helper = m.type("THelper");
    ObjectDef helps;
    helps.kind = ObjectKind::RecordHelper;
    // The helped type goes after "for"; without a base type there are no parentheses after the
    // keyword.
    helps.helper_for = m.integer();
    db.set_sym_ty(helper,
                  m.ty(TyData{TyData::Object{{}, db.new_object_def(std::move(helps))}}, helper));
    EXPECT_EQ(SymDisplay::for_sym(db, helper, kSource).text(),
              "type THelper = record helper for Integer");
    SymId intf = m.type("IFoo");
    m.object(intf, ObjectKind::DispInterface);
    EXPECT_EQ(SymDisplay::for_sym(db, intf, kSource).text(), "type IFoo = dispinterface");

    // A method reference shows its Invoke signature with keyword.
    SymId func = m.type("TFunc");
    ObjectDef ref;
    ref.kind = ObjectKind::Interface;
    // A method reference is modelled as an interface with this flag, whose signature lives in a
    // method named Invoke.
    ref.flags = ObjectDef::kMethodReference;
    TyId func_ty = m.ty(TyData{TyData::Object{{}, db.new_object_def(ref)}}, func);
    db.set_sym_ty(func, func_ty);
    // Invoke does not exist yet, so the text stops after "reference to " instead of failing.
    EXPECT_EQ(SymDisplay::for_sym_with_part(db, func, SymDisplayPart::DeclarationSuffix).text(),
              " = reference to ");
    // Adding the method to the same symbol completes the text without a new type, since the
    // signature is looked up among the members.
    m.member(m.method(func, "Invoke", MethodKind::Function, {{"Sender", foo_ty}}, m.integer()));
    EXPECT_EQ(SymDisplay::for_sym_with_part(db, func, SymDisplayPart::DeclarationSuffix).text(),
              " = reference to function(Sender: TFoo): Integer");
  });
}

TEST(SymDisplay, TypesByNameShowOnlyTheirOwnArguments) {
  Database db;
  in_query(db, 1, [&] {
    ModelBuilder m(db, "U");
    SymId outer = m.type("TOuter");
    m.type_params(outer, {"T"});
    SymId inner = m.type("TInner", outer);
    ObjectDef def;
    // The argument list of a nested type begins with those of the enclosing type, and this count
    // says how many to skip. Integer and string with a count of 1 show <string>; Integer alone
    // leaves nothing, so no angle brackets are written.
    def.outer_arg_count = 1;
    ObjectDefId inner_def = db.new_object_def(std::move(def));
    TyId own = m.ty(TyData{TyData::Object{m.args({m.integer(), m.string()}), inner_def}}, inner);
    TyId outer_only = m.ty(TyData{TyData::Object{m.args({m.integer()}), inner_def}}, inner);
    EXPECT_EQ(ty_display(db, own), "TInner<string>");
    EXPECT_EQ(ty_display(db, outer_only), "TInner");

    // An instance written with the generic type as its symbol shows the arguments it was
    // written with, also when the generic type's own type lists no parameters.
    SymId list = m.type("TList");
    m.type_params(list, {"T"});
    m.object(list, ObjectKind::Class);
    TyId list_of_integer =
        m.ty(TyData{TyData::GenericInstance{
                 db.intern_sym_name(CompactText("TList")), m.args({m.integer()}), {}}},
             list, m.u.ty);
    // The argument comes from the instance itself, so Integer is shown where the generic
    // declaration would show T.
    EXPECT_EQ(ty_display(db, list_of_integer), "TList<Integer>");
    EXPECT_EQ(SymDisplay::for_sym_with_part(db, m.type("TInts", {}, list_of_integer),
                                            SymDisplayPart::DeclarationSuffix)
                  .text(),
              " = TList<Integer>");

    // A class operator's and a class constructor's own types are named as declared.
    SymId op = m.method(outer, "&op_Implicit", MethodKind::ClassOperator, {{"A", m.integer()}},
                        m.string());
    SymId cctor = m.method(outer, "Create@", MethodKind::ClassConstructor, {});
    // The stored names carry marks, &op_ in front of an operator and @ after a class constructor,
    // and the display strips them.
    EXPECT_EQ(ty_display(db, db.sym_ty(op)), "Implicit");
    EXPECT_EQ(ty_display(db, db.sym_ty(cctor)), "Create");
    EXPECT_EQ(SymDisplay::name_with_type_params(db, op).text(), "Implicit");
  });
}

TEST(SymDisplay, NameWithArity) {
  Database db;
  in_query(db, 1, [&] {
    ModelBuilder m(db, "U");
    SymId foo = m.type("TFoo");
    m.object(foo, ObjectKind::Class);
    SymId map = m.method(foo, "Map", MethodKind::Function, {}, m.integer());
    m.type_params(map, {"R"});
    SymId put = m.method(foo, "Put", MethodKind::Procedure, {{"A", m.integer()}}, {}, kSymOverload);
    SymId cctor = m.method(foo, "Create@", MethodKind::ClassConstructor, {});
    // Collects what write_name_with_arity appends to the string it is given.
    auto text = [&](SymId s) {
      std::string out;
      write_name_with_arity(db, s, out);
      return out;
    };
    // One type parameter gives the suffix -1; the result type Integer plays no part.
    EXPECT_EQ(text(map), "Map-1");
    // Put is marked as an overload, so its parameter types are added to tell it from others of the
    // same name.
    EXPECT_EQ(text(put), "Put(Integer)");
    EXPECT_EQ(text(cctor), "Create");
  });
}

// GoogleTest runs suites whose names end in DeathTest before the others, because forking is more
// reliable before threads have been started.
TEST(SymDisplayDeathTest, InvokeWithoutProceduralTypeStops) {
  Database db;
  // The statement runs in a child process, so its abort does not end the test run; the last
  // argument is a pattern matched against the child's error output.
  EXPECT_DEATH(
      in_query(db, 1,
               [&] {
                 ModelBuilder m(db, "U");
                 SymId func = m.type("TFunc");
                 ObjectDef ref;
                 ref.kind = ObjectKind::Interface;
                 ref.flags = ObjectDef::kMethodReference;
                 db.set_sym_ty(
                     func,
                     m.ty(TyData{TyData::Object{{}, db.new_object_def(std::move(ref))}}, func));
                 // Invoke gets the type Integer instead of a procedural one, which breaks the rule
                 // the display relies on. The type is then copied without its symbol, so that
                 // ty_display must spell out the structure and reach Invoke; with the symbol it
                 // could stop at the name TFunc.
                 m.member(make_sym(db, "Invoke", SymKind::method(MethodKind::Function), func,
                                   m.integer()));
                 (void)ty_display(db, m.ty(db.ty_data(db.sym_ty(func)).data));
               }),
      "Expect proc type for Invoke method");
}

} // namespace
} // namespace kestrine::db
