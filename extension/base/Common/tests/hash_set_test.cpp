// The hash set the theming and the structure view keep their items in.
#include "corvane/collections/hash_set.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "support/ascii.h"

namespace corvane::collections {
namespace {

// Exercises THashSet with plain values and with a caller's own hash and equality. Add answers
// whether the item was new, and Remove of an absent item leaves the count alone. The last test
// supplies functors that ignore case, and these then decide what Add, Contains and Remove treat as
// the same item.
TEST(HashSet, AddRemoveContains) {
  THashSet<std::string> set;
  EXPECT_TRUE(set.Add("System.Classes"));
  EXPECT_FALSE(set.Add("System.Classes"));
  EXPECT_TRUE(set.Add("System.SysUtils"));
  EXPECT_EQ(set.Count(), 2u);
  EXPECT_TRUE(set.Contains("System.SysUtils"));
  set.Remove("System.SysUtils");
  set.Remove("Not.There");
  EXPECT_FALSE(set.Contains("System.SysUtils"));
  EXPECT_EQ(set.Count(), 1u);
  EXPECT_TRUE(set.Add("System.SysUtils")); // present again after removal
}

TEST(HashSet, ToArrayIsTheEnumerationOrder) {
  THashSet<int> set;
  for (int i = 0; i < 100; ++i)
    set.Add(i * 7919);
  // Taken before the sort, because the comparison with ToArray is about order; the sorted copy
  // then serves to check the content.
  std::vector<int> enumerated(set.begin(), set.end());
  EXPECT_EQ(set.ToArray(), enumerated);
  std::sort(enumerated.begin(), enumerated.end());
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(enumerated[i], i * 7919);
}

struct IgnoreCaseHash {
  size_t operator()(const std::string &s) const {
    std::string lower = s;
    for (char &c : lower)
      c = kestrine::ascii_lower(c);
    // Hashes the lowered copy, so names that IgnoreCaseEq calls equal, such as Unit1 and UNIT1,
    // also hash alike; otherwise a lookup could miss them.
    return absl::Hash<std::string>()(lower);
  }
};
struct IgnoreCaseEq {
  bool operator()(const std::string &a, const std::string &b) const {
    return kestrine::ascii_iequals(a, b);
  }
};

TEST(HashSet, GivenComparer) {
  THashSet<std::string, IgnoreCaseHash, IgnoreCaseEq> set{IgnoreCaseHash(), IgnoreCaseEq()};
  EXPECT_TRUE(set.Add("Unit1"));
  EXPECT_FALSE(set.Add("UNIT1"));
  EXPECT_TRUE(set.Contains("unit1"));
  set.Remove("uNiT1");
  EXPECT_EQ(set.Count(), 0u);
}

} // namespace
} // namespace corvane::collections
