/*
 * Pins the exact text that diagnostics show, from a single kind to a finished log line. A
 * DiagnosticKind is built by a factory call and its message() gives the code followed by the
 * filled-in wording; an ExpectedItem supplies the wanted item inside the E2029 text.
 * Diagnostic::from_kind joins a kind to a source range, and log_line puts severity, path and
 * position in front. The tests follow that path, so a wrong log line can stem from wording that an
 * earlier test checks.
 */
#include "kestrine/types/diagnostic.h"

#include <gtest/gtest.h>

namespace kestrine::types {
namespace {

using DK = DiagnosticKind;

// Rows must stand in tag order, because the loop compares a row's index with its kind's tag. A new
// kind therefore needs a row at its own position, not at the end of its code group.
TEST(DiagnosticCatalogue, EveryMessage) {
  struct Case {
    // Codes do not identify a kind: E9001 and E9002 are each shared by two rows, so the tag is
    // what tells such kinds apart.
    DK kind;
    std::string_view message;
  } cases[] = {
      {DK::InvalidCompilerDirective("FOO"), "E1030 Invalid compiler directive: 'FOO'"},
      {DK::UndeclaredIdentifier("Foo"), "E2003 Undeclared identifier 'Foo'"},
      {DK::IdentifierRedeclared("A"), "E2004 Identifier redeclared 'A'"},
      {DK::PackedNotAllowed(), "E2006 PACKED not allowed here"},
      {DK::ExpressionNotBoolean(), "E2012 Type of expression must be BOOLEAN"},
      {DK::FunctionNeedsResultType(), "E2023 Function needs result type"},
      {DK::InvalidFunctionResultType(), "E2024 Invalid function result type"},
      {DK::ProcedureHasResultType(), "E2025 Procedure cannot have a result type"},
      {DK::Expected(ExpectedItem::token(TokenKind::Semicolon), "end"),
       "E2029 'Semicolon' expected but end found"},
      {DK::UnterminatedString(), "E2052 Unterminated string"},
      {DK::UnexpectedEofInComment(7), "E2057 Unexpected end of file in comment started on line 7"},
      {DK::UnsatisfiedForward("Foo"), "E2065 Unsatisfied forward or external declaration 'Foo'"},
      {DK::TypeNotCompletelyDefined("T"), "E2086 Type 'T' is not yet completely defined"},
      {DK::DivisionByZero(), "E2098 Division by zero"},
      {DK::ProcedureOrFunctionExpected(), "E2122 PROCEDURE or FUNCTION expected"},
      {DK::RoutineOrPropertyOrVarExpected(),
       "E2123 PROCEDURE, FUNCTION, PROPERTY, or VAR expected"},
      {DK::RecursiveInclude("C:\\inc\\a.inc"), "E2245 Recursive include file 'C:\\inc\\a.inc'"},
      {DK::PrivateOrProtectedExpected(), "E2375 PRIVATE or PROTECTED expected"},
      {DK::CircularUnitReference("U"), "F2047 Circular unit reference to 'U'"},
      {DK::LineTooLong(), "F2069 Line too long (more than 1023 characters)"},
      {DK::RecursiveUses("P"), "F2092 Program or unit 'P' recursively uses itself"},
      {DK::UnitNotFound("Missing"), "F2613 Unit 'Missing' not found"},
      {DK::FileNotFound("x.inc"), "x1026 File not found 'x.inc'"},
      {DK::UserMessage({"stop", MessageSeverity::Fatal}), "F1054 stop"},
      {DK::ReadError("y.pas"), "x2041 Read error on 'y.pas'"},
      {DK::ExpressionsTooDeep(512), "E9001 Expressions nested more than 512 deep"},
      {DK::StatementsTooDeep(256), "E9001 Statements nested more than 256 deep"},
      {DK::TooManyIncludes(64), "E9002 More than 64 include files in one unit"},
      {DK::IncludedTextTooLong(uint64_t{1} << 32),
       "E9002 Include files of one unit hold more than 4294967296 bytes"},
  };
  // Together with the tag check below this makes the table complete: with as many rows as kinds
  // and row i holding tag i, no kind can be left out or listed twice. Adding a kind without a row
  // stops the build here.
  static_assert(std::size(cases) == kDiagnosticKindCount);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].kind.message(), cases[i].message);
    // Row 1, UndeclaredIdentifier, must have tag 1. The name is printed because a shifted enum
    // fails on many rows at once, and the index alone would not show which kind moved.
    EXPECT_EQ(static_cast<size_t>(cases[i].kind.tag()), i) << cases[i].kind.name();
  }
}

