/*
 * Turns 32 raw bytes into a verification key and checks signatures with it. The bytes pass a
 * length check, then a curve-point test done in big-number arithmetic, and only then go to
 * OpenSSL. Copies of a key object share one OpenSSL key through a shared pointer, and each
 * verification makes its own context.
 */
#include "crypto/ed25519.h"

#include <array>
#include <memory>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "support/fatal.h"

namespace crypto {
namespace {

struct BnFree {
  void operator()(BIGNUM *n) const { BN_free(n); }
};
struct BnCtxFree {
  void operator()(BN_CTX *c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Running out of memory ends in the assertion, so callers use the result without a null check.
Bn new_bn() {
  Bn n(BN_new());
  KESTRINE_ASSERT(n != nullptr, "out of memory for a big number");
  return n;
}

} // namespace

bool is_ed25519_point(std::span<const uint8_t, kEd25519PublicKeyBytes> bytes) {
  std::array<uint8_t, kEd25519PublicKeyBytes> y_bytes;
  std::copy(bytes.begin(), bytes.end(), y_bytes.begin());
  // The encoding is little-endian, so the last byte holds the top bits: bit 255 is the sign of x
  // and the other 255 bits are y. Bytes 01 00 ... 00 80 thus give y = 1 with the sign set. The bit
  // must be cleared before y is read, or it would add 2^255.
  const bool sign = (y_bytes[31] & 0x80) != 0;
  y_bytes[31] &= 0x7f;

  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
  KESTRINE_ASSERT(ctx != nullptr, "out of memory for a big-number context");
  Bn p = new_bn(), y = new_bn(), d = new_bn(), t = new_bn(), y2 = new_bn(), u = new_bn(),
     v = new_bn(), x2 = new_bn(), e = new_bn(), one = new_bn();
  bool ok = true;
  // p = 2^255 - 19
  ok &= BN_set_word(p.get(), 1) == 1 && BN_lshift(p.get(), p.get(), 255) == 1 &&
        BN_sub_word(p.get(), 19) == 1;
  ok &= BN_lebin2bn(y_bytes.data(), static_cast<int>(y_bytes.size()), y.get()) != nullptr;
  // Asserted before the comparison, because a failed set-up would make a wrong p or y look like a
  // verdict on the key.
  KESTRINE_ASSERT(ok, "big-number set-up failed");
  if (BN_cmp(y.get(), p.get()) >= 0)
    return false; // non-canonical y

  // d = -121665 / 121666 mod p
  ok &= BN_set_word(t.get(), 121666) == 1 &&
        BN_mod_inverse(d.get(), t.get(), p.get(), ctx.get()) != nullptr &&
        BN_set_word(t.get(), 121665) == 1 &&
        BN_mod_mul(d.get(), d.get(), t.get(), p.get(), ctx.get()) == 1 &&
        BN_mod_sub(d.get(), p.get(), d.get(), p.get(), ctx.get()) == 1;
  // u = y^2 - 1, v = d y^2 + 1
  ok &= BN_one(one.get()) == 1 && BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get()) == 1 &&
        BN_mod_sub(u.get(), y2.get(), one.get(), p.get(), ctx.get()) == 1 &&
        BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx.get()) == 1 &&
        BN_mod_add(v.get(), v.get(), one.get(), p.get(), ctx.get()) == 1;
  KESTRINE_ASSERT(ok, "big-number arithmetic failed");
  // v is never 0 (-1/d is not a square), so the inverse exists.
  ok &= BN_mod_inverse(t.get(), v.get(), p.get(), ctx.get()) != nullptr &&
        BN_mod_mul(x2.get(), u.get(), t.get(), p.get(), ctx.get()) == 1;
  KESTRINE_ASSERT(ok, "big-number arithmetic failed");
  // x^2 is 0 only when u is 0, that is for y = 1 or y = p - 1. This case must leave before Euler's
  // test, where 0 to any positive power gives 0 and the point would be refused.
  if (BN_is_zero(x2.get()))
    return !sign; // x = 0 has no negative form
  // Euler's criterion: x2 is a square iff x2^((p-1)/2) = 1.
  ok &= BN_sub(e.get(), p.get(), one.get()) == 1 && BN_rshift1(e.get(), e.get()) == 1 &&
        BN_mod_exp(t.get(), x2.get(), e.get(), p.get(), ctx.get()) == 1;
  KESTRINE_ASSERT(ok, "big-number arithmetic failed");
  // For a nonzero x2 the power is 1 for a square and p - 1 otherwise. With y = 2, u is 3 and v is
  // 4d + 1; their quotient has no root, so the result is false.
  return BN_is_one(t.get());
}

void Ed25519PublicKey::Free::operator()(evp_pkey_st *key) const { EVP_PKEY_free(key); }

kestrine::Result<Ed25519PublicKey> Ed25519PublicKey::from_bytes(std::span<const uint8_t> bytes) {
  if (bytes.size() != kEd25519PublicKeyBytes)
    return kestrine::fail("invalid Ed25519 public key length {}", bytes.size());
  // The fixed-size first<32>() needs the length check above to have passed.
  if (!is_ed25519_point(bytes.first<kEd25519PublicKeyBytes>()))
    return kestrine::fail("invalid Ed25519 public key: not a point of the curve");
  EVP_PKEY *key =
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes.data(), bytes.size());
  if (key == nullptr) {
    // OpenSSL's error queue belongs to the thread; entries left here could be taken for the cause
    // of a later, unrelated failure.
    ERR_clear_error();
    return kestrine::fail("invalid Ed25519 public key");
  }
  // The deleter travels with the pointer, so the last copy of the key frees it.
  return Ed25519PublicKey(std::shared_ptr<evp_pkey_st>(key, Free{}));
}

kestrine::Result<void> Ed25519PublicKey::verify(std::span<const uint8_t> message,
                                                std::span<const uint8_t> signature) const {
  if (signature.size() != kEd25519SignatureBytes)
    return kestrine::fail("invalid Ed25519 signature length {}", signature.size());
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  KESTRINE_ASSERT(ctx != nullptr, "out of memory for a verification context");
  // OpenSSL wants a non-null pointer even for an empty message.
  static const uint8_t kEmpty = 0;
  const uint8_t *data = message.empty() ? &kEmpty : message.data();
  // No digest is named because Ed25519 does its own hashing; for the same reason the message goes
  // in whole, in a single call.
  bool ok =
      EVP_DigestVerifyInit_ex(ctx, nullptr, nullptr, nullptr, nullptr, key_.get(), nullptr) == 1 &&
      EVP_DigestVerify(ctx, signature.data(), signature.size(), data, message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  // A mismatch can leave queue entries as well, so the queue is emptied whatever the outcome.
  ERR_clear_error();
  if (!ok)
    return kestrine::fail("signature verification failed");
  return {};
}

} // namespace crypto
