// The page of one topic from its metadata: identity, breadcrumb, outline, member groups,
// overloads and relationships.
#include "quillstone/transform/topic_transform.h"

#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "support/log.h"
#include "quillstone/content/model_json.h"
#include "quillstone/transform/doc_sections.h"

namespace {

namespace analysis = kestrine::analysis;
namespace api = quillstone::api;
namespace delphi = quillstone::transform::delphi;
using nlohmann::ordered_json;

// The third field is left empty, and the expected JSON in ClassPage writes "url":null for links
// built this way.
analysis::MetadataLink link(std::string id, std::string name) {
  return {std::move(id), std::move(name), ""};
}

// The full name is "U." plus the name whatever the id says, so the Create of TShape gets
// "U.Create", not "U.TShape.Create". It is built from m.name because name has already been moved
// from.
analysis::ItemMetadata item(std::string doc_id, std::string name, uint8_t kind) {
  analysis::ItemMetadata m;
  m.documentation_id = std::move(doc_id);
  m.name = std::move(name);
  m.full_name = "U." + m.name;
  m.kind = kind;
  m.declaration = "decl " + m.name;
  return m;
}

analysis::MemberMetadata member(std::string doc_id, std::string name, uint8_t kind) {
  analysis::MemberMetadata m;
  m.item = item(std::move(doc_id), std::move(name), kind);
  return m;
}

// Passing nullopt leaves the type unset, the case that signature titles write as Void. A given
// type becomes plain text, with no link and no type arguments.
analysis::ParameterMetadata param(std::string name, std::optional<std::string> type) {
  analysis::ParameterMetadata p;
  p.name = std::move(name);
  if (type)
    p.type = analysis::MetadataType{analysis::MetadataType::Text{*type}};
  return p;
}

// std::get throws std::bad_variant_access when the page holds another kind of content, which gtest
// reports as a failure. The result points into page, so page must outlive it.
const api::Reference &reference(const quillstone::render::Page &page) {
  return std::get<api::Reference>(page.content);
}

// Flattens each outline item to "id|title|href", so one vector comparison checks content, order
// and count together. An item with an empty id shows up as "|title|#".
std::vector<std::string> outline_ids(const quillstone::render::Page &page) {
  std::vector<std::string> ids;
  for (const auto &o : page.outline.items)
    ids.push_back(o.id + "|" + o.title + "|" + o.href);
  return ids;
}

// Keeps the error events of the transform's target.
class ErrorSink : public kestrine::LogSink {
public:
  kestrine::Level max_level() const override { return kestrine::Level::Error; }
  // Errors of other targets are refused, so OverloadPage can compare the whole message list
  // without stray entries.
  bool enabled(kestrine::Level level, std::string_view target) const override {
    return level == kestrine::Level::Error && target == delphi::kLogTarget;
  }
  // Stores whatever it is handed; the choice of events lies in enabled. The lock keeps the vector
  // whole if several threads log at once.
  void write(const kestrine::LogEvent &event) override {
    std::lock_guard lock(mutex);
    messages.push_back(event.message);
  }
  std::mutex mutex;
  std::vector<std::string> messages;
};

TEST(TopicTransform, Identity) {
  struct Case {
    const char *doc_id;
    const char *name;
    uint8_t kind;
    const char *uid;
    const char *slug;
    const char *title;
  };
  // The uid loses only the kind letter and the first colon: "M:U.A:B" gives "U.A:B", and "index",
  // which has no colon, stays as it is. The slug comes from the name, with angle brackets turned
  // into parentheses and spaces taken out, so "TPair<TKey, TValue>" gives "TPair(TKey,TValue)".
  // The title keeps the name untouched and adds a word chosen by the kind, such as Class for 5 and
  // Record for 6.
  const Case cases[] = {
      {"T:Unit1.TShape", "TShape", 5, "Unit1.TShape", "TShape", "TShape Class"},
      {"T:U.TList`1", "TList<T>", 5, "U.TList`1", "TList(T)", "TList<T> Class"},
      {"T:U.TPair`2", "TPair<TKey, TValue>", 6, "U.TPair`2", "TPair(TKey,TValue)",
       "TPair<TKey, TValue> Record"},
      {"M:U.A:B", "A", 18, "U.A:B", "A", "A Method"},
      {"index", "Acme Docs", 0, "index", "AcmeDocs", "Acme Docs ProjectGroup"},
  };
  for (const Case &c : cases) {
    analysis::SymbolMetadata m;
    m.item = item(c.doc_id, c.name, c.kind);
    // The slug map is empty, yet the page still gets its slug, because that one follows from the
    // name. The map matters for members and overloads.
    quillstone::render::Page page = delphi::build_page(std::move(m), {});
    EXPECT_EQ(page.uid, c.uid);
    EXPECT_EQ(page.slug, c.slug);
    EXPECT_EQ(page.title, c.title);
  }
}

// Nothing stands above the index, so it has no crumbs, though the trailing slash is still set. The
// item does carry the text "decl Docs", and the test requires that it gives neither a declaration
// nor a "definition" outline entry.
TEST(TopicTransform, IndexHasNoBreadcrumbAndListsPackages) {
  analysis::SymbolMetadata m;
  m.item = item("index", "Docs", 0);
  m.members.push_back(member("N:Pkg", "Pkg", 1));
  quillstone::render::Page page = delphi::build_page(std::move(m), {});
  EXPECT_TRUE(page.breadcrumb.items.empty());
  EXPECT_TRUE(page.breadcrumb.trailing_slash);
  EXPECT_TRUE(reference(page).details.declarations.empty());
  EXPECT_EQ(outline_ids(page), (std::vector<std::string>{"packages|Packages|#packages"}));
}

// Fills nearly every field of one class and checks each part of the page in turn. Most inputs are
// given out of order or with one piece missing, so the expected values show the sorting and the
// fallbacks.
TEST(TopicTransform, ClassPage) {
  analysis::SymbolMetadata m;
  m.item = item("T:U.TShape", "TShape", 5);
  // The comment is a run of sibling elements with no root around them. Remarks, example and
  // seealso each earn an outline entry; the summary earns none.
  m.item.documentation =
      R"(<summary>S</summary><remarks>R</remarks><example>E</example><seealso cref="X"/>)";
  m.package = analysis::MetadataRef{"N:Pkg", "Pkg"};
  m.unit = analysis::MetadataRef{"N:U", "U"};
  m.containers = {link("T:U.TOuter", "TOuter")};
  // Ancestors come out reversed: TBase, TObject here becomes TObject, TBase on the page.
  m.relations.ancestors = {link("T:U.TBase", "TBase"), link("T:System.TObject", "TObject")};
  // Derived types are sorted by name: Tb, TA, Ta becomes TA, Ta, Tb.
  m.relations.derived_types = {link("T:U.Tb", "Tb"), link("T:U.TA", "TA"), link("T:U.Ta", "Ta")};
  m.relations.interfaces = {link("T:U.IShape", "IShape")};
  // An id starting with "!:" has no page to point to, so the relationship keeps the name "Missing"
  // and writes a null uid.
  m.relations.overrides = link("!:Missing", "Missing");
  auto create = member("M:U.TShape.Create(TComponent)", "Create", 21);
  create.item.parameters = {param("AOwner", "TComponent")};
  create.summary = "<summary>Makes <b>one</b>.</summary>";
  auto alpha = member("M:U.TShape.alpha", "alpha", 25);
  // A member summary must be one element. With a second one beside it, the row of alpha is
  // expected to have a null summary, while Create with its single element keeps the text and the
  // bold mark.
  alpha.summary = "<summary>a</summary><remarks>two elements</remarks>";
  auto zeta = member("M:U.TShape.Zeta", "Zeta", 25);
  zeta.inherited_from = link("T:U.TBase", "TBase");
  auto items = member("P:U.TShape.Items(Integer)", "Items", 28);
  // The index has no type, so the row is named "Items[Void]": a property takes square brackets
  // where a routine takes round ones.
  items.item.parameters = {param("Index", std::nullopt)};
  // Destroy comes before Create and alpha before Zeta on purpose. Rows are sorted by name within
  // their group, and upper case sorts before lower case, so the methods come out as Zeta, alpha.
  m.members = {member("M:U.TShape.Destroy", "Destroy", 22), alpha, zeta, create, items};
  // Only Zeta has a slug. The other rows must still appear, with an empty slug.
  delphi::SlugMap slugs{{"M:U.TShape.Zeta", "Zeta"}};

  quillstone::render::Page page = delphi::build_page(std::move(m), slugs);
  // A dash stands for an absent value, so each crumb shows which of uid and href it has: the root
  // has only an href, the others only a uid.
  ordered_json crumbs = ordered_json::array();
  for (const auto &c : page.breadcrumb.items)
    crumbs.push_back({c.title, c.uid.value_or("-"), c.href.value_or("-")});
  EXPECT_EQ(crumbs.dump(),
            R"([["API Reference","-","index.html"],["Pkg","N:Pkg","-"],["U","N:U","-"],)"
            R"(["TOuter","T:U.TOuter","-"]])");
  // The outline follows the page from top to bottom: the definition and comment sections, then the
  // member groups, then "seealso" last, although that element belongs to the comment too.
  EXPECT_EQ(outline_ids(page),
            (std::vector<std::string>{"definition|Definition|#definition",
                                      "remarks|Remarks|#remarks", "examples|Examples|#examples",
                                      "constructors|Constructors|#constructors",
                                      "properties|Properties|#properties",
                                      "methods|Methods|#methods", "seealso|See also|#seealso"}));
  // Both sides are dumped from ordered_json, so the layout of the expected text is free but the
  // order of its members counts. Unlike the page's own uid, the uid of a row keeps its "M:" or
  // "P:" prefix.
  ordered_json groups = api::json_of(reference(page))["member_groups"];
  EXPECT_EQ(groups.dump(), ordered_json::parse(R"~([
    {"id":"constructors","title":"Constructors","type":"summary","members":[
      {"uid":"M:U.TShape.Create(TComponent)","slug":"","name":"Create(TComponent)","full_name":"U.Create",
       "summary":{"content":[{"type":"paragraph","content":[{"type":"text","text":"Makes "},
         {"type":"text","text":"one","marks":{"bold":true}},{"type":"text","text":"."}]}]}},
      {"uid":"M:U.TShape.Destroy","slug":"","name":"Destroy","full_name":"U.Destroy","summary":null}]},
    {"id":"properties","title":"Properties","type":"summary","members":[
      {"uid":"P:U.TShape.Items(Integer)","slug":"","name":"Items[Void]","full_name":"U.Items","summary":null}]},
    {"id":"methods","title":"Methods","type":"summary","members":[
      {"uid":"M:U.TShape.Zeta","slug":"Zeta","name":"Zeta","full_name":"U.Zeta",
       "inherited_type":{"name":"TBase","uid":"T:U.TBase","url":null},"summary":null},
      {"uid":"M:U.TShape.alpha","slug":"","name":"alpha","full_name":"U.alpha","summary":null}]}])~")
                               .dump());
  const api::MemberDetails &d = reference(page).details;
  EXPECT_EQ(api::json_of(d.relationships).dump(), ordered_json::parse(R"~({
    "base_types":[{"name":"TObject","uid":"T:System.TObject","url":null},{"name":"TBase","uid":"T:U.TBase","url":null}],
    "derived_types":[{"name":"TA","uid":"T:U.TA","url":null},{"name":"Ta","uid":"T:U.Ta","url":null},
                     {"name":"Tb","uid":"T:U.Tb","url":null}],
    "implements":[{"name":"IShape","uid":"T:U.IShape","url":null}],
    "overrides":{"name":"Missing","uid":null,"url":null}})~")
                                                      .dump());
  ASSERT_EQ(d.metadata.size(), 2u);
  // The unit comes before the package here, the reverse of the breadcrumb. Each value is a link
  // whose cref and resolved id are the same.
  EXPECT_EQ(api::json_of(d).at("metadata").dump(), ordered_json::parse(R"~([
    {"name":"Unit","value":[{"type":"link","target":{"type":"cref","cref":"N:U","resolved":"N:U"},
      "content":[{"type":"text","text":"U"}]}]},
    {"name":"Package","value":[{"type":"link","target":{"type":"cref","cref":"N:Pkg","resolved":"N:Pkg"},
      "content":[{"type":"text","text":"Pkg"}]}]}])~")
                                                       .dump());
  EXPECT_EQ(d.declarations.size(), 1u);
  EXPECT_EQ(d.declarations[0].language, "Delphi");
}

