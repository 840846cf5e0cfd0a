/*
 * Converts bytes to padded base64 and back by packing three bytes, or four 6-bit symbols, into the
 * low 24 bits of an integer. Decoding runs in a fixed order: count the padding, check each symbol,
 * check the length, then convert. The conversion relies on the earlier checks and tests only the
 * unused bits itself.
 */
#include "codec/base64.h"

#include <array>

#include "describe_char.h"

namespace codec {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kNotInAlphabet = 0xff;
constexpr char kPad = '=';

// Inverts kAlphabet, so 'A' maps to 0 and '/' to 63. Real values stay below 64, which keeps 0xff
// free as the marker for other bytes.
constexpr std::array<uint8_t, 256> make_decode_table() {
  std::array<uint8_t, 256> table{};
  for (auto &v : table)
    v = kNotInAlphabet;
  for (size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
  return table;
}
constexpr auto kDecode = make_decode_table();

std::unexpected<kestrine::Error> invalid(std::string what) {
  return std::unexpected(kestrine::Error("invalid base64: " + what));
}

} // namespace

std::string encode_base64(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(base64_encoded_length(bytes.size()));
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // "foo" packs to 0x666f6f, whose 6-bit parts 25, 38, 61 and 47 give "Zm9v".
    uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Absent bytes count as zero: "f" gives 0x660000, so the symbols are 25 and 32 and the text is
    // "Zg==".
    uint32_t n = uint32_t{bytes[i]} << 16;
    if (rest == 2)
      n |= uint32_t{bytes[i + 1]} << 8;
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : kPad;
    out += kPad;
  }
  return out;
}

kestrine::Result<std::vector<uint8_t>> decode_base64(std::string_view text) {
  // Padding may only end the text: one "=" after three symbols, two after two.
  size_t pad = 0;
  // Stopping at two leaves a third "=" among the symbols, where the scan below reports it: "Zg==="
  // fails at offset 2.
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == kPad)
    ++pad;
  size_t symbols = text.size() - pad;
  for (size_t i = 0; i < symbols; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (kDecode[c] == kNotInAlphabet) {
      if (c == kPad)
        return invalid(fmt::format("misplaced padding at offset {}", i));
      return invalid(fmt::format("character {} at offset {}", detail::describe_char(c), i));
    }
  }
  // Tested after the scan, so a bad character is reported in preference to a bad length.
  if (text.size() % 4 != 0)
    return invalid(fmt::format("length {} is not a multiple of 4", text.size()));

  std::vector<uint8_t> out;
  out.reserve(symbols * 3 / 4);
  size_t i = 0;
  for (; i + 4 <= symbols; i += 4) {
    uint32_t n = (uint32_t{kDecode[static_cast<unsigned char>(text[i])]} << 18) |
                 (uint32_t{kDecode[static_cast<unsigned char>(text[i + 1])]} << 12) |
                 (uint32_t{kDecode[static_cast<unsigned char>(text[i + 2])]} << 6) |
                 kDecode[static_cast<unsigned char>(text[i + 3])];
    out.push_back(static_cast<uint8_t>(n >> 16));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(n));
  }
  // With a length divisible by four, padding leaves exactly 4 - pad symbols at i, so the reads
  // below stay inside the text.
  if (pad > 0) {
    // The last group holds 4 - pad symbols: two give one byte, three give two.
    uint32_t a = kDecode[static_cast<unsigned char>(text[i])];
    uint32_t b = kDecode[static_cast<unsigned char>(text[i + 1])];
    uint32_t n = (a << 18) | (b << 12);
    size_t last = i + 1;
    if (pad == 1) {
      n |= uint32_t{kDecode[static_cast<unsigned char>(text[i + 2])]} << 6;
      last = i + 2;
    }
    // One decoded byte leaves the low 16 bits of n unused, two leave 8. In "Zh==" the 'h' is 33,
    // so n is 0x661000 and the mask finds 0x1000.
    uint32_t unused_mask = pad == 1 ? 0xffu : 0xffffu;
    if ((n & unused_mask) != 0)
      return invalid(fmt::format("trailing bits set in {} at offset {}",
                                 detail::describe_char(static_cast<unsigned char>(text[last])),
                                 last));
    out.push_back(static_cast<uint8_t>(n >> 16));
    if (pad == 1)
      out.push_back(static_cast<uint8_t>(n >> 8));
  }
  return out;
}

} // namespace codec
