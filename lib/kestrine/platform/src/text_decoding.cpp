/*
 * Decodes text of many encodings to UTF-8 without ever failing: what cannot be decoded becomes
 * U+FFFD. decode_source_text picks the decoder, first by byte order mark, then by whether the
 * bytes are valid UTF-8, and last by the ANSI encoding the caller passes. UTF-8, UTF-16 and UTF-32
 * are decoded by hand here, and the remaining encodings go through iconv. A second path finds the
 * host's ANSI encoding, from the locale's character set to a Windows code page to a TextEncoding.
 */
#include "kestrine/platform/text_decoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <memory>

#include "support/ascii.h"
#include "support/unicode.h"

namespace kestrine::platform {

namespace {

// U+FFFD in UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// One row for each TextEncoding. A row with a null iconv_name must have its own case in
// decode_with, because the default case passes that name to iconv_open.
struct EncodingInfo {
  std::string_view name;  // Encoding Standard name
  const char *iconv_name; // glibc's decoder; null where decoding is done here
  bool c1_fallback;       // undefined bytes 0x80-0x9F stand for U+0080-U+009F
};

// In `TextEncoding` order. The Encoding Standard's GBK decoder is its gb18030 decoder,
// its Big5 is Big5-HKSCS, EUC-KR is windows-949, Shift_JIS is windows-31J and
// ISO-8859-8-I decodes as ISO-8859-8.
constexpr EncodingInfo kEncodings[] = {
    {"IBM866", "IBM866", false},
    {"windows-874", "CP874", true},
    {"Shift_JIS", "CP932", false},
    {"GBK", "GB18030", false},
    {"EUC-KR", "CP949", false},
    {"Big5", "BIG5-HKSCS", false},
    {"UTF-16LE", nullptr, false},
    {"UTF-16BE", nullptr, false},
    {"windows-1250", "CP1250", true},
    {"windows-1251", "CP1251", true},
    {"windows-1252", "CP1252", true},
    {"windows-1253", "CP1253", true},
    {"windows-1254", "CP1254", true},
    {"windows-1255", "CP1255", true},
    {"windows-1256", "CP1256", true},
    {"windows-1257", "CP1257", true},
    {"windows-1258", "CP1258", true},
    {"macintosh", "MACINTOSH", false},
    {"x-mac-cyrillic", "MAC-CYRILLIC", false},
    {"KOI8-R", "KOI8-R", false},
    {"EUC-JP", "EUC-JP", false},
    {"KOI8-U", "KOI8-U", false},
    {"ISO-8859-2", "ISO-8859-2", false},
    {"ISO-8859-3", "ISO-8859-3", false},
    {"ISO-8859-4", "ISO-8859-4", false},
    {"ISO-8859-5", "ISO-8859-5", false},
    {"ISO-8859-6", "ISO-8859-6", false},
    {"ISO-8859-7", "ISO-8859-7", false},
    {"ISO-8859-8", "ISO-8859-8", false},
    {"ISO-8859-10", "ISO-8859-10", false},
    {"ISO-8859-13", "ISO-8859-13", false},
    {"ISO-8859-14", "ISO-8859-14", false},
    {"ISO-8859-15", "ISO-8859-15", false},
    {"ISO-8859-16", "ISO-8859-16", false},
    {"ISO-8859-8-I", "ISO-8859-8", false},
    {"ISO-2022-JP", "ISO-2022-JP", false},
    {"replacement", nullptr, false},
    {"gb18030", "GB18030", false},
    {"UTF-8", nullptr, false},
};
// This checks only the number of rows. Their order must be kept by hand, since info() uses the
// enum value as the index.
static_assert(std::size(kEncodings) == kTextEncodingCount);

const EncodingInfo &info(TextEncoding e) { return kEncodings[static_cast<size_t>(e)]; }

struct CodePage {
  uint16_t page;
  TextEncoding encoding;
};
using E = TextEncoding;
// Several pages may share one encoding, as 50220 to 50222 do. 28591, which is ISO-8859-1, maps to
// windows-1252 as in the Encoding Standard.
constexpr CodePage kCodePages[] = {
    {866, E::Ibm866},        {874, E::Windows874},    {28601, E::Windows874},
    {932, E::ShiftJis},      {936, E::Gbk},           {20936, E::Gbk},
    {51936, E::Gbk},         {949, E::EucKr},         {20949, E::EucKr},
    {51949, E::EucKr},       {950, E::Big5},          {951, E::Big5},
    {1200, E::Utf16Le},      {1201, E::Utf16Be},      {1250, E::Windows1250},
    {1251, E::Windows1251},  {1252, E::Windows1252},  {28591, E::Windows1252},
    {1253, E::Windows1253},  {1254, E::Windows1254},  {28599, E::Windows1254},
    {1255, E::Windows1255},  {1256, E::Windows1256},  {1257, E::Windows1257},
    {1258, E::Windows1258},  {10000, E::Macintosh},   {10017, E::XMacCyrillic},
    {20866, E::Koi8R},       {20932, E::EucJp},       {21866, E::Koi8U},
    {28592, E::Iso8859_2},   {28593, E::Iso8859_3},   {28594, E::Iso8859_4},
    {28595, E::Iso8859_5},   {28596, E::Iso8859_6},   {28597, E::Iso8859_7},
    {28598, E::Iso8859_8},   {28600, E::Iso8859_10},  {28603, E::Iso8859_13},
    {28604, E::Iso8859_14},  {28605, E::Iso8859_15},  {28606, E::Iso8859_16},
    {38598, E::Iso8859_8I},  {50220, E::Iso2022Jp},   {50221, E::Iso2022Jp},
    {50222, E::Iso2022Jp},   {50225, E::Replacement}, {50227, E::Replacement},
    {52936, E::Replacement}, {54936, E::Gb18030},     {65001, E::Utf8},
};
static_assert(std::size(kCodePages) == 51);

// UTF-8 with every maximal invalid subpart replaced by one U+FFFD.
std::string utf8_maximal_lossy(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    // The length must be at least 1 for an invalid sequence too, or the loop would not move on.
    Utf8Sequence sequence = utf8_sequence_at(in, i);
    if (sequence.valid)
      out.append(in.substr(i, sequence.length));
    else
      out += kReplacement;
    i += sequence.length;
  }
  return out;
}

// Surrogates and values above 0x10FFFF are not Unicode scalars and have no valid UTF-8 form, so
// they become U+FFFD.
void append_scalar(std::string &out, uint32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    out += kReplacement;
  else
    append_utf8(out, static_cast<char32_t>(c));
}

// Takes bytes without a byte order mark. Each unpaired surrogate gives one U+FFFD, and so does an
// odd byte left at the end.
std::string utf16_lossy(std::string_view in, bool big_endian) {
  std::string out;
  out.reserve(in.size());
  auto unit = [&](size_t k) -> uint32_t {
    auto a = static_cast<uint8_t>(in[k]), b = static_cast<uint8_t>(in[k + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  size_t i = 0, n = in.size() & ~size_t{1};
  while (i < n) {
    uint32_t u = unit(i);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i < n) {
        uint32_t v = unit(i);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          i += 2;
          // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          append_scalar(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
          continue;
        }
      }
      // The unit after a lone high surrogate has been looked at but not consumed, so the next
      // round decodes it as a character of its own.
      out += kReplacement;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      out += kReplacement;
    } else {
      append_scalar(out, u);
    }
  }
  if (in.size() % 2 != 0)
    out += kReplacement;
  return out;
}

// Works in groups of four bytes; one to three bytes left at the end give a single U+FFFD.
std::string utf32_lossy(std::string_view in, bool big_endian) {
  std::string out;
  out.reserve(in.size());
  size_t n = in.size() / 4 * 4;
  for (size_t i = 0; i < n; i += 4) {
    // Unsigned 32-bit elements keep the shift by 24 from overflowing a signed int when the top
    // byte is 0x80 or more.
    uint32_t b[4];
    for (int k = 0; k < 4; ++k)
      b[k] = static_cast<uint8_t>(in[i + k]);
    uint32_t c = big_endian ? (b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3])
                            : (b[3] << 24 | b[2] << 16 | b[1] << 8 | b[0]);
    append_scalar(out, c);
  }
  if (in.size() % 4 != 0)
    out += kReplacement;
  return out;
}