// The constants of an enumeration stay as declared, kZ before kA; the name sorting seen in
// ClassPage would swap them.
TEST(TopicTransform, EnumerationKeepsDeclarationOrder) {
  analysis::SymbolMetadata m;
  m.item = item("T:U.TKind", "TKind", 12);
  m.members = {member("F:U.TKind.kZ", "kZ", 19), member("F:U.TKind.kA", "kA", 19)};
  quillstone::render::Page page = delphi::build_page(std::move(m), {});
  const auto &group = reference(page).member_groups.at(0);
  EXPECT_EQ(group.id, "constants");
  const auto &rows = std::get<std::vector<api::MemberSummary>>(group.members);
  EXPECT_EQ(rows.at(0).symbol.name, "kZ");
  EXPECT_EQ(rows.at(1).symbol.name, "kA");
}

// The summary element is never closed, so the comment cannot be parsed. Only the documentation is
// lost: the definition and the methods group must still be there.
TEST(TopicTransform, UnparsableCommentKeepsTheRest) {
  analysis::SymbolMetadata m;
  m.item = item("T:U.T", "T", 5);
  m.item.documentation = "<summary>open";
  m.members = {member("M:U.T.A", "A", 25)};
  quillstone::render::Page page = delphi::build_page(std::move(m), {});
  EXPECT_FALSE(reference(page).details.documentation);
  EXPECT_EQ(outline_ids(page), (std::vector<std::string>{"definition|Definition|#definition",
                                                         "methods|Methods|#methods"}));
}

