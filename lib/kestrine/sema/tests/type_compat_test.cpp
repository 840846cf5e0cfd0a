/*
 * Checks whether a value of one type can go where another type is expected, and which kind of
 * conversion that takes. The fixture creates the types once in a single database, and the tests
 * then ask about pairs of them. One test runs a table of pairs through ty_conversion, target
 * first. The other calls proc_def_compatible on routine signatures that differ in one respect at a
 * time where they can. Many types are alike except for the definition they point to, so results
 * turn on identity as well as on layout.
 */
#include "kestrine/sema/type_compat.h"

#include "expr_fixture.h"

namespace kestrine::sema::testing {
namespace {

class TypeCompat : public ExprTest {
protected:
  // Later types hold the ids of earlier ones, so the order matters: enumerations come before their
  // subranges and sets, ancestors before descendants, and index types before the arrays that use
  // them.
  TypeCompat() {
    enum_a = enum_type("TA");
    enum_b = enum_type("TB");
    // TA covers 0..2; this subrange covers 0..1 and the next one 1..2. Both carry the definition
    // of TA, and that shared definition is what relates them, not the value they have in common.
    sub_a1 =
        anon(TyData::ordinal(OrdRepr::UInt8, 0, 1, OrdKind::Enum, 0, db::ty_enum_def(db, enum_a)));
    sub_a2 =
        anon(TyData::ordinal(OrdRepr::UInt8, 1, 2, OrdKind::Enum, 0, db::ty_enum_def(db, enum_a)));
    base = object("TBase");
    derived = object("TDerived", base);
    intf_a = object("IA", {}, {}, ObjectKind::Interface);
    intf_b = object("IB", intf_a, {}, ObjectKind::Interface);
    // TImpl lists IB alone, although IB descends from IA. The table uses this to show that a class
    // converts to an interface it lists but not to that interface's ancestor.
    impl = object("TImpl", base, {intf_b});
    rec = object("TRec", {}, {}, ObjectKind::Record);
    // The index type tells the three Integer arrays below apart: 0..9 makes a static array, this
    // special index an open array, and an empty index a dynamic one. The element type is the same,
    // so a differing result comes from the kind of array.
    open_index = db.open_index_type(OrdRepr::Int32);
    index_0_9 = anon(TyData::ordinal(OrdRepr::Int32, 0, 9, OrdKind::Integer));
    static_ints = anon(TyData{TyData::Array{index_0_9, t(kBuiltinInteger)}});
    static_chars = anon(TyData{TyData::Array{index_0_9, t(kBuiltinChar)}});
    open_ints = anon(TyData{TyData::Array{open_index, t(kBuiltinInteger)}});
    dyn_ints = anon(TyData{TyData::Array{{}, t(kBuiltinInteger)}});
    set_a = anon(TyData{TyData::Set{enum_a}});
    set_sub = anon(TyData{TyData::Set{sub_a1}});
    set_b = anon(TyData{TyData::Set{enum_b}});
    proc_int = proc_type({{"A", t(kBuiltinInteger)}}, {});
    // Differs from proc_int in the parameter's name and in its const modifier, neither of which
    // may affect compatibility.
    proc_int_renamed = proc_type({{"B", t(kBuiltinInteger), ParamModifier::Const}}, {});
    proc_int64 = proc_type({{"A", t(kBuiltinInt64)}}, {});
    ref_int = method_reference("TRefInt", t(kBuiltinInteger));
    ref_int64 = method_reference("TRefInt64", t(kBuiltinInt64));
    class_ref = anon(TyData{TyData::ClassRef{base}});
    derived_ref = anon(TyData{TyData::ClassRef{derived}});
    placeholder = anon(TyData{TyData::Placeholder{}});
  }

  TyId enum_type(std::string_view name) {
    // A fresh definition for every call keeps TA and TB distinct, although both are one-byte
    // enumerations over 0..2.
    types::EnumDefId def = db.new_enum_def(types::EnumDef{});
    return named(name, TyData::ordinal(OrdRepr::UInt8, 0, 2, OrdKind::Enum, 1, def));
  }
  TyId method_reference(std::string_view name, TyId param) {
    // A method reference is an interface with a flag and one Invoke method. The object has to
    // exist before Invoke is added, since the routine goes into its member list and names it as
    // owner. The parameter of Invoke is what a procedure is matched against: proc_int fits TRefInt
    // but not TRefInt64.
    TyId ty = object(name, {}, {}, ObjectKind::Interface, ObjectDef::kMethodReference);
    routine("Invoke", {{"X", param}}, {}, false, &def_of(ty).members, MethodKind::Procedure,
            type_sym(ty));
    return ty;
  }

