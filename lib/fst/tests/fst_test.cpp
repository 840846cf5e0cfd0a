/*
 * Tests the builder and the map on hand-picked entries and on damaged buffers. Valid entries are
 * built, opened and read back both by lookup and by full enumeration. The corruption tests start
 * from a good buffer, change it, and usually recompute the checksum, so that `open` gets past the
 * hash and has to find the structural fault itself.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fst/builder.h"
#include "fst/map.h"
#include "test_support.h"

namespace fst {
namespace {

using namespace std::string_literals;
using testing::build_bytes;
using testing::build_map;
using testing::collect;
using testing::Entries;

// `entries` must be sorted and free of duplicates, because enumeration is compared with it element
// by element.
struct BuildCase {
  const char *name;
  Entries entries; // sorted
  std::vector<std::string> absent;
};

TEST(FstMap, BuildLookupEnumerate) {
  // The s suffix keeps zero bytes that a plain literal would end at. Absent keys fail in two ways:
  // for "key", the lookup of "ke" ends on a node that is not final, while "kex" finds no arc.
  const BuildCase cases[] = {
      {"empty map", {}, {"", "a"}},
      {"one key", {{"key", 42}}, {"", "k", "ke", "keys", "kex"}},
      {"empty key alone", {{"", 7}}, {"a", "\0"s}},
      {"empty key first", {{"", 1}, {"a", 2}, {"b", 3}}, {"c", "ab"}},
      {"shared prefixes",
       {{"a", 1}, {"ab", 2}, {"abc", 3}, {"abd", 4}, {"b", 5}},
       {"abe", "abcd", "ac", "ba"}},
      {"shared suffixes",
       {{"bating", 1}, {"dating", 1}, {"rating", 1}, {"sating", 2}},
       {"ating", "rat", "xating", "ratings"}},
      {"zero and 0xFF bytes",
       {{"\0"s, 1}, {"\0\0"s, 2}, {"a\0b"s, 3}, {"a\xff"s, 4}, {"\xff"s, 5}, {"\xff\xff\xff"s, 6}},
       {"a", "\xff\xff"s, "a\0"s, "\0\0\0"s}},
      {"large values",
       {{"a", UINT64_MAX}, {"b", UINT64_MAX - 1}, {"c", 0}, {"d", 1ull << 63}, {"e", UINT64_MAX}},
       {"f"}},
      // Outputs move down the path when a later key's value is smaller.
      {"outputs pushed down",
       {{"ab", 100}, {"abc", 3}, {"abd", 1000}, {"abde", 2}, {"ac", 0}, {"b", UINT64_MAX}},
       {"a", "abdf"}},
  };
  for (const BuildCase &c : cases) {
    SCOPED_TRACE(c.name);
    const Map map = build_map(c.entries);
    EXPECT_EQ(map.size(), c.entries.size());
    for (const auto &[key, value] : c.entries)
      EXPECT_EQ(map.get(key), value) << key;
    for (const std::string &key : c.absent)
      EXPECT_FALSE(map.contains(key)) << key;
    EXPECT_EQ(collect(map.keys()), c.entries);
  }
}

TEST(FstMap, DefaultIsEmpty) {
  const Map map;
  EXPECT_TRUE(map.empty());
  // The root of an empty map is not final, so even the empty key is missing.
  EXPECT_FALSE(map.contains(""));
  EXPECT_TRUE(collect(map.keys()).empty());
}

TEST(FstMap, SharesSuffixes) {
  // 256 keys that differ in their first byte and share a 200-byte tail: the tail is
  // stored once.
  const std::string tail(200, 'x');
  Entries entries;
  // Keys compare as unsigned bytes, so counting b up to 255 gives sorted keys even where char is
  // signed. The root ends up with 256 arcs, the most a node can have, stored as 255.
  for (int b = 0; b < 256; ++b)
    entries.emplace_back(std::string(1, char(b)) + tail, 0);
  const std::vector<uint8_t> bytes = build_bytes(entries);
  // The raw keys take 256 * 201 = 51456 bytes, so this bound can only hold if the tail is shared.
  EXPECT_LT(bytes.size(), 2000u);
  Map map;
  ASSERT_EQ(Map::open(bytes, map), Status::ok);
  EXPECT_EQ(map.size(), 256u);
  EXPECT_EQ(collect(map.keys()), entries);
}

TEST(FstBuilder, RejectsKeysOutOfOrder) {
  struct Case {
    std::string previous, next;
    Status expected;
  };
  // Keys are ordered by unsigned bytes, with a prefix before its extensions; equal keys have a
  // status of their own.
  const Case cases[] = {
      {"b", "a", Status::key_out_of_order},
      {"ab", "a", Status::key_out_of_order},
      {"a", "", Status::key_out_of_order},
      {"\xff"s, "\x7f"s, Status::key_out_of_order}, // bytes compare unsigned
      {"a", "a", Status::duplicate_key},
      {"", "", Status::duplicate_key},
      {"\x7f"s, "\x80"s, Status::ok},
      {"a", "a\0"s, Status::ok},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.previous + " then " + c.next);
    Builder b(16);
    ASSERT_EQ(b.insert(c.previous, 1), Status::ok);
    EXPECT_EQ(b.insert(c.next, 2), c.expected);
    // A rejected insert leaves the builder usable.
    ASSERT_EQ(b.insert("\xff\xff\xff\xff"s, 3), Status::ok);
    Map map;
    ASSERT_EQ(Map::open(b.finish(), map), Status::ok);
    // The closing key sorts after all keys in the table, so it is always accepted: two keys remain
    // after a rejection, three otherwise.
    EXPECT_EQ(map.size(), c.expected == Status::ok ? 3u : 2u);
    // Value 1 also shows that a rejected duplicate did not overwrite the first insert.
    EXPECT_EQ(map.get(c.previous), 1u);
  }
}

TEST(FstBuilder, BuildsAgainAfterFinish) {
  Builder b(64);
  ASSERT_EQ(b.insert("x", 1), Status::ok);
  const std::vector<uint8_t> first = b.finish();
  // "a" sorts before "x", so this insert succeeds only if `finish` forgot the previous key.
  ASSERT_EQ(b.insert("a", 2), Status::ok);
  Map map;
  ASSERT_EQ(Map::open(b.finish(), map), Status::ok);
  EXPECT_EQ(collect(map.keys()), (Entries{{"a", 2}}));
  // Equal entries must give equal bytes, whatever else a builder has been used for.
  EXPECT_EQ(build_bytes({{"x", 1}}), first);
}

// Rewrites the trailing checksum so that a test reaches the structural checks.
void reseal(std::vector<uint8_t> &bytes) {
  uint32_t h = 2166136261u;
  // Writing i + 4 < size, not i < size - 4, avoids unsigned wrap on a short buffer; the loop below
  // still needs at least four bytes.
  for (size_t i = 0; i + 4 < bytes.size(); ++i)
    h = (h ^ bytes[i]) * 16777619u;
  for (int k = 0; k < 4; ++k)
    bytes[bytes.size() - 4 + k] = uint8_t(h >> (8 * k));
}

// Overwrites eight bytes in place, least significant first; at + 8 must not exceed the size.
void put_u64(std::vector<uint8_t> &bytes, size_t at, uint64_t v) {
  for (int k = 0; k < 8; ++k)
    bytes[at + k] = uint8_t(v >> (8 * k));
}

TEST(FstMap, RejectsCorruptBytes) {
  const std::vector<uint8_t> good = build_bytes({{"alpha", 1}, {"alpine", 2}, {"beta", 300}});
  // The root address is at trailer, the key count at trailer + 8 and the checksum at trailer + 16.
  const size_t trailer = good.size() - 20;
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    Status expected;
  };
  std::vector<Case> cases;
  cases.push_back({"no bytes", {}, Status::truncated});
  // 28 bytes are the 8 of the header plus the 20 of the trailer, one short of the minimum because
  // a map has at least one node.
  cases.push_back({"header and trailer only", std::vector<uint8_t>(good.begin(), good.begin() + 28),
                   Status::truncated});
  {
    auto b = good;
    // No reseal is needed, since the magic is compared before the checksum.
    b[0] = 'Q';
    cases.push_back({"magic", b, Status::bad_magic});
  }
  {
    auto b = good;
    b[4] = 2;
    reseal(b);
    cases.push_back({"version", b, Status::bad_magic});
  }
  {
    auto b = good;
    // Left unsealed on purpose, so the stored checksum no longer fits the node area.
    b[9] ^= 0x10;
    cases.push_back({"flipped bit", b, Status::bad_checksum});
  }
  {
    auto b = good;
    // The buffer is still long enough to pass the size check, but the four bytes now read as the
    // checksum start one position too early.
    b.pop_back();
    cases.push_back({"cut short", b, Status::bad_checksum});
  }
  {
    auto b = good;
    // The highest node address is trailer - 1, so this root is just one past the last node.
    put_u64(b, trailer, trailer);
    reseal(b);
    cases.push_back({"root in trailer", b, Status::bad_root});
  }
  {
    auto b = good;
    put_u64(b, trailer, 1ull << 40);
    reseal(b);
    cases.push_back({"root far out", b, Status::bad_root});
  }
  {
    auto b = good;
    // The map holds three keys. The count is compared last, so everything before it must pass.
    put_u64(b, trailer + 8, 4);
    reseal(b);
    cases.push_back({"key count", b, Status::bad_count});
  }
  {
    // A node whose only arc points at itself: header, count, width, input, delta 3.
    std::vector<uint8_t> b(good.begin(), good.begin() + 8);
    // The node fills addresses 8 to 12, so its header is at 12 and its `low` is 8. Delta 3 leads
    // to address 9, which is not below 8, and `check_arcs` refuses it.
    const uint8_t node[] = {3, 'a', 1, 0, 0x41}; // memory order: delta, input, width, count, header
    b.insert(b.end(), std::begin(node), std::end(node));
    b.resize(b.size() + 20);
    put_u64(b, b.size() - 20, 12);
    put_u64(b, b.size() - 12, 1);
    reseal(b);
    cases.push_back({"arc to itself", b, Status::bad_node});
  }
  {
    auto b = good;
    b[trailer - 1] = 0xFF; // root header: reserved bits of a compact node
    reseal(b);
    cases.push_back({"reserved bits", b, Status::bad_node});
  }
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    Map map;
    EXPECT_EQ(Map::open(std::move(c.bytes), map), c.expected);
    // A failed `open` must leave the default map as it was.
    EXPECT_TRUE(map.empty());
  }
}

TEST(FstMap, EveryByteChangeIsCheckedOrHarmless) {
  // Any single-byte change of the node area, resealed, either fails to open or gives a
  // map that can be read completely.
  Entries entries;
  // The size is read before the entry is added, so values run from 0 to 8 * 1000003.
  for (const char *k : {"", "a", "ab", "abc", "b", "ba", "bab", "cab", "zz"})
    entries.emplace_back(k, entries.size() * 1000003);
  const std::vector<uint8_t> good = build_bytes(entries);
  size_t opened = 0;
  for (size_t at = 8; at + 20 < good.size(); ++at) {
    // As header bytes, 0x80 and 0xC0 read as compact nodes, 0x40 as a node with arcs and 0x01 as a
    // final node without arcs, while 0x02 and 0xFF do not decode.
    for (const uint8_t v : {0x00, 0x01, 0x02, 0x40, 0x7F, 0x80, 0xC0, 0xFF}) {
      std::vector<uint8_t> b = good;
      // An unchanged buffer would open and inflate `opened` without testing anything.
      if (b[at] == v)
        continue;
      b[at] = v;
      reseal(b);
      Map map;
      if (Map::open(std::move(b), map) != Status::ok)
        continue;
      ++opened;
      size_t n = 0;
      // Values are not compared with the originals, because a changed output byte can still form a
      // valid map. What must agree are enumeration, lookup and size.
      for (Stream s = map.keys(); s.next(); ++n)
        EXPECT_TRUE(map.contains(s.key()));
      EXPECT_EQ(n, map.size());
    }
  }
  EXPECT_GT(opened, 0u); // changed values and inputs still make maps
}

} // namespace
} // namespace fst
