/*
 * Feeds single words and one dotted name to the parser and checks the name text, range and
 * diagnostics that come back. Each test takes a Parser from a ParseRun and reads the first token
 * before it calls a name routine, which starts at the current token. What counts as a name depends
 * on the mode: `type` is refused as Plain but taken as Member.
 */
#include <gtest/gtest.h>

#include "parser_test_util.h"

namespace kestrine::testing {
namespace {

TEST(Names, IdentifierModes) {
  struct Case {
    const char *text;
    IdentMode mode;
    const char *name; ///< nullptr: not accepted
    const char *message = "";
  } cases[] = {
      {"Foo", IdentMode::Plain, "Foo"},
      {"&begin", IdentMode::Plain, "begin"},
      {"override", IdentMode::Plain, "override"}, // a directive word is a name
      {"type", IdentMode::Plain, nullptr, "E2029 Identifier expected but 'type' found"},
      {"type", IdentMode::Member, "type"},
      {"10", IdentMode::Label, "10"},
      {"10", IdentMode::Plain, nullptr, "E2029 Identifier expected but number found"},
      {"in", IdentMode::Operator, "in"},
      {";", IdentMode::Operator, nullptr, "E2029 Operator Name expected but ';' found"},
      {";", IdentMode::Label, nullptr, "E2029 Identifier or number expected but ';' found"},
  };
  for (const Case &c : cases) {
    ParseRun run(c.text);
    Parser parser = run.make_parser();
    parser.read_first_token();
    SourcePos start = parser.current().start;
    ParsedIdent id = parser.identifier(c.mode);
    if (c.name) {
      EXPECT_EQ(id.name.view(), c.name) << c.text;
      EXPECT_EQ(id.range.start, start) << c.text;
      EXPECT_TRUE(parser.sema().diagnostics().empty()) << c.text;
    } else {
      EXPECT_TRUE(id.name.empty()) << c.text;
      // A refused word gives an empty name and a zero-length range, and stays the current token.
      EXPECT_EQ(id.range.length, 0u) << c.text;
      ASSERT_EQ(parser.sema().diagnostics().size(), 1u) << c.text;
      EXPECT_EQ(parser.sema().diagnostics()[0].diagnostic.message(), c.message);
      EXPECT_EQ(parser.current().start, start) << "nothing consumed: " << c.text;
    }
  }
}

TEST(Names, QualifiedNameTextAndRange) {
  ParseRun run("System . &Type.SysUtils;");
  Parser parser = run.make_parser();
  parser.read_first_token();
  QualifiedIdent q = parser.qualified_name(CompletionKind::of(CompletionKind::Tag::UnitName));
  // Spaces and the `&` are dropped from the text but still counted in the range. Positions start
  // at 1, so SysUtils fills 16 to 23 and the end is 24.
  EXPECT_EQ(q.value_text.view(), "System.Type.SysUtils");
  EXPECT_EQ(q.range.start, 1u);
  EXPECT_EQ(q.range.end, 24u); // just past SysUtils
  EXPECT_FALSE(q.kibitz);
  EXPECT_TRUE(parser.at(TokenKind::Semicolon));
}

} // namespace
} // namespace kestrine::testing
