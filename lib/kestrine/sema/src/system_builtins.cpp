/*
 * Builds the table of built-in types, constants and routines for a compiler version and target
 * platform, and looks names up in it without regard to case. `declare_system_builtins` works out
 * the version and target switches once, then fills a `UnitDeclContext` in steps: numeric types,
 * text and pointer types, constants, routines. The steps share the array `t`, which maps
 * `BuiltinTypes` slots to type indices, and later steps read slots that earlier ones set. Type
 * indices count from one, with 0 for no type. An alias is a second symbol on an existing type
 * index, not a new type.
 */
#include "kestrine/sema/system_builtins.h"

#include "builtin_names.h"
#include "support/ascii.h"

namespace kestrine {

namespace {
using P = TargetPlatform;

bool is_64bit_target(P p) {
  return p == P::Win64 || p == P::Win64x || p == P::OSX64 || p == P::OSXArm64 ||
         p == P::iOSDevice64 || p == P::iOSSimulatorArm64 || p == P::Android64 || p == P::Linux64;
}
bool is_lp64(P p) {
  return p == P::OSX64 || p == P::OSXArm64 || p == P::iOSDevice64 || p == P::iOSSimulatorArm64 ||
         p == P::Android64 || p == P::Linux64;
}
bool extended_is_double(P p) {
  return p == P::Win64 || p == P::OSXArm64 || p == P::iOSDevice32 || p == P::iOSDevice64 ||
         p == P::iOSSimulatorArm64 || p == P::Android32 || p == P::Android64;
}

// Bounds are passed as int64_t, so 2^64 - 1 is held by its bit pattern. Read as signed, UInt64
// would run from 0 to -1; code that uses the bound has to treat it as unsigned.
constexpr int64_t kUInt64High = -1; // all bits set

// In the calls below, `repr` 0 to 3 go with signed ranges of 8, 16, 32 and 64 bits and 4 to 7 with
// the unsigned ones; `kind` is 3 for integers, 0 for Booleans, 1 for one-byte and 2 for two-byte
// characters.
BuiltinTyData ordinal(uint8_t repr, int64_t low, int64_t high, uint8_t kind,
                      uint8_t bool_kind = 0) {
  BuiltinTyData d;
  d.kind = BuiltinTyKind::Ordinal;
  d.ord_repr = repr;
  d.low = low;
  d.high = high;
  d.ordinal_kind = kind;
  d.bool_kind = bool_kind;
  return d;
}
BuiltinTyData integer(uint8_t repr, int64_t low, int64_t high) {
  return ordinal(repr, low, high, 3);
}
// The same `repr` can serve two Booleans: 4 is used with high 1 for Boolean and high 255 for
// ByteBool, and `bool_kind` records which one it is.
BuiltinTyData boolean(uint8_t repr, int64_t high, uint8_t bool_kind) {
  return ordinal(repr, 0, high, 0, bool_kind);
}
BuiltinTyData floating(uint8_t kind) {
  BuiltinTyData d;
  d.kind = BuiltinTyKind::Float;
  d.float_kind = kind;
  return d;
}
BuiltinTyData string_data(uint8_t kind, uint8_t max_length = 0) {
  BuiltinTyData d;
  d.kind = BuiltinTyKind::String;
  d.string_kind = kind;
  d.max_length = max_length;
  return d;
}
BuiltinTyData of_kind(BuiltinTyKind kind, Ty element = 0) {
  BuiltinTyData d;
  d.kind = kind;
  d.element = element;
  return d;
}

/// Routines declared once per result type, in order.
struct RoutineGroup {
  // These lists do not own their elements; the arrays live as long as the braces that created
  // them, so a group should be used in place and not copied into longer storage.
  std::initializer_list<std::string_view> names;
  std::initializer_list<uint8_t> results; ///< `BuiltinTypes` entries; empty for a procedure
};
} // namespace

Ty UnitDeclContext::new_type(BuiltinTyData data) {
  types.push_back(data);
  return static_cast<Ty>(types.size());
}

Ty UnitDeclContext::declare_type(std::string_view name, BuiltinTyData data) {
  // Must be worked out before the push below: it is the index the symbol is about to get. With 4
  // symbols present, the type records 5, and the push makes the fifth.
  data.sym = static_cast<Sym>(syms.size() + 1);
  Ty ty = new_type(data);
  syms.push_back({compact_text::CompactText(name), BuiltinSymKind::Type, ty, std::nullopt, false});
  return ty;
}

// Pushes no type, so both names give the same index, and the type's own `sym` is left as it was.
Ty UnitDeclContext::declare_alias(std::string_view name, Ty ty) {
  syms.push_back({compact_text::CompactText(name), BuiltinSymKind::Type, ty, std::nullopt, false});
  return ty;
}

void UnitDeclContext::declare_constant(std::string_view name, Ty ty, ConstValue value) {
  syms.push_back(
      {compact_text::CompactText(name), BuiltinSymKind::Constant, ty, std::move(value), false});
}

// Each call makes a routine type of its own, even for a repeated result, and leaves overloads side
// by side in `syms`. A result of 0 makes a procedure; the untyped mark has a non-zero index, so
// `Default` counts as a function.
void UnitDeclContext::declare_routine(std::string_view name, Ty result) {
  Ty routine = new_type(of_kind(BuiltinTyKind::Routine, result));
  syms.push_back({compact_text::CompactText(name), BuiltinSymKind::Method, routine, std::nullopt,
                  result != 0});
}

// Searches from the end, so the latest declaration wins: for `Abs`, declared with Integer, Int64
// and Double results, it gives the Double one. `find_all` returns the three in declaration order.
// Both hand out pointers into `syms`, which hold while that list is neither changed nor destroyed.
const BuiltinSym *SystemBuiltins::find(std::string_view name) const {
  for (auto it = syms.rbegin(); it != syms.rend(); ++it)
    if (ascii_iequals(it->name.view(), name))
      return &*it;
  return nullptr;
}

std::vector<const BuiltinSym *> SystemBuiltins::find_all(std::string_view name) const {
  std::vector<const BuiltinSym *> out;
  for (const BuiltinSym &s : syms)
    if (ascii_iequals(s.name.view(), name))
      out.push_back(&s);
  return out;
}

bool is_system_unit_name(std::string_view name) { return ascii_iequals(name, "system"); }

namespace {

// What the declarations depend on, from the compiler version and the target.
struct BuiltinTarget {
  // Members are initialised in declaration order, and `unicode` and `long_is_64` read `v`, so `v`
  // has to stay the first field.
  BuiltinTarget(CompilerVersion version, TargetPlatform platform)
      : v(static_cast<uint8_t>(version)), unicode(v >= 4), arc(has_autorefcount(version, platform)),
        wide(is_64bit_target(platform)), long_is_64(v >= 13 && is_lp64(platform)),
        extended_double(extended_is_double(platform)) {}
  uint8_t v;
  bool unicode;         ///< Char is WideChar
  bool arc;             ///< the ANSI and short string types go by underscored names
  bool wide;            ///< a 64-bit target
  bool long_is_64;      ///< LongInt and LongWord have 64 bits
  bool extended_double; ///< Extended is Double

