// The product requests' contract checked against the server's own code: its readers take
// every parameter record the extension writes, with the values meant, and the extension
// reads what the server's answer writers produce.
#include <gtest/gtest.h>

#include "corvane/json/serializer.h"
#include "quillstone/protocol.h"
#include "quillstone/server/editor_records.h"

namespace quillstone::protocol {
namespace {

namespace server = quillstone::server;
using corvane::json::serialization::ParseJson;
using corvane::json::serialization::TJsonNamingMode;
using corvane::json::serialization::TJsonSerializer;
using language_server_protocol::TPosition;
using SJson = kestrine::server::json;

// The unit that the requests and answers below refer to, as a URI because that is the form in
// which documents are named on the wire.
const std::string kUnit = "file:///p/Spring.ValueConverters.pas";

// Writes the record with the extension's serializer and parses the text with the server's JSON
// library. Passing through text means the two sides share nothing but the wire form; lower-first
// naming turns a field such as Uri into uri.
template <class T> SJson Written(const T &record) {
  return SJson::parse(TJsonSerializer(TJsonNamingMode::LowerFirstLetter).Serialize(record));
}

// The opposite way: the server's JSON is dumped to text and read by the extension's deserializer
// with the same naming mode as in Written.
template <class T> T ReadBack(const SJson &json) {
  return TJsonSerializer(TJsonNamingMode::LowerFirstLetter).Deserialize<T>(ParseJson(json.dump()));
}

TEST(ProductContract, TheServerReadsEveryParameterRecord) {
  auto structure =
      server::read_document_structure_params(Written(TDocumentStructureParams{{kUnit}}));
  ASSERT_TRUE(structure) << structure.error();
  EXPECT_EQ(structure->text_document.uri.href(), kUnit);
  EXPECT_TRUE(server::read_doc_comment_folding_range_params(
      Written(TDocCommentFoldingRangeParams{{kUnit}})));

  // 3000000000 is above 2147483647, the largest signed 32-bit number, so a version squeezed into a
  // signed 32-bit field on the way would not survive.
  auto resolve = server::read_resolve_element_params(Written(TResolveElementParams{
      TVersionedTextDocumentIdentifier::Create(kUnit, 3000000000), "Spring.TFoo"}));
  ASSERT_TRUE(resolve) << resolve.error();
  EXPECT_EQ(resolve->element_id, "Spring.TFoo");

  // The strings "design" and "compact" must be spelled as the server expects, since it turns them
  // into enum values. The flag after them arrives as part of the mode, in content_editable.
  auto load = server::read_load_documentation_params(Written(
      TLoadDocumentationParams{{kUnit}, "Spring.TFoo", "design", "compact", true, "/tmp/p.html"}));
  ASSERT_TRUE(load) << load.error();
  EXPECT_EQ(load->mode.kind, server::DocEditorMode::Kind::Design);
  EXPECT_TRUE(load->mode.content_editable);
  EXPECT_EQ(load->layout, server::DocEditorLayout::Compact);
  EXPECT_EQ(load->output_path, "/tmp/p.html");

  // The last member sets just a maximum width of 100. The line ending stays unset, and the server
  // must see it as absent, not as an empty value.
  TSaveDocumentationParams save{TVersionedTextDocumentIdentifier::Create(kUnit, 3000000000),
                                "Spring.TFoo",
                                "<p>x</p>",
                                true,
                                {100}};
  auto saved = server::read_save_documentation_params(Written(save));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->text_document.version, 3000000000);
  EXPECT_TRUE(saved->is_summary);
  EXPECT_EQ(saved->format.max_width, 100u);
  EXPECT_FALSE(saved->format.line_ending.has_value());

