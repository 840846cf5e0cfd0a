// The declarations the compiler provides in the System unit without source text:
// `Integer`, `string`, `Pointer`, `True`, `MaxInt`, `Length`, `SizeOf` and the rest, for
// one compiler version and target platform, with the unit's table of built-in types.
//
//   SystemBuiltins b = declare_system_builtins(CompilerVersion::Delphi12, TargetPlatform::Win64);
//   b.find("NativeInt")->ty == b.builtin_types[kBuiltinInt64]      // an alias from 36.0 on
//   b.type(b.find("Extended")->ty).float_kind == 1                 // a Double on Win64
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "compact_text/compact_text.h"
#include "kestrine/sema/predefined_symbols.h"
#include "kestrine/sema/parse_ids.h"

namespace kestrine {

enum class BuiltinTyKind : uint8_t {
  Ordinal,
  Float,
  String,
  Variant,
  File,
  Text,
  Pointer,
  Routine,
  Untyped
};

/// The data of one built-in type. Ordinal: `ord_repr` 0..3 signed 8..64-bit, 4..7
/// unsigned; `ordinal_kind` 0 Boolean (with `bool_kind` 0 Boolean, 1 ByteBool, 2 WordBool,
/// 3 LongBool), 1 AnsiChar, 2 WideChar, 3 Integer; an unsigned 64-bit high bound is all
/// bits set. Float: `float_kind` 0 Single, 1 Double, 2 Extended, 3 Currency, 4 Real48,
/// 5 Comp. String: `string_kind` 0 ShortString (`max_length`), 1 AnsiString
/// (`code_page`), 2 WideString, 3 UnicodeString.
struct BuiltinTyData {
  BuiltinTyKind kind = BuiltinTyKind::Untyped;
  uint8_t ord_repr = 0;
  int64_t low = 0;
  int64_t high = 0;
  uint8_t ordinal_kind = 0;
  uint8_t bool_kind = 0;
  uint8_t float_kind = 0;
  uint8_t string_kind = 0;
  uint8_t max_length = 0;
  uint16_t code_page = 0;
  Ty element = 0; ///< File and Text: the element; Pointer: the target; Routine: the result
  Sym sym = 0;    ///< the declaring symbol; 0 for an unnamed type
  friend bool operator==(const BuiltinTyData &, const BuiltinTyData &) = default;
};

enum class BuiltinSymKind : uint8_t { Type, Constant, Method };

/// One declared symbol: public, flag bits 0 and 7, the System unit as its parent.
struct BuiltinSym {
  static constexpr uint16_t kFlags = 0x81;
  compact_text::CompactText name;
  BuiltinSymKind kind = BuiltinSymKind::Type;
  Ty ty = 0; ///< a type's type, a constant's type, a routine's procedural type
  std::optional<ConstValue> value; ///< Constant
  bool is_function = false;        ///< Method: a result type was given
  uint16_t flags = kFlags;
};

/// The entries of `BuiltinTypes`, in their fixed order.
enum BuiltinTypeEntry : uint8_t {
  kBuiltinUntyped,
  kBuiltinAbsent,
  kBuiltinNativeInt,
  kBuiltinNativeUInt,
  kBuiltinLongInt,
  kBuiltinLongWord,
  kBuiltinShortInt,
  kBuiltinSmallInt,
  kBuiltinInteger,
  kBuiltinInt64,
  kBuiltinByte,
  kBuiltinWord,
  kBuiltinCardinal,
  kBuiltinUInt64,
  kBuiltinBoolean,
  kBuiltinByteBool,
  kBuiltinWordBool,
  kBuiltinLongBool,
  kBuiltinReal48,
  kBuiltinSingle,
  kBuiltinDouble,
  kBuiltinReal,
  kBuiltinExtended,
  kBuiltinComp,
  kBuiltinCurrency,
  kBuiltinAnsiChar,
  kBuiltinWideChar,
  kBuiltinChar,
  kBuiltinShortString,
  kBuiltinAnsiString,
  kBuiltinWideString,
  kBuiltinUnicodeString,
  kBuiltinString,
  kBuiltinOpenString,
  kBuiltinVariant,
  kBuiltinOleVariant,
  kBuiltinFile,
  kBuiltinText,
  kBuiltinTextFile,
  kBuiltinPointer,
  kBuiltinPAnsiChar,
  kBuiltinPWideChar,
  kBuiltinPChar,
  kBuiltinTypeCount,
};
using BuiltinTypes = std::array<Ty, kBuiltinTypeCount>;

/// The record the declarations are made through: symbols in declaration order and the
/// types they created (type id = index + 1). A name declared again replaces the earlier
/// symbol in lookups; both stay in `syms`.
class UnitDeclContext {
public:
  UnitDeclContext(CompilerVersion version, TargetPlatform platform)
      : version_(version), platform_(platform) {}

  /// A Type symbol with a new type of that data.
  Ty declare_type(std::string_view name, BuiltinTyData data);
  /// A Type symbol whose type is an existing one; returns that type.
  Ty declare_alias(std::string_view name, Ty ty);
  void declare_constant(std::string_view name, Ty ty, ConstValue value);
  /// A Method symbol without parameters: a function when `result` is not 0.
  void declare_routine(std::string_view name, Ty result);
  /// A type without a symbol.
  Ty new_type(BuiltinTyData data);

  CompilerVersion version() const { return version_; }
  TargetPlatform platform() const { return platform_; }
  std::vector<BuiltinSym> syms;
  std::vector<BuiltinTyData> types;

private:
  CompilerVersion version_;
  TargetPlatform platform_;
};

struct SystemBuiltins {
  std::vector<BuiltinSym> syms;
  std::vector<BuiltinTyData> types;
  BuiltinTypes builtin_types{};

  /// The symbol a name finds (ASCII case ignored): the last one declared with it.
  const BuiltinSym *find(std::string_view name) const;
  /// Every symbol declared with the name, in declaration order.
  std::vector<const BuiltinSym *> find_all(std::string_view name) const;
  /// The data of a type of this record; `ty` must be one of them.
  const BuiltinTyData &type(Ty ty) const { return types.at(ty - 1); }
};

/// Declares everything the compiler provides in the System unit for the version and
/// platform. Never fails.
SystemBuiltins declare_system_builtins(CompilerVersion version, TargetPlatform platform);

/// A unit named exactly "System" (ASCII case ignored) gets these declarations.
bool is_system_unit_name(std::string_view name);

} // namespace kestrine
