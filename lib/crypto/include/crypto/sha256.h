// SHA-256 (FIPS 180-4) through OpenSSL, in one call or as a stream of pieces.
//
//   crypto::sha256(bytes of "abc")
//     -> ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad
//
//   crypto::Sha256 h;
//   h.update(salt); h.update(text);
//   crypto::Sha256Digest d = h.finish();
//
// Feeding pieces gives the digest of their concatenation. Does not allocate after
// construction.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

struct evp_md_ctx_st;

namespace crypto {

inline constexpr size_t kSha256DigestBytes = 32;
using Sha256Digest = std::array<uint8_t, kSha256DigestBytes>;

/// An incremental SHA-256 computation; `finish` ends it.
class Sha256 {
public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256 &) = delete;
  Sha256 &operator=(const Sha256 &) = delete;

  void update(std::span<const uint8_t> bytes);
  void update(std::string_view text);
  /// The digest of everything fed so far; the object is spent afterwards.
  Sha256Digest finish();

private:
  evp_md_ctx_st *ctx_;
};

Sha256Digest sha256(std::span<const uint8_t> bytes);
Sha256Digest sha256(std::string_view text);

} // namespace crypto
