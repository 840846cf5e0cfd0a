/*
 * Builds the text side of diagnostics: what the parser expected, the message of each diagnostic
 * kind, its name, and the line written to a log. One table, diagnostic_kinds.def, is included
 * three times with a different KESTRINE_DIAGNOSTIC each time, yielding the factories, the cases of
 * message() and those of name(). A factory stores its arguments in the fields its shape uses, and
 * message() later reads the same fields back, so the SET and TEXT macros of a shape must agree.
 */
#include "kestrine/types/diagnostic.h"

namespace kestrine::types {

namespace {
// Indexed by the distance from CommaOrColon, so the order here must follow the order of those
// fixed values.
constexpr std::string_view kFixedExpected[] = {
    "',' or ':'", "',' or ':' or ':='",   "String constant",
    "Identifier", "Identifier or number", "Operator Name",
    "Type",       "Expression",
};
constexpr char kSeverityLetters[] = {'H', 'W', 'E', 'F'};
} // namespace

std::string ExpectedItem::display() const {
  // Values below kTokenKindCount are token kinds themselves; the fixed descriptions come after
  // them.
  if (raw_ < kTokenKindCount) {
    auto kind = static_cast<TokenKind>(raw_);
    std::string payload = payload_name(kind, payload_);
    // A kind without payload text is shown bare in quotes; otherwise the payload follows in
    // parentheses, inside the quotes.
    if (payload.empty())
      return fmt::format("'{}'", token_kind_name(kind));
    return fmt::format("'{}({})'", token_kind_name(kind), payload);
  }
  if (raw_ <= kLast)
    return std::string(kFixedExpected[raw_ - CommaOrColon]);
  // Reached only when the raw value lies past both ranges.
  return "?";
}

// Each setter brings its own semicolons, so this one can be empty and the factory body still
// parses. A new shape needs an ARGS, a SET and a TEXT macro.
#define KESTRINE_DIAG_SET_None()
#define KESTRINE_DIAG_SET_Text() k.text_ = std::move(text);
#define KESTRINE_DIAG_SET_Path() k.text_ = std::move(path);
#define KESTRINE_DIAG_SET_Line() k.line_ = line;
#define KESTRINE_DIAG_SET_Limit() k.limit_ = limit;
#define KESTRINE_DIAG_SET_Expected()                                                               \
  k.expected_ = expected;                                                                          \
  k.text_ = std::move(found);
// The severity comes from the user's message here; no other setter touches severity_.
#define KESTRINE_DIAG_SET_UserMessage()                                                            \
  k.text_ = std::move(message.text);                                                               \
  k.severity_ = message.severity;
// The shape picks both the parameter list and the setter by token pasting. The macro must be
// undefined after the include, because the next use gives it another body.
#define KESTRINE_DIAGNOSTIC(name, shape, before, after)                                            \
  DiagnosticKind DiagnosticKind::name(KESTRINE_DIAG_ARGS_##shape()) {                              \
    DiagnosticKind k(Tag::name);                                                                   \
    KESTRINE_DIAG_SET_##shape() return k;                                                          \
  }
#include "kestrine/types/diagnostic_kinds.def"
#undef KESTRINE_DIAGNOSTIC

std::string DiagnosticKind::message() const {
  switch (tag_) {
#define KESTRINE_DIAG_TEXT_None(before, after) std::string(before)
#define KESTRINE_DIAG_TEXT_Text(before, after) fmt::format("{}{}{}", before, text_, after)
#define KESTRINE_DIAG_TEXT_Path(before, after) fmt::format("{}{}{}", before, text_, after)
#define KESTRINE_DIAG_TEXT_Line(before, after) fmt::format("{}{}{}", before, line_, after)
#define KESTRINE_DIAG_TEXT_Limit(before, after) fmt::format("{}{}{}", before, limit_, after)
// With an item of Identifier and a found text of X, this gives "Identifier expected but X" between
// before and after.
#define KESTRINE_DIAG_TEXT_Expected(before, after)                                                 \
  fmt::format("{}{} expected but {}{}", before, expected_.display(), text_, after)
// Puts the severity letter ahead of the text and leaves after unused. The mask keeps the index
// within the four letters.
#define KESTRINE_DIAG_TEXT_UserMessage(before, after)                                              \
  fmt::format("{}{}{}", kSeverityLetters[static_cast<uint8_t>(severity_) & 3], before, text_)
#define KESTRINE_DIAGNOSTIC(name, shape, before, after)                                            \
  case Tag::name:                                                                                  \
    return KESTRINE_DIAG_TEXT_##shape(before, after);
#include "kestrine/types/diagnostic_kinds.def"
#undef KESTRINE_DIAGNOSTIC
  }
  // Only a tag outside the table gets here, and it yields an empty string.
  return {};
}

std::string_view DiagnosticKind::name() const {
  switch (tag_) {
#define KESTRINE_DIAGNOSTIC(name, shape, before, after)                                            \
  case Tag::name:                                                                                  \
    return #name;
#include "kestrine/types/diagnostic_kinds.def"
#undef KESTRINE_DIAGNOSTIC
  }
  return {};
}

std::string_view severity_name(Severity s) {
  switch (s) {
  case Severity::Hint: return "Hint";
  case Severity::Info: return "Info";
  case Severity::Warning: return "Warning";
  case Severity::Error: return "Error";
  }
  return "?";
}

std::string Diagnostic::log_line(std::string_view path) const {
  return fmt::format("[{}] {}:{}:{}: {}", severity_name(severity), path, range.start.line + 1,
                     range.start.column + 1, message);
}

} // namespace kestrine::types
