/*
 * Builds the diagnostics as a kind, a severity and a finished message whose text already carries
 * its code. The named factories fix the kind and wording and pass through make, which moves the
 * message into the result. Only user_message lets the caller choose the severity; the others take
 * the default.
 */
#include "kestrine/sema/diagnostic.h"

#include <fmt/format.h>

namespace kestrine {

namespace {
// The default severity 2 is the index of 'E' in the letter table of user_message, so a factory
// that passes none reports at error level, even where its text starts with 'x'.
Diagnostic make(DiagnosticKind kind, std::string message, uint8_t severity = 2) {
  return {kind, severity, std::move(message)};
}
} // namespace

Diagnostic Diagnostic::invalid_directive(std::string_view name) {
  return make(DiagnosticKind::InvalidDirective, fmt::format("E1030 Invalid compiler directive: '{}'", name));
}
Diagnostic Diagnostic::expected(std::string_view expected, std::string_view found) {
  return make(DiagnosticKind::Expected, fmt::format("E2029 {} expected but {} found", expected, found));
}
Diagnostic Diagnostic::unterminated_string() {
  return make(DiagnosticKind::UnterminatedString, "E2052 Unterminated string");
}
Diagnostic Diagnostic::unexpected_eof_in_comment(uint32_t line) {
  return make(DiagnosticKind::UnexpectedEofInComment,
              fmt::format("E2057 Unexpected end of file in comment started on line {}", line));
}
Diagnostic Diagnostic::recursive_include(std::string_view path) {
  return make(DiagnosticKind::RecursiveInclude, fmt::format("E2245 Recursive include file '{}'", path));
}
Diagnostic Diagnostic::file_not_found(std::string_view path) {
  return make(DiagnosticKind::FileNotFound, fmt::format("x1026 File not found '{}'", path));
}
Diagnostic Diagnostic::read_error(std::string_view path) {
  return make(DiagnosticKind::ReadError, fmt::format("x2041 Read error on '{}'", path));
}
// Shares its kind and the code E9001 with statements_too_deep, so only the wording tells the two
// limits apart.
Diagnostic Diagnostic::nesting_too_deep(uint32_t limit) {
  return make(DiagnosticKind::NestingTooDeep, fmt::format("E9001 Expressions nested more than {} deep", limit));
}
Diagnostic Diagnostic::too_many_includes(uint32_t limit) {
  return make(DiagnosticKind::IncludeLimit, fmt::format("E9002 More than {} include files in one unit", limit));
}
// Same kind and code as too_many_includes, but this limit counts bytes, hence the 64-bit
// parameter.
Diagnostic Diagnostic::included_text_too_long(uint64_t limit) {
  return make(DiagnosticKind::IncludeLimit,
              fmt::format("E9002 Include files of one unit hold more than {} bytes", limit));
}
Diagnostic Diagnostic::statements_too_deep(uint32_t limit) {
  return make(DiagnosticKind::NestingTooDeep, fmt::format("E9001 Statements nested more than {} deep", limit));
}
// The severity picks the letter and is also stored: 1 with text "old" gives "W1054 old". The text
// is a format argument, not the format string, so braces in it come out unchanged.
Diagnostic Diagnostic::user_message(uint8_t severity, std::string_view text) {
  static constexpr char kLetters[] = {'H', 'W', 'E', 'F'};
  // Must come before the table lookup, which has four entries; a severity of 7 becomes 0 and is
  // reported as 'H'.
  if (severity > 3) severity = 0;
  return make(DiagnosticKind::UserMessage, fmt::format("{}1054 {}", kLetters[severity], text), severity);
}

// ---- declarations ----
Diagnostic Diagnostic::identifier_redeclared(std::string_view name) {
  return make(DiagnosticKind::IdentifierRedeclared, fmt::format("E2004 Identifier redeclared '{}'", name));
}
Diagnostic Diagnostic::packed_not_allowed() {
  return make(DiagnosticKind::PackedNotAllowed, "E2006 PACKED not allowed here");
}
Diagnostic Diagnostic::procedure_or_function_expected() {
  return make(DiagnosticKind::ProcedureOrFunction, "E2122 PROCEDURE or FUNCTION expected");
}
Diagnostic Diagnostic::class_member_expected() {
  return make(DiagnosticKind::ClassMemberExpected, "E2123 PROCEDURE, FUNCTION, PROPERTY, or VAR expected");
}
Diagnostic Diagnostic::private_or_protected_expected() {
  return make(DiagnosticKind::PrivateOrProtected, "E2375 PRIVATE or PROTECTED expected");
}

} // namespace kestrine
