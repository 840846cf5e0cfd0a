// HMAC-SHA-256 (RFC 2104 over SHA-256) through OpenSSL.
//
//   crypto::hmac_sha256(key bytes 0x0b x 20, bytes of "Hi There")
//     -> b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7
//
// Keys of any length are taken, the empty key included. The key is never copied
// beyond the OpenSSL call.
#pragma once

#include <cstdint>
#include <span>

#include "crypto/sha256.h"

namespace crypto {

Sha256Digest hmac_sha256(std::span<const uint8_t> key, std::span<const uint8_t> message);

} // namespace crypto
