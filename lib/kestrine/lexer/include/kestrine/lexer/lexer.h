// The lexer: a cursor over the UTF-8 bytes of one source file.
//
// Each `scan_token` call scans one token in the mode the caller chooses and moves the
// cursor past it; the token's text is the slice between the offsets before and after the
// call. Trivia (whitespace, line ends, comments, compiler directives) are tokens like any
// other, so the tokens of a window tile it exactly. The lexer never fails and never
// allocates; bytes that begin no token are one-byte `Illegal` tokens.
//
//   Lexer lexer("a:=b");
//   lexer.scan_token(LexMode::Normal);  // {Ident}, offset() == 1
//   lexer.scan_token(LexMode::Normal);  // {Assign}, offset() == 3
//   lexer.scan_token(LexMode::Normal);  // {Ident}
//   lexer.scan_token(LexMode::Normal);  // {kNoToken}: the window is exhausted
#pragma once

#include <cstdint>
#include <string_view>

#include "kestrine/lexer/token_kind.h"

namespace kestrine {

/// How the next token is scanned; chosen by the parser for every call.
enum class LexMode : uint8_t {
  Normal = 0,
  TypeParams = 1, ///< ">" never joins a following "=" (inside type parameter lists)
  CaretChar = 2,  ///< "^" begins a string literal (a control character) instead of `Caret`
  Asm = 3,        ///< asm numbers, "@" labels and double-quoted strings
  Directive = 4,  ///< a directive's body: "{" is `Illegal`, "(*" and "//" split up
};

/// One scanned token: its kind and payload byte (see token_kind.h).
struct ScannedToken {
  TokenKind kind;
  uint8_t payload = 0;
  friend constexpr bool operator==(ScannedToken, ScannedToken) = default;
};

/// Largest text the lexer accepts: offsets are unsigned 32-bit.
inline constexpr uint64_t kMaxLexerTextLength = UINT32_MAX;

class Lexer {
public:
  /// The window is the whole text and the cursor at offset 0. `text` must outlive the
  /// lexer and be at most `kMaxLexerTextLength` bytes (checked; a longer one is a
  /// programming error that stops the program).
  explicit Lexer(std::string_view text);

  /// Moves the cursor to `start` and the window end to `end`. Requires
  /// start <= end <= text_len(); a violation stops the program.
  void set_window(uint32_t start, uint32_t end);

  /// The cursor: offset from the start of the whole text of the next byte to scan.
  uint32_t offset() const { return static_cast<uint32_t>(cur_ - text_); }
  /// The window end; scanning never reads at or past it.
  uint32_t window_end() const { return static_cast<uint32_t>(end_ - text_); }
  bool at_end() const { return cur_ == end_; }
  uint32_t text_len() const { return text_len_; }
  std::string_view text() const { return {reinterpret_cast<const char *>(text_), text_len_}; }

  /// Scans one token from the cursor and leaves the cursor after it. At the window end
  /// it gives `kNoToken` and does not move.
  ScannedToken scan_token(LexMode mode);

  /// The bytes from the cursor to the window end; for the directive-argument readers.
  std::string_view remaining() const {
    return {reinterpret_cast<const char *>(cur_), static_cast<size_t>(end_ - cur_)};
  }
  /// Moves the cursor `n` bytes on; requires n <= remaining().size().
  void skip(size_t n);

private:
  const uint8_t *text_;
  const uint8_t *cur_;
  const uint8_t *end_;
  uint32_t text_len_;
};

namespace lexer_detail {
/// Stops the program on a broken precondition of the lexer.
[[noreturn]] void precondition_failed(const char *what);
} // namespace lexer_detail

} // namespace kestrine
