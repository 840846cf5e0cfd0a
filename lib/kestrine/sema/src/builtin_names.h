// The System names the first version of analysis knows without the System unit: the
// ordinal, real, string and pointer types and a few constants, enough to fold the
// conditions of {$IF} directives.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kestrine/sema/unit_options.h"
#include "kestrine/sema/typed_expr.h"

namespace kestrine::sema_builtins {

/// The first folding id of a built-in type: above every record id of the database
/// (those stay below 0xFFFFFF01), so the two never meet.
inline constexpr Ty kFirstBuiltinTy = 0xFFFFFF40u;

enum BuiltinTy : Ty {
  kNoTy = 0, kBoolean = kFirstBuiltinTy, kShortInt, kByte, kSmallInt, kWord, kInteger, kCardinal, kInt64,
  kUInt64, kNativeInt, kNativeUInt, kPointer, kChar, kAnsiChar, kWideChar, kSingle, kDouble,
  kExtended, kCurrency, kString, kAnsiString, kWideString, kShortString, kPChar, kPAnsiChar,
  kPWideChar, kFile, kVariant, kTObject, kCount
};

/// A built-in type by name (ASCII case ignored); none when the name is no such type.
std::optional<Ty> type_named(std::string_view name);
/// A built-in constant by name: CompilerVersion, RTLVersion, True, False, MaxInt ...
std::optional<TypedExpr> constant_named(std::string_view name, const UnitOptions& options);
/// Size in bytes of a built-in type on the target; none when unknown.
std::optional<int64_t> size_of(Ty ty, const UnitOptions& options);
bool is_integer_type(Ty ty);
constexpr bool is_builtin_ty(Ty ty) { return ty >= kFirstBuiltinTy && ty < kCount; }


} // namespace kestrine::sema_builtins
