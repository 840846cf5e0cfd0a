// Turning the bytes of a text file the user wrote (a Delphi source, a make-style project
// group, a link table) into one UTF-8 text.
//
// A byte-order mark decides the encoding (UTF-8, UTF-16LE/BE, UTF-32LE/BE); without one,
// valid UTF-8 is taken as it is (no copy) and anything else is decoded with an ANSI code
// page (files on disk: the machine's, or windows-1252 where the machine's is UTF-8), or as
// UTF-8 with replacement when none is given:
//
//   decode_source_text("\xEF\xBB\xBFunit A;", std::nullopt)    -> "unit A;"
//   decode_source_text("caf\xE9", TextEncoding::Windows1252)    -> "café"
//   decode_source_text("caf\xE9", std::nullopt)                 -> "caf\uFFFD"
//
// Undecodable input never fails: each malformed piece becomes U+FFFD.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrine::platform {

/// The encodings a Windows ANSI code page can stand for (WHATWG Encoding Standard names).
enum class TextEncoding : uint8_t {
  Ibm866,
  Windows874,
  ShiftJis,
  Gbk,
  EucKr,
  Big5,
  Utf16Le,
  Utf16Be,
  Windows1250,
  Windows1251,
  Windows1252,
  Windows1253,
  Windows1254,
  Windows1255,
  Windows1256,
  Windows1257,
  Windows1258,
  Macintosh,
  XMacCyrillic,
  Koi8R,
  EucJp,
  Koi8U,
  Iso8859_2,
  Iso8859_3,
  Iso8859_4,
  Iso8859_5,
  Iso8859_6,
  Iso8859_7,
  Iso8859_8,
  Iso8859_10,
  Iso8859_13,
  Iso8859_14,
  Iso8859_15,
  Iso8859_16,
  Iso8859_8I,
  Iso2022Jp,
  Replacement,
  Gb18030,
  Utf8,
};
inline constexpr size_t kTextEncodingCount = 39;

/// "windows-1252", "Shift_JIS", ... as the Encoding Standard names them.
std::string_view text_encoding_name(TextEncoding encoding);

/// The encoding of a Windows code page (1252 -> windows-1252, 932 -> Shift_JIS); none for
/// a page without one (437, 850, 1361) and for numbers above 0xFFFF.
std::optional<TextEncoding> encoding_for_code_page(uint32_t code_page);

/// The ANSI code page of this machine: derived from the C library's locale character set
/// (UTF-8 gives 65001); 0 when the character set has no Windows code page. Asked anew at
/// every call.
uint32_t host_ansi_code_page();
/// The encoding of `host_ansi_code_page()`, asked once per process: what source files
/// without a byte order mark that are not UTF-8 are read in.
std::optional<TextEncoding> host_ansi_encoding();

/// What source files without a mark that are not UTF-8 are read in: the machine's ANSI
/// code page (`host_ansi_encoding`), or windows-1252, the page Delphi's compiler uses on a
/// Western system, where that page is UTF-8 or has no encoding (most Linux machines).
TextEncoding source_ansi_encoding();

/// The encoding `decode_source_text(bytes, ansi)` decodes `bytes` in when they have no
/// mark and are not valid UTF-8; none for any other bytes. Pure.
std::optional<TextEncoding> ansi_decoding_of(std::string_view bytes, TextEncoding ansi);

/// The UTF-8 text of a file's `bytes`; `ansi` decodes unmarked bytes that are not UTF-8.
/// Returns `bytes` itself when they are valid UTF-8 without a mark.
std::string decode_source_text(std::string bytes, std::optional<TextEncoding> ansi);

/// `bytes` decoded with `encoding`, without mark handling, malformed input as U+FFFD.
std::string decode_with(std::string_view bytes, TextEncoding encoding);

} // namespace kestrine::platform
