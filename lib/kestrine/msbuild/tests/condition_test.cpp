/*
 * Exercises the condition language from tokens up to the final verdict. One test checks the
 * tokenizer alone; the others share a fixture with a captured log and a fake file system, and run
 * whole conditions through eval_condition. Because a failed condition and a false one both return
 * false, the table also checks the warning that tells them apart.
 */
#include "kestrine/msbuild/condition_eval.h"

#include <gtest/gtest.h>

#include "fake_file_system.h"
#include "support/log.h"

namespace kestrine::msbuild {
namespace {

using K = ConditionTokenKind;

TEST(ConditionLex, TokenKinds) {
  // Operators of two characters stand next to their one-character prefixes, which shows that the
  // longer match wins. A `$` without a parenthesis, a single `=`, a non-ASCII letter and a lone
  // double quote come out as Other.
  auto tokens = condition::lex::tokenize(
      "!= ! <= < >= > == , ( ) $x $( a ) 's' 0x1F -3 and OR _w-1 \xC3\xA9 = \"");
  std::vector<K> kinds;
  for (const auto &t : tokens)
    kinds.push_back(t.kind);
  EXPECT_EQ(kinds,
            (std::vector<K>{K::NotEq, K::Not,    K::LessEq, K::Less,   K::GreaterEq, K::Greater,
                            K::Eq,    K::Comma,  K::LParen, K::RParen, K::Other,     K::Property,
                            K::Str,   K::Number, K::Number, K::And,    K::Or,        K::Ident,
                            K::Other, K::Other,  K::Other}));
  EXPECT_EQ(tokens[10].text, "$x");
  EXPECT_EQ(tokens[11].text, "a");
  EXPECT_EQ(tokens[13].number, 31);
  EXPECT_EQ(tokens[14].number, -3);
  EXPECT_EQ(tokens[17].text, "_w-1");
  EXPECT_EQ(tokens[18].text, "\xC3\xA9");
  // An unclosed quote runs to the end of the input as one token, and the `$(` inside it stays
  // plain text.
  auto open = condition::lex::tokenize("'abc $(X");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_FALSE(open[0].closed);
  EXPECT_EQ(open[0].text, "abc $(X");
}

class Conditions : public ::testing::Test {
protected:
  void SetUp() override {
    sink_ = std::make_shared<TestLogSink>();
    set_log_sink(sink_);
    // The one file also has to make its directories exist: Exists('') resolves to the directory of
    // the project file and is expected to be true.
    fs_.add_file("C:\\Work\\App\\lib\\Unit.pas", "");
  }
  void TearDown() override { set_log_sink(nullptr); }

