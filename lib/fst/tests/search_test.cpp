/*
 * Checks what searches over a finished map return, and how several searches merge into one ordered
 * walk. Three of the tests share one sorted table: they build a map from it, search it with an
 * automaton, drain the stream into a vector and compare that with a literal list, so key order is
 * checked along with membership. The union tests merge streams and look at the values and stream
 * indexes given for a key.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fst/automaton.h"
#include "fst/map.h"
#include "fst/union.h"
#include "test_support.h"

namespace fst {
namespace {

using namespace std::string_literals;
using testing::build_map;
using testing::collect;
using testing::Entries;

std::vector<std::string> keys_of(Stream s) {
  std::vector<std::string> out;
  while (s.next())
    out.emplace_back(s.key());
  return out;
}

// Keys stand in byte order, as build_map expects: capitals before small letters, and 0xC3 after
// the ASCII letters, so the accented key follows listbox. Its literal is split because the hex
// escape would otherwise take the b as another digit.
const Entries &symbols() {
  static const Entries entries = {
      {"", 0},
      {"TListBox", 1},
      {"label", 2},
      {"lb", 3},
      {"list", 4},
      {"listbox", 5},
      {"l\xc3\xa9"
       "b",
       6},
      {"system", 7},
      {"system.sysutils", 8},
      {"sysutils", 9},
      {"zlb", 10},
  };
  return entries;
}

TEST(FstSearch, ExactKey) {
  const Map map = build_map(symbols());
  struct Case {
    std::string key;
    Entries expected;
  };
  // The near misses matter: lis is a proper prefix of a key and listboxes runs past one, and
  // neither may match.
  const Case cases[] = {
      {"list", {{"list", 4}}},
      {"", {{"", 0}}},
      {"TListBox", {{"TListBox", 1}}},
      {"tlistbox", {}}, // byte for byte
      {"lis", {}},
      {"listboxes", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    const ExactKey a(c.key);
    EXPECT_EQ(collect(map.search(a)), c.expected);
  }
}

TEST(FstSearch, StartsWith) {
  const Map map = build_map(symbols());
  const StartsWith sys("sys");
  EXPECT_EQ(keys_of(map.search(sys)),
            (std::vector<std::string>{"system", "system.sysutils", "sysutils"}));
  const StartsWith all("");
  EXPECT_EQ(keys_of(map.search(all)).size(), symbols().size());
  const StartsWith none("q");
  EXPECT_TRUE(keys_of(map.search(none)).empty());
}

TEST(FstSearch, IgnoreCaseSubsequence) {
  const Map map = build_map(symbols());
  struct Case {
    std::string query;
    std::vector<std::string> expected;
  };
  // A subsequence may skip bytes but not reorder them: tlb fits TListBox through T, L and B,
  // whereas listbox has no l after its t. The accented capital fails because 0x89 differs from
  // 0xA9, although L still matches l.
  const Case cases[] = {
      {"lb",
       {"TListBox", "label", "lb", "listbox",
        "l\xc3\xa9"
        "b",
        "zlb"}},
      {"LB",
       {"TListBox", "label", "lb", "listbox",
        "l\xc3\xa9"
        "b",
        "zlb"}},
      {"tlb", {"TListBox"}},
      {"sys.sys", {"system.sysutils"}},
      {"l\xc3\xa9",
       {"l\xc3\xa9"
        "b"}}, // non-ASCII bytes compare exactly
      {"L\xc3\x89", {}},
      {"xyz", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.query);
    const IgnoreCaseSubsequence a(c.query);
    EXPECT_EQ(keys_of(map.search(a)), c.expected);
  }
  const IgnoreCaseSubsequence empty("");
  EXPECT_EQ(collect(map.search(empty)), symbols());
}

TEST(FstSearch, StreamOutlivesItsMap) {
  const IgnoreCaseSubsequence q("b");
  // The map is a temporary destroyed at the end of this statement, so the stream is read after its
  // map is gone; q stays alive throughout.
  Stream s = build_map({{"ab", 1}, {"b", 2}, {"c", 3}}).search(q);
  EXPECT_EQ(collect(std::move(s)), (Entries{{"ab", 1}, {"b", 2}}));
}

TEST(FstUnion, YieldsEachKeyOnceLowestStreamFirst) {
  const Map m0 = build_map({{"a", 1}, {"c", 2}, {"d", 3}});
  // An empty map still takes up stream index 1, so values from m2 and m3 must carry 2 and 3.
  const Map m1;
  const Map m2 = build_map({{"b", 5}, {"c", 6}, {"d", 7}, {"e", 8}});
  const Map m3 = build_map({{"c", 9}, {"e", 10}});
  const AlwaysMatch all;
  std::vector<Stream> streams;
  for (const Map *m : {&m0, &m1, &m2, &m3})
    streams.push_back(m->search(all));
  Union u(std::move(streams));
  struct Row {
    std::string key;
    std::vector<IndexedValue> values;
    bool operator==(const Row &) const = default;
  };
  std::vector<Row> rows;
  while (u.next())
    rows.push_back({std::string(u.key()), {u.values().begin(), u.values().end()}});
  const std::vector<Row> expected = {
      {"a", {{0, 1}}},         {"b", {{2, 5}}},          {"c", {{0, 2}, {2, 6}, {3, 9}}},
      {"d", {{0, 3}, {2, 7}}}, {"e", {{2, 8}, {3, 10}}},
  };
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_TRUE(rows[i] == expected[i]) << rows[i].key;
  EXPECT_FALSE(u.next());
}

TEST(FstUnion, FiltersEachStreamAndHandlesNone) {
  const Map a = build_map({{"TList", 1}, {"TStrings", 2}});
  const Map b = build_map({{"list", 3}, {"tlist", 4}});
  const IgnoreCaseSubsequence q("tl");
  std::vector<Stream> streams;
  // b goes in first and so has index 0, yet TList from index 1 comes out first: key order decides,
  // and case variants stay separate keys. The key list drops out, having no l after its t.
  streams.push_back(b.search(q));
  streams.push_back(a.search(q));
  Union u(std::move(streams));
  std::vector<std::pair<std::string, size_t>> seen;
  while (u.next())
    for (const IndexedValue &v : u.values())
      seen.emplace_back(std::string(u.key()), v.index);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, size_t>>{{"TList", 1}, {"tlist", 0}}));

  Union none({});
  EXPECT_FALSE(none.next());
}

} // namespace
} // namespace fst
