/*
 * Turns the source spelling of integer, real and string literals into values, and gives nullopt
 * for text that does not form one. The integer path picks a base from the prefix and hands the
 * rest to a digit parser, which the character codes in strings use too. The string path joins
 * quoted runs, # codes and ^ characters into one string, or passes a ''' block to its own routine.
 * No state is kept between calls.
 */
#include "kestrine/sema/literal_text.h"

#include <cstdlib>
#include <vector>

namespace kestrine::sema_literals {

namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // 99 exceeds each base used here, so one comparison with the base rejects too large digits,
  // punctuation and underscores alike.
  return 99;
}

std::optional<uint64_t> digits(std::string_view text, unsigned base) {
  if (text.empty()) return std::nullopt;
  uint64_t v = 0;
  bool any = false;
  for (char c : text) {
    if (c == '_') continue;
    int d = digit_value(c);
    if (d >= static_cast<int>(base)) return std::nullopt;
    // Tested before multiplying, as unsigned overflow would wrap silently. In base 10 with v =
    // 1844674407370955161, digit 5 passes and gives UINT64_MAX, while digit 6 is refused.
    if (v > (UINT64_MAX - d) / base) return std::nullopt;
    v = v * base + d;
    any = true;
  }
  // Underscores alone hold no digit, so they give no value rather than 0.
  if (!any) return std::nullopt;
  return v;
}

// 0x20AC takes the three-byte branch and becomes E2 82 AC. The caller refuses values above
// 0x10FFFF, so four bytes are enough.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<std::string> text_block(std::string_view text) {
  // '''<line break> lines <line break> indent'''
  std::vector<std::string_view> lines;
  size_t i = 3;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= text.size() || (text[i] != '\r' && text[i] != '\n')) return std::nullopt;
  // The body starts at the line break itself, so lines[0] is empty and the content begins at index
  // 1.
  std::string_view body = text.substr(i, text.size() - i - 3);
  size_t pos = 0;
  while (pos <= body.size()) {
    size_t nl = body.find_first_of("\r\n", pos);
    if (nl == std::string_view::npos) {
      lines.push_back(body.substr(pos));
      break;
    }
    lines.push_back(body.substr(pos, nl - pos));
    pos = nl + ((body[nl] == '\r' && nl + 1 < body.size() && body[nl + 1] == '\n') ? 2 : 1);
  }
  if (lines.size() < 2) return std::nullopt;
  size_t indent = lines.back().size(); // the closing line holds only indentation
  std::string out;
  for (size_t k = 1; k + 1 < lines.size(); ++k) {
    std::string_view line = lines[k];
    // Removes at most the closing line's indentation: with 4 there, a line led by 6 spaces keeps 2
    // of them, and one led by 2 loses just those.
    size_t cut = 0;
    while (cut < indent && cut < line.size() && (line[cut] == ' ' || line[cut] == '\t')) ++cut;
    if (k > 1) out += '\n';
    out += line.substr(cut);
  }
  return out;
}

} // namespace

std::optional<uint64_t> integer_literal_value(std::string_view text) {
  if (text.empty()) return std::nullopt;
  switch (text[0]) {
  case '$': return digits(text.substr(1), 16);
  case '%': return digits(text.substr(1), 2);
  case '&': return digits(text.substr(1), 8);
  default: return digits(text, 10);
  }
}

std::optional<double> real_literal_value(std::string_view text) {
  std::string clean;
  for (char c : text)
    if (c != '_') clean += c;
  if (clean.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(clean.c_str(), &end);
  // strtod stops at the first character it cannot use, so leftover text makes the literal invalid.
  if (end != clean.c_str() + clean.size()) return std::nullopt;
  return v;
}

std::optional<std::string> string_literal_value(std::string_view text) {
  if (text.size() >= 6 && text.substr(0, 3) == "'''") return text_block(text);
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\'') {
      ++i;
      for (;;) {
        if (i >= text.size()) return std::nullopt;
        if (text[i] == '\'') {
          if (i + 1 < text.size() && text[i + 1] == '\'') {
            out += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += text[i++];
      }
    } else if (c == '#') {
      ++i;
      size_t start = i;
      unsigned base = 10;
      if (i < text.size() && text[i] == '$') {
        base = 16;
        start = ++i;
      }
      while (i < text.size() && digit_value(text[i]) < static_cast<int>(base)) ++i;
      auto v = digits(text.substr(start, i - start), base);
      if (!v || *v > 0x10FFFF) return std::nullopt;
      append_utf8(out, static_cast<uint32_t>(*v));
    } else if (c == '^' && i + 1 < text.size()) {
      // Keeps the low five bits: for ^M, 0x4D becomes 0x0D.
      out += static_cast<char>(text[i + 1] & 0x1F);
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

} // namespace kestrine::sema_literals
