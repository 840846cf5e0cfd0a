// The protocol's enumerations as the extension holds them; each travels as its ordinal.
//
//   TUpdateCheckMode::Manual          -> 1 on the wire
//   TDiagnosticSeverity::Warning      -> 2
//   TSymbolKind::skClass              -> 5 (the LSP SymbolKind Class; 0 is no kind)
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace language_server_protocol {

enum class TDiagnosticSeverity : uint8_t { None, Error, Warning, Information, Hint };

enum class TTextDocumentSyncKind : uint8_t { None, Full, Incremental };

enum class TSymbolVisibility : uint8_t {
  svStrictPrivate,
  svPrivate,
  svStrictProtected,
  svProtected,
  svPublic,
  svPublished,
  svAutomated
};

enum class TUpdateCheckMode : uint8_t { Auto, Manual };

/// 0 stands for no kind; 1..26 are the LSP symbol kinds in their order.
enum class TSymbolKind : uint8_t {
  skUnknown,
  skFile,
  skModule,
  skNamespace,
  skPackage,
  skClass,
  skMethod,
  skProperty,
  skField,
  skConstructor,
  skEnum,
  skInterface,
  skFunction,
  skVariable,
  skConstant,
  skString,
  skNumber,
  skBoolean,
  skArray,
  skObject,
  skKey,
  skNull,
  skEnumMember,
  skStruct,
  skEvent,
  skOperator,
  skTypeParameter
};

/// The names of each enumeration's values in ordinal order (what the serializer knows of
/// an enumeration: its range, and the names messages show).
std::array<std::string_view, 5> DescribeJsonEnum(TDiagnosticSeverity *);
std::array<std::string_view, 3> DescribeJsonEnum(TTextDocumentSyncKind *);
std::array<std::string_view, 7> DescribeJsonEnum(TSymbolVisibility *);
std::array<std::string_view, 2> DescribeJsonEnum(TUpdateCheckMode *);
std::array<std::string_view, 27> DescribeJsonEnum(TSymbolKind *);

} // namespace language_server_protocol