  std::shared_ptr<TestLogSink> sink_;
  testing::FakeFileSystem fs_;
};

TEST_F(Conditions, Table) {
  // Rows to note: '10' < '9' is false because 10 and 9 are compared as numbers; `!'a'=='a'` fails
  // because `!` binds tighter, leaving its result where a string is expected; and Nope raises an
  // error only when the left side has not settled the answer.
  struct Case {
    const char *condition;
    bool result;
    const char *warning; // the one expected warning, or null
  } cases[] = {
      {"'$(Config)'=='debug'", true, nullptr},
      {"'$(Unset)'=='Debug'", false, nullptr},
      {"'$(Base)'!=''", true, nullptr},
      {"'$(Unset)'!=''", false, nullptr},
      {"$(Platform)==Win32", false,
       "Failed to parse condition `$(Platform)==Win32` in C:\\Work\\App\\App.dproj"},
      {"'a'=='A' and 'b'=='c' or 'd'=='d'", true, nullptr},
      {"'x'=='x' or Nope('y')", true, nullptr},
      {"'x'=='y' or Nope('y')", false,
       "Failed to evaluate the condition. UnknownFunction(\"Nope\")"},
      {"'x'=='y' and Nope('y')", false, nullptr},
      {"!Exists('none$(Missing)')", true, nullptr},
      {"!'a'=='a'", false,
       "Failed to evaluate the condition. TypeError(\"expected scalar operand\")"},
      {"'10' < '9'", false, nullptr},
      {"'10' < 'nine'", false,
       "Failed to evaluate the condition. TypeError(\"expected numeric operand\")"},
      {"' 5' > '1'", false,
       "Failed to evaluate the condition. TypeError(\"expected numeric operand\")"},
      {"0x10 == '16'", true, nullptr},
      {"-5 < 3 and '+7' >= 7 and 2 <= 2 and 3 > -4", true, nullptr},
      {"-9223372036854775808 < 0", true, nullptr},
      {"Exists('')", true, nullptr},
      {"EXISTS('lib\\unit.PAS')", true, nullptr},
      {"Exists('$(Config)')", false, nullptr},
      {"Exists('a','b')", false,
       "Failed to evaluate the condition. TypeError(\"Exists expects single argument.\")"},
      {"HasTrailingSlash('$(Back)') and HasTrailingSlash('$(Fwd)')", true, nullptr},
      {"HasTrailingSlash('$(Config)') or HasTrailingSlash('')", false, nullptr},
      {"HasTrailingSlash()", false,
       "Failed to evaluate the condition. TypeError(\"HasTrailingSlash expects single "
       "argument.\")"},
      {"('$(Platform)'=='Win32' and '$(Base)'=='true') or '$(Base_Win32)'!=''", true, nullptr},
      {"'abc'=='abc", true, nullptr},
      {"$(Config", false,
       "Failed to evaluate the condition. TypeError(\"Expect boolean condition\")"},
      {"'\"q\"\\'", false,
       "Failed to evaluate the condition. TypeError(\"Expect boolean condition\")"},
      // Tokens after a complete expression make the whole condition fail.
      {"'a'=='a' )", false, "Failed to parse condition `'a'=='a' )` in C:\\Work\\App\\App.dproj"},
      {"'a' = 'a'", false, "Failed to parse condition `'a' = 'a'` in C:\\Work\\App\\App.dproj"},
      {"", false, "Failed to parse condition `` in C:\\Work\\App\\App.dproj"},
      {"'a' ==", false, "Failed to parse condition"},
      {"!", false, "Failed to parse condition"},
      {"(", false, "Failed to parse condition"},
      {"Exists('a',)", false, "Failed to parse condition"},
      {"99999999999999999999 > 1", false, "Failed to parse condition"},
      {"- > 1", false, "Failed to parse condition"},
      {"0x == 0", false, "Failed to parse condition"},
  };
  PropertyMap props;
  props.insert("Config", "Debug");
  props.insert("Base", "true");
  props.insert("Platform", "Win32");
  props.insert("Back", "bin\\");
  props.insert("Fwd", "bin/");
  PropertyEvaluator ev("C:\\Work\\App\\App.dproj", props, fs_);
  for (const auto &c : cases) {
    // The sink keeps the records of earlier rows, so each row is judged by how many it adds.
    size_t before = sink_->records().size();
    EXPECT_EQ(property::eval::eval_condition(c.condition, ev), c.result) << c.condition;
    auto records = sink_->records();
    // Has to stop the test on failure: with a missing record, back() would show another row's
    // warning or read an empty list.
    ASSERT_EQ(records.size() - before, c.warning ? 1u : 0u) << c.condition;
    if (c.warning) {
      const auto &r = records.back();
      EXPECT_EQ(r.level, Level::Warn);
      EXPECT_EQ(r.target, "kestrine_msbuild::property::eval");
      // A prefix match lets rows give only the start of a message, as the later parse failures do.
      EXPECT_TRUE(r.message.starts_with(c.warning)) << c.condition << ": " << r.message;
    }
  }
  auto records = sink_->records();
  // Rows that settle before reaching Nope log nothing, so this finds the one row that gets to it.
  // Its condition text is carried in a field, not in the message.
  auto nope = std::find_if(records.begin(), records.end(), [](const auto &r) {
    return r.message.find("Nope") != std::string::npos;
  });
  ASSERT_NE(nope, records.end());
  ASSERT_EQ(nope->fields.size(), 1u);
  EXPECT_EQ(nope->fields[0].key, "condition");
  EXPECT_EQ(nope->fields[0].value, "'x'=='y' or Nope('y')");
}

// eval_bool recurses along the tree, so the parser has to refuse very deep or long input before it
// gets there: 500 nested parentheses, 100000 negations and 50001 joined comparisons.
TEST_F(Conditions, HugeConditionsFailWithoutCrashing) {
  std::string deep = std::string(500, '(') + "'a'=='a'" + std::string(500, ')');
  std::string nots = std::string(100000, '!') + "'a'";
  std::string chain = "'a'=='a'";
  for (int i = 0; i < 50000; ++i)
    chain += " and 'a'=='a'";
  PropertyMap props;
  PropertyEvaluator ev("C:\\App.dproj", props, fs_);
  for (const std::string *text : {&deep, &nots, &chain}) {
    EXPECT_FALSE(condition::parse::parse_condition(*text).has_value());
    EXPECT_FALSE(property::eval::eval_condition(*text, ev));
  }
  // The limit must still leave room for ordinary nesting; 30 levels are accepted.
  std::string fine = std::string(30, '(') + "'a'=='a'" + std::string(30, ')');
  EXPECT_TRUE(property::eval::eval_condition(fine, ev));
}

} // namespace
} // namespace kestrine::msbuild
