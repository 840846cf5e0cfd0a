// The reader texts of the editor requests' params.
#include "quillstone/server/editor_records.h"

#include <functional>

#include <gtest/gtest.h>

using namespace quillstone::server;

namespace {

// Takes the JSON as text and parses it inside, so a row is a plain C string and must be valid
// JSON. Success gives the empty string, failure the reader's message; the value read is dropped.
template <class Read> std::function<std::string(const char *)> texts_of(Read read) {
  return [read](const char *text) {
    auto r = read(json::parse(text));
    return r ? std::string() : r.error();
  };
}

// A wrong value is reported ahead of members that are absent: {"outputPath":7} lacks everything
// else the load needs, yet the text is about the integer 7.
TEST(EditorRecords, FailureTexts) {
  auto structure = texts_of(read_document_structure_params);
  auto resolve = texts_of(read_resolve_element_params);
  // A mode past the range and a negative one fail differently: 2 is an invalid value, -1 an
  // invalid type. Names are matched by case, so "Compact" is an unknown variant, and an array is
  // refused outright, unlike for the structure params.
  auto load = texts_of(read_load_documentation_params);
  // A negative maxWidth is an invalid value, not an invalid type as a negative mode is. The array
  // form works here, but it has to reach the format in fifth place.
  auto save = texts_of(read_save_documentation_params);
  auto check = texts_of(read_check_doc_params);
  auto format = texts_of(read_format_doc_params);
  struct Case {
    std::function<std::string(const char *)> *read;
    const char *json;
    const char *error;
  } cases[] = {
      {&structure, R"({"textDocument":{"uri":"file:///a.pas"},"extra":[1,{"x":null}]})", ""},
      {&structure, R"([{"uri":"file:///a.pas"}])", ""},
      {&structure, "[]",
       "invalid length 0, expected struct DocumentStructureParams with 1 element"},
      {&structure, R"([{"uri":"file:///a.pas"},2])",
       "invalid length 2, expected fewer elements in array"},
      {&structure, "null", "invalid type: null, expected struct DocumentStructureParams"},
      {&structure, "{}", "missing field `textDocument`"},
      {&resolve, R"({"textDocument":{"uri":"file:///a.pas","version":"x"},"elementId":"T.M"})", ""},
      {&resolve, R"({"elementId":5})", "invalid type: integer `5`, expected a string"},
      {&load,
       R"({"textDocument":{"uri":"file:///a.pas"},"elementId":"E","layout":"compact","outputPath":"/tmp/p.html","mode":"design","contentEditable":true})",
       ""},
      {&load,
       R"({"textDocument":{"uri":"file:///a.pas"},"elementId":"E","layout":"compact","outputPath":"/tmp/p.html"})",
       "missing field `mode`"},
      {&load,
       R"({"textDocument":{"uri":"file:///a.pas"},"elementId":"E","layout":"compact","outputPath":"p","mode":2})",
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {&load,
       R"({"textDocument":{"uri":"file:///a.pas"},"elementId":"E","layout":"compact","outputPath":"p","mode":-1})",
       "invalid type: integer `-1`, expected variant identifier"},
      {&load,
       R"({"textDocument":{"uri":"file:///a.pas"},"elementId":"E","layout":"Compact","outputPath":"p","mode":0})",
       "unknown variant `Compact`, expected `compact` or `normal`"},
      {&load,
       R"({"textDocument":{"uri":"file:///a.pas"},"elementId":"E","layout":"compact","outputPath":"p","mode":"design","contentEditable":1})",
       "invalid type: integer `1`, expected a boolean"},
      {&load, R"({"outputPath":7})", "invalid type: integer `7`, expected path string"},
      {&load, "[]", "invalid type: sequence, expected struct LoadDocumentationParams"},
      {&save,
       R"({"textDocument":{"uri":"file:///a.pas","version":1},"elementId":"E","html":"<p/>","format":{"maxWidth":-1}})",
       "invalid value: integer `-1`, expected usize"},
      {&save,
       R"({"textDocument":{"uri":"file:///a.pas","version":1},"elementId":"E","html":"<p/>","format":{"maxWidth":80,"lineEnding":"CRLF"}})",
       "unknown variant `CRLF`, expected `lf` or `crLf`"},
      {&save, R"([{"uri":"file:///a.pas","version":1},"E","<p/>"])",
       "invalid length 4, expected struct SaveDocumentationParams with 5 elements"},
      {&check, R"({"scope":{"projects":[["file:///a.dproj"]]}})", ""},
      {&check, R"({"scope":{"documents":[{"uri":"file:///a.pas"}]}})", ""},
      {&check, R"({"scope":{}})", "data did not match any variant of untagged enum Scope"},
      {&check, R"({"scope":{"projects":["file:///a.dproj"]}})",
       "data did not match any variant of untagged enum Scope"},
      {&format, R"({"scope":{"documents":[]}})", "missing field `format`"},
  };
  // Success and failure go through the same comparison, since an empty expected text means the
  // input must read.
  for (const auto &c : cases)
    EXPECT_EQ((*c.read)(c.json), c.error) << c.json;
}

TEST(EditorRecords, DefaultsAndModes) {
  auto save = read_save_documentation_params(json::parse(
      R"({"textDocument":{"uri":"file:///a.pas","version":1},"elementId":"E","html":"","format":{"maxWidth":0}})"));
  ASSERT_TRUE(save.has_value());
  // isSummary is not in the input, so false is its default.
  EXPECT_FALSE(save->is_summary);
  // No line ending asked for: the save takes the document's.
  EXPECT_EQ(save->format.line_ending, std::nullopt);
  // A layout may be a map with the variant as its key and null as its value. A contentEditable of
  // "x" would be refused in design mode; in preview it is not read, so the input as a whole still
  // reads.
  auto load = read_load_documentation_params(json::parse(
      R"({"textDocument":{"uri":"file:///a.pas"},"elementId":"E","layout":{"normal":null},"outputPath":"p","mode":"preview","contentEditable":"x"})"));
  ASSERT_TRUE(load.has_value());
  EXPECT_EQ(load->mode.kind, DocEditorMode::Kind::Preview);
  EXPECT_EQ(load->layout, DocEditorLayout::Normal);
}

} // namespace
