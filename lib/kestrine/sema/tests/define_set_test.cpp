/*
 * Checks that DefineSet names match without regard to case and that changing a copy leaves its
 * source untouched, including when the source is an empty set.
 */
#include "kestrine/sema/define_set.h"

#include <gtest/gtest.h>

namespace kestrine {
namespace {

TEST(DefineSet, CopiesAreIndependentAfterAChange) {
  DefineSet a;
  a.insert("Debug");
  DefineSet b = a; // shares the names
  b.insert("Release");
  b.remove("DEBUG");
  EXPECT_TRUE(a.contains("debug"));
  EXPECT_FALSE(a.contains("Release"));
  EXPECT_FALSE(b.contains("Debug"));
  EXPECT_TRUE(b.contains("RELEASE"));
  DefineSet empty;
  DefineSet c = empty;
  c.insert("X");
  EXPECT_FALSE(empty.contains("X"));
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(c.size(), 1u);
}

} // namespace
} // namespace kestrine
