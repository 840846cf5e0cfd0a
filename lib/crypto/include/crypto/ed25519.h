// Ed25519 signature verification (RFC 8032, pure Ed25519) through OpenSSL.
//
// A public key is made from its 32-byte encoding, which is checked to be a point of the
// curve first: OpenSSL alone takes any 32 bytes and lets every later check fail
// obscurely, so a key whose y coordinate is not below 2^255 - 19 or that has no x for its
// y is refused here.
//
//   auto key = Ed25519PublicKey::from_bytes(raw32);          // or an error
//   auto ok = key->verify(message_bytes, signature64);       // success or
//                                                            // "signature verification failed"
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "support/error.h"

struct evp_pkey_st;

namespace crypto {

inline constexpr size_t kEd25519PublicKeyBytes = 32;
inline constexpr size_t kEd25519SignatureBytes = 64;

class Ed25519PublicKey {
public:
  /// The key of the encoded point `bytes`. Fails on a length other than 32 and on bytes
  /// that do not encode a point of the curve.
  static kestrine::Result<Ed25519PublicKey> from_bytes(std::span<const uint8_t> bytes);

  /// Success when `signature` is a valid signature of `message` by this key. Fails with
  /// "invalid Ed25519 signature length N" for a signature not of 64 bytes and with
  /// "signature verification failed" for any mismatch. Thread-safe.
  kestrine::Result<void> verify(std::span<const uint8_t> message,
                                std::span<const uint8_t> signature) const;

private:
  struct Free {
    void operator()(evp_pkey_st *key) const;
  };
  explicit Ed25519PublicKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
  std::shared_ptr<evp_pkey_st> key_;
};

/// Whether the 32 bytes are the encoding of a point of edwards25519 (RFC 8032, 5.1.3):
/// y below p = 2^255 - 19, and x^2 = (y^2 - 1) / (d y^2 + 1) has a root, which is not 0
/// when the sign bit is set.
bool is_ed25519_point(std::span<const uint8_t, kEd25519PublicKeyBytes> bytes);

} // namespace crypto
