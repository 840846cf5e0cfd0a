/*
 * Compares the literal writer's output with exact strings, samples the two character predicates,
 * and looks operators up by name and by kind in both tables. The last test asks for the
 * internal-name table from two threads and expects the same object.
 */
#include <gtest/gtest.h>

#include <thread>

#include "kestrine/utils/operator_names.h"
#include "kestrine/utils/pascal_literal.h"

namespace kestrine {
namespace {

std::string literal(std::string_view text) {
  std::string out;
  write_pascal_string_literal(text, out);
  return out;
}

TEST(PascalLiteral, QuotedRunsAndCodes) {
  // The escapes are raw UTF-8 bytes: D9 A3 is U+0663, an Arabic digit, which stays quoted. In the
  // last row both quotes are doubled inside the enclosing pair, making six.
  struct Case {
    std::string_view text, expected;
  } cases[] = {
      {"", "''"},
      {"It's", "'It''s'"},
      {"\n", "#$0A"},
      {"a\tb", "'a'#$09'b'"},
      {"\rx\n", "#$0D'x'#$0A"},
      {"caf\xC3\xA9 \xD9\xA3", "'caf\xC3\xA9 \xD9\xA3'"},
      {"\xE2\x82\xAC", "#$20AC"},
      {"\xC2\xA0", "#$A0"},
      {"a\xF0\x9F\x98\x80", "'a'#$D83D#$DE00"},
      {"\x7F", "#$7F"},
      {"x\xFFy", "'x'#$FF'y'"},
      {"''", "''''''"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(literal(c.text), c.expected) << c.text;
}

TEST(PascalLiteral, CharacterClasses) {
  EXPECT_TRUE(is_literal_char(U' '));
  // The quote counts as a literal character although it must be doubled, which is why the writer
  // tests for it separately.
  EXPECT_TRUE(is_literal_char(U'\''));
  EXPECT_FALSE(is_literal_char(0x1F));
  EXPECT_TRUE(is_literal_char(0x4E00));
  EXPECT_TRUE(is_literal_char(0x2160));  // Roman numeral one, Nl
  EXPECT_FALSE(is_literal_char(0x00B7)); // middle dot, Po
  EXPECT_FALSE(is_literal_char(0xE000));
  EXPECT_FALSE(is_literal_char(0x0378));

  // U+0870 was added in Unicode 14.0 and U+0CF3, below, in 15.0, so the pair pins the table's
  // Unicode version.
  for (char16_t c : {u'\u0020', u'\u4E00', u'\u0041', u'\u0870', u'\uFFFD'})
    EXPECT_TRUE(is_printable_wide_char(c)) << unsigned(c);
  for (char16_t c : {u'\u00A0', u'\u00AD', u'\u2028', u'\u2029', u'\u200B', u'\uFEFF', u'\uE000',
                     u'\u0378', u'\u0CF3', u'\u3000', u'\u007F'})
    EXPECT_FALSE(is_printable_wide_char(c)) << unsigned(c);
  // A lone surrogate (Cs) and a noncharacter (Cn).
  EXPECT_FALSE(is_printable_wide_char(0xD800));
  EXPECT_FALSE(is_printable_wide_char(0xFFFF));
}

TEST(OperatorNames, LookupIgnoresAsciiCase) {
  // insert drops a name that is already there, so a full count also shows that no two rows differ
  // only in case.
  EXPECT_EQ(operator_names().size(), 36u);
  EXPECT_EQ(operator_internal_names().size(), 36u);
  for (auto name : {"add", "ADD", "Add"})
    EXPECT_EQ(operator_names().find(name), OperatorKind::Add);
  EXPECT_EQ(operator_internal_names().find("&OP_ADDITION"), OperatorKind::Add);
  // The leading '&' is part of the internal name, so leaving it out finds nothing.
  EXPECT_EQ(operator_internal_names().find("op_Addition"), OperatorKind::None);
  EXPECT_EQ(operator_internal_names().find("Addition"), OperatorKind::None);
  EXPECT_EQ(operator_names().find("LogicalXor"), OperatorKind::LogicalXor);
  // Pins the enum's numbering, which the row order of the name table depends on.
  EXPECT_EQ(static_cast<int>(OperatorKind::LogicalXor), 26);
  EXPECT_EQ(operator_internal_names().find("&op_ExclusiveOr"), OperatorKind::LogicalXor);
  EXPECT_EQ(operator_internal_names().find("&op_LogicalXor"), OperatorKind::None);
  EXPECT_EQ(operator_names().find("Negative"), OperatorKind::Negative);
  EXPECT_EQ(operator_internal_names().find("&op_UnaryNegation"), OperatorKind::Negative);
  EXPECT_EQ(operator_internal_names().find("&op_Increment"), OperatorKind::Inc);
  // Only ASCII is folded and accents are not stripped, so this does not match "Add".
  EXPECT_EQ(operator_names().find("Ädd"), OperatorKind::None);
  // Every row maps back to its own kind in both tables.
  for (size_t k = 0; k < kOperatorKindCount; ++k) {
    auto kind = static_cast<OperatorKind>(k);
    EXPECT_EQ(operator_names().find(operator_declared_name(kind)), kind);
    EXPECT_EQ(operator_internal_names().find(operator_internal_name(kind)), kind);
  }
}

TEST(OperatorNames, TablesAreBuiltOnce) {
  const OperatorNameTable *seen[2] = {};
  // Each thread writes its own element, and the joins come before the reads, so seen needs no
  // lock.
  std::thread a([&] { seen[0] = &operator_internal_names(); });
  std::thread b([&] { seen[1] = &operator_internal_names(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0]->size(), 36u);
}

} // namespace
} // namespace kestrine
