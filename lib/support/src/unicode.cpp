/*
 * Converts between UTF-8, UTF-16LE and Windows-1252, and checks, cuts and trims UTF-8. Two readers
 * share the work: decode_utf8 yields code points and turns bad input into U+FFFD, while
 * utf8_sequence_at only measures and judges a sequence for first_invalid_utf8. Code that produces
 * UTF-8 from code points goes through append_utf8. On bad input utf16le_to_utf8 fails, whereas
 * utf8_to_utf16le carries on with U+FFFD.
 */
#include "support/unicode.h"

#include <cstring>

namespace kestrine::platform {

// Needs pos < text.size(). Bad input moves `pos` by one byte only, so loops always advance and the
// next byte is tried as a new lead. A returned U+FFFD may also be a genuine one in the text.
char32_t decode_utf8(std::string_view text, size_t &pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + len > text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i < len; ++i) {
    unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // `min` catches overlong forms: C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += len;
  return cp;
}

// Needs pos < text.size(). For a broken sequence the length counts the bytes that were still
// acceptable: F0 9F 98 at the end of the text gives {3, false}.
Utf8Sequence utf8_sequence_at(std::string_view text, size_t pos) {
  const auto *s = reinterpret_cast<const unsigned char *>(text.data());
  const size_t n = text.size();
  const unsigned char c = s[pos];
  if (c < 0x80)
    return {1, true};
  // The lead byte fixes the length and the range of the second byte, which excludes
  // overlong forms, surrogates and code points past U+10FFFF.
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0)
      lo = 0xA0;
    if (c == 0xED)
      hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0)
      lo = 0x90;
    if (c == 0xF4)
      hi = 0x8F;
  } else {
    return {1, false};
  }
  for (size_t k = 1; k < len; ++k) {
    if (pos + k >= n || s[pos + k] < lo || s[pos + k] > hi)
      return {k, false};
    // Only the second byte has a narrowed range; later ones may be any continuation byte.
    lo = 0x80, hi = 0xBF;
  }
  return {len, true};
}

std::optional<size_t> first_invalid_utf8(std::string_view text) {
  const auto *s = reinterpret_cast<const unsigned char *>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Eight bytes with no top bit set are all ASCII and can be skipped at once. This is tried
    // again after each sequence, at whatever offset that ends.
    if (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    Utf8Sequence sequence = utf8_sequence_at(text, i);
    if (!sequence.valid)
      return i;
    i += sequence.length;
  }
  return std::nullopt;
}

std::string utf8_lossy(std::string_view text) {
  if (is_valid_utf8(text))
    return std::string(text);
  std::string out;
  // Only a starting size: one bad byte becomes the three bytes of U+FFFD, so the output can
  // outgrow it.
  out.reserve(text.size() + 8);
  for (size_t pos = 0; pos < text.size();)
    append_utf8(out, decode_utf8(text, pos));
  return out;
}

// Does not check `c`; callers pass code points up to U+10FFFF that are not surrogates. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string &out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

Result<std::string> utf16le_to_utf8(std::span<const uint8_t> bytes) {
  if (bytes.size() % 2 != 0)
    return fail("invalid UTF-16 data: odd number of bytes");
  std::string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i < bytes.size(); i += 2) {
    char32_t unit = bytes[i] | (bytes[i + 1] << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 3 < bytes.size()) {
        char32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of two below
          // passes over the low unit.
          append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          i += 2;
          continue;
        }
      }
      return fail("invalid UTF-16 data: unpaired surrogate");
    }
    // The low half of a proper pair was consumed with its high half, so one met here stands alone.
    if (unit >= 0xDC00 && unit <= 0xDFFF)
      return fail("invalid UTF-16 data: unpaired surrogate");
    append_utf8(out, unit);
  }
  return out;
}

std::string utf8_to_utf16le(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  auto put = [&](char32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  };
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = decode_utf8(text, pos);
    if (c >= 0x10000) {
      c -= 0x10000;
      put(0xD800 + (c >> 10));
      put(0xDC00 + (c & 0x3FF));
    } else {
      // Fits one unit, and is no surrogate, since decode_utf8 returns U+FFFD for encoded
      // surrogates.
      put(c);
    }
  }
  return out;
}

std::string windows1252_to_utf8(std::string_view bytes) {
  // 0x80..0x9F differ from Latin-1; unassigned slots map to themselves.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    unsigned char b = static_cast<unsigned char>(ch);
    // 0x80 becomes U+20AC through the table; 0xC4 lies outside it and stays U+00C4.
    append_utf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
  }
  return out;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

Utf8Prefix utf8_prefix(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes)
    return {text, false};
  size_t cut = max_bytes;
  // text[cut] is the first byte dropped; while it is a continuation byte the cut would split a
  // character. "ab\xC3\xA9" with a limit of 3 moves back from 3 to 2 and gives "ab". The text is
  // longer than the limit here, so the index is in range.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return {text.substr(0, cut), true};
}

std::string_view trim_unicode_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t next = begin;
    if (!is_unicode_space(decode_utf8(text, next)))
      break;
    begin = next;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    size_t next = start;
    // The decoded character must end exactly at `end`. In "a \x80" the step back lands on the
    // space, which leaves the stray byte uncovered, so nothing is trimmed.
    if (!is_unicode_space(decode_utf8(text, next)) || next != end)
      break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

} // namespace kestrine::platform
