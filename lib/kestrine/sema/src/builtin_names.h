// The System names the first version of analysis knows without looking them up: the
// ordinal, real, string and pointer types and a few constants, and the sizes of the
// built-in types that {$IF SizeOf(...)} folds.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kestrine/sema/system_builtins.h"
#include "kestrine/sema/unit_options.h"

namespace kestrine::sema_builtins {

/// Stands beside the `BuiltinTypeEntry` positions for System's special type TObject.
inline constexpr uint8_t kTObjectEntry = kBuiltinTypeCount;

/// The built-in types the fold knows, in order of precedence: a type that several of
/// them name (an alias) counts as the first.
inline constexpr uint8_t kFoldEntries[] = {
    kBuiltinBoolean,    kBuiltinShortInt,   kBuiltinByte,        kBuiltinSmallInt,
    kBuiltinWord,       kBuiltinInteger,    kBuiltinCardinal,    kBuiltinInt64,
    kBuiltinUInt64,     kBuiltinNativeInt,  kBuiltinNativeUInt,  kBuiltinPointer,
    kBuiltinChar,       kBuiltinAnsiChar,   kBuiltinWideChar,    kBuiltinSingle,
    kBuiltinDouble,     kBuiltinExtended,   kBuiltinCurrency,    kBuiltinString,
    kBuiltinAnsiString, kBuiltinWideString, kBuiltinShortString, kBuiltinPChar,
    kBuiltinPAnsiChar,  kBuiltinPWideChar,  kBuiltinFile,        kBuiltinVariant,
    kTObjectEntry,
};

/// The entry (one of `kFoldEntries`) of a built-in type by name (ASCII case ignored);
/// none when the name is no such type.
std::optional<uint8_t> type_named(std::string_view name);
/// Whether the name is a built-in constant: CompilerVersion, RTLVersion, True, False,
/// MaxInt, MaxLongInt.
bool is_constant_name(std::string_view name);
/// Size in bytes on the target of a value of the type at `entry` (one of
/// `kFoldEntries`); none when unknown.
std::optional<int64_t> size_of(uint8_t entry, const UnitOptions &options);

} // namespace kestrine::sema_builtins
