// Benchmarks of the update service's hot paths: SHA-256 throughput (an installer is
// hashed whole) and reading plus verifying a two-offer answer of the update service.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "codec/base64.h"
#include "crypto/sha256.h"
#include "support/fatal.h"
#include "quillstone/update/update_response.h"

namespace {

// The buffer is filled before the loop, so only hashing is timed. The sizes are 4 KiB, 1 MiB and
// 16 MiB, which shows the fixed cost per call beside the steady rate.
void BM_Sha256(benchmark::State &state) {
  std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5a);
  for (auto _ : state)
    benchmark::DoNotOptimize(crypto::sha256(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(4 << 10)->Arg(1 << 20)->Arg(16 << 20);

/// A fresh key pair, an answer with a minor and a major offer signed by it, and the raw
/// public key.
struct SignedAnswer {
  std::string body;
  std::vector<uint8_t> public_key;
};

// Builds both offers with one key pair. The private key is freed before returning, so the body can
// be checked only with the public key handed back beside it.
SignedAnswer make_answer() {
  EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  KESTRINE_ASSERT(key != nullptr, "key generation failed");
  // The signature covers the offer's text as dumped before the signature field is added.
  // ordered_json keeps insertion order, so reordering the assignments changes the signed bytes.
  auto offer = [&](const char *version) {
    nlohmann::ordered_json r;
    r["app_id"] = "quillstone";
    r["version"] = version;
    r["release_date"] = "2025-03-01";
    r["release_notes"] = std::string(2000, 'n');
    r["release_notes_url"] = "https://example.com/notes";
    // The nested braces make an object, because the inner pair starts with a string: {"delphi":
    // ["13", "12", "11", "10.4"]}.
    r["compatibility"] = {{"delphi", {"13", "12", "11", "10.4"}}};
    r["mandatory"] = false;
    r["platform"] = "win-x64";
    r["download_url"] = "https://updates.example.com/quillstone/Setup.exe";
    r["file_name"] = "Setup.exe";
    r["file_size"] = 123456789;
    r["checksum"] = std::string(64, 'a');
    std::string text = r.dump();
    // An Ed25519 signature is 64 bytes. `len` goes in as the room available and comes back as the
    // bytes written.
    uint8_t sig[64];
    size_t len = sizeof sig;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // No digest is named because Ed25519 does its own hashing; for the same reason the text is
    // signed in one call, not fed in pieces.
    KESTRINE_ASSERT(
        EVP_DigestSignInit_ex(ctx, nullptr, nullptr, nullptr, nullptr, key, nullptr) == 1 &&
            EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const uint8_t *>(text.data()),
                           text.size()) == 1,
        "signing failed");
    EVP_MD_CTX_free(ctx);
    r["signature"] = codec::encode_base64(std::span(sig, len));
    return r;
  };
  nlohmann::ordered_json a;
  a["app_id"] = "quillstone";
  a["channel"] = "tessaly";
  a["current_version"] = "6.1.0.0";
  a["status"] = "available";
  a["minor_update"] = offer("6.2.0.0");
  a["major_update"] = offer("7.0.0.0");
  // The answer is dumped only now, with both signed offers in place. The key buffer is sized
  // beforehand because OpenSSL writes the 32 raw bytes straight into it.
  SignedAnswer out{a.dump(), std::vector<uint8_t>(32)};
  size_t len = 32;
  KESTRINE_ASSERT(EVP_PKEY_get_raw_public_key(key, out.public_key.data(), &len) == 1,
                  "no public key");
  EVP_PKEY_free(key);
  return out;
}

void BM_ParseAndVerifyTwoOffers(benchmark::State &state) {
  SignedAnswer answer = make_answer();
  // Key generation, signing and the reading of the key stay outside the loop; an iteration is one
  // parse and two signature checks.
  auto key = crypto::Ed25519PublicKey::from_bytes(answer.public_key).value();
  for (auto _ : state) {
    auto r = quillstone::update::UpdateResponse::from_json(answer.body);
    // The order matters: a failed parse short-circuits before `r` is dereferenced.
    if (!r || !r->minor_update->verify(key) || !r->major_update->verify(key)) {
      state.SkipWithError("the answer did not verify");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ParseAndVerifyTwoOffers)->Unit(benchmark::kMicrosecond);

} // namespace
