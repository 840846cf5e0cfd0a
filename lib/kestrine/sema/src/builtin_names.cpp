/*
 * Answers three questions about built-in names without a database: which built-in type a name
 * denotes, whether it is a known constant, and how many bytes a type takes. The type lookup turns
 * a name into an entry number, and the size function takes such a number together with the unit's
 * options, as only the target platform can change a size. Names match whatever their ASCII letter
 * case.
 */
#include "builtin_names.h"

#include "kestrine/sema/predefined_symbols.h"
#include "support/ascii.h"

namespace kestrine::sema_builtins {

namespace {
struct NamedType {
  std::string_view name;
  uint8_t entry;
};
// Synonyms share one entry: LongInt gives kBuiltinInteger and Real gives kBuiltinDouble. Each
// entry used here has a case in size_of, so a row with a new entry needs a case there too.
constexpr NamedType kTypes[] = {
    {"Boolean", kBuiltinBoolean},
    {"ShortInt", kBuiltinShortInt},
    {"Byte", kBuiltinByte},
    {"SmallInt", kBuiltinSmallInt},
    {"Word", kBuiltinWord},
    {"Integer", kBuiltinInteger},
    {"LongInt", kBuiltinInteger},
    {"Cardinal", kBuiltinCardinal},
    {"LongWord", kBuiltinCardinal},
    {"Int64", kBuiltinInt64},
    {"UInt64", kBuiltinUInt64},
    {"NativeInt", kBuiltinNativeInt},
    {"NativeUInt", kBuiltinNativeUInt},
    {"Pointer", kBuiltinPointer},
    {"Char", kBuiltinChar},
    {"AnsiChar", kBuiltinAnsiChar},
    {"WideChar", kBuiltinWideChar},
    {"Single", kBuiltinSingle},
    {"Double", kBuiltinDouble},
    {"Real", kBuiltinDouble},
    {"Extended", kBuiltinExtended},
    {"Currency", kBuiltinCurrency},
    {"String", kBuiltinString},
    {"UnicodeString", kBuiltinString},
    {"AnsiString", kBuiltinAnsiString},
    {"WideString", kBuiltinWideString},
    {"ShortString", kBuiltinShortString},
    {"PChar", kBuiltinPChar},
    {"PAnsiChar", kBuiltinPAnsiChar},
    {"PWideChar", kBuiltinPWideChar},
    {"Variant", kBuiltinVariant},
    {"TObject", kTObjectEntry},
};
} // namespace

std::optional<uint8_t> type_named(std::string_view name) {
  for (const NamedType &t : kTypes)
    if (ascii_iequals(t.name, name))
      return t.entry;
  // An empty optional, not 0, means no match, because 0 is the valid entry kBuiltinUntyped.
  return std::nullopt;
}

bool is_constant_name(std::string_view name) {
  for (std::string_view c :
       {"CompilerVersion", "RTLVersion", "True", "False", "MaxInt", "MaxLongInt"})
    if (ascii_iequals(name, c))
      return true;
  return false;
}

std::optional<int64_t> size_of(uint8_t entry, const UnitOptions &options) {
  bool wide = is_64bit(options.platform);
  int64_t pointer = wide ? 8 : 4;
  switch (entry) {
  case kBuiltinBoolean:
  case kBuiltinShortInt:
  case kBuiltinByte:
  case kBuiltinAnsiChar: return 1;
  case kBuiltinSmallInt:
  case kBuiltinWord:
  case kBuiltinChar:
  case kBuiltinWideChar: return 2;
  case kBuiltinInteger:
  case kBuiltinCardinal:
  case kBuiltinSingle: return 4;
  case kBuiltinInt64:
  case kBuiltinUInt64:
  case kBuiltinDouble:
  case kBuiltinCurrency: return 8;
  case kBuiltinNativeInt:
  case kBuiltinNativeUInt:
  case kBuiltinPointer:
  // A long string or class variable holds only a reference, so its size is a pointer's, whatever
  // the length of the text: 4 bytes on Win32, 8 on Win64.
  case kBuiltinString:
  case kBuiltinAnsiString:
  case kBuiltinWideString:
  case kBuiltinPChar:
  case kBuiltinPAnsiChar:
  case kBuiltinPWideChar:
  case kTObjectEntry: return pointer;
  // One length byte plus up to 255 characters.
  case kBuiltinShortString: return 256;
  case kBuiltinVariant: return wide ? 24 : 16;
  case kBuiltinExtended:
    // 10 bytes on 32-bit Intel, a Double on Win64 and ARM, 16 bytes on 64-bit Intel POSIX.
    switch (options.platform) {
    case TargetPlatform::Win32:
    case TargetPlatform::OSX32:
    case TargetPlatform::iOSSimulator32: return 10;
    case TargetPlatform::OSX64:
    case TargetPlatform::Linux64: return 16;
    // A platform added to the enumeration gets 8 bytes unless it is listed above.
    default: return 8;
    }
  default: return std::nullopt;
  }
}

} // namespace kestrine::sema_builtins