// The four severities share the number 1054 and differ in the leading letter. is_error() splits
// them between Warn and Error, so Hint and Warn messages do not count as errors.
TEST(DiagnosticCatalogue, UserMessageLetters) {
  EXPECT_EQ(DK::UserMessage({"t", MessageSeverity::Hint}).message(), "H1054 t");
  EXPECT_EQ(DK::UserMessage({"t", MessageSeverity::Warn}).message(), "W1054 t");
  EXPECT_EQ(DK::UserMessage({"t", MessageSeverity::Error}).message(), "E1054 t");
  EXPECT_FALSE(DK::UserMessage({"t", MessageSeverity::Hint}).is_error());
  EXPECT_FALSE(DK::UserMessage({"t", MessageSeverity::Warn}).is_error());
  EXPECT_TRUE(DK::UserMessage({"t", MessageSeverity::Error}).is_error());
  EXPECT_TRUE(DK::UserMessage({"t", MessageSeverity::Fatal}).is_error());
  EXPECT_TRUE(DK::UnterminatedString().is_error());
  // The diagnostic itself is an error whatever the message's kind.
  EXPECT_EQ(Diagnostic::from_kind(DK::UserMessage({"t", MessageSeverity::Hint}), {}).severity,
            Severity::Error);
}

TEST(DiagnosticCatalogue, ExpectedItems) {
  EXPECT_EQ(ExpectedItem::token(TokenKind::Semicolon).display(), "'Semicolon'");
  EXPECT_EQ(ExpectedItem::token(TokenKind::Semicolon, 7).display(),
            "'Semicolon'"); // a payload that means nothing
  // For a Directive token the payload does count: it selects the directive named in the
  // parentheses.
  EXPECT_EQ(ExpectedItem::token(TokenKind::Directive, 61).display(), "'Directive(WriteOnly)'");
  EXPECT_EQ(ExpectedItem::fixed(ExpectedItem::CommaOrColon).display(), "',' or ':'");
  EXPECT_EQ(ExpectedItem::fixed(ExpectedItem::StringConstant).display(), "String constant");
  EXPECT_EQ(ExpectedItem::fixed(ExpectedItem::Identifier).display(), "Identifier");
  EXPECT_EQ(ExpectedItem::fixed(ExpectedItem::IdentifierOrNumber).display(),
            "Identifier or number");
  EXPECT_EQ(ExpectedItem::fixed(ExpectedItem::OperatorName).display(), "Operator Name");
  EXPECT_EQ(ExpectedItem::fixed(ExpectedItem::Type).display(), "Type");
  EXPECT_EQ(ExpectedItem::fixed(ExpectedItem::Expression).display(), "Expression");
  // The item's text carries its own quotes and "or"s, so message() inserts it unchanged, while the
  // found text "x" appears without quotes.
  EXPECT_EQ(DK::Expected(ExpectedItem::from_u8(106), "x").message(),
            "E2029 ',' or ':' or ':=' expected but x found");
  EXPECT_EQ(ExpectedItem::from_u8(200).display(), "?"); // out of range: no crash
}

TEST(Diagnostic, LogLine) {
  // Lines and columns are stored from zero and printed from one: start {0, 4} becomes 1:5. The end
  // position and the file id do not show up in the line; the path comes from the argument.
  DiagnosticRange range{SourceFileId::from_u32(3), {0, 4}, {0, 7}};
  Diagnostic d = Diagnostic::from_kind(DK::UndeclaredIdentifier("Foo"), range);
  EXPECT_EQ(d.log_line("a.pas"), "[Error] a.pas:1:5: E2003 Undeclared identifier 'Foo'");
  // make() takes finished text, so the line has no code before "m". Start {11, 4} prints as 12:5.
  Diagnostic w =
      Diagnostic::make(Severity::Warning, {SourceFileId::from_u32(1), {11, 4}, {11, 5}}, "m");
  EXPECT_EQ(w.log_line("C:\\src\\Unit1.pas"), "[Warning] C:\\src\\Unit1.pas:12:5: m");
  EXPECT_EQ(severity_name(Severity::Hint), "Hint");
  EXPECT_EQ(severity_name(Severity::Info), "Info");
}

} // namespace
} // namespace kestrine::types
