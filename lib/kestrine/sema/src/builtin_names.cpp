#include "builtin_names.h"

#include "kestrine/sema/predefined_symbols.h"
#include "kestrine/utils/ascii.h"

namespace kestrine::sema_builtins {

namespace {
struct NamedType {
  std::string_view name;
  Ty ty;
};
constexpr NamedType kTypes[] = {
    {"Boolean", kBoolean}, {"ShortInt", kShortInt}, {"Byte", kByte}, {"SmallInt", kSmallInt},
    {"Word", kWord}, {"Integer", kInteger}, {"LongInt", kInteger}, {"Cardinal", kCardinal},
    {"LongWord", kCardinal}, {"Int64", kInt64}, {"UInt64", kUInt64}, {"NativeInt", kNativeInt},
    {"NativeUInt", kNativeUInt}, {"Pointer", kPointer}, {"Char", kChar}, {"AnsiChar", kAnsiChar},
    {"WideChar", kWideChar}, {"Single", kSingle}, {"Double", kDouble}, {"Real", kDouble},
    {"Extended", kExtended}, {"Currency", kCurrency}, {"String", kString},
    {"UnicodeString", kString}, {"AnsiString", kAnsiString}, {"WideString", kWideString},
    {"ShortString", kShortString}, {"PChar", kPChar}, {"PAnsiChar", kPAnsiChar},
    {"PWideChar", kPWideChar}, {"Variant", kVariant}, {"TObject", kTObject},
};
} // namespace

std::optional<Ty> type_named(std::string_view name) {
  for (const NamedType& t : kTypes)
    if (ascii_iequals(t.name, name)) return t.ty;
  return std::nullopt;
}

std::optional<TypedExpr> constant_named(std::string_view name, const UnitOptions& options) {
  double version = env::info(options.compiler_version).number;
  if (ascii_iequals(name, "CompilerVersion")) return TypedExpr::constant(ConstValue::extended(version), kExtended);
  if (ascii_iequals(name, "RTLVersion")) {
    // Delphi 2007 kept the runtime library of Delphi 2006.
    double rtl = options.compiler_version == env::CompilerVersion::Delphi2007 ? 18.0 : version;
    return TypedExpr::constant(ConstValue::extended(rtl), kExtended);
  }
  if (ascii_iequals(name, "True")) return TypedExpr::constant(ConstValue::boolean(true), kBoolean);
  if (ascii_iequals(name, "False")) return TypedExpr::constant(ConstValue::boolean(false), kBoolean);
  if (ascii_iequals(name, "MaxInt") || ascii_iequals(name, "MaxLongInt"))
    return TypedExpr::constant(ConstValue::integer(2147483647), kInteger);
  return std::nullopt;
}

std::optional<int64_t> size_of(Ty ty, const UnitOptions& options) {
  bool wide = is_64bit(options.platform);
  int64_t pointer = wide ? 8 : 4;
  switch (ty) {
  case kBoolean: case kShortInt: case kByte: case kAnsiChar: return 1;
  case kSmallInt: case kWord: case kChar: case kWideChar: return 2;
  case kInteger: case kCardinal: case kSingle: return 4;
  case kInt64: case kUInt64: case kDouble: case kCurrency: return 8;
  case kNativeInt: case kNativeUInt: case kPointer: case kString: case kAnsiString:
  case kWideString: case kPChar: case kPAnsiChar: case kPWideChar: case kTObject: return pointer;
  case kShortString: return 256;
  case kVariant: return wide ? 24 : 16;
  case kExtended:
    // 10 bytes on 32-bit Intel, a Double on Win64 and ARM, 16 bytes on 64-bit Intel POSIX.
    switch (options.platform) {
    case TargetPlatform::Win32: case TargetPlatform::OSX32: case TargetPlatform::iOSSimulator32: return 10;
    case TargetPlatform::OSX64: case TargetPlatform::Linux64: return 16;
    default: return 8;
    }
  default: return std::nullopt;
  }
}

bool is_integer_type(Ty ty) {
  return ty >= kShortInt && ty <= kNativeUInt;
}

} // namespace kestrine::sema_builtins