// Lets a unique_ptr close the descriptor on each way out of iconv_lossy. An iconv_t is a void
// pointer in glibc, which is why the pointer type is void.
struct IconvCloser {
  void operator()(void *cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// Decodes through glibc's iconv; a rejected byte becomes U+FFFD (or its C1 control for the
// windows single-byte pages) and decoding goes on after it.
std::string iconv_lossy(std::string_view in, const EncodingInfo &enc) {
  iconv_t raw = iconv_open("UTF-8", enc.iconv_name);
  if (raw == reinterpret_cast<iconv_t>(-1))
    return utf8_maximal_lossy(in); // the C library lacks it
  std::unique_ptr<void, IconvCloser> cd(raw);
  std::string out;
  // Only a first guess at the size. The buffer is longer than the text while the loop runs, so
  // used marks the real end and the last resize cuts the rest off.
  out.resize(in.size() * 4 + 16);
  // iconv takes a non-const input pointer, though it only moves the pointer and does not write
  // through it.
  char *src = const_cast<char *>(in.data());
  size_t src_left = in.size();
  size_t used = 0;
  bool flushed = false;
  while (!flushed) {
    // Worked out anew in each round, because a resize may have moved the buffer.
    char *dst = out.data() + used;
    size_t dst_left = out.size() - used;
    // Once the input is used up, one more call with null input makes the decoder write anything it
    // still holds back. That call may also run out of room, so the loop ends only after it has
    // succeeded.
    bool flushing = src_left == 0;
    size_t r = flushing ? iconv(raw, nullptr, nullptr, &dst, &dst_left) // the final shift state
                        : iconv(raw, &src, &src_left, &dst, &dst_left);
    used = out.size() - dst_left;
    if (r != static_cast<size_t>(-1)) {
      flushed = flushing;
      continue;
    }
    if (errno == E2BIG) {
      // iconv has already moved src past what it converted, so the next round goes on from there
      // with a larger buffer.
      out.resize(out.size() * 2);
      continue;
    }
    if (flushing)
      break;
    // EILSEQ (a byte the page does not define) or EINVAL (a sequence cut off at the end).
    bool cut_off = errno == EINVAL;
    std::string piece(kReplacement);
    auto b = static_cast<uint8_t>(*src);
    // In a page with c1_fallback an undefined byte 0x81 becomes U+0081, written as C2 81, and not
    // U+FFFD.
    if (!cut_off && enc.c1_fallback && b >= 0x80 && b <= 0x9F) {
      piece.clear();
      append_utf8(piece, static_cast<char32_t>(b));
    }
    // One doubling is enough: the buffer has at least 16 bytes and a piece has at most 3.
    if (out.size() - used < piece.size())
      out.resize(out.size() * 2);
    std::memcpy(out.data() + used, piece.data(), piece.size());
    used += piece.size();
    // The rest of the input is the start of one unfinished character, so it is covered by the
    // single U+FFFD just written.
    if (cut_off)
      break;
    // Only one byte is skipped, so a valid character right after a bad lead byte is still decoded.
    ++src;
    --src_left;
    iconv(raw, nullptr, nullptr, nullptr, nullptr); // back to the initial shift state
  }
  out.resize(used);
  return out;
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Windows code pages of the C library's locale character sets.
struct Charset {
  std::string_view name;
  uint16_t page;
};
constexpr Charset kCharsets[] = {
    {"UTF-8", 65001},      {"ISO-8859-1", 28591}, {"ISO-8859-2", 28592},  {"ISO-8859-5", 28595},
    {"ISO-8859-7", 28597}, {"ISO-8859-9", 28599}, {"ISO-8859-15", 28605}, {"KOI8-R", 20866},
    {"KOI8-U", 21866},     {"EUC-JP", 20932},     {"SHIFT_JIS", 932},     {"EUC-KR", 949},
    {"GBK", 936},          {"GB18030", 54936},    {"BIG5", 950},          {"BIG5-HKSCS", 951},
    {"CP1250", 1250},      {"CP1251", 1251},      {"CP1252", 1252},       {"CP1255", 1255},
    {"CP1256", 1256},      {"TIS-620", 874},      {"GB2312", 936},
};

} // namespace

std::string_view text_encoding_name(TextEncoding encoding) { return info(encoding).name; }

std::optional<TextEncoding> encoding_for_code_page(uint32_t code_page) {
  // The pages in the table are 16 bits wide, so a larger number cannot match.
  if (code_page > 0xFFFF)
    return std::nullopt;
  for (const CodePage &c : kCodePages)
    if (c.page == code_page)
      return c.encoding;
  return std::nullopt;
}

// Returns 0 when the locale cannot be loaded or its character set is not in kCharsets. No entry of
// kCodePages has page 0, so encoding_for_code_page then gives nullopt.
uint32_t host_ansi_code_page() {
  // An empty name takes the locale from the environment. A locale object is used so that the
  // global locale of the process stays as it is.
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0))
    return 0;
  // This views memory that belongs to loc, so the comparisons must be done before freelocale.
  std::string_view charset = nl_langinfo_l(CODESET, loc);
  uint32_t page = 0;
  for (const Charset &c : kCharsets)
    if (ascii_iequals(c.name, charset))
      page = c.page;
  freelocale(loc);
  return page;
}

