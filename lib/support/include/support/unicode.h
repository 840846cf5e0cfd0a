// UTF-8 and UTF-16 helpers shared by the readers of Windows data.
//
// Windows keeps registry strings as UTF-16LE and `.reg` exports of version 5.00 are
// UTF-16 files; the rest of the code base works on UTF-8:
//
//   utf16le_to_utf8(bytes of u"Ab")   -> "Ab"
//   trim_unicode_space("\u3000 a\t")  -> "a"
//   utf8_lossy("caf\xE9!")           -> "caf\uFFFD!"
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/error.h"

namespace kestrine::platform {

/// The byte offset of the first sequence of `text` that is not well-formed UTF-8 (an
/// overlong form, a surrogate, a code point past U+10FFFF, a stray or missing
/// continuation byte); none for valid text. Does not allocate; runs of ASCII are
/// skipped eight bytes at a time.
///   first_invalid_utf8("a\xC3")  -> 1
///   first_invalid_utf8("a\xC3\xA9") -> none
std::optional<size_t> first_invalid_utf8(std::string_view text);

/// The bytes at `pos` (< text.size()): the length of the well-formed sequence that starts
/// there and true; else false and the length of the longest start of one (at least 1),
/// which a lossy decoder replaces by one U+FFFD.
///   utf8_sequence_at("\xE2\x82\xAC", 0) -> {3, true}
///   utf8_sequence_at("\xE2\x82(", 0)     -> {2, false}
struct Utf8Sequence {
  size_t length;
  bool valid;
};
Utf8Sequence utf8_sequence_at(std::string_view text, size_t pos);

/// Whether `text` is well-formed UTF-8: `first_invalid_utf8` finds nothing.
inline bool is_valid_utf8(std::string_view text) { return !first_invalid_utf8(text).has_value(); }

/// Decodes UTF-16LE bytes; fails on an odd byte count or an unpaired surrogate.
Result<std::string> utf16le_to_utf8(std::span<const uint8_t> bytes);

/// Encodes valid UTF-8 as UTF-16LE bytes (no terminator added). Invalid sequences are
/// encoded as U+FFFD.
std::string utf8_to_utf16le(std::string_view text);

/// Decodes Windows-1252 bytes (the usual ANSI code page of REGEDIT4 files).
std::string windows1252_to_utf8(std::string_view bytes);

/// Whether `c` has the Unicode White_Space property.
bool is_unicode_space(char32_t c);

/// At most `max_bytes` of `text`, cut back to the start of a character so that no
/// sequence is split, and whether anything was cut; never copies. Messages quote user
/// text through it, so that a long line is not echoed whole:
///   utf8_prefix("ab\xC3\xA9", 3) -> {"ab", true}
struct Utf8Prefix {
  std::string_view text;
  bool cut = false;
};
Utf8Prefix utf8_prefix(std::string_view text, size_t max_bytes);

/// `text` without leading and trailing Unicode white space; never copies.
std::string_view trim_unicode_space(std::string_view text);

/// Decodes the code point at `pos` and advances `pos`; an invalid byte gives U+FFFD
/// and advances by one.
char32_t decode_utf8(std::string_view text, size_t &pos);

/// `text` with every byte that is not part of a well-formed UTF-8 sequence replaced by
/// U+FFFD (one replacement per byte); valid text comes back unchanged.
std::string utf8_lossy(std::string_view text);

/// Appends the UTF-8 form of `c`.
void append_utf8(std::string &out, char32_t c);

} // namespace kestrine::platform
