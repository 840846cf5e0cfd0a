// ASCII case folding: the one case-insensitive comparison of names, keys and switches
// (identifiers, registry keys, MSBuild conditions, header fields), where only the bytes
// 'A' to 'Z' fold and every other byte, UTF-8 included, compares as it is.
//
//   ascii_iequals("System.SysUtils", "system.sysutils")   // true
//   ascii_istarts_with("TObject.Create", "tobject.")      // true
//   ascii_iequals("É", "é")                               // false: not ASCII
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrine {

/// The value of a hexadecimal digit (0-9, a-f, A-F), -1 for any other byte.
constexpr int ascii_hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

/// 'A'..'Z' as 'a'..'z'; every other byte as it is.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

/// `ascii_lower` of eight bytes at once (in any byte order). Does not branch.
constexpr uint64_t ascii_lower_word(uint64_t w) {
  constexpr uint64_t ones = 0x0101010101010101ull;
  constexpr uint64_t highs = 0x8080808080808080ull;
  uint64_t low7 = w & ~highs;
  uint64_t ge_a = low7 + (0x80 - 'A') * ones;     // high bit: byte >= 'A'
  uint64_t gt_z = low7 + (0x80 - 'Z' - 1) * ones; // high bit: byte > 'Z'
  uint64_t upper = ge_a & ~gt_z & ~w & highs;     // ASCII bytes in 'A'..'Z'
  return w | (upper >> 2);                        // 0x80 >> 2 == 0x20
}

namespace detail {
/// Whether the `n` bytes at `a` and at `b` are equal under `ascii_lower`, eight at a time.
bool iequals_bytes(const char *a, const char *b, size_t n);
constexpr bool iequals_bytes_constexpr(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i]))
      return false;
  return true;
}
} // namespace detail

/// Whether `a` and `b` are equal under `ascii_lower`; texts of different length never
/// are. Compares eight bytes at a time; does not allocate.
constexpr bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  if
    consteval { return detail::iequals_bytes_constexpr(a.data(), b.data(), a.size()); }
  else {
    return detail::iequals_bytes(a.data(), b.data(), a.size());
  }
}

/// Whether `text` begins with `prefix` under `ascii_lower`.
constexpr bool ascii_istarts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

} // namespace kestrine