  TyId enum_a, enum_b, sub_a1, sub_a2, base, derived, intf_a, intf_b, impl, rec, open_index,
      index_0_9, static_ints, static_chars, open_ints, dyn_ints, set_a, set_sub, set_b, proc_int,
      proc_int_renamed, proc_int64, ref_int, ref_int64, class_ref, derived_ref, placeholder;
};

TEST_F(TypeCompat, Matrix) {
  struct Row {
    const char *what;
    // The target stands first, as in the call to ty_conversion, while most labels read the other
    // way round: "Byte into Integer" has Integer as target and Byte as source.
    TyId target, source;
    // Convert marks pairs that are allowed but change representation, such as Char into string,
    // whereas Compatible covers pairs such as a derived class into its ancestor. Unresolved is the
    // answer while a placeholder is involved, so it is neither a yes nor a no.
    Conversion want;
  };
  // Direction counts: a derived class goes into its ancestor but not back. Pointer accepts types
  // whose value is itself a reference, such as string, dynamic array, class and class reference,
  // and refuses those that hold their data in place, such as ShortString, static array and record.
  // Variant takes dynamic arrays and interfaces in both directions but neither classes nor static
  // arrays. The row with an unknown source and a placeholder target fixes the order of the checks:
  // the unknown type has to be tested first, or the answer would be Unresolved.
  const Row rows[] = {
      {"same type", t(kBuiltinInteger), t(kBuiltinInteger), Conversion::Exact},
      {"Integer into Double", t(kBuiltinDouble), t(kBuiltinInteger), Conversion::IntegerToFloat},
      {"Double into Integer", t(kBuiltinInteger), t(kBuiltinDouble), Conversion::Incompatible},
      {"Double into Extended", t(kBuiltinExtended), t(kBuiltinDouble), Conversion::Compatible},
      {"Char into Double", t(kBuiltinDouble), t(kBuiltinChar), Conversion::Incompatible},
      {"Byte into Integer", t(kBuiltinInteger), t(kBuiltinByte), Conversion::Compatible},
      {"Char into Integer", t(kBuiltinInteger), t(kBuiltinChar), Conversion::Incompatible},
      {"Char into string", t(kBuiltinString), t(kBuiltinChar), Conversion::Convert},
      {"AnsiString into string", t(kBuiltinString), t(kBuiltinAnsiString), Conversion::Compatible},
      {"PChar into string", t(kBuiltinString), t(kBuiltinPChar), Conversion::Compatible},
      {"PChar into ShortString", t(kBuiltinShortString), t(kBuiltinPChar),
       Conversion::Incompatible},
      {"string into PChar", t(kBuiltinPChar), t(kBuiltinString), Conversion::Convert},
      {"string into Pointer", t(kBuiltinPointer), t(kBuiltinString), Conversion::Convert},
      {"ShortString into Pointer", t(kBuiltinPointer), t(kBuiltinShortString),
       Conversion::Incompatible},
      {"PChar into Pointer", t(kBuiltinPointer), t(kBuiltinPChar), Conversion::Compatible},
      {"char array into PChar", t(kBuiltinPChar), static_chars, Conversion::Convert},
      {"dynamic array into Pointer", t(kBuiltinPointer), dyn_ints, Conversion::Convert},
      {"static array into Pointer", t(kBuiltinPointer), static_ints, Conversion::Incompatible},
      {"class into Pointer", t(kBuiltinPointer), base, Conversion::Convert},
      {"record into Pointer", t(kBuiltinPointer), rec, Conversion::Incompatible},
      {"class reference into Pointer", t(kBuiltinPointer), class_ref, Conversion::Convert},
      {"Integer into Pointer", t(kBuiltinPointer), t(kBuiltinInteger), Conversion::Incompatible},
      {"derived into ancestor", base, derived, Conversion::Compatible},
      {"ancestor into derived", derived, base, Conversion::Incompatible},
      {"class into its listed interface", intf_b, impl, Conversion::Compatible},
      {"class into the ancestor of its interface", intf_a, impl, Conversion::Incompatible},
      {"interface into its ancestor", intf_a, intf_b, Conversion::Compatible},
      {"derived into class reference", class_ref, derived, Conversion::Compatible},
      {"class reference of derived", class_ref, derived_ref, Conversion::Compatible},
      {"class reference of ancestor", derived_ref, class_ref, Conversion::Incompatible},
      {"two enumerations", enum_a, enum_b, Conversion::Incompatible},
      {"two subranges of one enumeration", sub_a1, sub_a2, Conversion::Compatible},
      {"set of a subrange into set of its enumeration", set_a, set_sub, Conversion::Compatible},
      {"sets of two enumerations", set_a, set_b, Conversion::Incompatible},
      {"static array into open array", open_ints, static_ints, Conversion::Compatible},
      {"dynamic array into open array", open_ints, dyn_ints, Conversion::Compatible},
      {"static array into dynamic array", dyn_ints, static_ints, Conversion::Incompatible},
      {"procedure with other names and modifiers", proc_int, proc_int_renamed,
       Conversion::Compatible},
      {"procedure with other parameter type", proc_int, proc_int64, Conversion::Incompatible},
      {"procedure into matching reference", ref_int, proc_int, Conversion::Compatible},
      {"procedure into reference of Int64", ref_int64, proc_int, Conversion::Incompatible},
      {"Integer into Variant", t(kBuiltinVariant), t(kBuiltinInteger), Conversion::Variant},
      {"string into Variant", t(kBuiltinVariant), t(kBuiltinString), Conversion::Variant},
      {"dynamic array into Variant", t(kBuiltinVariant), dyn_ints, Conversion::Variant},
      {"static array into Variant", t(kBuiltinVariant), static_ints, Conversion::Incompatible},
      {"interface into Variant", t(kBuiltinVariant), intf_a, Conversion::Variant},
      {"class into Variant", t(kBuiltinVariant), base, Conversion::Incompatible},
      {"Variant into Integer", t(kBuiltinInteger), t(kBuiltinVariant), Conversion::Variant},
      {"Variant into interface", intf_a, t(kBuiltinVariant), Conversion::Variant},
      {"Variant into class", base, t(kBuiltinVariant), Conversion::Incompatible},
      {"Variant into dynamic array", dyn_ints, t(kBuiltinVariant), Conversion::Variant},
      {"Variant into static array", static_ints, t(kBuiltinVariant), Conversion::Incompatible},
      {"Variant into set", set_a, t(kBuiltinVariant), Conversion::Incompatible},
      {"placeholder into a class", base, placeholder, Conversion::Unresolved},
      {"class into a placeholder", placeholder, base, Conversion::Unresolved},
      {"unknown type beats a placeholder", placeholder, t(kBuiltinAbsent),
       Conversion::Incompatible},
      {"missing source", t(kBuiltinInteger), TyId(), Conversion::Incompatible},
  };
  // Names are compared instead of enumeration values so that a failure prints readable conversions
  // next to the row's label.
  for (const Row &row : rows)
    EXPECT_EQ(conversion_name(ty_conversion(db, row.target, row.source)), conversion_name(row.want))
        << row.what;
}

TEST_F(TypeCompat, SignaturesCompareKindsCallBytesAndResults) {
  // This signature is taken out of an existing procedure type, while the ones below are created
  // directly; both ways lead to the same kind of definition.
  ProcDefId proc = db::ty_proc_def(db, proc_int);
  ProcDefId func = signature(MethodKind::Function, {{"A", t(kBuiltinInteger)}}, t(kBuiltinInteger));
  ProcDefId func_str =
      signature(MethodKind::Function, {{"A", t(kBuiltinInteger)}}, t(kBuiltinString));
  ProcDefId two =
      signature(MethodKind::Procedure, {{"A", t(kBuiltinInteger)}, {"B", t(kBuiltinInteger)}}, {});
  // Has the same kind and parameter as proc but is a definition of its own, so changing it below
  // leaves proc as it was.
  ProcDefId other_call = signature(MethodKind::Procedure, {{"A", t(kBuiltinInteger)}}, {});
  // The call byte is now the one difference from proc, so the last check can fail to match for no
  // other reason.
  db.proc_def_data_for_update(other_call).call = 3;
  EXPECT_TRUE(proc_def_compatible(db, proc, {}, db::ty_proc_def(db, proc_int_renamed), {}));
  EXPECT_TRUE(proc_def_compatible(db, func, {}, func, {}));
  // The parameters agree here; a procedure and a function differ in kind, and the function also
  // has a result.
  EXPECT_FALSE(proc_def_compatible(db, proc, {}, func, {}));
  // Same kind and same parameter, but Integer against string as the result.
  EXPECT_FALSE(proc_def_compatible(db, func, {}, func_str, {}));
  // The first parameter matches, so it is the extra one that has to be noticed: comparing just the
  // common part of the lists would accept this pair.
  EXPECT_FALSE(proc_def_compatible(db, proc, {}, two, {}));
  EXPECT_FALSE(proc_def_compatible(db, proc, {}, other_call, {}));
}

} // namespace
} // namespace kestrine::sema::testing
