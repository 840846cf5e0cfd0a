// Readers for the arguments of compiler directives.
//
// The parser points the lexer's window at a directive's body (the text between "{$" and
// "}") and reads its name and arguments with these. Each reads one kind of argument at
// the cursor, moves the cursor past what it consumed and never reads past the window
// end. None fails or reports: malformed arguments come back as none or invalid values
// and the directive's evaluation decides.
//
//   Lexer lexer("A+,Z4");
//   read_switch(lexer);  // {'A', SwitchState::Plus}; cursor before ","
//   lexer.skip(1);
//   read_switch(lexer);  // {'Z', SwitchState::Number, 4}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compact_text/compact_text.h"
#include "kestrine/lexer/compiler_directive.h"
#include "kestrine/lexer/lexer.h"

namespace kestrine {

enum class SwitchState : uint8_t { Minus = 0, Plus = 1, Number = 2, None = 3 };

/// A single-letter switch such as "R+" or "A8".
struct SwitchArg {
  uint8_t letter = 0; ///< upper-cased ASCII; with state None the unexpected byte, or 0
  SwitchState state = SwitchState::None;
  uint8_t number = 0; ///< with state Number: the value, 0 when it exceeds 255
  friend bool operator==(const SwitchArg &, const SwitchArg &) = default;
};

/// "R+" or "r-" (Plus, Minus) and "A8" (Number) are consumed; anything else is state None
/// and consumes nothing.
SwitchArg read_switch(Lexer &lexer);

enum class OnOffKind : uint8_t { Off = 0, On = 1, Number = 2, Invalid = 3 };

struct OnOff {
  OnOffKind kind = OnOffKind::Invalid;
  uint8_t number = 0; ///< with kind Number: the value, 0 when it exceeds 255
  friend bool operator==(const OnOff &, const OnOff &) = default;
};

/// "ON", "OFF" (any case) or a number. A word starting with "o" is consumed even when it
/// is neither ("ONE" is Invalid); any other byte is Invalid and consumes nothing.
OnOff read_on_off(Lexer &lexer);

struct IdentOrNumber {
  enum class Kind : uint8_t { None, Ident, Number };
  Kind kind = Kind::None;
  compact_text::CompactText ident; ///< with kind Ident
  uint8_t number = 0;              ///< with kind Number: the value, 0 when it exceeds 255
};

/// A run of digits (a number) or of identifier characters (an identifier); none, with
/// nothing consumed, at any other byte.
IdentOrNumber read_ident_or_number(Lexer &lexer);

/// The run of identifier characters at the cursor, possibly empty, as a slice of the text.
std::string_view read_ident(Lexer &lexer);
/// The same run, copied.
std::string read_ident_owned(Lexer &lexer);

/// The text between a quote at the cursor and its closing quote, doubled quotes kept
/// doubled. A line break or the window end ends the text early (nothing more is
/// consumed); no quote at the cursor gives the empty text and consumes nothing.
std::string read_quoted_text(Lexer &lexer);

enum class FileNameForm : uint8_t {
  Bare = 0,     ///< a run of bytes above 0x20
  Quoted = 1,   ///< 'my file.inc', quotes kept in the name
  Wildcard = 2, ///< a name beginning with "*"
};

struct FileNameArg {
  std::string name;
  FileNameForm form = FileNameForm::Bare;
  FileKind file_kind = FileKind::Include; ///< passed through from the caller
  friend bool operator==(const FileNameArg &, const FileNameArg &) = default;
};

/// The file name at the cursor; none for a quoted name without its closing quote. At a
/// byte at or below 0x20 (or the window end) an empty bare name.
std::optional<FileNameArg> read_file_name(Lexer &lexer, FileKind file_kind);

/// Consumes every byte at or below 0x20, line breaks included, and gives them.
std::string_view skip_directive_whitespace(Lexer &lexer);

constexpr bool is_directive_mode(LexMode mode) { return mode == LexMode::Directive; }

enum class MessageSeverity : uint8_t { Hint = 0, Warn = 1, Error = 2, Fatal = 3, None = 4 };
/// "hint", "warn", "error", "fatal" as whole words, ignoring ASCII case.
MessageSeverity message_severity(std::string_view word);

enum class TextBlockLineBreak : uint8_t { Native = 0, Cr = 1, Lf = 2, CrLf = 3, None = 4 };
/// "native", "cr", "lf", "crlf" as whole words, ignoring ASCII case.
TextBlockLineBreak text_block_line_break(std::string_view word);

} // namespace kestrine
