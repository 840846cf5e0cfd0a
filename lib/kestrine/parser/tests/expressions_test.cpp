/*
 * Parses single expressions through `ExprRun` and checks them from three sides: the constant
 * value, the dumped tree and the diagnostics. Values show precedence in a compact way, while tree
 * dumps show which node owns which token. `ParseMode::plain` is passed where the constant value or
 * the editor parse matters; the tests of trees and errors use the default mode of `ExprRun`.
 */
#include <gtest/gtest.h>

#include "parser_test_util.h"

namespace kestrine::testing {
namespace {

using K = ConstValue::Kind;

// Most texts are chosen so that a wrong grouping gives another value. `2 - 3 - 4` is -5 from the
// left and would be 3 from the right; `1 shl 4 or 1` is 16 or 1 = 17 and would be 32 if `or` bound
// tighter; `not False and False` would be True if `not` covered the whole rest.
TEST(Expressions, PrecedenceAndAssociativityShowInTheValues) {
  struct Case {
    const char *text;
    ConstValue value;
  } cases[] = {
      {"1 + 2 * 3", ConstValue::integer(7)},
      {"2 - 3 - 4", ConstValue::integer(-5)},
      {"-2 * 3", ConstValue::integer(-6)},
      {"(1 + 2) * 3", ConstValue::integer(9)},
      {"1 = 1 and 0", ConstValue::boolean(false)}, // 1 = (1 and 0)
      {"not False and False", ConstValue::boolean(false)},
      {"7 div 2 mod 2", ConstValue::integer(1)},
      {"1 shl 4 or 1", ConstValue::integer(17)},
      {"'a' + 'b' = 'ab'", ConstValue::boolean(true)},
      {"CompilerVersion >= 35.0", ConstValue::boolean(true)},
      {"Integer(65) + 1", ConstValue::integer(66)},
  };
  for (const Case &c : cases) {
    ExprRun run(c.text, ParseMode::plain(false));
    EXPECT_EQ(run.diagnostics(), "") << c.text;
    // Without this check a parse that stopped early could go unnoticed, for instance one that took
    // a leading part of the text and left the rest.
    EXPECT_FALSE(run.left_over) << c.text;
    // An expression without a constant value has nothing to dereference in the next line. The
    // ASSERT leaves the whole test, so the cases after it don't run either.
    ASSERT_TRUE(run.expr.value.value) << c.text;
    // The comparison goes through the debug text, so a failure prints both values in readable
    // form.
    EXPECT_EQ(run.expr.value.value->debug(), c.value.debug()) << c.text;
  }
}

// Even with a constant condition and constant branches the result carries no value. It must still
// parse to its end without a diagnostic, so the missing value isn't the result of an error.
TEST(Expressions, ConditionalExpressionIsNotAConstant) {
  ExprRun run("if 1 < 2 then 10 else 20", ParseMode::plain(false));
  EXPECT_EQ(run.diagnostics(), "");
  EXPECT_FALSE(run.left_over);
  EXPECT_FALSE(run.expr.value.value);
}

// The same mode with `false` gives `1 + 2 * 3` its value in the first test; with `true` the value
// is left empty although the text is constant.
TEST(Expressions, EditorParseSkipsAnalysisOfPlainExpressions) {
  ExprRun run("1 + 2", ParseMode::plain(true));
  EXPECT_FALSE(run.expr.value.value);
}

// `a - b` is the left operand of the second minus, which shows grouping from the left, and `c * d`
// is a node of its own on the right. The `ParenExpr` at the root is there in each dump of this
// file, also for text without parentheses, and holds the `EndOfFile` token as its last child.
TEST(Expressions, BinaryChainTree) {
  ExprRun run("a - b - c * d");
  EXPECT_EQ(run.dump(), "ParenExpr\n"
                        "  BinaryExpr\n"
                        "    BinaryExpr\n"
                        "      NamePart\n"
                        "        Ident 'a'\n"
                        "      Minus '-'\n"
                        "      NamePart\n"
                        "        Ident 'b'\n"
                        "    Minus '-'\n"
                        "    BinaryExpr\n"
                        "      NamePart\n"
                        "        Ident 'c'\n"
                        "      Multiply '*'\n"
                        "      NamePart\n"
                        "        Ident 'd'\n"
                        "  EndOfFile ''\n");
}

// The operator comes after the left operand, so the `BinaryExpr` has to be put around a node that
// is already there. The blank, the comment and the line end after `a` must stay inside its
// `NamePart`, while the blank on the next line, before `+`, belongs to the `BinaryExpr`.
TEST(Expressions, TriviaInsideWrappedOperandsKeepTheirParent) {
  ExprRun run("a { one }\n + b");
  EXPECT_EQ(run.run.dump(run.tree, *run.results.source_map, /*trivia=*/true),
            "ParenExpr\n"
            "  BinaryExpr\n"
            "    NamePart\n"
            "      Ident 'a'\n"
            "      Whitespace ' '\n"
            "      BlockComment(BlockCommentToken(128)) '{ one }'\n"
            "      EndOfLine(Lf) '\\n'\n"
            "    Whitespace ' '\n"
            "    Plus '+'\n"
            "    Whitespace ' '\n"
            "    NamePart\n"
            "      Ident 'b'\n"
            "  EndOfFile ''\n");
}

// The same `<` is read in two ways: after `F` it opens type arguments, and before `z` it compares.
// Each selector wraps everything to its left, so the last one written, `^`, is the outermost node
// and the call is the innermost.
TEST(Expressions, SelectorsGenericsAndCalls) {
  ExprRun run("F<Integer>(x).y[1]^ < z");
  EXPECT_EQ(run.dump(), "ParenExpr\n"
                        "  BinaryExpr\n"
                        "    DerefExpr\n"
                        "      IndexExpr\n"
                        "        MemberAccess\n"
                        "          CallExpr\n"
                        "            GenericNamePart\n"
                        "              Ident 'F'\n"
                        "              TypeArgumentList\n"
                        "                LessThan '<'\n"
                        "                NamePart\n"
                        "                  Ident 'Integer'\n"
                        "                GreaterThan '>'\n"
                        "            ArgumentList\n"
                        "              OpenParen '('\n"
                        "              NamePart\n"
                        "                Ident 'x'\n"
                        "              CloseParen ')'\n"
                        "          Dot '.'\n"
                        "          NamePart\n"
                        "            Ident 'y'\n"
                        "        IndexArguments\n"
                        "          OpenBracket '['\n"
                        "          Literal\n"
                        "            IntegerLiteral '1'\n"
                        "          CloseBracket ']'\n"
                        "      Caret '^'\n"
                        "    LessThan '<'\n"
                        "    NamePart\n"
                        "      Ident 'z'\n"
                        "  EndOfFile ''\n");
}

// `is not` and `not in` put two operator tokens side by side into one `BinaryExpr`; the second
// word doesn't become a `UnaryExpr` around `T`. The leading `not` does, and it binds tighter than
// `is`, so it covers `x` alone.
TEST(Expressions, TwoTokenOperatorsAndUnary) {
  ExprRun run("not x is not T");
  EXPECT_EQ(run.dump(), "ParenExpr\n"
                        "  BinaryExpr\n"
                        "    UnaryExpr\n"
                        "      Not 'not'\n"
                        "      NamePart\n"
                        "        Ident 'x'\n"
                        "    Is 'is'\n"
                        "    Not 'not'\n"
                        "    NamePart\n"
                        "      Ident 'T'\n"
                        "  EndOfFile ''\n");
  ExprRun in("x not in S");
  // Looks for just the part up to `in`, since the order of operand and operator tokens is the
  // point here.
  EXPECT_NE(
      in.dump().find("  BinaryExpr\n    NamePart\n      Ident 'x'\n    Not 'not'\n    In 'in'\n"),
      std::string::npos);
}

// One call gathers the argument forms: named, with width and precision, an empty set, a set with a
// range and a trailing comma, and a member access. The range `2..5` gets no node of its own; its
// bounds and the `DotDot` are direct children of the `SetConstructor`, and the trailing comma is
// kept there too.
TEST(Expressions, ArgumentsAndSetConstructors) {
  ExprRun run("Foo(Bar := 1, x:10:2, [], [1, 2..5, ], a.type)");
  EXPECT_EQ(run.diagnostics(), "");
  // The named argument's name, width and precision stay in the argument list; a reserved
  // word after a dot is a member name and enters the tree as an identifier.
  EXPECT_EQ(run.dump(), "ParenExpr\n"
                        "  CallExpr\n"
                        "    NamePart\n"
                        "      Ident 'Foo'\n"
                        "    ArgumentList\n"
                        "      OpenParen '('\n"
                        "      Ident 'Bar'\n"
                        "      Assign ':='\n"
                        "      Literal\n"
                        "        IntegerLiteral '1'\n"
                        "      Comma ','\n"
                        "      NamePart\n"
                        "        Ident 'x'\n"
                        "      Colon ':'\n"
                        "      Literal\n"
                        "        IntegerLiteral '10'\n"
                        "      Colon ':'\n"
                        "      Literal\n"
                        "        IntegerLiteral '2'\n"
                        "      Comma ','\n"
                        "      SetConstructor\n"
                        "        OpenBracket '['\n"
                        "        CloseBracket ']'\n"
                        "      Comma ','\n"
                        "      SetConstructor\n"
                        "        OpenBracket '['\n"
                        "        Literal\n"
                        "          IntegerLiteral '1'\n"
                        "        Comma ','\n"
                        "        Literal\n"
                        "          IntegerLiteral '2'\n"
                        "        DotDot '..'\n"
                        "        Literal\n"
                        "          IntegerLiteral '5'\n"
                        "        Comma ','\n"
                        "        CloseBracket ']'\n"
                        "      Comma ','\n"
                        "      MemberAccess\n"
                        "        NamePart\n"
                        "          Ident 'a'\n"
                        "        Dot '.'\n"
                        "        NamePart\n"
                        "          Ident 'type'\n"
                        "      CloseParen ')'\n"
                        "  EndOfFile ''\n");
}

// Columns count from 1, and a missing piece at the end is reported one past the last character:
// `(a` has two characters and gives `1:3`. A cut-off `if` reports both the missing `else` and the
// expression after it. The rows with no diagnostics mark the limits of the errors: reserved words
// are accepted after a dot or an ampersand, and `'ok'#13` is one string.
TEST(Expressions, Errors) {
  struct Case {
    const char *text;
    const char *diagnostics;
  } cases[] = {
      {"a[]", "1:3: E2029 Expression expected but ']' found\n"},
      {"if c then 1", "1:12: E2029 'Else' expected but end-of-file found\n"
                      "1:12: E2029 Expression expected but end-of-file found\n"},
      {"(a", "1:3: E2029 'CloseParen' expected but end-of-file found\n"},
      {"[1 2]", "1:4: E2029 'CloseBracket' expected but number found\n"},
      {"a.", "1:3: E2029 Identifier expected but end-of-file found\n"},
      {"a.begin", ""},
      {"&begin + 1", ""},
      {"procedure", "1:1: E2029 Expression expected but 'procedure' found\n"},
      {"'open + 1", "1:1: E2052 Unterminated string\n"},
      {"'ok'#13", ""},
  };
  // The text is added to the message, since the cases share one test and a failure would otherwise
  // not say which of them it was.
  for (const Case &c : cases) {
    ExprRun run(c.text);
    EXPECT_EQ(run.diagnostics(), c.diagnostics) << c.text;
  }
}

TEST(Expressions, DeepNestingGetsOneDiagnostic) {
  // Deep enough to overflow the stack if it were followed.
  std::string text(200000, '(');
  // The closing parentheses match the opening ones, so nesting is the sole thing to report. After
  // the cut the rest must be passed over in silence, or the many leftover parentheses would add
  // messages of their own.
  text += "1";
  text += std::string(200000, ')');
  ExprRun run(text);
  // Each parenthesis is one character and one level, so the first one beyond the limit of 400
  // stands at column 401.
  EXPECT_EQ(run.diagnostics(), "1:401: E9001 Expressions nested more than 400 deep\n");
  // Signs nest through unary operators without any parentheses, so this descent needs the same
  // limit and must report at the same column.
  std::string unary(200000, '-');
  ExprRun minus(unary + "1");
  EXPECT_EQ(minus.diagnostics(), "1:401: E9001 Expressions nested more than 400 deep\n");
}

} // namespace
} // namespace kestrine::testing
