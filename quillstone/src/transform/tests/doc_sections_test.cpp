// Documentation sections of an item: the comment's elements sorted and matched with the
// item's parameters and types.
#include "quillstone/transform/doc_sections.h"

#include <memory>

#include <gtest/gtest.h>

#include "support/log.h"

#include "quillstone/content/model_json.h"

namespace {

namespace analysis = kestrine::analysis;
using nlohmann::ordered_json;
using quillstone::render::json_of;
using quillstone::transform::delphi::doc_sections;

// A type with a uid of its own; args are its type arguments. plain below holds bare text, so its
// uid comes out as null.
analysis::MetadataType full(std::string uid, std::string name,
                            std::vector<analysis::MetadataType> args = {}) {
  return analysis::MetadataType{
      analysis::MetadataTypeRef{{std::move(uid), std::move(name), ""}, std::move(args)}};
}
analysis::MetadataType plain(std::string name) {
  return analysis::MetadataType{analysis::MetadataType::Text{std::move(name)}};
}

// Draw(const Canvas: TCanvas; var A; Count: Integer = 1): Boolean
analysis::ItemMetadata routine(std::optional<std::string> doc) {
  // The parameters differ on purpose: Canvas has a type with a uid and a modifier, A a modifier
  // but no type, Count a plain text type and a default value but no modifier.
  analysis::ItemMetadata item;
  item.documentation_id = "M:U.TShape.Draw(TCanvas,Integer)";
  item.name = "Draw";
  item.kind = 25;
  item.parameters = {
      {"Canvas", std::nullopt, full("T:U.TCanvas", "TCanvas"), analysis::ParamModifierKind::Const},
      {"A", std::nullopt, std::nullopt, analysis::ParamModifierKind::Var},
      {"Count", "1", plain("Integer"), std::nullopt}};
  item.returns = analysis::MetadataTypeRef{{"T:System.Boolean", "Boolean", ""}, {}};
  item.documentation = std::move(doc);
  return item;
}

// The error text takes the place of the JSON, so a failure shows up in the same string comparison.
std::string sections(const analysis::ItemMetadata &item) {
  auto doc = doc_sections(item);
  return doc ? json_of(*doc).dump() : "error: " + doc.error().display();
}

// Parsing and dumping removes the layout of the literal. ordered_json keeps keys as written, so
// the expected keys must stand in output order.
std::string expected(const char *json) { return ordered_json::parse(json).dump(); }

// A has no type and is written as Void. An absent modifier or default value has no key at all,
// whereas a missing uid or url appears as null.
constexpr const char *kUndocumentedParams = R"([
  {"name":"Canvas","type":{"name":"TCanvas","uid":"T:U.TCanvas","url":null},"modifier":"const"},
  {"name":"A","type":{"name":"Void","uid":null,"url":null},"modifier":"var"},
  {"name":"Count","type":{"name":"Integer","uid":null,"url":null},"default_value":"1"}])";

TEST(DocSections, WithoutCommentListsParametersAndResult) {
  EXPECT_EQ(
      sections(routine(std::nullopt)),
      expected((std::string(R"({"parameters":)") + kUndocumentedParams +
                R"(,"returns":{"type":{"name":"Boolean","uid":"T:System.Boolean","url":null}}})")
                   .c_str()));
}

// The order of the comment's elements does not set the order of the sections. The second summary
// replaces the first, param names match by case, and value is dropped on this item, which has no
// value_type. The seealso with the javascript href stays as an entry with a null target.
TEST(DocSections, SortsAndMatchesElements) {
  // The ~ in the delimiter is needed: the javascript href holds a closing parenthesis followed by
  // a quote, which would end a plain raw string.
  auto item = routine(R"~(<summary>First</summary><summary>Second</summary>
    <param name="canvas">lower case: no match</param><param name="Canvas">The <b>canvas</b>.</param>
    <param name="Nope">dropped</param><returns>True when drawn.</returns><value>dropped</value>
    <exception cref="T:U.EDraw" data-cref="EDraw">On failure.</exception>
    <example><code lang="delphi">Draw(C);</code></example>
    <seealso cref="M:U.TShape.Erase" data-cref="TShape.Erase"/><seealso cref="TShape"/>
    <seealso href="https://example.com"/><seealso href="javascript:x()"/>
    <preliminary/><threadsafety static="true"/><inheritdoc/><remarks>R</remarks>)~");
  item.tags = 1; // deprecated
  EXPECT_EQ(sections(item), expected(R"({
    "summary":{"content":[{"type":"paragraph","content":[{"type":"text","text":"Second"}]}]},
    "remarks":{"content":[{"type":"paragraph","content":[{"type":"text","text":"R"}]}]},
    "parameters":[
      {"name":"Canvas","type":{"name":"TCanvas","uid":"T:U.TCanvas","url":null},"modifier":"const",
       "content":[{"type":"paragraph","content":[{"type":"text","text":"The "},
         {"type":"text","text":"canvas","marks":{"bold":true}},{"type":"text","text":"."}]}]},
      {"name":"A","type":{"name":"Void","uid":null,"url":null},"modifier":"var"},
      {"name":"Count","type":{"name":"Integer","uid":null,"url":null},"default_value":"1"}],
    "returns":{"type":{"name":"Boolean","uid":"T:System.Boolean","url":null},
      "content":[{"type":"paragraph","content":[{"type":"text","text":"True when drawn."}]}]},
    "exceptions":[{"type":{"type":"cref","cref":"EDraw","resolved":"T:U.EDraw"},
      "content":[{"type":"paragraph","content":[{"type":"text","text":"On failure."}]}]}],
    "examples":[{"content":[{"type":"code","language":"delphi","code":"Draw(C);"}]}],
    "see_also":[{"target":{"type":"cref","cref":"TShape.Erase","resolved":"M:U.TShape.Erase"}},
                {"target":{"type":"cref","cref":"TShape"}},
                {"target":{"type":"href","href":"https://example.com"}},
                {"target":null}],
    "deprecated":{}})"));
}

