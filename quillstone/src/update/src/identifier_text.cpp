/*
 * Reads identifier bytes as a number without the kind bit, and writes that number as a prefix and
 * fixed-width base-62 digits.
 */
#include "quillstone/update/identifier_text.h"

#include "support/fatal.h"

namespace quillstone::update {
namespace {
constexpr std::string_view kBase62Digits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr uint64_t kValueLimit = uint64_t{1} << 47;
} // namespace

uint64_t identifier_value(const IdentifierBytes &bytes) {
  uint64_t value = bytes[0] & ~kRandomKindBit;
  for (size_t i = 1; i < bytes.size(); ++i)
    value = value << 8 | bytes[i];
  return value;
}

std::string identifier_text(std::string_view prefix, uint64_t value) {
  KESTRINE_ASSERT(value < kValueLimit, "identifier value wider than 47 bits");
  std::string digits(kIdentifierDigits, '0');
  // Digits are filled from the right and the rest stay '0': 125 is 2 * 62 + 1, so its text ends in
  // "21".
  for (size_t i = kIdentifierDigits; i-- > 0 && value != 0; value /= 62)
    digits[i] = kBase62Digits[value % 62];
  return std::string(prefix) + digits;
}

} // namespace quillstone::update
