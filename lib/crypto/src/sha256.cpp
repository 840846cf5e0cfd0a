/*
 * Wraps one OpenSSL digest context that is set up on construction, fed by update and read once by
 * finish. The one-call functions run that same sequence on a local object.
 */
#include "crypto/sha256.h"

#include <openssl/evp.h>

#include "support/fatal.h"

namespace crypto {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  // The set-up call is part of the asserted condition, so the macro must evaluate its argument in
  // every build; update and finish rely on this too.
  KESTRINE_ASSERT(ctx_ != nullptr && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1,
                  "SHA-256 context could not be set up");
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::update(std::span<const uint8_t> bytes) {
  // An empty piece adds nothing to the digest, and its data pointer may be null.
  if (bytes.empty())
    return;
  KESTRINE_ASSERT(EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()) == 1, "SHA-256 update failed");
}

void Sha256::update(std::string_view text) {
  update(std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  KESTRINE_ASSERT(EVP_DigestFinal_ex(ctx_, digest.data(), &length) == 1 &&
                      length == kSha256DigestBytes,
                  "SHA-256 finish failed");
  return digest;
}

Sha256Digest sha256(std::span<const uint8_t> bytes) {
  Sha256 h;
  h.update(bytes);
  return h.finish();
}

Sha256Digest sha256(std::string_view text) {
  Sha256 h;
  h.update(text);
  return h.finish();
}

} // namespace crypto
