// The diagnostics catalogue: the problems of a unit in the words of the Delphi compiler.
//
// A `DiagnosticKind` is one entry of the catalogue with its payload; its display text is
// the compiler's message, code first:
//
//   DiagnosticKind::IdentifierRedeclared("A").message()  == "E2004 Identifier redeclared 'A'"
//   DiagnosticKind::Expected(ExpectedItem::token(TokenKind::Semicolon), "end").message()
//       == "E2029 'Semicolon' expected but end found"
//   DiagnosticKind::UserMessage({"stop", MessageSeverity::Fatal}).message() == "F1054 stop"
//
// A `Diagnostic` is what is reported: severity, message and a line/column range; its log
// line reads "[Error] C:\src\Unit1.pas:12:5: E2003 Undeclared identifier 'Foo'". The
// entries are listed once, in "diagnostic_kinds.def".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kestrine/lexer/token_kind.h"
#include "kestrine/types/ids.h"

namespace kestrine::types {

/// What an E2029 diagnostic expected: a token kind (0 to 104) or one of the fixed texts.
class ExpectedItem {
public:
  enum Fixed : uint8_t {
    CommaOrColon = 105,         ///< "',' or ':'"
    CommaOrColonOrAssign = 106, ///< "',' or ':' or ':='"
    StringConstant = 107,
    Identifier = 108,
    IdentifierOrNumber = 109,
    OperatorName = 110,
    Type = 111,
    Expression = 112,
  };
  static constexpr uint8_t kLast = 112;

  /// A token kind; `payload` matters only for the kinds whose payload `payload_name` names.
  static constexpr ExpectedItem token(TokenKind kind, uint8_t payload = 0) {
    return ExpectedItem(static_cast<uint8_t>(kind), payload);
  }
  static constexpr ExpectedItem fixed(Fixed f) { return ExpectedItem(f); }
  /// Any byte; values above 112 display as "?".
  static constexpr ExpectedItem from_u8(uint8_t raw) { return ExpectedItem(raw); }

  /// "'Semicolon'" for a token kind ("'Directive(Read)'" with a payload), the fixed text
  /// otherwise.
  std::string display() const;
  friend constexpr bool operator==(ExpectedItem, ExpectedItem) = default;

private:
  constexpr explicit ExpectedItem(uint8_t raw, uint8_t payload = 0)
      : raw_(raw), payload_(payload) {}
  uint8_t raw_;
  uint8_t payload_;
};

/// The kind of a message directive; displayed as "H", "W", "E", "F".
enum class MessageSeverity : uint8_t { Hint = 0, Warn = 1, Error = 2, Fatal = 3 };

/// The text and kind of a {$MESSAGE} directive.
struct UserMessage {
  std::string text;
  MessageSeverity severity = MessageSeverity::Hint;
  friend bool operator==(const UserMessage &, const UserMessage &) = default;
};

/// One entry of the catalogue with its payload. Small and flat: which payload fields
/// mean something depends on the variant.
class DiagnosticKind {
public:
  enum class Tag : uint8_t {
#define KESTRINE_DIAGNOSTIC(name, shape, before, after) name,
#include "kestrine/types/diagnostic_kinds.def"
#undef KESTRINE_DIAGNOSTIC
  };

  // One factory per variant, named after it, taking the payload of its shape.
#define KESTRINE_DIAG_ARGS_None()
#define KESTRINE_DIAG_ARGS_Text() std::string text
#define KESTRINE_DIAG_ARGS_Path() std::string path
#define KESTRINE_DIAG_ARGS_Line() uint32_t line
#define KESTRINE_DIAG_ARGS_Limit() uint64_t limit
#define KESTRINE_DIAG_ARGS_Expected() ExpectedItem expected, std::string found
#define KESTRINE_DIAG_ARGS_UserMessage() kestrine::types::UserMessage message
#define KESTRINE_DIAGNOSTIC(name, shape, before, after)                                            \
  static DiagnosticKind name(KESTRINE_DIAG_ARGS_##shape());
#include "kestrine/types/diagnostic_kinds.def"
#undef KESTRINE_DIAGNOSTIC

  Tag tag() const { return tag_; }
  /// The text, path or found text of the payload; the message text of a UserMessage.
  const std::string &text() const { return text_; }
  uint32_t line() const { return line_; }
  uint64_t limit() const { return limit_; }
  ExpectedItem expected() const { return expected_; }
  MessageSeverity message_severity() const { return severity_; }

  /// The display text: the compiler's message with the payload.
  std::string message() const;
  /// The variant's name ("IdentifierRedeclared").
  std::string_view name() const;
  /// False only for a hint or warning of {$MESSAGE}.
  bool is_error() const {
    return tag_ != Tag::UserMessage || severity_ == MessageSeverity::Error ||
           severity_ == MessageSeverity::Fatal;
  }

  friend bool operator==(const DiagnosticKind &, const DiagnosticKind &) = default;

private:
  explicit DiagnosticKind(Tag tag) : tag_(tag) {}
  Tag tag_;
  MessageSeverity severity_ = MessageSeverity::Hint;
  ExpectedItem expected_ = ExpectedItem::from_u8(0);
  uint32_t line_ = 0;
  uint64_t limit_ = 0;
  std::string text_;
};

inline constexpr size_t kDiagnosticKindCount = 29;

/// Severity of a reported diagnostic; displayed "Hint", "Info", "Warning", "Error".
enum class Severity : uint8_t { Hint = 0, Info = 1, Warning = 2, Error = 3 };
std::string_view severity_name(Severity s);

/// A zero-based line and byte column.
struct LineCol {
  uint32_t line = 0;
  uint32_t column = 0;
  friend bool operator==(const LineCol &, const LineCol &) = default;
};

/// A reported source range in one file.
struct DiagnosticRange {
  SourceFileId file;
  LineCol start;
  LineCol end;
  friend bool operator==(const DiagnosticRange &, const DiagnosticRange &) = default;
};

/// One reported problem.
struct Diagnostic {
  Severity severity = Severity::Error;
  std::string message;
  DiagnosticRange range;

  static Diagnostic make(Severity severity, DiagnosticRange range, std::string message) {
    return {severity, std::move(message), range};
  }
  /// The message of `kind`, with severity Error (every catalogue entry is an error).
  static Diagnostic from_kind(const DiagnosticKind &kind, DiagnosticRange range) {
    return {Severity::Error, kind.message(), range};
  }
  /// "[Error] a.pas:1:5: <message>": `path` is the text of `range.file`'s path; the
  /// position is the start, one-based.
  std::string log_line(std::string_view path) const;

  friend bool operator==(const Diagnostic &, const Diagnostic &) = default;
};

} // namespace kestrine::types

template <>
struct fmt::formatter<kestrine::types::DiagnosticKind> : fmt::formatter<std::string_view> {
  auto format(const kestrine::types::DiagnosticKind &k, fmt::format_context &ctx) const {
    return fmt::formatter<std::string_view>::format(k.message(), ctx);
  }
};
