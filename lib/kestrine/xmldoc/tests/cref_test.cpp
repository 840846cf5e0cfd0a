/*
 * Checks the cref parser by comparing text: a parsed cref is displayed as a nested dump, a failure
 * as its message, and both are matched against tables. Small helpers build the repeated parts of
 * the expected dumps, so a change to the display format has to be made in them and in the table
 * rows. The last test looks at the tokens themselves and at equality.
 */
#include "kestrine/xmldoc/cref.h"

#include <gtest/gtest.h>

#include "kestrine/xmldoc/cref_token.h"

namespace kestrine::xmldoc {
namespace {

// Results and failures share one string form, so a row that fails to parse shows its message in
// the test output instead of stopping the test.
std::string parsed(std::string_view text) {
  auto cref = Cref::parse(text);
  return cref ? display(*cref) : "error: " + cref.error().display();
}

const std::string kTObject = R"(SimpleName { ident: "TObject", type_param_list: None })";
// The name goes in without escaping, so it must not contain quotes or backslashes.
std::string simple(std::string_view name) {
  return "SimpleName { ident: \"" + std::string(name) + "\", type_param_list: None }";
}
/// `name` with the type parameters TKey and TValue in the given style.
std::string generic(std::string_view name, std::string_view style) {
  // The style is the displayed word, "Angle" for <...> or "Brace" for {...}; the dump keeps the
  // two apart although the parameters are the same.
  return "SimpleName { ident: \"" + std::string(name) +
         "\", type_param_list: Some(TypeParamList { style: " + std::string(style) +
         R"(, type_params: ["TKey", "TValue"] }) })";
}
// Fits a parameter type of one plain name. Qualified types, open arrays, Variant and Void have
// other dumps and are written out in the rows.
std::string type(std::string_view name) { return "Type(Simple(" + simple(name) + "))"; }

// The rows also fix some finer rules. White space between tokens is dropped, and "&" is not part
// of the name, even when doubled. Keywords match in either case, and "&" turns one into a name, as
// in "TObject.&Const". "void" is different: "&void" still gives Void, while "voids" is an ordinary
// type.
TEST(Cref, ParsesTheGrammar) {
  struct Case {
    std::string_view text;
    std::string expected;
  } cases[] = {
      {"TObject", "Cref { path: [" + kTObject + "] }"},
      {"System.Classes|TStrings.Add", R"(Cref { unit_qualifier: "System.Classes", path: [)" +
                                          simple("TStrings") + ", " + simple("Add") + "] }"},
      {" TDictionary < TKey , TValue > . Add ",
       "Cref { path: [" + generic("TDictionary", "Angle") + ", " + simple("Add") + "] }"},
      {"TDictionary{TKey,TValue}.Add",
       "Cref { path: [" + generic("TDictionary", "Brace") + ", " + simple("Add") + "] }"},
      {"Create()", "Cref { path: [" + simple("Create") +
                       "], signature: Signature { param_types: [], result_type: None } }"},
      {"Create(Integer, string)", "Cref { path: [" + simple("Create") +
                                      "], signature: Signature { param_types: [" + type("Integer") +
                                      ", " + type("string") + "], result_type: None } }"},
      {"Create(System.Integer)", "Cref { path: [" + simple("Create") +
                                     "], signature: Signature { param_types: [Type(Qualified([" +
                                     simple("System") + ", " + simple("Integer") +
                                     "]))], result_type: None } }"},
      {"Create(array of const, ARRAY OF CONST, array of Integer, void, VOID, &void, voids)",
       "Cref { path: [" + simple("Create") +
           "], signature: Signature { param_types: [Variant, Variant, OpenArray(Simple(" +
           simple("Integer") + ")), Void, Void, Void, " + type("voids") +
           "], result_type: None } }"},
      {"Implicit(Integer)~TObject",
       "Cref { path: [" + simple("Implicit") + "], signature: Signature { param_types: [" +
           type("Integer") + "], result_type: Some(Simple(" + kTObject + ")) } }"},
      {"TObject.&Const", "Cref { path: [" + kTObject + ", " + simple("Const") + "] }"},
      {"&&Create", "Cref { path: [" + simple("Create") + "] }"},
      {"\t\n\f\rA_1", "Cref { path: [" + simple("A_1") + "] }"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(parsed(c.text), c.expected) << c.text;
}

// Each message names the first thing that does not fit. A bar later in the text makes what comes
// before it read as a unit qualifier, so "TList.Add(Integer)|Create" fails at the parenthesis.
// Type parameters are single identifiers, with no nesting and no dots, and a result type needs a
// parameter list before it. Characters that start no token are quoted whole, control characters as
// escapes, while bytes that are not valid UTF-8 are shown in hex.
TEST(Cref, Messages) {
  struct Case {
    std::string_view text, message;
  } cases[] = {
      {"", "Expected identifier, got Eof"},
      {"  ", "Expected identifier, got Eof"},
      {"TList.Add(Integer)|Create", "Expected Bar, got LParen"},
      {"|Create", "Expected identifier, got Bar"},
      {"System|TObject|Create", "Expected Eof, got Bar"},
      {"System|", "Expected identifier, got Eof"},
      {"System.|X", "Expected identifier, got Bar"},
      {"TList<TPair<TKey,TValue>>", "Expected RAngle, got LAngle"},
      {"TList<System.Integer>", "Expected RAngle, got Dot"},
      {"TList<>", "Expected identifier, got RAngle"},
      {"TList<T", "Expected RAngle, got Eof"},
      {"TList<T}", "Expected RAngle, got RBrace"},
      {"TList<T>>", "Expected Eof, got RAngle"},
      {"Create(", "Expected identifier, got Eof"},
      {"Create(Integer", "Expected RParen, got Eof"},
      {"Create(Integer,)", "Expected identifier, got RParen"},
      {"Create(array Integer)", "Expected Of, got Ident(\"Integer\")"},
      {"Create(array of array of Integer)", "Expected identifier, got Array"},
      {"Create~TObject", "Expected Eof, got Tilde"},
      {"Create(Integer).Free", "Expected Eof, got Dot"},
      {"TObject.Const", "Expected identifier, got Const"},
      {"of", "Expected identifier, got Of"},
      {"Create&", "Invalid identifier: \"&\""},
      {"& Create", "Invalid identifier: \"&\""},
      {"&1", "Invalid identifier: \"&\""},
      {"1Create", "Invalid token: \"1\""},
      {"T:TObject", "Invalid token: \":\""},
      {"$", "Invalid token: \"$\""},
      {"SysUtils|TPredicate`1", "Invalid token: \"`\""},
      {"x');alert(6);//", "Invalid token: \"'\""},
      {"A\"B", "Invalid token: \"\\\"\""},
      {"\v", "Invalid token: \"\\u{b}\""},
      {"\xC3\xA4", "Invalid token: \"\xC3\xA4\""},
      {"\xE2\x82\xAC"
       "1",
       "Invalid token: \"\xE2\x82\xAC\""},
      {"\xC3", "Invalid token: byte 0xC3"},
      {"\xC3(", "Invalid token: byte 0xC3"},
      {"\xA4", "Invalid token: byte 0xA4"},
      {"\xED\xA0\x80", "Invalid token: byte 0xED"},
      {"TObject Create", "Expected Eof, got Ident(\"Create\")"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(parsed(c.text), "error: " + std::string(c.message)) << c.text;
}

TEST(Cref, TokensAndEquality) {
  auto tokens = tokenize_cref("&array array");
  ASSERT_TRUE(tokens);
  // Two words and the closing Eof. The check must stop the test on failure, because the lines
  // below index up to 2.
  ASSERT_EQ(tokens->size(), 3u);
  EXPECT_EQ(display((*tokens)[0]), "Ident(\"array\")");
  // The same word without "&" is the keyword, not an identifier.
  EXPECT_EQ((*tokens)[1].kind, CrefTokenKind::Array);
  EXPECT_EQ((*tokens)[2].kind, CrefTokenKind::Eof);
  // Identifier tokens compare with case, unlike the keywords.
  EXPECT_NE((CrefToken{CrefTokenKind::Ident, "a"}), (CrefToken{CrefTokenKind::Ident, "A"}));
  // Spacing leaves no trace in the parsed value.
  EXPECT_EQ(*Cref::parse("A<T>.B(T)"), *Cref::parse("A < T > . B ( T )"));
}

} // namespace
} // namespace kestrine::xmldoc
