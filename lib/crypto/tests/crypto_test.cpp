/*
 * Checks the hash, MAC, signature and random functions against published vectors and edge cases.
 * Inputs and expected values are written as hex or plain text and turned into bytes by small
 * helpers, and digests are compared as hex so that a mismatch prints readably. The signature tests
 * share one table of vectors, from which the failure cases are made by changing single bits.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/hex.h"
#include "crypto/ed25519.h"
#include "crypto/hmac.h"
#include "crypto/random.h"
#include "crypto/sha256.h"

namespace {

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }
// A malformed literal has no value to take, so this helper is only for well-formed hex.
std::vector<uint8_t> hex(std::string_view s) { return codec::decode_hex(s).value(); }
std::string hex_of(std::span<const uint8_t> b) { return codec::encode_hex(b); }

// FIPS 180-4 examples (NIST CSRC example values) and the empty message.
TEST(Sha256, KnownAnswers) {
  struct Case {
    std::string message;
    const char *digest;
  };
  // The lengths exercise the padding, which needs at least 9 bytes in 64-byte blocks. The 56-byte
  // message has only 8 left in its block, so padding spills into a second one. The million letters
  // fill exactly 15625 blocks, so padding takes a block of its own.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(hex_of(crypto::sha256(c.message)), c.digest);
}

TEST(Sha256, PiecesGiveTheDigestOfTheirConcatenation) {
  std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  // The text has 56 bytes, so cuts at 0 and 56 leave one side empty, while 1 and 55 leave a single
  // byte on one side.
  for (size_t cut : {0u, 1u, 55u, 56u}) {
    crypto::Sha256 h;
    h.update(std::string_view(text).substr(0, cut));
    // An empty piece in mid-stream must leave the digest unchanged.
    h.update(std::span<const uint8_t>{});
    h.update(std::string_view(text).substr(cut));
    EXPECT_EQ(hex_of(h.finish()),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  }
}

// RFC 4231, test cases 1 to 7 (case 5 compares the 128-bit truncation).
TEST(HmacSha256, Rfc4231Vectors) {
  struct Case {
    std::vector<uint8_t> key;
    std::vector<uint8_t> data;
    const char *mac;
  };
  // The bytes 0x01 to 0x19 in order, the key of the fourth case.
  std::vector<uint8_t> key25;
  for (int i = 1; i <= 25; ++i)
    key25.push_back(static_cast<uint8_t>(i));
  // The 131-byte keys exceed SHA-256's 64-byte block, so HMAC hashes them first; the shorter keys
  // are padded with zeros instead.
  const Case cases[] = {
      {std::vector<uint8_t>(20, 0x0b), bytes_of("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {bytes_of("Jefe"), bytes_of("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::vector<uint8_t>(20, 0xaa), std::vector<uint8_t>(50, 0xdd),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {key25, std::vector<uint8_t>(50, 0xcd),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {std::vector<uint8_t>(20, 0x0c), bytes_of("Test With Truncation"),
       "a3b6167473100ee06e0c796c2955552b"},
      {std::vector<uint8_t>(131, 0xaa),
       bytes_of("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {std::vector<uint8_t>(131, 0xaa),
       bytes_of(
           "This is a test using a larger than block-size key and a larger than block-size data. "
           "The key needs to be hashed before being used by the HMAC algorithm."),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const auto &c : cases) {
    std::string mac = hex_of(crypto::hmac_sha256(c.key, c.data));
    // Cutting to the expected length lets one loop serve both forms: 32 hex digits compare 16
    // bytes, 64 digits the whole MAC.
    EXPECT_EQ(mac.substr(0, std::string_view(c.mac).size()), c.mac);
  }
}

TEST(HmacSha256, EmptyKeyAndMessage) {
  // Both spans have null data pointers here, so this covers the substitute key pointer and the
  // skipped update.
  EXPECT_EQ(hex_of(crypto::hmac_sha256({}, {})),
            "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

// RFC 8032, section 7.1, tests 1 to 3.
struct Ed25519Vector {
  const char *public_key;
  const char *message;
  // 128 hex digits for 64 bytes; the adjacent literals in the table join into one string.
  const char *signature;
};
const Ed25519Vector kRfc8032[] = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b"
     "46b"
     "d25bf5f0595bbe24655141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11"
     "d8c"
     "387b2eaeb4302aeeb00d291612bb0c00"},
    {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc"
     "659"
     "4a7c15e9716ed28dc027beceea1ec40a"},
};

TEST(Ed25519, Rfc8032VectorsVerify) {
  for (const auto &v : kRfc8032) {
    auto key = crypto::Ed25519PublicKey::from_bytes(hex(v.public_key));
    // Stops the test on a refused key, since the next step dereferences the result.
    ASSERT_TRUE(key) << key.error().display();
    auto ok = key->verify(hex(v.message), hex(v.signature));
    EXPECT_TRUE(ok) << v.public_key << ": " << ok.error().display();
  }
}

TEST(Ed25519, ChangedMessageSignatureOrKeyFails) {
  // The third vector is used because its message has two bytes, so index 1 below exists.
  const auto &v = kRfc8032[2];
  auto key = crypto::Ed25519PublicKey::from_bytes(hex(v.public_key)).value();
  auto sig = hex(v.signature);
  auto msg = hex(v.message);
  auto other_msg = msg;
  // Turns the message af82 into af83, a change of one bit.
  other_msg[1] ^= 1;
  EXPECT_EQ(key.verify(other_msg, sig).error().display(), "signature verification failed");
  auto other_sig = sig;
  // Byte 10 lies in the first half of the signature, the encoded point R; the big_s case below
  // changes the second half, S.
  other_sig[10] ^= 0x40;
  EXPECT_EQ(key.verify(msg, other_sig).error().display(), "signature verification failed");
  // A valid key from another vector, so the refusal comes from the signature check and not from
  // making the key.
  auto other_key = crypto::Ed25519PublicKey::from_bytes(hex(kRfc8032[1].public_key)).value();
  EXPECT_FALSE(other_key.verify(msg, sig));
  // An S of 2^255 or more is beyond the group order and refused.
  auto big_s = sig;
  // S is little-endian in bytes 32 to 63, so this sets its highest bit, turning 0x0a into 0x8a.
  big_s[63] |= 0x80;
  EXPECT_FALSE(key.verify(msg, big_s));
  // The wrong length is reported by its own message, before OpenSSL sees the signature.
  EXPECT_EQ(key.verify(msg, std::span(sig).first(63)).error().display(),
            "invalid Ed25519 signature length 63");
}

TEST(Ed25519, KeysThatAreNoCurvePointAreRefused) {
  struct Case {
    const char *key;
    const char *error;
  };
  // The keys are little-endian hex: the first byte is the lowest, and the final byte holds the
  // sign bit. The last two rows fail on length, 62 digits making 31 bytes, and so never reach the
  // point test.
  const Case cases[] = {
      // y = 2: (y^2 - 1) / (d y^2 + 1) has no square root.
      {"0200000000000000000000000000000000000000000000000000000000000000",
       "invalid Ed25519 public key: not a point of the curve"},
      // y = 2^255 - 1 is not below p.
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
       "invalid Ed25519 public key: not a point of the curve"},
      // y = p, the non-canonical form of 0.
      {"edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
       "invalid Ed25519 public key: not a point of the curve"},
      // y = 1 gives x = 0, whose sign bit must be clear.
      {"0100000000000000000000000000000000000000000000000000000000000080",
       "invalid Ed25519 public key: not a point of the curve"},
      {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f70751",
       "invalid Ed25519 public key length 31"},
      {"", "invalid Ed25519 public key length 0"},
  };
  for (const auto &c : cases) {
    auto key = crypto::Ed25519PublicKey::from_bytes(hex(c.key));
    ASSERT_FALSE(key) << c.key;
    EXPECT_EQ(key.error().display(), c.error) << c.key;
  }
  // The neutral element (y = 1, x = 0) and y = 3 are points.
  EXPECT_TRUE(crypto::Ed25519PublicKey::from_bytes(
      hex("0100000000000000000000000000000000000000000000000000000000000000")));
  // This key goes through Euler's test, whereas y = 1 above is accepted earlier, at x = 0 with a
  // clear sign bit.
  EXPECT_TRUE(crypto::Ed25519PublicKey::from_bytes(
      hex("0300000000000000000000000000000000000000000000000000000000000000")));
}

TEST(Random, FillsAndDiffers) {
  // Both start as zeros, so a fill that wrote nothing would leave them equal and fail the
  // comparison. Two random 16-byte values agree by chance once in 2^128.
  std::array<uint8_t, 16> a{}, b{};
  ASSERT_TRUE(crypto::fill_random(a));
  ASSERT_TRUE(crypto::fill_random(b));
  EXPECT_NE(a, b);
  // An empty span succeeds without asking the generator for anything.
  EXPECT_TRUE(crypto::fill_random(std::span<uint8_t>{}));
}

} // namespace