  // With `arc` and `unicode` set, the plain spelling is not declared at all, so a lookup of
  // `AnsiString` finds nothing while `_AnsiString` is found.
  std::string_view arc_name(std::string_view plain, std::string_view underscored) const {
    return arc ? underscored : plain;
  }
};

// The untyped marks, the integers, Booleans and floating-point types.
void declare_numeric_types(UnitDeclContext &c, const BuiltinTarget &target, BuiltinTypes &t) {
  const uint8_t v = target.v;
  const bool wide = target.wide;
  const bool long_is_64 = target.long_is_64;
  // Two entries made without a symbol of their own, with indices 1 and 2. The first is the element
  // of untyped files and pointers; the second stands in for a type the version lacks.
  t[kBuiltinUntyped] = c.new_type(of_kind(BuiltinTyKind::Untyped));
  t[kBuiltinAbsent] = c.new_type(of_kind(BuiltinTyKind::Untyped));

  t[kBuiltinShortInt] = c.declare_type("ShortInt", integer(0, -128, 127));
  t[kBuiltinSmallInt] = c.declare_type("SmallInt", integer(1, -32768, 32767));
  t[kBuiltinInteger] = c.declare_type("Integer", integer(2, INT32_MIN, INT32_MAX));
  t[kBuiltinInt64] = c.declare_type("Int64", integer(3, INT64_MIN, INT64_MAX));
  t[kBuiltinByte] = c.declare_type("Byte", integer(4, 0, 255));
  t[kBuiltinWord] = c.declare_type("Word", integer(5, 0, 65535));
  t[kBuiltinCardinal] = c.declare_type("Cardinal", integer(6, 0, UINT32_MAX));
  t[kBuiltinUInt64] = c.declare_type("UInt64", integer(7, 0, kUInt64High));

  // Up to version value 19 the native integers are types of their own with the range of the
  // matching fixed-size type. From 20 on they are aliases, so NativeInt on a 64-bit target has the
  // very index of Int64.
  if (v <= 19) {
    t[kBuiltinNativeInt] = c.declare_type("NativeInt", wide ? integer(3, INT64_MIN, INT64_MAX)
                                                            : integer(2, INT32_MIN, INT32_MAX));
    t[kBuiltinNativeUInt] =
        c.declare_type("NativeUInt", wide ? integer(7, 0, kUInt64High) : integer(6, 0, UINT32_MAX));
  } else {
    t[kBuiltinNativeInt] = c.declare_alias("NativeInt", t[wide ? kBuiltinInt64 : kBuiltinInteger]);
    t[kBuiltinNativeUInt] =
        c.declare_alias("NativeUInt", t[wide ? kBuiltinUInt64 : kBuiltinCardinal]);
  }
  // Example: version value 13 on Linux64 makes LongInt an alias of Int64; on Win64 it stays
  // Integer.
  t[kBuiltinLongInt] = c.declare_alias("LongInt", t[long_is_64 ? kBuiltinInt64 : kBuiltinInteger]);
  t[kBuiltinLongWord] =
      c.declare_alias("LongWord", t[long_is_64 ? kBuiltinUInt64 : kBuiltinCardinal]);

  t[kBuiltinBoolean] = c.declare_type("Boolean", boolean(4, 1, 0));
  t[kBuiltinByteBool] = c.declare_type("ByteBool", boolean(4, 255, 1));
  t[kBuiltinWordBool] = c.declare_type("WordBool", boolean(5, 65535, 2));
  t[kBuiltinLongBool] = c.declare_type("LongBool", boolean(6, UINT32_MAX, 3));

  t[kBuiltinReal48] = c.declare_type("Real48", floating(4));
  t[kBuiltinSingle] = c.declare_type("Single", floating(0));
  t[kBuiltinDouble] = c.declare_type("Double", floating(1));
  t[kBuiltinReal] = c.declare_alias("Real", t[kBuiltinDouble]);
  t[kBuiltinExtended] = target.extended_double ? c.declare_alias("Extended", t[kBuiltinDouble])
                                               : c.declare_type("Extended", floating(2));
  t[kBuiltinComp] = c.declare_type("Comp", floating(5));
  t[kBuiltinCurrency] = c.declare_type("Currency", floating(3));
}

// The characters, strings, variants, files and pointers.
void declare_text_and_pointer_types(UnitDeclContext &c, const BuiltinTarget &target,
                                    BuiltinTypes &t) {
  const bool unicode = target.unicode;
  if (unicode) {
    // The name Char owns the character type the version uses, and the alias falls on the other
    // name: WideChar here, AnsiChar in the other branch. The alias must follow Char, whose slot it
    // reads.
    t[kBuiltinChar] = c.declare_type("Char", ordinal(5, 0, 65535, 2));
    t[kBuiltinAnsiChar] =
        c.declare_type(target.arc_name("AnsiChar", "_AnsiChar"), ordinal(4, 0, 255, 1));
    t[kBuiltinWideChar] = c.declare_alias("WideChar", t[kBuiltinChar]);
  } else {
    t[kBuiltinChar] = c.declare_type("Char", ordinal(4, 0, 255, 1));
    t[kBuiltinAnsiChar] = c.declare_alias("AnsiChar", t[kBuiltinChar]);
    t[kBuiltinWideChar] = c.declare_type("WideChar", ordinal(5, 0, 65535, 2));
  }

  t[kBuiltinShortString] =
      c.declare_type(target.arc_name("ShortString", "_ShortString"), string_data(0, 255));
  // Same kind as ShortString, told apart by its maximum length of 0 instead of 255.
  t[kBuiltinOpenString] =
      c.declare_type(target.arc_name("OpenString", "_OpenString"), string_data(0, 0));
  t[kBuiltinString] = c.declare_type("string", string_data(unicode ? 3 : 1));
  t[kBuiltinAnsiString] =
      unicode ? c.declare_type(target.arc_name("AnsiString", "_AnsiString"), string_data(1))
              : c.declare_alias("AnsiString", t[kBuiltinString]);
  t[kBuiltinWideString] =
      c.declare_type(target.arc_name("WideString", "_WideString"), string_data(2));
  // Without `unicode` the name still resolves, but to the absent mark and not to a string type.
  t[kBuiltinUnicodeString] =
      c.declare_alias("UnicodeString", t[unicode ? kBuiltinString : kBuiltinAbsent]);

  t[kBuiltinVariant] = c.declare_type("Variant", of_kind(BuiltinTyKind::Variant));
  t[kBuiltinOleVariant] = c.declare_type("OleVariant", of_kind(BuiltinTyKind::Variant));

  t[kBuiltinFile] = c.declare_type("file", of_kind(BuiltinTyKind::File, t[kBuiltinUntyped]));
  t[kBuiltinText] = c.declare_type("Text", of_kind(BuiltinTyKind::Text, t[kBuiltinUntyped]));
  t[kBuiltinTextFile] = c.declare_alias("TextFile", t[kBuiltinText]);

  t[kBuiltinPointer] =
      c.declare_type("Pointer", of_kind(BuiltinTyKind::Pointer, t[kBuiltinUntyped]));
  t[kBuiltinPAnsiChar] = c.declare_type(target.arc_name("PAnsiChar", "_PAnsiChar"),
                                        of_kind(BuiltinTyKind::Pointer, t[kBuiltinAnsiChar]));
  t[kBuiltinPWideChar] =
      c.declare_type("PWideChar", of_kind(BuiltinTyKind::Pointer, t[kBuiltinWideChar]));
  // PChar follows the width of Char, so this line comes after both pointer types.
  t[kBuiltinPChar] = c.declare_alias("PChar", t[unicode ? kBuiltinPWideChar : kBuiltinPAnsiChar]);
}

void declare_constants(UnitDeclContext &c, CompilerVersion version, const BuiltinTarget &target,
                       const BuiltinTypes &t) {
  const bool long_is_64 = target.long_is_64;
  c.declare_constant("True", t[kBuiltinBoolean], ConstValue::boolean(true));
  c.declare_constant("False", t[kBuiltinBoolean], ConstValue::boolean(false));
  c.declare_constant("MaxInt", t[kBuiltinInteger], ConstValue::integer(INT32_MAX));
  c.declare_constant("MaxLongInt", t[kBuiltinLongInt],
                     long_is_64 ? ConstValue::int64(INT64_MAX) : ConstValue::integer(INT32_MAX));
  c.declare_constant("CompilerVersion", t[kBuiltinExtended],
                     ConstValue::extended(env::info(version).number));
}

// The routines, in table order, then those of later versions.
void declare_routines(UnitDeclContext &c, const BuiltinTarget &target, const BuiltinTypes &t) {
  const uint8_t v = target.v;
  // Names times results gives the symbols: the AtomicIncrement group makes 2 x 2 = 4. The order of
  // results within a group is part of the behaviour, because `find` returns the last overload and
  // `declare_system_unit` chains overloads from last to first.
  const RoutineGroup routines[] = {
      {{"Abs"}, {kBuiltinInteger, kBuiltinInt64, kBuiltinDouble}},
      {{"AtomicIncrement", "AtomicDecrement"}, {kBuiltinInteger, kBuiltinNativeInt}},
      {{"AtomicExchange"}, {kBuiltinInteger, kBuiltinPointer, kBuiltinNativeInt}},
      {{"AtomicCmpExchange"}, {kBuiltinInteger, kBuiltinInt64, kBuiltinPointer, kBuiltinNativeInt}},
      {{"Addr"}, {kBuiltinPointer}},
      {{"Assign"}, {kBuiltinInteger}},
      {{"Assert"}, {}},
      {{"Assigned"}, {kBuiltinBoolean}},
      {{"BlockRead", "BlockWrite"}, {kBuiltinInteger}},
      {{"Break"}, {}},
      {{"Chr"}, {kBuiltinChar}},
      {{"Close"}, {kBuiltinInteger}},
      {{"Concat"}, {kBuiltinString}},
      {{"Continue"}, {}},
      {{"Dec"}, {kBuiltinInteger}},
      {{"Default"}, {kBuiltinUntyped}},
      {{"Dispose"}, {kBuiltinInteger}},
      {{"Eof", "Eoln"}, {kBuiltinBoolean}},
      {{"Erase", "Exclude", "Exit", "Fail"}, {}},
      {{"FilePos", "FileSize"}, {kBuiltinInteger}},
      {{"FillChar", "FreeMem", "GetMem", "Halt"}, {}},
      {{"Hi"}, {kBuiltinByte}},
      {{"High"}, {kBuiltinInteger}},
      {{"Inc", "Include"}, {}},
      {{"Length"}, {kBuiltinInteger}},
      {{"Lo"}, {kBuiltinByte}},
      {{"Low"}, {kBuiltinInteger}},
      {{"New"}, {}},
      {{"Odd"}, {kBuiltinBoolean}},
      {{"Ord"}, {kBuiltinInteger}},
      {{"Pi"}, {kBuiltinDouble}},
      {{"Pred"}, {kBuiltinInteger}},
      {{"Ptr"}, {kBuiltinPointer}},
      {{"Read", "Readln", "Rename", "Reset"}, {}},
      {{"ReturnAddress"}, {kBuiltinPointer}},
      {{"Rewrite", "RunError", "Seek"}, {}},
      {{"SeekEof", "SeekEoln"}, {kBuiltinBoolean}},
      {{"SetTextBuf"}, {}},
      {{"SizeOf"}, {kBuiltinInteger}},
      {{"Sqr"}, {kBuiltinDouble}},
      {{"Succ"}, {kBuiltinInteger, kBuiltinInt64}},
      {{"Str"}, {}},
      {{"Swap"}, {kBuiltinInteger}},
      {{"Truncate"}, {}},
      {{"TypeHandle", "TypeOf", "TypeInfo"}, {kBuiltinPointer}},
      {{"Val", "Write", "Writeln"}, {}},
      {{"Round", "Trunc"}, {kBuiltinInt64}},
      {{"Copy"}, {kBuiltinString}},
      {{"Delete", "Insert", "SetLength", "Initialize", "Finalize", "ReallocMem", "SetString",
        "AssignFile", "CloseFile", "GetDir"},
       {}},
      {{"Slice"}, {kBuiltinPointer}},
      {{"VarClear", "VarCopy", "VarCast", "VarArrayRedim", "MemoryBarrier"}, {}},
  };
  auto declare_group = [&](const RoutineGroup &g) {
    for (std::string_view name : g.names) {
      if (g.results.size() == 0)
        c.declare_routine(name, 0);
      for (uint8_t r : g.results)
        c.declare_routine(name, t[r]);
    }
  };
  for (const RoutineGroup &g : routines)
    declare_group(g);
  if (v >= 12) {
    declare_group({{"IsConstValue", "IsManagedType", "HasWeakRef"}, {kBuiltinBoolean}});
    declare_group({{"GetTypeKind"}, {}});
  }
  if (v >= 21)
    declare_group({{"NameOf"}, {kBuiltinString}});
}

} // namespace

SystemBuiltins declare_system_builtins(CompilerVersion version, TargetPlatform platform) {
  UnitDeclContext c(version, platform);
  const BuiltinTarget target(version, platform);
  // Starts at zero so that an unset slot reads as no type.
  BuiltinTypes t{};
  declare_numeric_types(c, target, t);
  declare_text_and_pointer_types(c, target, t);
  declare_constants(c, version, target, t);
  declare_routines(c, target, t);
  return {std::move(c.syms), std::move(c.types), t};
}

} // namespace kestrine