std::optional<TextEncoding> host_ansi_encoding() {
  // Once per process, not once per file.
  static const std::optional<TextEncoding> ansi = encoding_for_code_page(host_ansi_code_page());
  return ansi;
}

// A host whose page is UTF-8 is treated like one with no known page: both give windows-1252. The
// result is therefore not UTF-8.
TextEncoding source_ansi_encoding() {
  std::optional<TextEncoding> host = host_ansi_encoding();
  return host && *host != TextEncoding::Utf8 ? *host : TextEncoding::Windows1252;
}

std::string decode_with(std::string_view bytes, TextEncoding encoding) {
  switch (encoding) {
  case TextEncoding::Utf8: return utf8_maximal_lossy(bytes);
  case TextEncoding::Utf16Le: return utf16_lossy(bytes, false);
  case TextEncoding::Utf16Be: return utf16_lossy(bytes, true);
  // The replacement encoding decodes nothing: input of any length becomes one U+FFFD, and empty
  // input stays empty.
  case TextEncoding::Replacement: return bytes.empty() ? std::string() : std::string(kReplacement);
  default: return iconv_lossy(bytes, info(encoding));
  }
}

// ansi is used only for text that has no mark and is not valid UTF-8. Without it such text is read
// as damaged UTF-8.
std::string decode_source_text(std::string bytes, std::optional<TextEncoding> ansi) {
  std::string_view b = bytes;
  size_t n = b.size();
  if (n >= 3 && starts_with(b, "\xEF\xBB\xBF"))
    return utf8_maximal_lossy(b.substr(3));
  // Must come before the UTF-16LE test, because FF FE 00 00 also starts with FF FE. The length is
  // given because a view made from the bare literal would stop at its first zero byte.
  if (n >= 4 && starts_with(b, std::string_view("\xFF\xFE\x00\x00", 4)))
    return utf32_lossy(b.substr(4), false);
  if (n >= 2 && starts_with(b, "\xFF\xFE"))
    return utf16_lossy(b.substr(2), false);
  if (n >= 2 && starts_with(b, "\xFE\xFF"))
    return utf16_lossy(b.substr(2), true);
  if (n >= 4 && starts_with(b, std::string_view("\x00\x00\xFE\xFF", 4)))
    return utf32_lossy(b.substr(4), true);
  // Plain ASCII passes here as well, so such text comes back unchanged whatever ansi is.
  if (is_valid_utf8(b))
    return bytes;
  if (ansi)
    return decode_with(b, *ansi);
  return utf8_maximal_lossy(b);
}

// Tells whether decode_source_text would use ansi for these bytes, so the marks and the UTF-8 test
// must stay in step with that function. The FF FE test covers the UTF-32LE mark too.
std::optional<TextEncoding> ansi_decoding_of(std::string_view b, TextEncoding ansi) {
  bool marked = starts_with(b, "\xEF\xBB\xBF") || starts_with(b, "\xFF\xFE") ||
                starts_with(b, "\xFE\xFF") ||
                starts_with(b, std::string_view("\x00\x00\xFE\xFF", 4));
  if (marked || is_valid_utf8(b))
    return std::nullopt;
  return ansi;
}

} // namespace kestrine::platform
