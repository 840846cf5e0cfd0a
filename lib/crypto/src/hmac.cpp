/*
 * Computes an HMAC-SHA-256 in one call with OpenSSL's EVP_MAC interface, treating any failure as
 * fatal.
 */
#include "crypto/hmac.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "support/fatal.h"

namespace crypto {

Sha256Digest hmac_sha256(std::span<const uint8_t> key, std::span<const uint8_t> message) {
  EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  KESTRINE_ASSERT(mac != nullptr, "HMAC is not available from OpenSSL");
  EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
  KESTRINE_ASSERT(ctx != nullptr, "HMAC context could not be made");
  // The parameter keeps a pointer to this array, so it must live until EVP_MAC_init returns. A
  // size of 0 makes OpenSSL measure the string itself.
  char digest_name[] = "SHA256";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
      OSSL_PARAM_construct_end(),
  };
  // OpenSSL refuses a null key pointer even for the empty key.
  static const uint8_t kNoKey = 0;
  const uint8_t *key_data = key.empty() ? &kNoKey : key.data();
  Sha256Digest out{};
  size_t length = 0;
  bool ok = EVP_MAC_init(ctx, key_data, key.size(), params) == 1 &&
            (message.empty() || EVP_MAC_update(ctx, message.data(), message.size()) == 1) &&
            EVP_MAC_final(ctx, out.data(), &length, out.size()) == 1 && length == out.size();
  // Both objects are released before the assertion, and ok carries the outcome past that.
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  KESTRINE_ASSERT(ok, "HMAC-SHA-256 failed");
  return out;
}

} // namespace crypto
