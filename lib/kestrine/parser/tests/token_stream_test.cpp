/*
 * Checks how the parser takes tokens from its source: where whitespace and comments are attached,
 * what a failed expectation reports, how a parse stops at a cursor or on cancellation, and what
 * lookahead decides without consuming. A ParseRun holds the source text and, where a test needs
 * one, a cursor mode; it either parses in one go or makes a Parser. Tests that step through tokens
 * by hand call read_first_token first, so that there is a current token to ask about, while the
 * guarded parse calls are made straight on a new parser.
 */
#include <gtest/gtest.h>

#include "support/log.h"
#include "parser_test_util.h"

namespace kestrine::testing {
namespace {

// A token's trailing trivia runs up to and including its line end, and what follows belongs to the
// next token. So `// after` sits in the UnitHeading behind the semicolon, while `// own line`
// opens the InterfaceSection.
TEST(TokenStream, LineEndsTrailTheirTokenAndCommentsLeadTheNext) {
  ParseRun run("unit U; // after\n  // own line\ninterface implementation end.");
  ParseResults r = run.parse();
  ASSERT_TRUE(r.tree);
  std::string expected = "UnitFile\n"
                         "  UnitHeading\n"
                         "    Unit 'unit'\n"
                         "    Whitespace ' '\n"
                         "    QualifiedName\n"
                         "      Ident 'U'\n"
                         "    Semicolon ';'\n"
                         "    Whitespace ' '\n"
                         "    LineComment '// after'\n"
                         "    EndOfLine(Lf) '\\n'\n"
                         "  InterfaceSection\n"
                         "    Whitespace '  '\n"
                         "    LineComment '// own line'\n"
                         "    EndOfLine(Lf) '\\n'\n"
                         "    Interface 'interface'\n"
                         "    Whitespace ' '\n"
                         "  ImplementationSection\n"
                         "    Implementation 'implementation'\n";
  // Compares just the start of the dump; nodes after the `implementation` token are left open.
  EXPECT_EQ(run.dump(*r.tree, *r.sema.source_map, true).substr(0, expected.size()), expected);
}

TEST(TokenStream, PeekKeepsTriviaOnce) {
  // `end` is peeked past (to see the dot) before it is consumed.
  ParseRun run("unit U; interface implementation end { c } .");
  ParseResults r = run.parse();
  ASSERT_TRUE(r.tree);
  std::string dump = run.dump(*r.tree, *r.sema.source_map, true);
  EXPECT_NE(
      dump.find("  End 'end'\n  Whitespace ' '\n  BlockComment(BlockCommentToken(128)) '{ c }'\n"
                "  Whitespace ' '\n  Dot '.'\n"),
      std::string::npos)
      << dump;
  size_t n = 0;
  // The search resumes one character past the last hit, so a second copy of the comment anywhere
  // in the dump would raise n to 2.
  for (size_t at = dump.find("'{ c }'"); at != std::string::npos; at = dump.find("'{ c }'", at + 1))
    ++n;
  EXPECT_EQ(n, 1u);
}

TEST(TokenStream, BlankLineSplitsDocumentationBlocks) {
  ParseRun run("/// first\n\n  /// second\n  /// third\nunit U; interface implementation end.");
  Parser parser = run.make_parser();
  parser.read_first_token();
  auto block = parser.take_doc_block();
  ASSERT_TRUE(block);
  // From the second `///` through the line end after the third.
  EXPECT_EQ(parser.sema().range_text(block->first, block->second), "/// second\n  /// third\n");
  // Taking the block uses it up, and the cut-off `/// first` is not handed out in its place.
  EXPECT_FALSE(parser.take_doc_block());
}

TEST(TokenStream, ExpectReportsAndDoesNotConsume) {
  struct Case {
    const char *text;
    TokenKind expected;
    const char *message;
  } cases[] = {
      {"Foo", TokenKind::Semicolon, "E2029 'Semicolon' expected but identifier 'Foo' found"},
      {"begin", TokenKind::Semicolon, "E2029 'Semicolon' expected but 'begin' found"},
      {"", TokenKind::End, "E2029 'End' expected but end-of-file found"},
      {"42", TokenKind::Colon, "E2029 'Colon' expected but number found"},
      {"'s'", TokenKind::Colon, "E2029 'Colon' expected but string constant found"},
  };
  for (const Case &c : cases) {
    ParseRun run(c.text);
    Parser parser = run.make_parser();
    parser.read_first_token();
    TokenKind before = parser.current().kind;
    parser.expect(c.expected);
    EXPECT_EQ(parser.current().kind, before) << c.text;
    // Ends the test unless there is exactly one diagnostic, which makes index 0 below valid.
    ASSERT_EQ(parser.sema().diagnostics().size(), 1u) << c.text;
    EXPECT_EQ(parser.sema().diagnostics()[0].diagnostic.message(), c.message);
  }
}

TEST(TokenStream, CompletionStopsWithWhatTheCursorExpects) {
  struct Case {
    const char *text; ///< `|` marks the cursor
    MainSourceKind kind;
    CompletionKind completion;
  } cases[] = {
      {"unit U; interface uses |", MainSourceKind::Unit,
       CompletionKind::unit_ref(UsesKind::Interface)},
      {"program P; uses |", MainSourceKind::Program, CompletionKind::unit_ref(UsesKind::Program)},
      {"|program P;", MainSourceKind::Program,
       CompletionKind::token_class(TokenClass::ProgramOrLibrary)},
      {"package P; |", MainSourceKind::Package,
       CompletionKind::token_class(TokenClass::PackageBody)},
      {"unit U; {$|", MainSourceKind::Unit,
       CompletionKind::of(CompletionKind::Tag::CompilerDirective)},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    // The marker is looked up before it is erased, and its offset is then the cursor in the
    // remaining text: 23 for `unit U; interface uses |`, which is that text's full length, and 0
    // for `|program P;`.
    uint32_t cursor = static_cast<uint32_t>(text.find('|'));
    text.erase(cursor, 1);
    ParseRun run(text);
    run.mode = ParseMode::cursor(KibitzMode::Completion, run.main, cursor);
    Parser parser = run.make_parser();
    GuardedOutcome out = parser.parse_unit_guarded(c.kind);
    ASSERT_EQ(out.kibitz, KibitzMode::Completion) << c.text;
    // The parser is given up as an rvalue here and must not be used again. The ASSERT above makes
    // the dereference of out.kibitz valid.
    Parser::Completion done = std::move(parser).finish_completion(*out.kibitz);
    EXPECT_EQ(done.context.completion_kind, c.completion) << c.text;
  }
}

TEST(TokenStream, QualifiedNamePrefixAtCursor) {
  std::string text = "unit U; interface uses System.";
  ParseRun run(text);
  run.mode =
      ParseMode::cursor(KibitzMode::Completion, run.main, static_cast<uint32_t>(text.size()));
  Parser parser = run.make_parser();
  GuardedOutcome out = parser.parse_unit_guarded(MainSourceKind::Unit);
  ASSERT_EQ(out.kibitz, KibitzMode::Completion);
  // The cursor is at offset 30, just past the dot, and the prefix keeps that dot although no
  // identifier follows it.
  EXPECT_EQ(parser.sema().kibitz_context().qualified_ident_prefix, "System.");
}

// Has no base class, so a guard that caught only std::exception would let it through.
struct Cancelled {};

TEST(TokenStream, CancellationUnwindsThroughTheGuardQuietly) {
  auto sink = std::make_shared<TestLogSink>(Level::Trace);
  set_log_sink(sink);
  ParseRun run("unit U; interface uses A, B, C; implementation end.");
  Parser parser = run.make_parser();
  int checks = 0;
  parser.set_cancel_check([&] {
    // Throws on the third check and on no other. Later checks would pass, so the stop depends on
    // this one exception unwinding the parse.
    if (++checks == 3)
      throw Cancelled{};
  });
  GuardedOutcome out = parser.parse_file_guarded(MainSourceKind::Unit);
  // Uninstalled before the first ASSERT, which returns from the test on failure and would
  // otherwise leave this sink in place for later tests.
  set_log_sink(nullptr);
  ASSERT_TRUE(out.other);
  EXPECT_FALSE(out.kibitz);
  EXPECT_THROW(std::rethrow_exception(out.other), Cancelled);
  // A stop is no crash: nothing at error level.
  for (const auto &record : sink->records())
    EXPECT_NE(record.level, Level::Error) << record.message;
  EXPECT_EQ(sink->count_containing("unwound the parse"), 1u);
}

TEST(TokenStream, CursorTokenAndRelex) {
  ParseRun run("abc def");
  // Offset 3 is the end of `abc`, so a cursor that touches a name from behind still counts as
  // being on it.
  run.mode = ParseMode::cursor(KibitzMode::Hover, run.main, 3);
  Parser parser = run.make_parser();
  parser.read_first_token();
  ParsedIdent name = parser.identifier(IdentMode::Plain);
  EXPECT_EQ(name.name.view(), "abc");
  EXPECT_TRUE(name.at_cursor);
  EXPECT_TRUE(parser.at(TokenKind::Kibitz));
  // The token after the cursor shows up as Kibitz; lexing it again yields the plain identifier
  // `def`.
  parser.relex_current();
  EXPECT_EQ(parser.identifier(IdentMode::Plain).name.view(), "def");
  // The end of the cursor's file is still the cursor token.
  EXPECT_TRUE(parser.at(TokenKind::Kibitz));
}

TEST(TokenStream, LookaheadDecisions) {
  struct Case {
    const char *text;
    // The answers are negative: true means the construct is ruled out. `A.B..C` gives false for
    // not_subrange because it can be a range. `<b) or (c > d)` gives true for not_type_args, so a
    // `>` somewhere ahead is not enough.
    bool not_subrange, not_field_label, not_type_args;
  } cases[] = {
      {"TFoo;", true, true, true},
      {"A.B..C", false, true, true},
      {"Low(X)..High(X)", false, true, true},
      {"-1..5", false, true, true},
      {"Point.X: 1", true, false, true},
      {"<Integer, TList<string>>(x)", true, true, false},
      {"<b) or (c > d)", true, true, true},
      {"< 31", true, true, true},
  };
  for (const Case &c : cases) {
    ParseRun run(c.text);
    Parser parser = run.make_parser();
    parser.read_first_token();
    EXPECT_EQ(parser.is_not_subrange(), c.not_subrange) << c.text;
    EXPECT_EQ(parser.is_not_field_label(), c.not_field_label) << c.text;
    EXPECT_EQ(parser.is_not_type_args(), c.not_type_args) << c.text;
    // The parser's own stream is untouched.
    EXPECT_EQ(parser.current().offset, 0u) << c.text;
  }
}

using ParserDeathTest = ::testing::Test;

TEST(ParserDeathTest, GrammarBugsStop) {
  // The checkpoint is still open when the block ends, and its destruction stops the process.
  // EXPECT_DEATH runs the block in a child process, so the test itself goes on.
  EXPECT_DEATH(
      {
        ParseRun run("unit U;");
        Parser parser = run.make_parser();
        Checkpoint c = parser.start_node(NodeKind::UnitFile);
      },
      "Checkpoint has not been defused");
  // No cursor mode was set on this run, so there is no kibitz to abort.
  EXPECT_DEATH(
      {
        ParseRun run("unit U;");
        Parser parser = run.make_parser();
        parser.kibitz_abort();
      },
      "Expect kibitz mode");
}

} // namespace
} // namespace kestrine::testing
