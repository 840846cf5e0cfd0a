/*
 * Turns the host text of a URL into its serialized form and supplies the percent-encoding helpers
 * that the URL parser uses for the other components. parse_host picks the route: a leading "["
 * goes to the IPv6 parser, a non-special scheme gets an opaque host, and the rest is decoded,
 * lower-cased, checked and, when its last label is numeric, handed to the IPv4 parser. Both
 * address parsers convert to numbers and print those again, so different spellings of one address
 * give the same string. The functions keep no state between calls.
 */
#include "host.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace whatwg_url::detail {
namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Requires is_hex(c); any other character falls through to the last line and gives a meaningless
// number.
int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return c - 'A' + 10;
}

// "%" is not in this list because opaque hosts keep their escapes as written; forbidden_domain
// adds it for hosts that have already been decoded.
bool forbidden_host(unsigned char c) {
  switch (c) {
  case 0:
  case '\t':
  case '\n':
  case '\r':
  case ' ':
  case '#':
  case '/':
  case ':':
  case '<':
  case '>':
  case '?':
  case '@':
  case '[':
  case '\\':
  case ']':
  case '^':
  case '|': return true;
  default: return false;
  }
}
bool forbidden_domain(unsigned char c) {
  return forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

constexpr size_t kIpv6Pieces = 8;

// Takes the text between the brackets. `piece` is the next slot to fill, and `compress` is the
// slot just after the zero that "::" stands for, or none if no "::" was met. Each piece holds 16
// bits.
std::expected<std::string, UrlError> parse_ipv6(std::string_view in) {
  std::array<uint16_t, kIpv6Pieces> address{};
  size_t piece = 0;
  std::optional<size_t> compress;
  size_t p = 0;
  // Returns -1 past the end, so lookahead needs no bounds checks. The cast keeps a 0xFF byte at
  // 255, distinct from that end mark.
  auto at = [&](size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };
  constexpr auto fail = std::unexpected(UrlError::InvalidIpv6Address);
  if (at(p) == ':') {
    if (at(p + 1) != ':')
      return fail;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == kIpv6Pieces)
      return fail;
    if (at(p) == ':') {
      // A second "::" would leave the length of both gaps open.
      if (compress)
        return fail;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0, length = 0;
    while (length < 4 && at(p) != -1 && is_hex(static_cast<char>(at(p)))) {
      value = value * 16 + hex_value(static_cast<char>(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0)
        return fail;
      // The digits so far were read as hex, so go back and read them again as decimal. An IPv4
      // tail fills two pieces, hence at least two must be free.
      p -= length;
      if (piece > kIpv6Pieces - 2)
        return fail;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4)
            ++p;
          else
            return fail;
        }
        if (at(p) == -1 || !(at(p) >= '0' && at(p) <= '9'))
          return fail;
        while (at(p) >= '0' && at(p) <= '9') {
          // Rejects leading zeros: once the value is 0, another digit fails, so "0" passes and
          // "01" does not.
          int number = at(p) - '0';
          if (ipv4_piece == -1)
            ipv4_piece = number;
          else if (ipv4_piece == 0)
            return fail;
          else
            ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255)
            return fail;
          ++p;
        }
        address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4)
          ++piece;
      }
      if (numbers_seen != 4)
        return fail;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single ":" at the end is an error; in "1::" the second colon is still there and the next
      // turn handles it.
      if (at(p) == -1)
        return fail;
    } else if (at(p) != -1) {
      return fail;
    }
    address[piece++] = static_cast<uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces read after "::" to the end, leaving zeros in the gap. For "::1", compress
    // is 1 and piece is 2, so one swap exchanges slots 1 and 7.
    size_t swaps = piece - *compress;
    piece = kIpv6Pieces - 1;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != kIpv6Pieces) {
    return fail;
  }
  // The first longest run of two or more zero pieces is written as "::".
  size_t best_start = kIpv6Pieces, best_len = 1;
  for (size_t i = 0; i < kIpv6Pieces;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < kIpv6Pieces && address[j] == 0)
      ++j;
    // Starting best_len at 1 leaves a lone zero written as "0", and the strict comparison keeps
    // the earlier of two equal runs.
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out = "[";
  bool ignore0 = false;
  for (size_t i = 0; i < kIpv6Pieces; ++i) {
    if (ignore0 && address[i] == 0)
      continue;
    ignore0 = false;
    if (i == best_start) {
      // After a non-zero piece its ":" is already written, so one more makes "::"; at the very
      // start both are needed.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    out += fmt::format("{:x}", address[i]);
    if (i != kIpv6Pieces - 1)
      out += ':';
  }
  out += ']';
  return out;
}

