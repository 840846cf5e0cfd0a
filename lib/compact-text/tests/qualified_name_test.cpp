/*
 * Compares pairs of an optional qualifier and a name through Q::cmp and checks the strong
 * ordering. The rows treat a pair as its joined text, with ASCII letters folded and other bytes
 * compared as they are. The last test makes the same pairs from CompactText objects.
 */
#include "compact_text/qualified_name.h"

#include <optional>

#include <gtest/gtest.h>

namespace compact_text {
namespace {

using std::nullopt;
using Q = QualifiedNameChars;

struct Case {
  Q a;
  Q b;
  std::strong_ordering expected;
  const char *why;
};

TEST(QualifiedNameChars, Order) {
  // The underscore is 0x5F: it sorts before a folded 'b' (0x62) but would sort after 'B' (0x42),
  // so that row fixes folding to lower case. In the last row 0x80 must exceed 0x7F, which signed
  // chars would reverse.
  const Case cases[] = {
      {{"System", "SysUtils"},
       {nullopt, "system.sysutils"},
       std::strong_ordering::equal,
       "folded join"},
      {{"System", "SysUtils"}, {"SYSTEM", "SYSUTILS"}, std::strong_ordering::equal, "ASCII case"},
      {{nullopt, "A_B"}, {nullopt, "AB"}, std::strong_ordering::less, "underscore vs folded b"},
      {{"", "X"}, {nullopt, "X"}, std::strong_ordering::less, "empty qualifier reads as '.'"},
      {{nullopt, "Sys"}, {nullopt, "SysUtils"}, std::strong_ordering::less, "proper prefix first"},
      {{nullopt, "SysUtils"}, {nullopt, "Sys"}, std::strong_ordering::greater, "longer after"},
      {{nullopt, "Sys"}, {"Sys", ""}, std::strong_ordering::less, "pending '.' counts"},
      {{nullopt, "\xC3\xA9"},
       {nullopt, "\xC3\x89"},
       std::strong_ordering::greater,
       "non-ASCII case"},
      {{nullopt, "\xC3\xA9t\xC3\xA9"},
       {nullopt, "\xC3\xA9T\xC3\xA9"},
       std::strong_ordering::equal,
       "mixed"},
      {{nullopt, ""}, {nullopt, ""}, std::strong_ordering::equal, "both empty"},
      {{nullopt, "a\x80"}, {nullopt, "a\x7F"}, std::strong_ordering::greater, "unsigned bytes"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Q::cmp(c.a, c.b), c.expected) << c.why;
  }
}

TEST(QualifiedNameChars, FromCompactTexts) {
  CompactText q("Acme"), n("Shapes");
  // A null qualifier pointer stands for no qualifier, so the dot inside the second name has to
  // match the implied one.
  EXPECT_EQ(Q::cmp(Q(&q, n), Q(nullptr, CompactText("ACME.SHAPES"))), std::strong_ordering::equal);
}

} // namespace
} // namespace compact_text
