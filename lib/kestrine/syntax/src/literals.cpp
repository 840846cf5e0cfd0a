/*
 * Decodes literal text into integers, doubles and UTF-8 strings, and gives none as soon as the
 * text breaks a rule. Integers go by their first byte to a shift-based or a decimal reader, both
 * of which test for overflow before they take a digit. Reals are cleaned of separators first and
 * then handed to std::from_chars, with a separate look at the text when the result is out of
 * range. Strings are read part by part from left to right into one output.
 */
#include "kestrine/syntax/literals.h"

#include "support/ascii.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace kestrine {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits of radix 16 or 2, with nothing else, into 64 bits.
std::optional<uint64_t> parse_radix(std::string_view digits, unsigned bits_per_digit) {
  // The sign stands after the radix prefix, so "$+10" is 16.
  if (!digits.empty() && digits[0] == '+')
    digits.remove_prefix(1);
  if (digits.empty())
    return std::nullopt;
  uint64_t value = 0;
  const unsigned radix = 1u << bits_per_digit;
  for (char c : digits) {
    int d = kestrine::ascii_hex_value(c);
    if (d < 0 || static_cast<unsigned>(d) >= radix)
      return std::nullopt;
    // The shift would push out the top bits, so they must still be zero. Sixteen "F" digits fit; a
    // seventeenth finds the top four bits set. Leading zeros may run on without limit.
    if (value >> (64 - bits_per_digit))
      return std::nullopt; // would overflow
    value = (value << bits_per_digit) | static_cast<uint64_t>(d);
  }
  return value;
}

std::optional<uint64_t> parse_decimal(std::string_view text) {
  if (!text.empty() && text[0] == '+')
    text.remove_prefix(1);
  if (text.empty() || !is_digit(text.front()) || !is_digit(text.back()))
    return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c == '_')
      continue; // only between digits: the ends were checked above
    if (!is_digit(c))
      return std::nullopt;
    auto d = static_cast<uint64_t>(c - '0');
    // Tests value * 10 + d <= UINT64_MAX without computing the product, which could wrap. After
    // 1844674407370955161 a final 5 passes, since the limit is that same number; a final 6 lowers
    // the limit to ...160 and gives none.
    if (value > (UINT64_MAX - d) / 10)
      return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

// Stops at three bytes, so `cp` must be at most 0xFFFF; surrogates must be refused by the caller.
// For example 0x263A becomes E2 98 BA.
void append_utf8(std::string &out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Whether a decimal text that does not fit a double is too large (rather than too
// small): the decimal exponent of its leading significant digit is positive.
bool overflows(std::string_view text) {
  // Weighs the digits before the point, or the zeros after it, against the exponent. "1e400" gives
  // 1 + 400, too large; "1e-400" gives 1 - 400, too small. The text must be unsigned and already
  // matched as a number, because the exponent's characters are taken as digits unchecked.
  size_t e = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view x = text.substr(e + 1);
    bool neg = !x.empty() && x[0] == '-';
    if (!x.empty() && (x[0] == '-' || x[0] == '+'))
      x.remove_prefix(1);
    // The cap keeps a very long exponent from overflowing `exponent`.
    for (char c : x)
      exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
    if (neg)
      exponent = -exponent;
  }
  size_t point = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, point);
  size_t first = whole.find_first_not_of('0');
  long long lead = 0;
  if (first != std::string_view::npos) {
    lead = static_cast<long long>(whole.size() - first);
  } else if (point != std::string_view::npos) {
    std::string_view frac = mantissa.substr(point + 1);
    size_t nz = frac.find_first_not_of('0');
    // Zeros right after the point count against the exponent: "0.001" gives -2.
    lead = -static_cast<long long>(nz == std::string_view::npos ? frac.size() : nz);
  }
  return lead + exponent > 0;
}

// Folds ASCII letters of `a` only; `lower` must already be in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 0x20);
    if (c != lower[i])
      return false;
  }
  return true;
}

} // namespace

std::optional<uint64_t> parse_int_literal(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  switch (text[0]) {
  case '$': return parse_radix(text.substr(1), 4);
  case '%': return parse_radix(text.substr(1), 1);
  case '&':
    if (text.size() == 1)
      return std::nullopt;
    return parse_decimal(text.substr(1));
  default: return parse_decimal(text);
  }
}

