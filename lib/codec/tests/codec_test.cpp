/*
 * Checks the base64 and hexadecimal codecs in both directions, mostly from tables of input and
 * expected output. The error tables compare the complete message, so they fix the wording, the
 * reported offset and which error wins when a text has several faults. A changed message or a
 * changed order of checks in the decoders shows up here.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/base64.h"
#include "codec/hex.h"

namespace {

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// RFC 4648, section 10.
TEST(Base64, Rfc4648Vectors) {
  struct Case {
    const char *plain;
    const char *encoded;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(codec::encode_base64(bytes_of(c.plain)), c.encoded);
    auto decoded = codec::decode_base64(c.encoded);
    // Stops the test on failure, because the next line dereferences the result.
    ASSERT_TRUE(decoded) << c.encoded << ": " << decoded.error().display();
    EXPECT_EQ(*decoded, bytes_of(c.plain));
  }
}

TEST(Base64, EveryByteValueRoundTrips) {
  std::vector<uint8_t> all;
  for (int i = 0; i < 256; ++i)
    all.push_back(static_cast<uint8_t>(i));
  // 37 leaves remainder 1 when divided by three, so the lengths 0, 37 and 74 end with zero, one
  // and two spare bytes and reach each form of padding.
  for (size_t n = 0; n <= all.size(); n += 37) {
    std::vector<uint8_t> part(all.begin(), all.begin() + n);
    std::string text = codec::encode_base64(part);
    EXPECT_EQ(text.size(), codec::base64_encoded_length(n));
    EXPECT_EQ(codec::decode_base64(text).value(), part);
  }
  // These bytes split into the values 62, 63 and 60, which covers the two alphabet characters that
  // are neither letters nor digits.
  EXPECT_EQ(codec::encode_base64(std::vector<uint8_t>{0xfb, 0xff}), "+/8=");
}

TEST(Base64, NonCanonicalAndMalformedTextIsRefused) {
  struct Case {
    const char *text;
    const char *error;
  };
  // Several texts break two rules at once. "Zg===" and "Zm9v\n" also have a length of 5, yet the
  // character or padding error must win, since the symbol scan comes before the length test.
  const Case cases[] = {
      {"Zh==", "invalid base64: trailing bits set in 'h' at offset 1"},
      {"Zm9=", "invalid base64: trailing bits set in '9' at offset 2"},
      {"Zg", "invalid base64: length 2 is not a multiple of 4"},
      {"Zg=", "invalid base64: length 3 is not a multiple of 4"},
      {"Zm9vYg", "invalid base64: length 6 is not a multiple of 4"},
      {"Zg===", "invalid base64: misplaced padding at offset 2"},
      {"Z===", "invalid base64: misplaced padding at offset 1"},
      {"====", "invalid base64: misplaced padding at offset 0"},
      {"Zg==Zg==", "invalid base64: misplaced padding at offset 2"},
      {"Zm9v\n", "invalid base64: character byte 0x0a at offset 4"},
      {"Zm 9v", "invalid base64: character ' ' at offset 2"},
      {"Zm-_", "invalid base64: character '-' at offset 2"},
      {"Zm9v\xc3\xa9", "invalid base64: character byte 0xc3 at offset 4"},
  };
  for (const auto &c : cases) {
    auto decoded = codec::decode_base64(c.text);
    // error() may be read only from a failed result, so an unexpected success ends the test here.
    ASSERT_FALSE(decoded) << c.text;
    EXPECT_EQ(decoded.error().display(), c.error) << c.text;
  }
}

TEST(Hex, EncodesLowerAndDecodesEitherCase) {
  EXPECT_EQ(codec::encode_hex(std::vector<uint8_t>{0x00, 0x9f, 0xab, 0xff}), "009fabff");
  EXPECT_EQ(codec::encode_hex(std::vector<uint8_t>{}), "");
  EXPECT_EQ(codec::decode_hex("009FaBff").value(), (std::vector<uint8_t>{0x00, 0x9f, 0xab, 0xff}));
  EXPECT_EQ(codec::decode_hex("").value(), std::vector<uint8_t>{});
}

TEST(Hex, ErrorsNameTheFirstBadCharacterOrTheOddLength) {
  struct Case {
    const char *text;
    const char *error;
  };
  // "zz1" is odd in length too, but the bad character is reported first. "0x00" shows that a
  // prefix gets no special treatment: its 'x' is simply no digit.
  const Case cases[] = {
      {"abc", "invalid hex: odd number of digits (3)"},
      {"0g", "invalid hex: character 'g' at position 1"},
      {"zz1", "invalid hex: character 'z' at position 0"},
      {"00 11", "invalid hex: character ' ' at position 2"},
      {"0x00", "invalid hex: character 'x' at position 1"},
      {"ab\n", "invalid hex: character byte 0x0a at position 2"},
  };
  for (const auto &c : cases) {
    auto decoded = codec::decode_hex(c.text);
    ASSERT_FALSE(decoded) << c.text;
    EXPECT_EQ(decoded.error().display(), c.error);
  }
}

} // namespace
