/*
 * Compares the lexer's lookup tables with literal numbers and names, so reordering an entry that
 * is sampled here makes a test fail. The table-driven tests loop over a local `Case` array and
 * stream the input into the assertion, which names the failing row. No test shares state with
 * another, so they can run in any order.
 */
#include <string>

#include <gtest/gtest.h>

#include "kestrine/lexer/compiler_directive.h"
#include "kestrine/lexer/keywords.h"
#include "kestrine/lexer/token_kind.h"

namespace kestrine {
namespace {

TEST(TokenKindTest, NamesFollowTheNumbering) {
  struct Case {
    int value;
    const char *name;
  } cases[] = {{0, "Whitespace"},       {7, "SkippedToken"},   {8, "Comma"},
               {29, "LessThanOrEqual"}, {32, "StringLiteral"}, {46, "DownTo"},
               {80, "ResourceString"},  {96, "Xor"},           {97, "Ident"},
               {100, "LabelId"},        {102, "Kibitz"},       {104, "EndOfFile"}};
  for (const Case &c : cases)
    EXPECT_EQ(token_kind_name(static_cast<TokenKind>(c.value)), c.name) << c.value;
  EXPECT_EQ(token_kind_name(kNoToken), "NoToken");
  EXPECT_EQ(token_kind_name(static_cast<TokenKind>(200)), "InvalidTokenKind");
  // Kinds 7 and 8 in the table above are neighbours; this pair pins that the first counts as
  // trivia and the second does not.
  EXPECT_TRUE(is_trivia(TokenKind::SkippedToken));
  EXPECT_FALSE(is_trivia(TokenKind::Comma));
}

TEST(TokenKindTest, PayloadDebugForms) {
  // The kind decides how a payload byte reads: as a name, as a decimal number (0x81 gives 129), or
  // as an empty string for an identifier.
  EXPECT_EQ(payload_name(TokenKind::EndOfLine, 1), "CrLf");
  EXPECT_EQ(payload_name(TokenKind::StringLiteral, 0x81), "StringLiteralToken(129)");
  EXPECT_EQ(payload_name(TokenKind::CompilerDirective, 0x80), "CompilerDirectiveToken(128)");
  EXPECT_EQ(payload_name(TokenKind::Directive, 61), "WriteOnly");
  EXPECT_EQ(payload_name(TokenKind::Ident, 7), "");
}

TEST(KeywordTest, Lookup) {
  // Reserved words carry payload 0 and directives their index. "absolute" is directive 0, so the
  // kind must be compared as well as the payload.
  struct Case {
    const char *text;
    std::optional<Keyword> expected;
  } cases[] = {
      {"BEGIN", Keyword{TokenKind::Begin, 0}},
      {"Begin", Keyword{TokenKind::Begin, 0}},
      {"begin", Keyword{TokenKind::Begin, 0}},
      {"downto", Keyword{TokenKind::DownTo, 0}},
      {"RESOURCESTRING", Keyword{TokenKind::ResourceString, 0}},
      {"override", Keyword{TokenKind::Directive, 34}},
      {"Strict", Keyword{TokenKind::Directive, 54}},
      {"absolute", Keyword{TokenKind::Directive, 0}},
      {"writeonly", Keyword{TokenKind::Directive, 61}},
      {"beginx", std::nullopt},
      {"begi", std::nullopt},
      {"TObject", std::nullopt},
      {"", std::nullopt},
      // differs from "end" only in a non-ASCII letter, and "Ä" is no fold of "a"
      {"\xC3\x84nd", std::nullopt},
      {"b\xC3\xA9gin", std::nullopt},
      // "@" | 0x20 == "`": the hash folds them alike, the comparison does not
      {"@ND", std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(lookup_keyword(c.text), c.expected) << c.text;
}

TEST(KeywordTest, EveryReservedWordMapsToItsKind) {
  int found = 0;
  for (int k = static_cast<int>(kFirstKeyword); k <= static_cast<int>(kLastKeyword); ++k) {
    auto kind = static_cast<TokenKind>(k);
    // The kind's name doubles as the keyword's spelling because lookup ignores case: "DownTo"
    // finds downto.
    auto hit = lookup_keyword(token_kind_name(kind));
    // `ASSERT_TRUE` leaves the test on a miss, so the dereference below never meets an empty
    // optional.
    ASSERT_TRUE(hit) << token_kind_name(kind);
    EXPECT_EQ(hit->kind, kind);
    ++found;
  }
  // Pins the size of the inclusive range; adding a reserved word means changing this count too.
  EXPECT_EQ(found, 64);
  for (int d = 0; d < kDirectiveKeywordCount; ++d) {
    auto hit = lookup_keyword(directive_keyword_name(static_cast<DirectiveKeyword>(d)));
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, (Keyword{TokenKind::Directive, static_cast<uint8_t>(d)}));
  }
}

TEST(CompilerDirectiveTest, NameLookup) {
  // An unknown name gives 111, one past "YD" at 110. Short and long forms share an id, as "I" and
  // "include" do at 77.
  struct Case {
    const char *name;
    int id;
  } cases[] = {{"If", 0},
               {"IF", 0},
               {"ifdef", 1},
               {"D", 71},
               {"description", 71},
               {"I", 77},
               {"include", 77},
               {"R", 94},
               {"E", 73},
               {"L", 82},
               {"YD", 110},
               {"Native_Cpp_Interfaces", 40},
               {"ZeroBasedStrings", 67},
               {"AppType", 68},
               {"Foo", 111},
               {"", 111},
               {"Ifdefx", 111}};
  for (const Case &c : cases)
    EXPECT_EQ(static_cast<int>(lookup_compiler_directive(c.name)), c.id) << c.name;
  EXPECT_EQ(compiler_directive_name(CompilerDirectiveId::SetPeOsVersion), "SetPeOsVersion");
}

TEST(CompilerDirectiveTest, SwitchLetters) {
  // Switch letters and one-letter names are separate lookups: 'D' gives 18 here but 71 by name.
  // '[' and '{' directly follow 'Z' and 'z' in ASCII, so they probe the upper ends of both letter
  // ranges.
  struct Case {
    char letter;
    int id;
  } cases[] = {{'A', 12},  {'a', 12},  {'r', 48},  {'R', 48},  {'D', 18},  {'E', 92}, {'Z', 86},
               {'f', 111}, {'K', 111}, {'N', 111}, {'1', 111}, {'[', 111}, {'{', 111}};
  for (const Case &c : cases)
    EXPECT_EQ(static_cast<int>(switch_directive(static_cast<uint8_t>(c.letter))), c.id) << c.letter;
  // 0xC1 is 'A' (0x41) with the top bit set; it must not be folded onto the letter.
  EXPECT_EQ(static_cast<int>(switch_directive(0xC1)), 111);
}

TEST(CompilerDirectiveTest, ClassModifierAndDefaultExtension) {
  EXPECT_EQ(class_modifier(DirectiveKeyword::Abstract), ClassModifier::Abstract);
  EXPECT_EQ(class_modifier(DirectiveKeyword::Sealed), ClassModifier::Sealed);
  EXPECT_EQ(class_modifier(DirectiveKeyword::Final), ClassModifier::None);
  EXPECT_EQ(default_extension(FileKind::Include), "pas");
  EXPECT_EQ(default_extension(FileKind::Resource), "res");
  EXPECT_EQ(default_extension(FileKind::Object), "obj");
}

} // namespace
} // namespace kestrine