std::optional<double> parse_real_literal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // With a "+" removed, from_chars would still accept a "-", and "+-1" would pass as -1.
  if (!text.empty() && (text[0] == '+' || text[0] == '-'))
    return std::nullopt;
  if (equals_ignoring_case(text, "nan") || equals_ignoring_case(text, "inf") ||
      equals_ignoring_case(text, "infinity")) {
    // Of the three accepted words only "nan" has three letters and starts with "n"; setting bit
    // 0x20 folds the case.
    double v = text.size() == 3 && (text[0] | 0x20) == 'n'
                   ? std::numeric_limits<double>::quiet_NaN()
                   : std::numeric_limits<double>::infinity();
    return negative ? -v : v;
  }
  // Drop the digit separators; each must stand between two digits.
  std::string digits;
  digits.reserve(text.size() + 1);
  // The minus goes back in front because from_chars reads it; it does not accept a leading plus.
  if (negative)
    digits += '-';
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '_') {
      size_t j = i;
      while (j < text.size() && text[j] == '_')
        ++j;
      if (i == 0 || !is_digit(text[i - 1]) || j == text.size() || !is_digit(text[j]))
        return std::nullopt;
      // The whole run of "_" is checked at once, so "1__0" is 10. Stepping to its last byte lets
      // the loop's increment land on the digit after it.
      i = j - 1;
      continue;
    }
    // Only plain decimal forms: no hex floats, no special texts inside.
    if (!is_digit(c) && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
      return std::nullopt;
    digits += c;
  }
  if (digits.empty() || (negative && digits.size() == 1))
    return std::nullopt;
  double value = 0;
  const char *first = digits.data();
  const char *last = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // from_chars stops at the first character it cannot use: "1e" is read as 1 with the "e" left
  // over, which gives none. This comes before the range test so that leftovers are refused there
  // too.
  if (ptr != last)
    return std::nullopt;
  // from_chars leaves `value` untouched here, so the result must be worked out from the text.
  if (ec == std::errc::result_out_of_range) {
    // Rounded to the nearest double: infinity when too large, zero when too small.
    double v = overflows(std::string_view(digits).substr(negative ? 1 : 0))
                   ? std::numeric_limits<double>::infinity()
                   : 0.0;
    return negative ? -v : v;
  }
  if (ec != std::errc())
    return std::nullopt;
  return value;
}

std::optional<std::string> parse_string_literal(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  std::string out;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == '\'') {
      ++i;
      for (;;) {
        // In "'it''s'" the first closing quote ends "it", but another quote follows at once, so
        // one quote is added and the search goes on for "s".
        size_t close = text.find('\'', i);
        if (close == std::string_view::npos)
          return std::nullopt;
        out.append(text, i, close - i);
        i = close + 1;
        if (i < n && text[i] == '\'') { // a doubled quote
          out += '\'';
          ++i;
          continue;
        }
        break;
      }
    } else if (c == '#') {
      ++i;
      bool hex = i < n && text[i] == '$';
      if (hex)
        ++i;
      size_t start = i;
      // The run takes "_" along, and the digit loop below then refuses the whole code.
      while (i < n && (is_digit(text[i]) || text[i] == '_' ||
                       (hex && kestrine::ascii_hex_value(text[i]) >= 0)))
        ++i;
      std::string_view digits = text.substr(start, i - start);
      if (digits.empty())
        return std::nullopt;
      uint32_t code = 0;
      for (char d : digits) {
        int v = hex ? kestrine::ascii_hex_value(d) : (is_digit(d) ? d - '0' : -1);
        if (v < 0)
          return std::nullopt; // "_" is no digit here
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        // Testing after each digit keeps `code` small: the next step reaches at most 0xFFFF * 16 +
        // 15, far from 32-bit overflow.
        if (code > 0xFFFF)
          return std::nullopt;
      }
      // Surrogates have no UTF-8 form, and two codes in a row are not combined into a pair.
      if (code >= 0xD800 && code <= 0xDFFF)
        return std::nullopt;
      append_utf8(out, code);
    } else if (c == '^') {
      if (i + 1 >= n)
        return std::nullopt;
      auto b = static_cast<uint8_t>(text[i + 1]);
      if (b >= 'a' && b <= 'z')
        b = static_cast<uint8_t>(b - 0x20);
      // Flipping bit 0x40 turns "A" (0x41) into 1, and also "1" (0x31) into "q" (0x71). Bytes from
      // 0x80 up can give a value that takes two UTF-8 bytes.
      append_utf8(out, b ^ 0x40u);
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

} // namespace kestrine