TEST(TopicTransform, OverloadPage) {
  auto sink = std::make_shared<ErrorSink>();
  // The sink is global and has to be in place before build_page, which logs the missing slug while
  // it runs.
  kestrine::set_log_sink(sink);
  analysis::SymbolMetadata m;
  // The id of an overload set has no kind prefix, unlike the ids of the overloads in it.
  m.item = item("U.TShape.Create", "Create", 21);
  m.unit = analysis::MetadataRef{"N:U", "U"};
  // With several overloads, the comment and declaration of the set itself are left off the page;
  // each overload brings its own.
  m.item.documentation = "<remarks>not used</remarks>";
  analysis::OverloadMetadata a{item("M:U.TShape.Create(string)", "Create", 21), {}};
  a.item.parameters = {param("AName", "string")};
  a.item.documentation = "<summary>A</summary>";
  analysis::OverloadMetadata b{item("M:U.TShape.Create(string,TGeoPoint)", "Create", 21), {}};
  b.item.parameters = {param("AName", "string"), param("AOrigin", "TGeoPoint")};
  b.relations.overrides = link("M:U.TBase.Create", "Create");
  m.overloads = {a, b};
  // The second overload is left out of the map. It therefore gets an empty id and the href "#" in
  // the outline, and causes the single error expected at the end.
  delphi::SlugMap slugs{{"M:U.TShape.Create(string)", "Create(string)"}};
  quillstone::render::Page page = delphi::build_page(std::move(m), slugs);
  // Removed before the first assertion, since a failing ASSERT returns at once and would leave the
  // sink installed for later tests. The local pointer keeps the messages readable.
  kestrine::set_log_sink(nullptr);

  const api::Reference &r = reference(page);
  EXPECT_TRUE(r.details.declarations.empty());
  EXPECT_FALSE(r.details.documentation);
  // The one metadata entry is the unit, as no package was set.
  EXPECT_EQ(r.details.metadata.size(), 1u);
  EXPECT_TRUE(r.member_groups.empty());
  ASSERT_EQ(r.overloads.size(), 2u);
  EXPECT_EQ(r.overloads[0].symbol.uid, "M:U.TShape.Create(string)");
  EXPECT_EQ(r.overloads[0].symbol.name, "Create(string)");
  EXPECT_TRUE(r.overloads[0].documentation->summary);
  // The title separates types with a comma and a space, while the documentation id uses a bare
  // comma.
  EXPECT_EQ(r.overloads[1].symbol.name, "Create(string, TGeoPoint)");
  EXPECT_TRUE(r.overloads[1].relationships.overrides);
  EXPECT_EQ(outline_ids(page),
            (std::vector<std::string>{"overloads|Overloads|#overloads",
                                      "Create(string)|Create(string)|#Create(string)",
                                      "|Create(string, TGeoPoint)|#"}));
  EXPECT_EQ(sink->messages,
            (std::vector<std::string>{
                "Missing slug for the symbol M:U.TShape.Create(string,TGeoPoint)"}));
}

