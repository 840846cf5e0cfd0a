/*
 * Decodes the base64 secrets and the signing key, checking the text length first so that a wrong
 * length gets its own message with the expected and actual counts.
 */
#include "quillstone/update/update_secrets.h"

#include "codec/base64.h"

namespace quillstone::update {

// `what` names the secret in messages, which give its length at most and none of its characters.
kestrine::Result<std::vector<uint8_t>> decode_secret(std::string_view text, std::string_view what) {
  if (text.size() != kSecretTextLength)
    return kestrine::fail("Invalid {}: expected {} base64 characters, got {}", what,
                          kSecretTextLength, text.size());
  // The decoder's message would quote a character of the secret; say only what is wrong.
  auto bytes = codec::decode_base64(text);
  if (!bytes)
    return kestrine::fail("Invalid {}: not canonical standard base64", what);
  return bytes;
}

kestrine::Result<crypto::Ed25519PublicKey> decode_signing_key(std::string_view text) {
  if (text.size() != kSigningKeyTextLength)
    return kestrine::fail("Invalid update signing key: expected {} base64 characters, got {}",
                          kSigningKeyTextLength, text.size());
  auto bytes = codec::decode_base64(text);
  // Unlike decode_secret, this passes the decoder's message on, as the key is a public one.
  // Decoding alone is not enough: from_bytes must accept the bytes too.
  if (!bytes)
    return kestrine::fail("Invalid update signing key: {}", bytes.error().display());
  auto key = crypto::Ed25519PublicKey::from_bytes(*bytes);
  if (!key)
    return kestrine::fail("Invalid update signing key: {}", key.error().display());
  return key;
}

} // namespace quillstone::update