// One part of an IPv4 address in decimal, octal ("0" prefix) or hex ("0x" prefix).
std::optional<uint64_t> parse_ipv4_number(std::string_view s) {
  // An empty part, as in "1..2", is an error, whereas "0x" with no digits after it counts as 0
  // further down.
  if (s.empty())
    return std::nullopt;
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  if (s.empty())
    return 0;
  uint64_t value = 0;
  for (char c : s) {
    int d;
    if (radix == 16 && is_hex(c))
      d = hex_value(c);
    else if (c >= '0' && c <= '9' && c - '0' < radix)
      d = c - '0';
    else
      return std::nullopt;
    value = value * radix + d;
    // The cap lies above any value an address accepts and leaves room for another multiplication
    // by 16, so input of any length cannot overflow. The loop goes on so that a later bad digit is
    // still found.
    if (value > (uint64_t{1} << 40))
      value = uint64_t{1} << 40; // saturate: already too large
  }
  return value;
}

// Decides whether a domain must be an IPv4 address, by its last label only. One trailing dot is
// ignored. Decimal digits or a "0x" prefix with hex digits, or with none, count as a number.
bool ends_in_number(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == '.') {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  if (parts.back().empty()) {
    if (parts.size() == 1)
      return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos)
    return true;
  if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
    for (char c : last.substr(2))
      if (!is_hex(c))
        return false;
    return true;
  }
  return false;
}

// Accepts one to four parts; the last one fills all the bytes the others leave. "0x7F.1" has two
// parts, so 127 goes to the top byte and 1 to the lower 24 bits, giving 127.0.0.1.
std::expected<std::string, UrlError> parse_ipv4(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == '.') {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  if (parts.back().empty() && parts.size() > 1)
    parts.pop_back();
  constexpr auto fail = std::unexpected(UrlError::InvalidIpv4Address);
  if (parts.size() > 4)
    return fail;
  std::vector<uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n)
      return fail;
    numbers.push_back(*n);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255)
      return fail;
  // With n parts the last must fit in 5 - n bytes: below 2^32 for one part, below 256 for four.
  if (numbers.back() >= (uint64_t{1} << (8 * (5 - numbers.size()))))
    return fail;
  uint64_t ipv4 = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i)
    ipv4 += numbers[i] << (8 * (3 - i));
  return fmt::format("{}.{}.{}.{}", (ipv4 >> 24) & 255, (ipv4 >> 16) & 255, (ipv4 >> 8) & 255,
                     ipv4 & 255);
}

} // namespace

// "%" is in none of the sets, so escapes already in the input pass through and are not encoded
// twice. Bytes outside printable ASCII are in every set.
bool in_encode_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E)
    return true;
  if (set == EncodeSet::C0Control)
    return false;
  if (set == EncodeSet::Fragment)
    return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (set == EncodeSet::Query)
    return query;
  if (set == EncodeSet::SpecialQuery)
    return query || c == '\'';
  bool path = query || c == '?' || c == '`' || c == '{' || c == '}';
  if (set == EncodeSet::Path)
    return path;
  return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
         (c >= '[' && c <= '^') || c == '|';
}

void append_encoded(std::string &out, unsigned char c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out += static_cast<char>(c);
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Decodes one level only: "%2541" becomes "%41", because the scan moves on past the digits it
    // used.
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::expected<std::string, UrlError> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2)
      return std::unexpected(UrlError::InvalidIpv6Address);
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (!special) {
    // Opaque hosts keep their case and are never read as IPv4 addresses.
    std::string out;
    for (unsigned char c : input) {
      if (forbidden_host(c))
        return std::unexpected(UrlError::InvalidDomainCharacter);
      append_encoded(out, c, EncodeSet::C0Control);
    }
    return out;
  }
  // Decoding comes first so that the checks see the real characters: "%41" is lower-cased like
  // "A", and an encoded "/" is refused like a plain one.
  std::string domain = percent_decode(input);
  for (char &c : domain) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x80)
      return std::unexpected(UrlError::InvalidInternationalDomainName);
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  }
  if (domain.empty())
    return std::unexpected(UrlError::EmptyHost);
  for (unsigned char c : domain)
    if (forbidden_domain(c))
      return std::unexpected(UrlError::InvalidDomainCharacter);
  // There is no falling back to a domain name: "example.1" ends in a number, so it fails as an
  // invalid IPv4 address.
  if (ends_in_number(domain))
    return parse_ipv4(domain);
  return domain;
}

} // namespace whatwg_url::detail
