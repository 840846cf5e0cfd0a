/*
 * Builds small maps by hand and checks the positions given out, the way back to files and offsets,
 * and the refusals at the edges of the position space. Expected values are written as literal
 * positions, so a change in region layout shows up here.
 */
#include <gtest/gtest.h>

#include "kestrine/source/source_map.h"

namespace kestrine {
namespace {

// Arbitrary distinct ids; no file contents are needed, since a map works on lengths alone.
constexpr SourceFile kMain{1};
constexpr SourceFile kIncA{2};
constexpr SourceFile kIncB{3};

TEST(SourceMapTest, MainFilePositions) {
  SourceMap map(kMain);
  EXPECT_EQ(map.main_file(), kMain);
  EXPECT_EQ(map.resolve_offset(1), (FileOffset{kMain, 0}));
  // The last main-file position; one more would be the first include position.
  EXPECT_EQ(map.resolve_offset(0x80000000u), (FileOffset{kMain, 0x7FFFFFFFu}));
  EXPECT_EQ(map.resolve_range(11, 4), (FileLoc{kMain, 10, 4}));
  EXPECT_EQ(map.resolve_span({11, 4}), (FileLoc{kMain, 10, 4}));
}

TEST(SourceMapTest, IncludeRegions) {
  SourceMap map(kMain);
  auto a = map.add_region(kIncA, 100, 20, 12);
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, 0x80000001u);
  auto b = map.add_region(kIncB, 0, *a + 5, 9); // an empty file still has its end position
  ASSERT_TRUE(b);
  // 0x80000001 + 100 + 1: the text's bytes and its end position.
  EXPECT_EQ(*b, 0x80000066u);
  auto a2 = map.add_region(kIncA, 100, 40, 12); // included again: a region of its own
  ASSERT_TRUE(a2);
  // Only one further on, as the empty file took a single position.
  EXPECT_EQ(*a2, 0x80000067u);

  ASSERT_EQ(map.regions().size(), 3u);
  const IncludeRegion &first = map.regions()[0];
  EXPECT_EQ(first.end, 0x80000065u);
  EXPECT_EQ(first.directive_pos, 20u);
  EXPECT_EQ(first.directive_length, 12u);
  EXPECT_EQ(first.flags, 0);

  // Covers the first and last position of each region, where an off-by-one would land in a
  // neighbour. 0x80000065 still belongs to the first file, and 0x80000066 is the empty file's only
  // position.
  struct Case {
    SourcePos pos;
    FileOffset expected;
  } cases[] = {
      {0x80000001u, {kIncA, 0}}, {0x80000065u, {kIncA, 100}}, {0x80000066u, {kIncB, 0}},
      {0x80000067u, {kIncA, 0}}, {0x800000CBu, {kIncA, 100}}, {5, {kMain, 4}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(map.resolve_offset(c.pos), c.expected) << c.pos;
}

TEST(SourceMapTest, RangeToSpan) {
  SourceMap map(kMain);
  SourcePos base = *map.add_region(kIncA, 100, 20, 12);
  EXPECT_EQ(map.range_to_span({11, 15}), (TextSpan{11, 4}));
  EXPECT_EQ(map.range_to_span({base + 3, base + 10}), (TextSpan{base + 3, 7}));
  // From the main file into the included one: no single file, start 0.
  EXPECT_EQ(map.range_to_span({11, base + 30}).start, 0u);
  EXPECT_EQ((TextSpan{11, 4}).to_range(), (SourceRange{11, 15}));
}

TEST(SourceMapTest, RegionsThatDoNotFitAreRefused) {
  SourceMap map(kMain);
  // 2^32 is refused by the length alone; the map stays empty, so the next region still starts at
  // 0x80000001.
  EXPECT_FALSE(map.add_region(kIncA, uint64_t{1} << 32, 1, 1));
  // 0x80000001 + 0x7FFFFFFE = 0xFFFFFFFF: the last position of the space.
  auto last = map.add_region(kIncA, 0x7FFFFFFEu, 1, 1);
  ASSERT_TRUE(last);
  EXPECT_EQ(map.resolve_offset(UINT32_MAX), (FileOffset{kIncA, 0x7FFFFFFEu}));
  // The space is used up, so even an empty file has no room for its end position.
  auto none = map.add_region(kIncB, 0, 1, 1);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().display(),
            "included text of 0 bytes does not fit in the unit's position space");
  // The refused calls added no region.
  EXPECT_EQ(map.regions().size(), 1u);
}

TEST(SourceMapDeathTest, UnknownPositionsStop) {
  SourceMap map(kMain);
  map.add_region(kIncA, 10, 1, 1).value();
  EXPECT_DEATH(map.resolve_offset(0), "outside the unit's source map");
  // The region ends at 0x80000001 + 10 = 0x8000000B, so this lies two past it.
  EXPECT_DEATH(map.resolve_offset(0x8000000Du), "outside the unit's source map");
}

} // namespace
} // namespace kestrine