// A list of one overload does not make an overload page: the list stays empty and the declaration
// of the item is shown, as for a plain method.
TEST(TopicTransform, OneOverloadIsAnOrdinaryPage) {
  analysis::SymbolMetadata m;
  m.item = item("M:U.F", "F", 18);
  m.overloads = {analysis::OverloadMetadata{item("M:U.F", "F", 18), {}}};
  quillstone::render::Page page = delphi::build_page(std::move(m), {});
  EXPECT_TRUE(reference(page).overloads.empty());
  EXPECT_EQ(reference(page).details.declarations.size(), 1u);
}

TEST(TopicTransform, SignatureTitles) {
  // The linked name is "TList<T>" and the single argument is Integer. The title puts the argument
  // in place of the T and gives "TList<Integer>".
  auto generic = analysis::MetadataType{
      analysis::MetadataTypeRef{link("T:G.TList`1", "TList<T>"),
                                {analysis::MetadataType{analysis::MetadataType::Text{"Integer"}}}}};
  auto routine = item("M:U.P", "Add", 25);
  routine.parameters = {
      param("A", "Integer"), param("B", std::nullopt), {"C", std::nullopt, generic, std::nullopt}};
  // Without parameters the title is the bare name, with no empty parentheses.
  auto free = item("M:U.Free", "Free", 25);
  auto type = item("T:U.TF", "TF", 13); // a procedural type shows no parameters
  type.parameters = {param("A", "Integer")};
  EXPECT_EQ(delphi::signature_title(routine), "Add(Integer, Void, TList<Integer>)");
  EXPECT_EQ(delphi::signature_title(free), "Free");
  EXPECT_EQ(delphi::signature_title(type), "TF");
}

} // namespace
