/*
 * Pins down how comment text is split and stripped, and what is logged when a line lacks its
 * marker. The first test runs a table of inputs; the second swaps in a recording log sink and
 * compares the single event it receives.
 */
#include <memory>

#include <gtest/gtest.h>

#include "kestrine/syntax/doc_comment.h"
#include "support/log.h"

namespace kestrine {
namespace {

TEST(DocCommentTest, Text) {
  struct Case {
    const char *text;
    // Null means that the comment must be refused.
    const char *expected;
  } cases[] = {
      {"/// a\n/// b", "a\nb"},
      {"/// a\n///b", " a\nb"},
      {"///\n/// x", "\nx"},
      {"/// a\r\n/// b\r\n", "a\nb"},
      {"", ""},
      {"///", ""},
      {"/// <summary>x</summary>", "<summary>x</summary>"},
      {"///  indented\n/// b", " indented\nb"},
      {"/// a\n\n/// b", nullptr},  // an empty line is no comment line
      {"/// a\r/// b", "a\r/// b"}, // a lone "\r" does not split
  };
  for (const Case &c : cases) {
    auto text = doc_comment_text(c.text);
    if (c.expected) {
      // Stops the test here, since the next line reads the optional's value.
      ASSERT_TRUE(text) << c.text;
      EXPECT_EQ(*text, c.expected) << c.text;
    } else {
      EXPECT_FALSE(text) << c.text;
    }
  }
}

TEST(DocCommentTest, MalformedCommentLogsOneError) {
  auto sink = std::make_shared<TestLogSink>();
  set_log_sink(sink);
  EXPECT_EQ(doc_comment_text("/// ok\n// a\t\"q\""), std::nullopt);
  // Reset ahead of the ASSERT below, which would leave the test early with the sink still set.
  set_log_sink(nullptr);
  auto records = sink->records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, Level::Error);
  EXPECT_EQ(records[0].target, "kestrine_syntax::utils");
  EXPECT_EQ(records[0].message,
            "Each line of doc comment must start with `///`. text: \"/// ok\\n// a\\t\\\"q\\\"\"");
}

} // namespace
} // namespace kestrine
