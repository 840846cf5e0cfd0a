/*
 * Fills a buffer from OpenSSL's generator and turns a failure into an error with OpenSSL's text.
 */
#include "crypto/random.h"

#include <climits>

#include <openssl/err.h>
#include <openssl/rand.h>

namespace crypto {

kestrine::Result<void> fill_random(std::span<uint8_t> out) {
  if (out.empty())
    return {};
  // RAND_bytes counts in an int, so a larger span fails without reaching it.
  if (out.size() > static_cast<size_t>(INT_MAX) ||
      RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    char text[256] = "unknown error";
    if (code != 0)
      ERR_error_string_n(code, text, sizeof text);
    return kestrine::fail("random source failed: {}", text);
  }
  return {};
}

} // namespace crypto
