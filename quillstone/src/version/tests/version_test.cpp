/*
 * Checks parsing against a table of texts, each paired with the version or the error it must give,
 * and then that formatted versions parse back to themselves.
 */
#include "quillstone/version/version.h"

#include <gtest/gtest.h>

namespace quillstone {
namespace {

TEST(Version, Parse) {
  struct Case {
    std::string_view text;
    std::expected<Version, VersionError> expected;
  };
  const auto invalid = std::unexpected(VersionError::InvalidFormat);
  const auto not_int = std::unexpected(VersionError::ParseIntError);
  // The range is tested on both sides of its end: 4294967295 is the largest part accepted and
  // 4294967296 the first refused. Blanks and minus signs are not digits, so they give the integer
  // error.
  const Case cases[] = {
      {"6.2", Version{6, 2, 0, 0}},
      {"6.2.1", Version{6, 2, 1, 0}},
      {"6.2.0.1027", Version{6, 2, 0, 1027}},
      {"+6.2", Version{6, 2, 0, 0}},
      {"4294967295.0", Version{4294967295u, 0, 0, 0}},
      {"6", invalid},
      {"1.2.3.4.5", invalid},
      {"6.x", not_int},
      {"6..2", not_int},
      {"6.2.", not_int},
      {"", not_int},
      {" 6.2", not_int},
      {"-6.2", not_int},
      {"6.4294967296", not_int},
      {"1.2.3.4.x", not_int}, // a bad part wins over the count
  };
  for (const auto &c : cases)
    EXPECT_EQ(Version::parse(c.text), c.expected) << c.text;
  EXPECT_EQ(message(VersionError::InvalidFormat), "Invalid version format");
  EXPECT_EQ(message(VersionError::ParseIntError), "Failed to parse integer");
}

TEST(Version, FormatWritesFourNumbersAndRoundTrips) {
  EXPECT_EQ(format(*Version::parse("6.2")), "6.2.0.0");
  // The plus sign and the leading zeros are lost in parsing, so formatting gives one spelling per
  // version.
  EXPECT_EQ(format(*Version::parse("+06.002.0.1027")), "6.2.0.1027");
  Version v{4294967295u, 1, 2, 3};
  EXPECT_EQ(Version::parse(format(v)), v);
}

} // namespace
} // namespace quillstone
