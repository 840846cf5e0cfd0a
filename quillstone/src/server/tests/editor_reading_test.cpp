// How the params of the eight editor requests are read: one table of messages and the
// one line each reading gives ("" when it reads), in every form the client may send.
#include "quillstone/server/editor_records.h"

#include <functional>

#include <gtest/gtest.h>

using namespace quillstone::server;

namespace {

using Reader = std::function<std::string(const json &)>;

// The readers return different result types, so each is wrapped as a function from json to text
// and one table can hold them side by side.
template <class Read> Reader reader(Read read) {
  return [read](const json &v) {
    auto r = read(v);
    // A reading that succeeds becomes the empty string and its value is dropped, so the table
    // proves only that an input reads; ReadValues looks at the values.
    return r ? std::string() : r.error();
  };
}

constexpr const char *kDoc = R"({"uri":"file:///C:/Src/Unit1.pas"})";

// The outer object is left open: the tail has to supply a comma before a further member, and the
// closing brace. with_doc("}") is thus the object with textDocument alone.
std::string with_doc(const char *tail) { return std::string(R"({"textDocument":)") + kDoc + tail; }
// Adds the members the load needs besides the mode, again leaving the object open. A tail may
// repeat one of them: with "outputPath":3 in the tail the member stands twice, and the expected
// text about the integer 3 relies on the later one being read.
std::string load(const char *tail) {
  return with_doc(R"(,"elementId":"E","layout":"compact","outputPath":"C:\\p.html")") + tail;
}
// Unlike the tails above, the argument is one whole JSON value, the format, and the closing brace
// is added here.
std::string save(const char *format) {
  return R"({"textDocument":{"uri":"file:///a.pas","version":1},"elementId":"E","html":"<p/>","format":)" +
         std::string(format) + "}";
}

// The rows pin the exact text. Where several things are wrong only one is reported: the save row
// with a null version also lacks elementId and html, yet gives the version's text.
TEST(EditorReading, ReadingTexts) {
  // The array form is read by position: too few elements names the record and its size, too many
  // gives the text about fewer elements. Two elements for this one-member record therefore give
  // length 2.
  Reader structure = reader(read_document_structure_params);
  Reader folding = reader(read_doc_comment_folding_range_params);
  // Line and character are unsigned 32-bit: 4294967295 reads and 4294967296, one more, is an
  // invalid value, as is -1. A fraction such as 1.5 is an invalid type instead.
  Reader position = reader(kestrine::server::read_text_document_position_params);
  // The version beside the uri is ignored here, so null and even "x" read; the save params demand
  // an integer in the same place.
  Reader resolve = reader(read_resolve_element_params);
  // The mode decides whether contentEditable is looked at: beside "preview" a string there still
  // reads, beside "design" null is refused, and leaving it out is fine. A mode may be given as a
  // name or as the index 0 or 1, while a layout given as 1 is refused.
  Reader load_params = reader(read_load_documentation_params);
  // The array of three elements reports length 4, not 3: isSummary, the fourth, may be absent, so
  // the first element found missing is the format, after four positions. The version is a signed
  // 64-bit integer, and 9223372036854775808 is one past its largest value.
  Reader save_params = reader(read_save_documentation_params);
  // Part of the save and format params, read alone here to reach its texts directly. maxWidth is
  // required and may be 0; lineEnding may be absent but not null.
  Reader format = reader(read_doc_comment_format);
  // The two forms of the scope are tried in turn, so an inner fault is not reported: documents
  // holding the relative "a.pas" gives the common text, not the URL's. Null projects fail the
  // first form and the documents are then read.
  Reader check = reader(read_check_doc_params);
  Reader format_params = reader(read_format_doc_params);
  struct Case {
    const Reader *read;
    std::string json;
    const char *text;
  } cases[] = {
      // Object and array forms, other members, wrong types and lengths.
      {&structure, with_doc(R"(,"other":{"deep":[null,1.5]}})"), ""},
      {&structure, std::string("[") + kDoc + "]", ""},
      {&structure, "[]",
       "invalid length 0, expected struct DocumentStructureParams with 1 element"},
      {&structure, std::string("[") + kDoc + ",2]",
       "invalid length 2, expected fewer elements in array"},
      {&structure, "null", "invalid type: null, expected struct DocumentStructureParams"},
      {&structure, R"("file:///a.pas")",
       R"(invalid type: string "file:///a.pas", expected struct DocumentStructureParams)"},
      {&structure, "{}", "missing field `textDocument`"},
      {&structure, R"({"textDocument":{"uri":"Unit1.pas"}})",
       R"(relative URL without a base: "Unit1.pas")"},
      {&structure, R"({"textDocument":{"uri":7}})",
       "invalid type: integer `7`, expected a string representing an URL"},
      {&structure, R"({"textDocument":[]})",
       "invalid length 0, expected struct TextDocumentIdentifier with 1 element"},
      {&folding, "[]",
       "invalid length 0, expected struct DocCommentFoldingRangeParams with 1 element"},
      {&folding, "true",
       "invalid type: boolean `true`, expected struct DocCommentFoldingRangeParams"},
      {&position, with_doc(R"(,"position":{"line":3,"character":4294967295}})"), ""},
      {&position, with_doc(R"(,"position":{"line":-1,"character":0}})"),
       "invalid value: integer `-1`, expected u32"},
      {&position, with_doc(R"(,"position":{"line":4294967296,"character":0}})"),
       "invalid value: integer `4294967296`, expected u32"},
      {&position, with_doc(R"(,"position":{"line":1.5,"character":0}})"),
       "invalid type: floating point `1.5`, expected u32"},
      {&position, with_doc(R"(,"position":[2]})"),
       "invalid length 1, expected struct Position with 2 elements"},
      {&position, with_doc("}"), "missing field `position`"},
      // The faulty value is found before the absent member, wherever they stand.
      {&resolve, R"({"elementId":5})", "invalid type: integer `5`, expected a string"},
      {&resolve, R"({"textDocument":{"uri":"file:///a.pas","version":null},"elementId":"T.M"})",
       ""},
      {&resolve, R"({"textDocument":{"uri":"file:///a.pas","version":"x"},"elementId":"T.M"})", ""},
      {&resolve, std::string("[") + kDoc + "]",
       "invalid length 1, expected struct ResolveElementParams with 2 elements"},
      // The load params: object form only, the editor mode read last.
      {&load_params, load(R"(,"mode":"design"})"), ""},
      {&load_params, load(R"(,"mode":1,"contentEditable":false})"), ""},
      {&load_params, load(R"(,"mode":"preview","contentEditable":"not read"})"), ""},
      {&load_params, load("}"), "missing field `mode`"},
      {&load_params, with_doc(R"(,"elementId":"E","outputPath":"p"})"), "missing field `layout`"},
      {&load_params, load(R"(,"mode":2})"),
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {&load_params, load(R"(,"mode":"Design"})"),
       "unknown variant `Design`, expected `preview` or `design`"},
      {&load_params, load(R"(,"mode":true})"),
       "invalid type: boolean `true`, expected variant identifier"},
      {&load_params, load(R"(,"mode":"design","contentEditable":null})"),
       "invalid type: null, expected a boolean"},
      {&load_params, load(R"(,"mode":"design","outputPath":3})"),
       "invalid type: integer `3`, expected path string"},
      {&load_params, R"([{"uri":"file:///a.pas"},"E","compact","p"])",
       "invalid type: sequence, expected struct LoadDocumentationParams"},
      {&load_params,
       with_doc(R"(,"elementId":"E","layout":{"normal":1},"outputPath":"p","mode":0})"),
       "invalid type: integer `1`, expected unit"},
      {&load_params, with_doc(R"(,"elementId":"E","layout":{},"outputPath":"p","mode":0})"),
       "invalid value: map, expected map with a single key"},
      {&load_params, with_doc(R"(,"elementId":"E","layout":1,"outputPath":"p","mode":0})"),
       "invalid type: integer `1`, expected string or map"},
      // The save params and the comment format.
      {&save_params, R"([{"uri":"file:///a.pas","version":1},"E","<p/>"])",
       "invalid length 4, expected struct SaveDocumentationParams with 5 elements"},
      {&save_params, R"([{"uri":"file:///a.pas","version":1},"E","<p/>",true,[80,"lf"]])", ""},
      {&save_params,
       R"({"textDocument":{"uri":"file:///a.pas","version":1},"elementId":"E","html":""})",
       "missing field `format`"},
      {&save_params,
       R"({"textDocument":{"uri":"file:///a.pas"},"elementId":"E","html":"","format":[0]})",
       "missing field `version`"},
      {&save_params, R"({"textDocument":{"uri":"file:///a.pas","version":null},"format":[0]})",
       "invalid type: null, expected i64"},
      // Versions are the buffer's time in Unix seconds, past the 32-bit range.
      {&save_params,
       R"({"textDocument":{"uri":"file:///a.pas","version":2147483648},"elementId":"E","html":"","format":[0]})",
       ""},
      {&save_params,
       R"({"textDocument":{"uri":"file:///a.pas","version":9223372036854775808},"format":[0]})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {&save_params, save(R"({"maxWidth":80,"lineEnding":"CRLF"})"),
       "unknown variant `CRLF`, expected `lf` or `crLf`"},
      {&format, R"({"maxWidth":80})", ""},
      {&format, "[80]", ""},
      {&format, R"({"maxWidth":80.0})", "invalid type: floating point `80.0`, expected usize"},
      {&format, R"({"maxWidth":-1})", "invalid value: integer `-1`, expected usize"},
      {&format, R"({"lineEnding":"lf"})", "missing field `maxWidth`"},
      {&format, R"({"maxWidth":0,"lineEnding":{"crLf":null}})", ""},
      {&format, R"({"maxWidth":0,"lineEnding":" crLf"})",
       "unknown variant ` crLf`, expected `lf` or `crLf`"},
      {&format, R"({"maxWidth":0,"lineEnding":null})",
       "invalid type: null, expected string or map"},
      {&format, "[0,\"lf\",1]", "invalid length 3, expected fewer elements in array"},
      // The untagged scope: projects first, then documents, then one text for all.
      {&check, R"({"scope":{"projects":[]}})", ""},
      {&check, R"({"scope":{"projects":[["file:///a.dproj"]]}})", ""},
      {&check, R"({"scope":{"projects":null,"documents":[{"uri":"file:///a.pas"}]}})", ""},
      {&check, R"({"scope":{"documents":[["file:///a.pas"]]}})", ""},
      {&check, R"({"scope":{}})", "data did not match any variant of untagged enum Scope"},
      {&check, R"({"scope":{"projects":["file:///a.dproj"]}})",
       "data did not match any variant of untagged enum Scope"},
      {&check, R"({"scope":[[]]})", "data did not match any variant of untagged enum Scope"},
      {&check, R"({"scope":{"documents":[{"uri":"a.pas"}]}})",
       "data did not match any variant of untagged enum Scope"},
      {&check, "{}", "missing field `scope`"},
      {&check, "[]", "invalid length 0, expected struct CheckDocParams with 1 element"},
      {&format_params, R"({"scope":{"documents":[]}})", "missing field `format`"},
      {&format_params, R"([{"projects":[]}])",
       "invalid length 1, expected struct FormatDocParams with 2 elements"},
      {&format_params, R"({"format":{"maxWidth":"80"},"scope":{}})",
       R"(invalid type: string "80", expected usize)"},
  };
  // Parsing comes before the reader, so a row has to be valid JSON: the table tests shapes and
  // values, not syntax.
  for (const auto &c : cases)
    EXPECT_EQ((*c.read)(json::parse(c.json)), c.text) << c.json;
}

TEST(EditorReading, ReadValues) {
  auto scope = read_check_doc_params(
      json::parse(R"({"scope":{"projects":null,"documents":[["file:///a.pas"]]}})"));
  ASSERT_TRUE(scope);
  // Index 0 is projects and 1 is documents. The null projects made the first form fail, so the
  // second must be held; the assertion also guards std::get<1>, which throws on the other
  // alternative.
  ASSERT_EQ(scope->scope.index(), 1u);
  EXPECT_EQ(std::get<1>(scope->scope)[0].uri.href(), "file:///a.pas");

  // The positions are textDocument, elementId, html, isSummary and format, and within the format
  // maxWidth then lineEnding. The version -3 shows that negative versions are kept.
  auto saved = read_save_documentation_params(
      json::parse(R"([{"uri":"file:///a.pas","version":-3},"E","<p/>",true,[80,"lf"]])"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->text_document.version, -3);
  EXPECT_TRUE(saved->is_summary);
  EXPECT_EQ(saved->format.max_width, 80u);
  EXPECT_EQ(saved->format.line_ending, DocCommentLineEnding::Lf);

  // contentEditable stands before mode in this text, yet its value has to reach the mode.
  auto designed = read_load_documentation_params(
      json::parse(load(R"(,"contentEditable":true,"mode":"design"})")));
  ASSERT_TRUE(designed);
  EXPECT_EQ(designed->mode.kind, DocEditorMode::Kind::Design);
  EXPECT_TRUE(designed->mode.content_editable);
  // The JSON holds an escaped pair of backslashes and this C++ literal another; both stand for a
  // single one.
  EXPECT_EQ(designed->output_path, "C:\\p.html");

  // A list of tens of thousands of projects is read in full.
  json many = json::array();
  for (int i = 0; i < 30000; ++i)
    many.push_back(json{{"uri", "file:///p" + std::to_string(i) + ".dproj"}});
  // The doubled inner braces make scope an object with one member; a single pair would be taken as
  // an array of two values.
  auto big = read_check_doc_params(json{{"scope", {{"projects", many}}}});
  ASSERT_TRUE(big);
  EXPECT_EQ(std::get<0>(big->scope).size(), 30000u);
}

// Comparing dumps and key lists checks the order of the members as well as their values.
TEST(EditorReading, AnswerRecordsInTheirOrder) {
  SymbolLocation at{
      *whatwg_url::Url::parse("file:///C:/Src/Unit1.pas"), {{3, 2}, {9, 6}}, {{3, 12}, {3, 17}}};
  // Fields left empty here are omitted when written, but is_overload is written even when false.
  StructureNode leaf{.name = "Draw",
                     .kind = 6,
                     .visibility = 5,
                     .detail = {},
                     .location = at,
                     .element_id = {},
                     .cref = {},
                     .is_overload = false,
                     .tags = {},
                     .children = {}};
  EXPECT_EQ(
      write(leaf).dump(),
      R"({"name":"Draw","kind":6,"visibility":5,"location":{"uri":"file:///C:/Src/Unit1.pas",)"
      R"("range":{"start":{"line":3,"character":2},"end":{"line":9,"character":6}},)"
      R"("selectionRange":{"start":{"line":3,"character":12},"end":{"line":3,"character":17}}},"isOverload":false})");
  // tags holds an empty list rather than nothing, so it is written as []; in the leaf it is absent
  // and the member disappears.
  StructureNode full{.name = "TShape",
                     .kind = 5,
                     .visibility = 4,
                     .detail = " = class",
                     .location = at,
                     .element_id = "U.TShape",
                     .cref = "U|TShape",
                     .is_overload = true,
                     .tags = std::vector<int32_t>{},
                     .children = {leaf}};
  std::vector<std::string> keys;
  json written = write(full);
  for (auto it = written.begin(); it != written.end(); ++it)
    keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"name", "kind", "visibility", "detail", "location",
                                      "elementId", "cref", "isOverload", "tags", "children"}));
  EXPECT_EQ(written["tags"], json::array());

  // An absent element is written as null, unlike the optional members of a structure node, which
  // are left out.
  EXPECT_EQ(
      write(EnclosingElementResponse{std::nullopt, {{7, 0}, {8, 0}}}).dump(),
      R"({"element":null,"range":{"start":{"line":7,"character":0},"end":{"line":8,"character":0}}})");
  json element = write(EnclosingElementResponse{ElementInfo{"U.TShape", at}, {{7, 0}, {8, 0}}});
  EXPECT_EQ(element["element"].begin().key(), "elementId");
  EXPECT_EQ(element["element"]["location"], at.serialize());

  // Having no diagnostics gives an empty array, not a missing member.
  DocumentDiagnostic none{{*whatwg_url::Url::parse("file:///a.pas")}, {}};
  EXPECT_EQ(write(none).dump(), R"({"textDocument":{"uri":"file:///a.pas"},"diagnostics":[]})");
  DocumentDiagnostic one{{*whatwg_url::Url::parse("file:///a.pas")},
                         {{{{146, 38}, {146, 60}}, "Cref unresolved 'X'"}}};
  EXPECT_EQ(
      write(one)["diagnostics"][0].dump(),
      R"({"range":{"start":{"line":146,"character":38},"end":{"line":146,"character":60}},"message":"Cref unresolved 'X'"})");
}

} // namespace
