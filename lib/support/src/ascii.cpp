/*
 * Compares two byte runs of equal length, ignoring ASCII case, in eight-byte words first and then
 * byte by byte for the tail.
 */
#include "support/ascii.h"

#include <cstring>

namespace kestrine::detail {

bool iequals_bytes(const char *a, const char *b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y && ascii_lower_word(x) != ascii_lower_word(y))
      return false;
  }
  for (; i < n; ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i]))
      return false;
  return true;
}

} // namespace kestrine::detail
