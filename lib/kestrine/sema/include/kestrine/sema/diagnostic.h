// Diagnostics of one unit: catalogue entries with their display text.
//
// Every message begins with its code, then one space and the text:
//
//   Diagnostic::expected("'Semicolon'", "identifier 'B'").message
//       == "E2029 'Semicolon' expected but identifier 'B' found"
//   Diagnostic::user_message(1, "check this").message == "W1054 check this"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kestrine/source/source_pos.h"

namespace kestrine {

/// Catalogue entries the front end reports.
enum class DiagnosticKind : uint8_t {
  InvalidDirective = 0,        ///< E1030
  Expected = 8,                ///< E2029
  UnterminatedString = 9,      ///< E2052
  UnexpectedEofInComment = 10, ///< E2057
  RecursiveInclude = 16,       ///< E2245
  FileNotFound = 22,           ///< x1026
  UserMessage = 23,            ///< {$MESSAGE}: H/W/E/F1054
  ReadError = 24,              ///< x2041
  NestingTooDeep = 25,         ///< E9001: more nested expressions than the parser follows
  Semantic = 26,               ///< an entry of the catalogue that semantic analysis reported
  IncludeLimit = 27,           ///< E9002: more include files, or more included text, than one unit may have
  // Declarations.
  IdentifierRedeclared = 3,    ///< E2004
  PackedNotAllowed = 4,        ///< E2006
  ProcedureOrFunction = 14,    ///< E2122
  ClassMemberExpected = 15,    ///< E2123
  PrivateOrProtected = 17,     ///< E2375
};

struct Diagnostic {
  DiagnosticKind kind = DiagnosticKind::Expected;
  uint8_t severity = 2; ///< 0 hint, 1 warning, 2 error, 3 fatal
  std::string message;  ///< code, space, text

  static Diagnostic invalid_directive(std::string_view name);
  static Diagnostic expected(std::string_view expected, std::string_view found);
  static Diagnostic unterminated_string();
  static Diagnostic unexpected_eof_in_comment(uint32_t line);
  static Diagnostic recursive_include(std::string_view path);
  static Diagnostic file_not_found(std::string_view path);
  static Diagnostic read_error(std::string_view path);
  static Diagnostic nesting_too_deep(uint32_t limit);
  /// E9002 with kind IncludeLimit: the unit has entered `limit` include files already.
  static Diagnostic too_many_includes(uint32_t limit);
  /// E9002 with kind IncludeLimit: the file would take the unit's included text past `limit` bytes.
  static Diagnostic included_text_too_long(uint64_t limit);
  /// Severity 0..3 gives the letters H, W, E, F.
  static Diagnostic user_message(uint8_t severity, std::string_view text);
  // Declarations.
  static Diagnostic identifier_redeclared(std::string_view name);
  static Diagnostic packed_not_allowed();
  static Diagnostic procedure_or_function_expected();
  static Diagnostic class_member_expected();
  static Diagnostic private_or_protected_expected();
  // Statements.
  /// E9001 with kind NestingTooDeep: more nested statements than the parser follows.
  static Diagnostic statements_too_deep(uint32_t limit);

  bool is_error() const { return severity >= 2; }
};

/// Who found the fault: the parser and directive processing, or semantic analysis.
enum class DiagnosticOrigin : uint8_t { Syntax, Semantic };

struct ReportedDiagnostic {
  SourcePos start = 0;
  uint32_t length = 0;
  Diagnostic diagnostic;
  DiagnosticOrigin origin = DiagnosticOrigin::Syntax;
};

} // namespace kestrine