// Order and presence follow the item: T is listed though undocumented, U gets its text, and X
// matches nothing. The value section comes from value_type, with no value element in the comment.
TEST(DocSections, TypeParametersValueAndFlags) {
  analysis::ItemMetadata item;
  item.kind = 28;
  item.type_parameters = std::vector<std::string>{"T", "U"};
  item.value_type = plain("TItems");
  item.tags = 2; // experimental
  item.documentation =
      R"(<typeparam name="U">Second</typeparam><exclude/><typeparam name="X">dropped</typeparam>)";
  EXPECT_EQ(sections(item), expected(R"({
    "type_parameters":[{"name":"T"},
      {"name":"U","content":[{"type":"paragraph","content":[{"type":"text","text":"Second"}]}]}],
    "value":{"type":{"name":"TItems","uid":null,"url":null}},
    "experimental":{},"exclude":true})"));
}

// The item sets no returns, and the element alone does not create the section: the result is an
// empty object.
TEST(DocSections, ProcedureDropsReturns) {
  analysis::ItemMetadata item;
  item.kind = 18;
  item.documentation = "<returns>nothing</returns>";
  EXPECT_EQ(sections(item), "{}");
}

TEST(DocSections, MalformedCommentIsAnError) {
  // rfind with position 0 tests for the prefix only, which leaves the wording of the error open.
  EXPECT_EQ(sections(routine("<summary>open")).rfind("error: ", 0), 0u);
}

// Keeps the warnings of the transform's target.
class WarningSink : public kestrine::LogSink {
public:
  kestrine::Level max_level() const override { return kestrine::Level::Warn; }
  // Both the level and the target must match, so a warning logged under another target does not
  // count as wanted here.
  bool enabled(kestrine::Level level, std::string_view target) const override {
    return level == kestrine::Level::Warn && target == quillstone::transform::delphi::kLogTarget;
  }
  void write(const kestrine::LogEvent &event) override { messages.push_back(event.message); }
  std::vector<std::string> messages;
};

TEST(DocSections, IllegalControlCharactersAreReplacedAndReportedOnce) {
  auto sink = std::make_shared<WarningSink>();
  kestrine::set_log_sink(sink);
  analysis::ItemMetadata item;
  item.documentation_id = "T:U.TShape";
  // The literal is split because b is a hex digit and would be read as part of \x01. Three
  // characters are illegal in XML: 0x01, 0x1F and U+FFFE, written as EF BF BE. The tab is legal
  // and stays.
  item.documentation = "<summary>a\x01"
                       "b\x1f\t\xEF\xBF\xBE</summary>";
  std::string out = sections(item);
  // Takes the sink out once the call is done, so that later tests do not log to it. The test's own
  // shared_ptr keeps the messages readable.
  kestrine::set_log_sink(nullptr);
  EXPECT_EQ(out, expected(R"({"summary":{"content":[{"type":"paragraph","content":[
                              {"type":"text","text":"a\ufffdb\ufffd\t\ufffd"}]}]}})"));
  EXPECT_EQ(sink->messages,
            (std::vector<std::string>{"The documentation of T:U.TShape holds 3 character(s) that "
                                      "XML does not allow; they were replaced with U+FFFD"}));
}

TEST(DocSections, TypeDisplayAndConversion) {
  using quillstone::transform::delphi::type_display;
  using quillstone::transform::delphi::type_ref;
  auto dict = full("T:G.TDictionary`2", "TDictionary<TKey,TValue>",
                   {plain("string"), full("T:System.Integer", "Integer")});
  // The arguments replace the parameter list in the name, TKey,TValue becoming string,Integer;
  // without arguments the name stays as it is. type_ref instead keeps the declared name and lists
  // the arguments under type_args.
  EXPECT_EQ(type_display(dict), "TDictionary<string,Integer>");
  EXPECT_EQ(type_display(full("T:U.TList`1", "TList<T>")), "TList<T>");
  EXPECT_EQ(type_display(plain("array of Byte")), "array of Byte");
  EXPECT_EQ(
      quillstone::api::json_of(type_ref(dict)).dump(),
      expected(
          R"({"name":"TDictionary<TKey,TValue>","uid":"T:G.TDictionary`2","url":null,"type_args":[
              {"name":"string","uid":null,"url":null},{"name":"Integer","uid":"T:System.Integer","url":null}]})"));
  // A uid that starts with !: is written as null, while the name remains.
  EXPECT_EQ(quillstone::api::json_of(type_ref(full("!:TUnknown", "TUnknown"))).dump(),
            expected(R"({"name":"TUnknown","uid":null,"url":null})"));
}

} // namespace
