// The product requests' JSON: what the extension writes (scopes, format, positions) and
// how it reads the server's answers (missing and unknown members, nulls, 0-based lines).
#include <gtest/gtest.h>

#include "corvane/json/serializer.h"
#include "corvane/jsonrpc/protocols.h"
#include "quillstone/protocol.h"

namespace quillstone::protocol {
namespace {

using corvane::json::serialization::ParseJson;
using corvane::json::serialization::TJsonNamingMode;
using corvane::json::serialization::TJsonSerializer;
using language_server_protocol::TPosition;

// Members are capitalised in C++ and start with a small letter on the wire; this naming mode maps
// one to the other for writing and reading, so `Projects` is "projects".
TJsonSerializer Serializer() { return TJsonSerializer(TJsonNamingMode::LowerFirstLetter); }

template <class T> T Read(const std::string &json) {
  return Serializer().Deserialize<T>(ParseJson(json));
}

TEST(ProductJson, ParametersAreWrittenAsTheServerReadsThem) {
  // Holds both lists to show that projects take precedence: the document is left out of the first
  // expected text.
  TScope both;
  both.Projects = {{"file:///p/A.dproj"}, {"file:///p/B.dproj"}};
  both.Documents = {{"file:///p/U.pas"}};
  TScope documents;
  documents.Documents = {{"file:///p/U.pas"}};
  TTextDocumentPositionParams at{{"file:///p/U.pas"}, TPosition::Create(10, 4)};
  // Texts are compared as whole strings, so member order and the escaping of slashes count too.
  // Empty lists and an unset line ending are left out rather than written as empty or null.
  struct Case {
    std::string name, written, expected;
  } cases[] = {
      {"projects win", Serializer().Serialize(TCheckDocParams{both}),
       R"({"scope":{"projects":[{"uri":"file:\/\/\/p\/A.dproj"},{"uri":"file:\/\/\/p\/B.dproj"}]}})"},
      {"empty scope", Serializer().Serialize(TCheckDocParams{}), R"({"scope":{}})"},
      {"one document", Serializer().Serialize(TCheckDocParams{documents}),
       R"({"scope":{"documents":[{"uri":"file:\/\/\/p\/U.pas"}]}})"},
      {"format width 80, no line ending", Serializer().Serialize(TFormatDocParams{documents, {80}}),
       R"({"scope":{"documents":[{"uri":"file:\/\/\/p\/U.pas"}]},"format":{"maxWidth":80}})"},
      {"position line 10 is 9 on the wire", Serializer().Serialize(at),
       R"({"textDocument":{"uri":"file:\/\/\/p\/U.pas"},"position":{"line":9,"character":4}})"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.written, c.expected) << c.name;
}

TEST(ProductJson, ASaveCarriesItsVersionAndTheLoadItsPage) {
  TSaveDocumentationParams save;
  // 3000000000 is above 2147483647, the largest signed 32-bit value, so the version has to pass
  // through a wider type unchanged.
  save.TextDocument = TVersionedTextDocumentIdentifier::Create("file:///p/U.pas", 3000000000);
  save.ElementId = "T:U.TFoo";
  save.Html = "<p>x</p>";
  save.Format = {100};
  // `isSummary` was not set here and is still written as false, unlike the empty lists of a scope,
  // which are dropped.
  EXPECT_EQ(
      Serializer().Serialize(save),
      R"({"textDocument":{"uri":"file:\/\/\/p\/U.pas","version":3000000000},)"
      R"("elementId":"T:U.TFoo","html":"<p>x<\/p>","isSummary":false,"format":{"maxWidth":100}})");
  // Filled by position, and three strings follow one another, so swapping two would still compile;
  // the expected text catches it by pairing each value with its name.
  TLoadDocumentationParams load{{"file:///p/U.pas"}, "T:U.TFoo", "design", "normal", true,
                                "/tmp/page.html"};
  EXPECT_EQ(
      Serializer().Serialize(load),
      R"({"textDocument":{"uri":"file:\/\/\/p\/U.pas"},"elementId":"T:U.TFoo",)"
      R"("mode":"design","layout":"normal","contentEditable":true,"outputPath":"\/tmp\/page.html"})");
}

TEST(ProductJson, AStructureNodeKeepsDefaultsAndDropsUnknownMembers) {
  auto bare = Read<std::vector<TDocumentStructureNode>>(
      R"([{"name":"TFoo","kind":5,"visibility":4,"isOverload":false,)"
      R"("location":{"uri":"file:///p/U.pas","range":{"start":{"line":0,"character":2},"end":{"line":3,"character":0}}}}])");
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].Name, "TFoo");
  EXPECT_EQ(bare[0].Kind, TSymbolKind{5});
  EXPECT_EQ(bare[0].Visibility, TSymbolVisibility{4});
  // Members missing from the JSON keep their initial values: empty strings and lists, and no value
  // for the selection range.
  EXPECT_EQ(bare[0].Detail, "");
  EXPECT_EQ(bare[0].ElementId, "");
  EXPECT_EQ(bare[0].Cref, "");
  EXPECT_TRUE(bare[0].Children.empty());
  EXPECT_EQ(bare[0].Location.Range.Start, TPosition::Create(1, 2));
  EXPECT_FALSE(bare[0].Location.SelectionRange.has_value());

  // Here `location` is missing from both nodes, which must not stop the reading, and `children` is
  // read by the same rules one level down.
  auto tagged = Read<std::vector<TDocumentStructureNode>>(
      R"([{"name":"A","kind":12,"visibility":5,"isOverload":true,"tags":[1],"elementId":"M:A",)"
      R"("children":[{"name":"B","kind":6,"visibility":0,"isOverload":false}]}])");
  ASSERT_EQ(tagged.size(), 1u);
  EXPECT_TRUE(tagged[0].IsOverload);
  EXPECT_EQ(tagged[0].ElementId, "M:A");
  ASSERT_EQ(tagged[0].Children.size(), 1u);
  EXPECT_EQ(tagged[0].Children[0].Name, "B");
}

TEST(ProductJson, NullsLeaveTheOptionalResultsWithoutValue) {
  auto enclosing = Read<TEnclosingElementResponse>(
      R"({"element":null,"range":{"start":{"line":0,"character":0},"end":{"line":4,"character":1}}})");
  EXPECT_FALSE(enclosing.Element.has_value());
  EXPECT_EQ(enclosing.Range.End, TPosition::Create(5, 1));

  auto found = Read<TEnclosingElementResponse>(
      R"({"element":{"elementId":"T:U.TFoo","location":{"uri":"file:///p/U.pas",)"
      R"("range":{"start":{"line":9,"character":0},"end":{"line":9,"character":4}}}},)"
      R"("range":{"start":{"line":9,"character":0},"end":{"line":12,"character":0}}})");
  ASSERT_TRUE(found.Element.has_value());
  EXPECT_EQ(found.Element->ElementId, "T:U.TFoo");
  EXPECT_EQ(found.Element->Location.Range.Start.Line, 10);

  // Null may also be the whole answer, not just a member.
  EXPECT_FALSE(Read<std::optional<TSymbolLocation>>("null").has_value());
}

TEST(ProductJson, CheckDiagnosticsNeedOnlyRangeAndMessage) {
  auto checked = Read<std::vector<TDocumentDiagnostics>>(
      R"([{"textDocument":{"uri":"file:///p/U.pas"},"diagnostics":[{"range":)"
      R"({"start":{"line":2,"character":0},"end":{"line":2,"character":5}},"message":"Missing summary"}]}])");
  ASSERT_EQ(checked.size(), 1u);
  ASSERT_EQ(checked[0].Diagnostics.size(), 1u);
  EXPECT_EQ(checked[0].Diagnostics[0].Message, "Missing summary");
  EXPECT_EQ(checked[0].Diagnostics[0].Range.Start.Line, 3);
}

TEST(ProductJson, TheEightRequestsRegisterInTheirOrder) {
  std::vector<std::string> methods;
  // The callback gets the types one at a time and notes their method names, so the comparison
  // below fixes the registration order as well as the set.
  TProductProtocols().RegisterProtocols([&](corvane::jsonrpc::TRequestOrNotificationClass type) {
    EXPECT_TRUE(type->IsRequest());
    methods.emplace_back(type->Method());
  });
  EXPECT_EQ(methods, (std::vector<std::string>{
                         "quillStone/structure", "quillStone/enclosingElement", "quillStone/load",
                         "quillStone/save", "quillStone/foldingRange", "quillStone/check",
                         "quillStone/format", "quillStone/resolveElement"}));
}

} // namespace
} // namespace quillstone::protocol
