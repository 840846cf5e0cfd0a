// The keys and salts of the update service, as settings.
//
// Four texts, each standard base64: the client key that signs the client block, the
// device and user salts that are hashed in front of the identifiers' facts, and the
// Ed25519 public key that the service's offers must verify against. The defaults are
// the values this product ships with; a deployment (or a test) may set others, which
// must match the update service's. The texts are secrets or integrity anchors: never
// log or display them.
//
//   UpdateSecrets secrets;                               // shipped values
//   auto salt = decode_salt(secrets.device_salt);        // 18 bytes
//   auto key = decode_signing_key(secrets.signing_public_key);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/ed25519.h"
#include "support/error.h"

namespace quillstone::update {

/// Width of the base64 text of the client key and of each salt.
inline constexpr size_t kSecretTextLength = 24;
/// Width of the base64 text of the signing public key (32 bytes, padded).
inline constexpr size_t kSigningKeyTextLength = 44;

inline constexpr std::string_view kDefaultClientKey = "2ElqP8VvAfQrswUyTZfFGgWT";
inline constexpr std::string_view kDefaultDeviceSalt = "ng5wJAWulz1UIOJwPHKEuc/N";
inline constexpr std::string_view kDefaultUserSalt = "fcMG1YGVoBvp6rrQ7fkrKaC7";
inline constexpr std::string_view kDefaultSigningPublicKey =
    "oqYHdZGbp8sCHWeOBRqoRiWdMUT1pwvPLeuqcpOm+pk=";

struct UpdateSecrets {
  std::string client_key = std::string(kDefaultClientKey);
  std::string device_salt = std::string(kDefaultDeviceSalt);
  std::string user_salt = std::string(kDefaultUserSalt);
  std::string signing_public_key = std::string(kDefaultSigningPublicKey);
};

/// The bytes of a client key or salt text: exactly 24 characters of canonical base64
/// (16 to 18 bytes). The error names the setting (`what`) but never quotes its value.
kestrine::Result<std::vector<uint8_t>> decode_secret(std::string_view text, std::string_view what);

inline kestrine::Result<std::vector<uint8_t>> decode_client_key(std::string_view text) {
  return decode_secret(text, "client key");
}
inline kestrine::Result<std::vector<uint8_t>> decode_salt(std::string_view text) {
  return decode_secret(text, "salt");
}

/// The public key of a 44-character base64 text of 32 bytes that encode a curve point.
/// A malformed text is an error ("Invalid update signing key: ..."), never a stop.
kestrine::Result<crypto::Ed25519PublicKey> decode_signing_key(std::string_view text);

} // namespace quillstone::update
