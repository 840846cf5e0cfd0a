/*
 * Checks the tables that relate compiler versions and platforms: version numbers, which platform
 * exists in which version, where reference counting applies, and pointer and long sizes. Versions
 * and platforms are addressed by numeric id through V and P, so the loops can cover the whole grid
 * and also step past its end. Expected availability is written as id ranges and compared cell by
 * cell.
 */
#include "kestrine/types/versions.h"

#include <gtest/gtest.h>

namespace kestrine::types {
namespace {

// The cast accepts ids beyond the last known one, such as V(22) and P(13), which the tests use to
// check out-of-range input.
CompilerVersion V(int id) { return static_cast<CompilerVersion>(id); }
Platform P(int id) { return static_cast<Platform>(id); }

TEST(Versions, Numbers) {
  // Indexed by version id, so the order matters: id 3 is 18.5 and id 4 is 20.0, which is also
  // where is_unicode turns true.
  constexpr double kNumbers[] = {15.0, 17.0, 18.0, 18.5, 20.0, 21.0, 22.0, 23.0, 24.0, 25.0, 26.0,
                                 27.0, 28.0, 29.0, 30.0, 31.0, 32.0, 33.0, 34.0, 35.0, 36.0, 37.0};
  for (int id = 0; id < 22; ++id)
    EXPECT_EQ(compiler_version_number(V(id)), kNumbers[id]) << id;
  EXPECT_EQ(compiler_version_number(V(22)), std::nullopt);
  EXPECT_FALSE(is_unicode(V(3)));
  EXPECT_TRUE(is_unicode(V(4)));
}

// The (first, last) version id of each platform, and of reference counting.
struct Range {
  int first, last; // last -1: none
};
// Indexed by platform id. {7, 17} means available from version id 7 (23.0) to id 17 (33.0), both
// included.
constexpr Range kAvailable[] = {{0, 21},  {7, 21}, {20, 21}, {7, 17},  {17, 21}, {19, 21}, {8, 17},
                                {13, 21}, {8, 17}, {19, 21}, {10, 21}, {17, 21}, {16, 21}};
// {0, -1} matches no version, because v <= -1 fails for every id from 0 up.
constexpr Range kArc[] = {{0, -1},  {0, -1}, {0, -1}, {0, -1},  {0, -1},  {0, -1}, {8, 17},
                          {13, 17}, {8, 17}, {0, -1}, {10, 17}, {17, 17}, {16, 16}};

TEST(Versions, PlatformAvailabilityAndArcTables) {
  for (int p = 0; p < 13; ++p)
    for (int v = 0; v < 22; ++v) {
      EXPECT_EQ(platform_available_in(V(v), P(p)),
                v >= kAvailable[p].first && v <= kAvailable[p].last)
          << "platform " << p << " version " << v;
      EXPECT_EQ(has_autorefcount(V(v), P(p)), v >= kArc[p].first && v <= kArc[p].last)
          << "platform " << p << " version " << v;
    }
  // An unknown platform answers false even when the version is valid.
  EXPECT_FALSE(platform_available_in(V(20), P(13)));
  EXPECT_FALSE(has_autorefcount(V(17), P(13)));
}

TEST(Versions, DisplayAndBdsVersions) {
  EXPECT_EQ(env::display_name(CompilerVersion::Delphi101), "Delphi 10.1");
  EXPECT_EQ(env::bds_version(CompilerVersion::Delphi7), std::nullopt);
  EXPECT_EQ(env::bds_version(CompilerVersion::DelphiXE6), 14);
  EXPECT_EQ(env::bds_version(CompilerVersion::Delphi13), 37);
  EXPECT_EQ(env::name(Platform::iOSSimulatorArm64), "iOSSimulatorArm64");
}

TEST(Versions, BitnessPredicates) {
  EXPECT_TRUE(is_64bit(Platform::Win64x));
  // Win64x has 64-bit pointers, but long stays 32 bits on Windows, so it is not LP64. Code that
  // sizes long must ask is_lp64, not is_64bit.
  EXPECT_FALSE(is_lp64(Platform::Win64x));
  EXPECT_FALSE(is_64bit(Platform::Win32));
  EXPECT_FALSE(is_lp64(Platform::Win32));
  EXPECT_FALSE(is_64bit(Platform::Android32));
  EXPECT_FALSE(is_lp64(Platform::Android32));
  EXPECT_TRUE(is_lp64(Platform::Linux64));
  EXPECT_TRUE(is_lp64(Platform::iOSSimulatorArm64));
  EXPECT_FALSE(is_64bit(P(13)));
}

} // namespace
} // namespace kestrine::types
