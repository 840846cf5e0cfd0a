// The written form of the page model and the API model: member order and the omission
// rules, one row per record shape.
#include "quillstone/content/model_json.h"

#include <cctype>
#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace quillstone::render;
namespace api = quillstone::api;
using nlohmann::ordered_json;

// The marks apply to the one text run; with the default empty set the rows expect no "marks"
// member.
Inlines text(const char *t, MarkSet marks = {}) { return {Inline{Inline::Text{t}, marks}}; }

api::TypeRef ref(const char *name) { return api::TypeRef{name, {}, {}, {}}; }

// One row of the table. Fields are positional in the initialisers, so reordering them breaks every
// row.
struct Case {
  const char *name;
  // A function rather than a finished value, so the record is built and written while its own test
  // runs and not while the table is initialised.
  std::function<ordered_json()> make;
  const char *json;
};

const Case kCases[] = {
    // API model
    {"symbol without tags and attributes",
     [] {
       return api::json_of(api::Symbol{"T:U.T", "T", "T", "U.T", {}, {}});
     },
     R"({"uid":"T:U.T","slug":"T","name":"T","full_name":"U.T"})"},
    {"tags in bit order",
     [] {
       // Override is added before Deprecated, yet "deprecated" is expected first: the set does not
       // remember insertion order, and tags come out by their position in the enum.
       api::Symbol s{"u",
                     "s",
                     "n",
                     "f",
                     api::TagSet().with(api::SymbolTag::Override).with(api::SymbolTag::Deprecated),
                     {ref("TAttr")}};
       return api::json_of(s);
     },
     R"({"uid":"u","slug":"s","name":"n","full_name":"f","tags":["deprecated","override"],
         "attributes":[{"name":"TAttr","uid":null,"url":null}]})"},
    {"type ref keeps uid and url, drops empty type args",
     [] { return api::json_of(ref("Integer")); }, R"({"name":"Integer","uid":null,"url":null})"},
    {"type ref with arguments",
     [] {
       // The nested Integer reference follows the same rules as the outer one: its null uid and
       // url stay, its own empty arguments go.
       return api::json_of(
           api::TypeRef{"TList<T>", "T:U.TList`1", "U.TList(T).html", {ref("Integer")}});
     },
     R"({"name":"TList<T>","uid":"T:U.TList`1","url":"U.TList(T).html","type_args":[{"name":"Integer","uid":null,"url":null}]})"},
    {"empty relationships", [] { return api::json_of(api::Relationships{}); }, "{}"},
    {"relationships in member order",
     [] {
       // Assigned in the reverse of the expected order, so the row fails if output ever follows
       // assignment. Relations left unset are omitted, not written as null.
       api::Relationships r;
       r.overrides = ref("B.M");
       r.base_types = {ref("TObject")};
       r.containing_type = ref("TOuter");
       return api::json_of(r);
     },
     R"({"containing_type":{"name":"TOuter","uid":null,"url":null},"base_types":[{"name":"TObject","uid":null,"url":null}],
         "overrides":{"name":"B.M","uid":null,"url":null}})"},
    {"details keep relationships, drop the rest",
     [] {
       // The first inner braces are the symbol, whose members are expected flat beside
       // "relationships" and not nested under a name of their own.
       return api::json_of(api::MemberDetails{{"u", "s", "n", "f", {}, {}}, {}, {}, {}, {}});
     },
     R"({"uid":"u","slug":"s","name":"n","full_name":"f","relationships":{}})"},
    {"summary without text is none",
     [] {
       // An unset summary and an empty one differ: unset gives null here, while the empty
       // DocSection in the next row gives {}. An unset inherited type is dropped altogether.
       return api::json_of(api::MemberSummary{{"u", "s", "n", "f", {}, {}}, {}, {}});
     },
     R"({"uid":"u","slug":"s","name":"n","full_name":"f","summary":null})"},
    {"inherited member summary",
     [] {
       return api::json_of(
           api::MemberSummary{{"u", "s", "n", "f", {}, {}}, ref("TBase"), DocSection{}});
     },
     R"({"uid":"u","slug":"s","name":"n","full_name":"f","inherited_type":{"name":"TBase","uid":null,"url":null},"summary":{}})"},
    {"summary group tags its kind between title and members",
     [] {
       // Both group rows use empty vectors, so "type" can come only from the element type:
       // MemberSummary gives "summary", MemberDetails gives "full".
       return api::json_of(
           api::MemberGroup{"methods", "Methods", std::vector<api::MemberSummary>{}});
     },
     R"({"id":"methods","title":"Methods","type":"summary","members":[]})"},
    {"full group",
     [] {
       return api::json_of(api::MemberGroup{"m", "M", std::vector<api::MemberDetails>{}});
     },
     R"({"id":"m","title":"M","type":"full","members":[]})"},
    {"reference is one flat record",
     [] {
       // Symbol, details and groups are expected on one level, in that order. Documentation set to
       // an empty DocContent is written as {}, whereas the default Reference in the full page row
       // writes none.
       api::Reference r;
       r.details.symbol = {"u", "s", "n", "f", {}, {}};
       r.details.metadata = {api::Meta{"Unit", text("U")}};
       r.details.declarations = {api::Declaration{"Delphi", "type T = class"}};
       r.details.documentation = DocContent{};
       r.member_groups = {api::MemberGroup{"m", "M", std::vector<api::MemberSummary>{}}};
       return api::json_of(r);
     },
     R"({"uid":"u","slug":"s","name":"n","full_name":"f","metadata":[{"name":"Unit","value":[{"type":"text","text":"U"}]}],
         "declarations":[{"language":"Delphi","code":"type T = class"}],"relationships":{},"documentation":{},
         "member_groups":[{"id":"m","title":"M","type":"summary","members":[]}]})"},
    // Documentation records
    {"empty section is an empty map", [] { return json_of(DocSection{}); }, "{}"},
    {"documentation in member order, exclude only when set",
     [] {
       DocContent d;
       // Filled first but expected after the examples. A missing target stays as null, as does a
       // parameter's missing type, while its missing modifier and default value leave no member.
       d.see_also.push_back({std::nullopt, {}});
       d.parameters.push_back({"A", std::nullopt, std::nullopt, std::nullopt, {}});
       d.returns = ReturnsDoc{std::nullopt, DocSection{{Block{Block::Divider{}, {}}}}};
       d.exceptions.push_back({LinkTarget{LinkTarget::Cref{"E", std::nullopt}}, {}});
       // An empty example keeps its place in the array as {}.
       d.examples.push_back({});
       d.exclude = true;
       // Free-form JSON passes through as given: "b" stays ahead of "a", and the null value is not
       // dropped.
       d.extra = ordered_json{{"b", 1.5}, {"a", nullptr}};
       return json_of(d);
     },
     R"({"parameters":[{"name":"A","type":null}],"returns":{"type":null,"content":[{"type":"divider"}]},
         "exceptions":[{"type":{"type":"cref","cref":"E"}}],"examples":[{}],"see_also":[{"target":null}],
         "exclude":true,"extra":{"b":1.5,"a":null}})"},
    {"parameter with modifier and default",
     [] {
       DocContent d;
       d.parameters.push_back({"A", ref("Integer"), "const", "0", {}});
       d.type_parameters.push_back({"T", {}});
       return json_of(d);
     },
     R"({"type_parameters":[{"name":"T"}],
         "parameters":[{"name":"A","type":{"name":"Integer","uid":null,"url":null},"modifier":"const","default_value":"0"}]})"},
    // Rich content
    {"heading level is a number",
     [] {
       return json_of(Block{Block::Heading{3, text("H")}, {}});
     },
     R"({"type":"heading","level":3,"title":[{"type":"text","text":"H"}]})"},
    {"alert without title, attrs last",
     [] {
       // The empty title disappears but the empty content stays as []. Attributes belong to the
       // block, not to the alert, and follow the alert's own members.
       return json_of(Block{Block::Alert{AlertType::Tip, {}, {}}, {{"id", "x"}}});
     },
     R"({"type":"alert","alert_type":"tip","content":[],"attrs":{"id":"x"}})"},
    {"figure nests its image, no caption",
     [] {
       return json_of(Block{Block::Figure{Image{"a.png", "A", std::nullopt, {}}, {}}, {}});
     },
     R"({"type":"figure","image":{"src":"a.png","alt":"A"}})"},
    {"table without rows",
     [] {
       return json_of(Block{Block::Table{}, {}});
     },
     R"({"type":"table","header":null})"},
    {"closed details and unticked task",
     [] {
       Blocks b;
       // False flags are kept for details and tasks, unlike a breadcrumb's trailing_slash, which
       // the bare page row expects to be absent.
       b.push_back(Block{Block::Details{}, {}});
       b.push_back(Block{Block::TaskList{{TaskItem{false, text("t"), {}}}}, {}});
       b.push_back(
           Block{Block::DefinitionList{{DefinitionGroup{{Term{text("k")}}, {Definition{}}}}}, {}});
       b.push_back(Block{Block::Quote{}, {}});
       return json_of(b);
     },
     R"([{"type":"details","open":false,"summary":[],"content":[]},
         {"type":"task_list","items":[{"checked":false,"content":[{"type":"text","text":"t"}]}]},
         {"type":"definition_list","items":[{"terms":[{"content":[{"type":"text","text":"k"}]}],"definitions":[{"content":[]}]}]},
         {"type":"quote","content":[]}])"},
    {"list item children",
     [] {
       ListItem item{text("a"), {Block{Block::Divider{}, {}}}};
       return json_of(Block{Block::OrderedList{{item}}, {}});
     },
     R"({"type":"ordered_list","items":[{"content":[{"type":"text","text":"a"}],"children":[{"type":"divider"}]}]})"},
    {"marks in bit order",
     [] {
       // Added as subscript, bold, italic but written by bit position, 0, 1 and 6 in the table of
       // text_mark_name.
       return json_of(text(
           "x", MarkSet().with(TextMark::Subscript).with(TextMark::Bold).with(TextMark::Italic)));
     },
     R"([{"type":"text","text":"x","marks":{"bold":true,"italic":true,"subscript":true}}])"},
    {"link without target or content",
     [] {
       return json_of(Inline{Link{}, {}});
     },
     R"({"type":"link","target":null})"},
    {"inline image is flat",
     [] {
       // Attributes given as c, a come out as a, c, sorted by key, unlike the "extra" JSON above,
       // which keeps its order.
       return json_of(Inline{Image{"a.png", std::nullopt, "T", {{"c", "1"}, {"a", "2"}}}, {}});
     },
     R"({"type":"image","src":"a.png","title":"T","attrs":{"a":"2","c":"1"}})"},
    {"other inline kinds",
     [] {
       Inlines in;
       in.push_back({Inline::CData{"d"}, {}});
       in.push_back({Inline::Math{"x^2"}, {}});
       in.push_back({Inline::TypeParamRef{"T"}, {}});
       return json_of(in);
     },
     R"([{"type":"c_data","text":"d"},{"type":"math","expression":"x^2"},{"type":"type_param_ref","name":"T"}])"},
    {"link targets",
     [] {
       // The value's member name need not match the tag: an xref stores "uid" and a langword
       // "keyword". "resolved" appears only when the cref carries a second value, which the
       // exceptions row above leaves out.
       ordered_json out = ordered_json::array();
       out.push_back(json_of(LinkTarget{LinkTarget::Href{"h"}}));
       out.push_back(json_of(LinkTarget{LinkTarget::Cref{"c", "M:X"}}));
       out.push_back(json_of(LinkTarget{LinkTarget::Xref{"x"}}));
       out.push_back(json_of(LinkTarget{LinkTarget::Langword{"nil"}}));
       return out;
     },
     R"([{"type":"href","href":"h"},{"type":"cref","cref":"c","resolved":"M:X"},{"type":"xref","uid":"x"},
         {"type":"langword","keyword":"nil"}])"},
    // Page model
    {"bare page",
     [] {
       // Breadcrumb and outline are written even when empty, each with an empty items array; the
       // unset summary, description, keywords and tags are not.
       Page p;
       p.uid = "index";
       p.slug = "index";
       p.title = "Docs";
       p.content = Conceptual{};
       return json_of(p);
     },
     R"({"uid":"index","slug":"index","title":"Docs","breadcrumb":{"items":[]},"outline":{"items":[]},
         "content":{"template":"Conceptual","content":[]}})"},
    {"full page",
     [] {
       Page p;
       p.uid = "u";
       p.slug = "s";
       p.title = "t";
       p.summary = "sum";
       p.description = "desc";
       p.keywords = {"k"};
       p.tags = {"g"};
       // Each crumb is title, uid, href. A missing uid or href is left out, where a TypeRef would
       // write null.
       p.breadcrumb = {{{"API Reference", std::nullopt, "index.html"}, {"U", "N:U", std::nullopt}},
                       true};
       p.outline.items = {OutlineItem{"a", "A", "#a", {OutlineItem{"b", "B", "#b", {}}}}};
       // The reference's members join "template" in one object. Its empty symbol strings are still
       // written as "".
       p.content = api::Reference{};
       return json_of(p);
     },
     R"({"uid":"u","slug":"s","title":"t","summary":"sum","description":"desc","keywords":["k"],"tags":["g"],
         "breadcrumb":{"items":[{"title":"API Reference","href":"index.html"},{"title":"U","uid":"N:U"}],"trailing_slash":true},
         "outline":{"items":[{"id":"a","title":"A","href":"#a","children":[{"id":"b","title":"B","href":"#b"}]}]},
         "content":{"template":"Reference","uid":"","slug":"","name":"","full_name":"","relationships":{}}})"},
};

class ModelJson : public testing::TestWithParam<Case> {};

TEST_P(ModelJson, WritesMembersInOrder) {
  // The expected text is parsed and dumped again, so its line breaks and spacing do not matter.
  // Member order does, because ordered_json keeps the order it read.
  EXPECT_EQ(GetParam().make().dump(), ordered_json::parse(GetParam().json).dump());
}

INSTANTIATE_TEST_SUITE_P(Records, ModelJson, testing::ValuesIn(kCases), [](const auto &info) {
  std::string name;
  // GoogleTest wants names of letters, digits and underscores, so "tags in bit order" becomes
  // "tags_in_bit_order". Rows must still differ after this, since duplicate names are rejected.
  // The cast matters because isalnum is undefined for negative char values.
  for (const char *p = info.param.name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

} // namespace