  TTextDocumentPositionParams at{{kUnit}, TPosition::Create(57, 15)};
  auto position = kestrine::server::read_text_document_position_params(Written(at));
  ASSERT_TRUE(position) << position.error();
  EXPECT_EQ(position->position.line, 56u);
  EXPECT_EQ(position->position.character, 15u);
}

TEST(ProductContract, ScopesAreReadAsTheServerTriesThem) {
  // Projects and documents are both filled in. The server's scope holds one alternative, and
  // projects win: index 0 with the two projects, the document being passed over.
  TScope projects;
  projects.Projects = {{"file:///p/A.dproj"}, {"file:///p/B.dproj"}};
  projects.Documents = {{kUnit}};
  auto checked = server::read_check_doc_params(Written(TCheckDocParams{projects}));
  ASSERT_TRUE(checked) << checked.error();
  ASSERT_EQ(checked->scope.index(), 0u);
  EXPECT_EQ(std::get<0>(checked->scope).size(), 2u);

  // With no projects the same record is read as the second alternative, index 1.
  TScope documents;
  documents.Documents = {{kUnit}};
  auto formatted = server::read_format_doc_params(Written(TFormatDocParams{documents, {80}}));
  ASSERT_TRUE(formatted) << formatted.error();
  ASSERT_EQ(formatted->scope.index(), 1u);
  EXPECT_EQ(formatted->format.max_width, 80u);
  EXPECT_FALSE(formatted->format.line_ending.has_value());

  // A scope with neither list fits no alternative. The reader reports an error with this exact
  // text instead of taking it as "everything".
  auto empty = server::read_check_doc_params(Written(TCheckDocParams{}));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "data did not match any variant of untagged enum Scope");
}

TEST(ProductContract, TheExtensionReadsTheServersAnswers) {
  server::StructureNode node;
  node.name = "IValueConverter";
  node.kind = 11;
  node.visibility = 4;
  node.location.uri = *whatwg_url::Url::parse(kUnit);
  node.location.range = {{9, 2}, {20, 6}};
  // An empty tag list is set here, while the child below leaves its tags at the default, so the
  // reader meets both forms in one answer.
  node.tags = std::vector<int32_t>{};
  server::StructureNode child;
  child.name = "ConvertTo";
  child.kind = 6;
  child.element_id = "Spring.ValueConverters.IValueConverter.ConvertTo(TValue,PTypeInfo)";
  child.is_overload = true;
  node.children = {child};
  auto nodes = ReadBack<std::vector<TDocumentStructureNode>>(server::write(std::vector{node}));
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].Name, "IValueConverter");
  EXPECT_EQ(nodes[0].Kind, TSymbolKind{11});
  // The node's detail was not set above; the extension must give an empty string for it and not
  // fail.
  EXPECT_EQ(nodes[0].Detail, "");
  EXPECT_EQ(nodes[0].Location.Range.Start, TPosition::Create(10, 2));
  ASSERT_EQ(nodes[0].Children.size(), 1u);
  EXPECT_TRUE(nodes[0].Children[0].IsOverload);
  EXPECT_EQ(nodes[0].Children[0].ElementId, child.element_id);

  auto none = ReadBack<TEnclosingElementResponse>(
      server::write(server::EnclosingElementResponse{std::nullopt, {{56, 0}, {57, 0}}}));
  EXPECT_FALSE(none.Element.has_value());
  EXPECT_EQ(none.Range.Start.Line, 57);

  server::DocumentDiagnostic diagnostic;
  diagnostic.text_document.uri = *whatwg_url::Url::parse(kUnit);
  diagnostic.diagnostics = {{{{2, 0}, {2, 5}}, "Missing summary"}};
  auto checked =
      ReadBack<std::vector<TDocumentDiagnostics>>(server::write(std::vector{diagnostic}));
  ASSERT_EQ(checked.size(), 1u);
  EXPECT_EQ(checked[0].TextDocument.Uri, kUnit);
  ASSERT_EQ(checked[0].Diagnostics.size(), 1u);
  EXPECT_EQ(checked[0].Diagnostics[0].Message, "Missing summary");
  EXPECT_EQ(checked[0].Diagnostics[0].Range.End, TPosition::Create(3, 5));
}

} // namespace
} // namespace quillstone::protocol
