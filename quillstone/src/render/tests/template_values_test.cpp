// What a template sees of a page context: which keys are absent, which hold none, and
// the kinds of the values that are there.
#include "quillstone/render/template_values.h"

#include <sstream>

#include <gtest/gtest.h>

#include "quillstone/content/model_json.h"

namespace {

using namespace quillstone::render;
namespace api = quillstone::api;
using template_jinja::Kind;
using template_jinja::Value;

// The value at a dotted path ("content.member_groups.0.type"); null when a step is absent.
const Value *at(const Value &root, const std::string &path) {
  // The result points into the tree under root, so it is valid only as long as root lives. An
  // empty path yields root itself.
  const Value *v = &root;
  std::stringstream steps(path);
  // Steps are split at every dot, so a key that itself contains a dot cannot be reached.
  for (std::string step; std::getline(steps, step, '.');) {
    if (v->is_list()) {
      // A step into a list must be a decimal index; std::stoul throws on other text. An index past
      // the end counts as absent, like a missing key.
      size_t i = std::stoul(step);
      if (i >= v->as_list().size())
        return nullptr;
      v = &v->as_list()[i];
    } else {
      v = v->get(step);
    }
    // Stops before the next step would dereference null. A key that holds none passes, because its
    // value exists, and this is how callers tell none from absent.
    if (!v)
      return nullptr;
  }
  return v;
}

// A sparse page: most optional members are left unset so that the rows below can tell which of
// them vanish and which turn into none. The members that are set give the nested paths something
// to walk through.
Page reference_page() {
  Page p;
  p.uid = "U.TShape";
  p.slug = "TShape";
  p.title = "TShape Class";
  p.breadcrumb.items = {{"API Reference", std::nullopt, "index.html"}};
  api::Reference r;
  r.details.symbol = {
      "U.TShape", "TShape", "TShape", "U.TShape", api::TagSet().with(api::SymbolTag::ReadOnly), {}};
  DocContent doc;
  // The summary is present but has no blocks, so its map exists while the "content" key inside it
  // does not.
  doc.summary = DocSection{};
  doc.parameters.push_back({"A", std::nullopt, std::nullopt, std::nullopt, {}});
  // 2.0 and 3 check that a number keeps its kind: the first must arrive as a float although its
  // value is whole, the second as an integer.
  doc.extra = nlohmann::ordered_json{{"ratio", 2.0}, {"count", 3}};
  // The attributes are given as c, then a, out of key order on purpose; MapsIterateByKey expects
  // "a" to come first.
  Block heading{Block::Heading{2, {}}, {{"c", "1"}, {"a", "2"}}};
  doc.remarks = DocSection{{heading}};
  r.details.documentation = doc;
  // The member lacks both a summary and an inherited type, and the two gaps look different to a
  // template: summary is there and holds none, inherited_type is absent.
  r.member_groups.push_back(
      {"methods", "Methods",
       std::vector<api::MemberSummary>{api::MemberSummary{
           {"M:U.TShape.Draw", "", "Draw", "U.TShape.Draw", {}, {}}, std::nullopt, std::nullopt}}});
  p.content = r;
  return p;
}

// Absent means the key does not exist, None that it exists and holds none. The two are kept apart
// because a template can tell them apart.
enum class Expect { Absent, None, Text, True, Int, Float, List, Map };

struct Row {
  const char *path;
  Expect expect;
};

// Each path is looked up in the context built from reference_page() in the first test, so a change
// to that page can invalidate rows here.
const Row kRows[] = {
    {"uid", Expect::Text},
    {"summary", Expect::Absent},
    {"description", Expect::Absent},
    {"keywords", Expect::Absent},
    {"tags", Expect::Absent},
    {"breadcrumb.items", Expect::List},
    {"breadcrumb.trailing_slash", Expect::Absent},
    {"breadcrumb.items.0.uid", Expect::Absent},
    {"breadcrumb.items.0.href", Expect::Text},
    {"outline.items", Expect::List},
    {"toc_path", Expect::None},
    {"toc_key", Expect::None},
    {"search_index_path", Expect::None},
    {"site.title", Expect::Text},
    {"site.url", Expect::None},
    {"site.footer", Expect::None},
    {"content.template", Expect::Text},
    {"content.tags", Expect::List},
    {"content.attributes", Expect::Absent},
    {"content.metadata", Expect::Absent},
    {"content.declarations", Expect::Absent},
    {"content.relationships", Expect::Map},
    {"content.relationships.base_types", Expect::Absent},
    {"content.overloads", Expect::Absent},
    {"content.documentation.summary", Expect::Map},
    {"content.documentation.summary.content", Expect::Absent},
    {"content.documentation.remarks.content.0.level", Expect::Int},
    {"content.documentation.remarks.content.0.title", Expect::List},
    {"content.documentation.parameters.0.type", Expect::None},
    {"content.documentation.parameters.0.modifier", Expect::Absent},
    {"content.documentation.parameters.0.content", Expect::Absent},
    {"content.documentation.returns", Expect::Absent},
    {"content.documentation.exclude", Expect::Absent},
    {"content.documentation.extra.ratio", Expect::Float},
    {"content.documentation.extra.count", Expect::Int},
    {"content.member_groups.0.type", Expect::Text},
    {"content.member_groups.0.members.0.summary", Expect::None},
    {"content.member_groups.0.members.0.inherited_type", Expect::Absent},
};

// Only Absent accepts a null pointer; the other cases check for it before they touch the value.
// True also tests the value, so a false that is present does not match.
bool matches(const Value *v, Expect e) {
  switch (e) {
  case Expect::Absent: return v == nullptr;
  case Expect::None: return v && v->is_none();
  case Expect::Text: return v && v->is_string();
  case Expect::True: return v && v->kind() == Kind::Bool && v->as_bool();
  case Expect::Int: return v && v->kind() == Kind::Int;
  case Expect::Float: return v && v->kind() == Kind::Float;
  case Expect::List: return v && v->is_list();
  case Expect::Map: return v && v->is_map();
  }
  // Reached only by a value outside the enumeration. Without a default case, compilers can warn
  // when a new enumerator is not handled.
  return false;
}

TEST(TemplateValues, PresentAbsentAndNone) {
  Page page = reference_page();
  Site site{"Acme", std::nullopt, std::nullopt};
  // The context refers to the page and the site by pointer, so both are locals that outlive the
  // conversion. The three unset members are what the toc_path, toc_key and search_index_path rows
  // expect to find as none.
  Value v = to_template_value(PageContext{&page, std::nullopt, std::nullopt, std::nullopt, &site});
  for (const Row &row : kRows)
    EXPECT_TRUE(matches(at(v, row.path), row.expect)) << row.path;
  // The rows check only kinds, so a few values are checked here by content: the template name, the
  // spelling of a tag and the heading level.
  EXPECT_EQ(at(v, "content.template")->as_string(), "Reference");
  EXPECT_EQ(at(v, "content.tags")->to_string(), "['read_only']");
  EXPECT_EQ(at(v, "content.documentation.remarks.content.0.level")->as_int(), 2);
}

TEST(TemplateValues, MapsIterateByKey) {
  Page page = reference_page();
  Value v = to_template_value(page);
  const Value *attrs = at(v, "content.documentation.remarks.content.0.attrs");
  ASSERT_TRUE(attrs && attrs->is_map());
  EXPECT_EQ(attrs->as_map().entries().front().first, "a");
  // The page's own keys and the context's share one map.
  Site site{"S", "https://x", FooterOptions{"foot", "<p>f</p>"}};
  // With all optional members given, keys that held none in the previous test now hold text, and
  // the page's slug is still found next to them at the top level.
  Value ctx = to_template_value(PageContext{&page, "toc/a.js", "a", "toc/search-index.js", &site});
  EXPECT_EQ(at(ctx, "toc_key")->as_string(), "a");
  EXPECT_EQ(at(ctx, "site.footer.class")->as_string(), "foot");
  EXPECT_EQ(at(ctx, "slug")->as_string(), "TShape");
}

// The trailing_slash key is written only when the flag is set; the first test expects it to be
// absent. A conceptual page without blocks still has its list, unlike an empty documentation
// section, which drops the key.
TEST(TemplateValues, TrailingSlashAndConceptualPage) {
  Page page;
  page.breadcrumb.trailing_slash = true;
  page.content = Conceptual{};
  Value v = to_template_value(page);
  EXPECT_TRUE(matches(at(v, "breadcrumb.trailing_slash"), Expect::True));
  EXPECT_EQ(at(v, "content.template")->as_string(), "Conceptual");
  EXPECT_TRUE(matches(at(v, "content.content"), Expect::List));
}

// Unset members of an entry, and an empty list of children, leave no key. The list at the top is
// different: even a default context has "items", so a template can loop over it without a check.
TEST(TemplateValues, TocScript) {
  TocScriptContext toc{"Acme",
                       "toc/toc-Acme.js",
                       {TocItem{"U",
                                "N:U",
                                std::nullopt,
                                std::nullopt,
                                {TocItem{"T", std::nullopt, std::nullopt, "T.html", {}}}}}};
  Value v = to_template_value(toc);
  EXPECT_EQ(at(v, "toc_key")->as_string(), "Acme");
  EXPECT_TRUE(matches(at(v, "items.0.href"), Expect::Absent));
  EXPECT_TRUE(matches(at(v, "items.0.slug"), Expect::Absent));
  EXPECT_TRUE(matches(at(v, "items.0.children.0.href"), Expect::Text));
  EXPECT_TRUE(matches(at(v, "items.0.children.0.children"), Expect::Absent));
  // The temporary value lives until the end of the full expression, so the pointer that at()
  // returns into it is still valid inside matches().
  EXPECT_TRUE(matches(at(to_template_value(TocScriptContext{}), "items"), Expect::List));
}

// Every kind of block and inline, with marks, attributes and optional members.
Page conceptual_page() {
  auto text = [](std::string t, MarkSet marks = {}) {
    return Inline{Inline::Text{std::move(t)}, marks};
  };
  // Used for both a heading and a paragraph below. It has links to each of the four target kinds
  // and one without a target, and images with and without their optional parts.
  Inlines rich = {
      text("plain"),
      text("bold", MarkSet().with(TextMark::Bold).with(TextMark::Subscript)),
      Inline{Inline::CData{"a<b"}, {}},
      Inline{Inline::HardBreak{}, {}},
      Inline{Inline::Code{"x := 1"}, MarkSet().with(TextMark::Italic)},
      Inline{Inline::Math{"e^x"}, {}},
      Inline{Inline::ParamRef{"A"}, {}},
      Inline{Inline::TypeParamRef{"T"}, {}},
      Inline{Link{LinkTarget{LinkTarget::Cref{"TShape", "U.TShape"}},
                  {text("shape")},
                  {{"class", "c"}}},
             {}},
      Inline{Link{LinkTarget{LinkTarget::Href{"https://example.com"}}, {}, {}}, {}},
      Inline{Link{std::nullopt, {text("nowhere")}, {}}, {}},
      Inline{Link{LinkTarget{LinkTarget::Xref{"U.T"}}, {}, {}}, {}},
      Inline{Link{LinkTarget{LinkTarget::Langword{"nil"}}, {}, {}}, {}},
      Inline{Image{"resources/a.png", "A", "Title", {{"width", "10"}}}, {}},
      Inline{Image{"", std::nullopt, std::nullopt, {}}, {}},
  };
  Blocks inner = {Block{Block::Paragraph{{text("inner")}}, {}}};
  // Several kinds come twice, once filled and once as bare as possible, such as a table with a
  // header and one with neither header nor rows, so that left-out members are compared as well.
  Blocks blocks = {
      Block{Block::Heading{3, rich}, {{"id", "h"}}},
      Block{Block::Paragraph{rich}, {}},
      Block{Block::OrderedList{{ListItem{{text("one")}, inner}, ListItem{{text("two")}, {}}}}, {}},
      Block{Block::UnorderedList{{ListItem{{text("u")}, {}}}}, {}},
      Block{Block::TaskList{{TaskItem{true, {text("done")}, inner}, TaskItem{false, {}, {}}}}, {}},
      Block{Block::DefinitionList{{DefinitionGroup{{Term{{text("t")}}}, {Definition{inner}}}}}, {}},
      Block{Block::Alert{AlertType::Warning, {text("Careful")}, inner}, {}},
      Block{Block::Alert{AlertType::Tip, {}, {}}, {}},
      Block{Block::Code{"pascal", "begin end;"}, {}},
      Block{Block::Code{std::nullopt, ""}, {}},
      Block{Block::Quote{inner}, {}},
      Block{Block::Figure{Image{"resources/f.png", std::nullopt, std::nullopt, {}}, {text("cap")}},
            {}},
      Block{Block::Table{TableRow{{TableCell{inner}}}, {TableRow{{TableCell{inner}, TableCell{}}}}},
            {}},
      Block{Block::Table{std::nullopt, {}}, {}},
      Block{Block::Details{true, {text("more")}, inner}, {}},
      Block{Block::Divider{}, {}},
  };
  Page p;
  p.uid = "intro";
  p.slug = "intro";
  p.title = "Intro";
  // Summary, description, keywords and tags are set here because reference_page() leaves them out;
  // between them the two pages cover both states.
  p.summary = "Sum";
  p.description = "Desc";
  p.keywords = {"k1", "k2"};
  p.tags = {"t"};
  p.breadcrumb.items = {{"Home", "index", "index.html"}, {"Intro", std::nullopt, std::nullopt}};
  p.breadcrumb.trailing_slash = true;
  p.outline.items = {{"a", "A", "#a", {{"b", "B", "#b", {}}}}};
  p.content = Conceptual{blocks};
  return p;
}

// The values made straight from the records are the values read from the written form.
void expect_same(const Value &direct, const Value &via_json) {
  // The text is compared first because it shows in a failure where the two trees differ; the
  // second check uses the values' own equality.
  std::string a, b;
  direct.append_repr(a);
  via_json.append_repr(b);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(direct == via_json);
}

// Values are built in two independent ways, directly from the records and through their JSON. A
// member added to one writer but not to the other fails here, provided one of the sample pages
// sets it.
TEST(TemplateValues, AreTheWrittenFormReadBack) {
  Site site{"Acme", "https://acme.example", FooterOptions{"f", "<b>x</b>"}};
  for (const Page &page : {reference_page(), conceptual_page()}) {
    PageContext context{&page, "toc/a.js", "a", "toc/search-index.js", &site};
    expect_same(to_template_value(context), template_value_of_json(json_of(context)));
    expect_same(to_template_value(page), template_value_of_json(json_of(page)));
  }
  // The page needs a name: the loop iterates over a list inside it, and a temporary page could be
  // destroyed before the first pass.
  const Page conceptual = conceptual_page();
  // Comparing block by block narrows a mismatch in the whole page down to a single block.
  for (const Block &block : std::get<Conceptual>(conceptual.content).content)
    expect_same(to_template_value(block), template_value_of_json(json_of(block)));
  const Page reference = reference_page();
  const api::Reference &r = std::get<api::Reference>(reference.content);
  expect_same(to_template_value(r), template_value_of_json(api::json_of(r)));
  expect_same(to_template_value(r.member_groups[0]),
              template_value_of_json(api::json_of(r.member_groups[0])));
  // The child has only a name, so the empty members of a nested entry are compared too.
  TocScriptContext toc{
      "a", "toc/a.js", {TocItem{"A", "U.A", "A", "A.html", {TocItem{"B", {}, {}, {}, {}}}}}};
  expect_same(to_template_value(toc), template_value_of_json(json_of(toc)));
}

} // namespace
