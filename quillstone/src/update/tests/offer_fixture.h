// Offers of the update service for tests, signed with the test key pair in
// tests/fixtures/test_signing_key.pem (made by `openssl genpkey -algorithm ed25519`; it signs
// nothing but these tests).
//
//   auto members = minimal_release();                  // the eight required members
//   std::string offer = signed_offer(members);         // {"signature":"...", ...}
//   SignedUpdate::from_json(offer)->verify(test_public_key())  // success
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "codec/base64.h"
#include "crypto/ed25519.h"
#include "support/fatal.h"

namespace quillstone::update::testing {

using ojson = nlohmann::ordered_json;

inline constexpr const char *kTestKeyPath = "tests/fixtures/test_signing_key.pem";
inline constexpr const char *kChecksumLower =
    "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

inline EVP_PKEY *test_private_key() {
  static EVP_PKEY *key = [] {
    FILE *f = std::fopen(kTestKeyPath, "r");
    KESTRINE_ASSERT(f != nullptr, "test signing key fixture missing");
    EVP_PKEY *k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    KESTRINE_ASSERT(k != nullptr, "test signing key fixture unreadable");
    return k;
  }();
  return key;
}

inline crypto::Ed25519PublicKey test_public_key() {
  uint8_t raw[32];
  size_t len = sizeof raw;
  KESTRINE_ASSERT(EVP_PKEY_get_raw_public_key(test_private_key(), raw, &len) == 1, "no public key");
  return crypto::Ed25519PublicKey::from_bytes(std::span(raw, len)).value();
}

/// The base64 Ed25519 signature of `text` by the test key.
inline std::string sign_text(std::string_view text) {
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  uint8_t sig[64];
  size_t len = sizeof sig;
  bool ok = EVP_DigestSignInit_ex(ctx, nullptr, nullptr, nullptr, nullptr, test_private_key(),
                                  nullptr) == 1 &&
            EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const uint8_t *>(text.data()),
                           text.size()) == 1;
  EVP_MD_CTX_free(ctx);
  KESTRINE_ASSERT(ok && len == 64, "test signing failed");
  return codec::encode_base64(std::span(sig, len));
}

/// The eight required members of a release, in canonical form and order.
inline ojson minimal_release() {
  ojson j;
  j["app_id"] = "quillstone";
  j["version"] = "6.2.0.0";
  j["release_date"] = "2025-03-01";
  j["platform"] = "win-x64";
  j["download_url"] = "https://updates.example.com/quillstone/Setup.exe";
  j["file_name"] = "Setup.exe";
  j["file_size"] = 1048576;
  j["checksum"] = kChecksumLower;
  return j;
}

/// `members` with "signature" in front, signed over `members` written compactly (the
/// canonical text when `members` is canonical).
inline std::string signed_offer(const ojson &members) {
  ojson offer;
  offer["signature"] = sign_text(members.dump());
  for (auto &[k, v] : members.items())
    offer[k] = v;
  return offer.dump();
}

/// A whole answer around offers given as JSON texts ("null" for none).
inline std::string answer(const std::string &minor, const std::string &major) {
  return R"({"app_id":"quillstone","channel":"tessaly","current_version":"6.1.0.0","status":"available",)"
         R"("minor_update":)" +
         minor + R"(,"major_update":)" + major + "}";
}

} // namespace quillstone::update::testing
