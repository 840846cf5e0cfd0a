/*
 * Decodes entity and character references in raw XML text and explains those it cannot decode. The
 * two lookups take a name without its '&' and ';' and return nothing when it does not fit, so
 * callers can try one after the other; unescape does so for a whole string and stops at the first
 * error.
 */
#include "xml_tree/unescape.h"

#include <fmt/format.h>

#include "support/unicode.h"
#include "support/xml_escape.h"

namespace xml_tree {

std::optional<char> predefined_entity(std::string_view name) {
  if (name == "lt")
    return '<';
  if (name == "gt")
    return '>';
  if (name == "amp")
    return '&';
  if (name == "apos")
    return '\'';
  if (name == "quot")
    return '"';
  return std::nullopt;
}

std::optional<char32_t> character_reference(std::string_view name) {
  if (name.size() < 2 || name[0] != '#')
    return std::nullopt;
  // Only a lower-case x marks hexadecimal. "#x41" runs 4, then 4 * 16 + 1 = 65, the same as "#65".
  bool hex = name[1] == 'x';
  std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty())
    return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * (hex ? 16 : 10) + d;
    // Checking after each digit keeps the value small enough that the next multiplication cannot
    // overflow 32 bits, however many digits follow.
    if (value > 0x10FFFF)
      return std::nullopt;
  }
  // Leaves out most control characters, the surrogates, 0xFFFE and 0xFFFF. The upper bound was
  // already enforced in the loop.
  bool is_char = value == 0x9 || value == 0xA || value == 0xD ||
                 (value >= 0x20 && value <= 0xD7FF) || (value >= 0xE000 && value <= 0xFFFD) ||
                 value >= 0x10000;
  if (!is_char)
    return std::nullopt;
  return static_cast<char32_t>(value);
}

namespace {

// A reference's name as messages show it: at most this many bytes, then "...", so that a
// file of letters after one '&' is not echoed whole.
constexpr size_t kMaxShownNameBytes = 40;

std::string shown_name(std::string_view name) {
  auto [shown, cut] = kestrine::platform::utf8_prefix(name, kMaxShownNameBytes);
  return cut ? std::string(shown) + "..." : std::string(shown);
}

// Why a "#..." reference names no character: not a number, or a number that is no XML
// character.
std::string character_reference_problem(std::string_view name) {
  bool hex = name.size() > 1 && name[1] == 'x';
  std::string_view digits = name.substr(hex ? 2 : 1);
  // At most eight digits pass, so the second message can show the name uncut.
  bool number = !digits.empty() && digits.size() <= 8 &&
                digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") ==
                    std::string_view::npos;
  if (!number)
    return fmt::format("'{}' is not a number", shown_name(name));
  return fmt::format("{} is not an XML character", name);
}

} // namespace

std::expected<std::string, XmlError> unescape(std::string_view raw, size_t offset) {
  std::string out;
  // Enough for the whole result, since a reference is always longer than the UTF-8 it stands for.
  out.reserve(raw.size());
  size_t p = 0;
  while (p < raw.size()) {
    size_t amp = raw.find('&', p);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(p));
      break;
    }
    out.append(raw.substr(p, amp - p));
    size_t semi = raw.find(';', amp + 1);
    if (semi == std::string_view::npos)
      return std::unexpected(XmlError{
          offset + amp,
          fmt::format("Error while escaping character at range {}..{}: Cannot find ';' after '&'",
                      amp, raw.size())});
    // The name is everything up to the next ';', however far away: "a & b;" is reported as the
    // unknown entity " b".
    std::string_view name = raw.substr(amp + 1, semi - amp - 1);
    if (auto c = predefined_entity(name)) {
      out += *c;
    } else if (auto cp = character_reference(name)) {
      kestrine::platform::append_utf8(out, *cp);
    } else if (!name.empty() && name[0] == '#') {
      return std::unexpected(XmlError{offset + amp, "invalid character reference: " +
                                                        character_reference_problem(name)});
    } else {
      return std::unexpected(
          XmlError{offset + amp, fmt::format("at {}..{}: unrecognized entity `{}`", amp + 1, semi,
                                             shown_name(name))});
    }
    // Continuing after the ';' means decoded characters are not scanned again: "&amp;lt;" gives
    // "&lt;", not "<".
    p = semi + 1;
  }
  return out;
}

std::string escape_xml(std::string_view text) {
  return kestrine::xml_writer::escape_xml(text).str();
}

} // namespace xml_tree
