// What the pages of both themes say about declarations, over two small units
// (tests/fixtures/declarations): the syntax line with attributes, constraints, interfaces
// and deprecations, a property's line with and without ShowPropertyAccessors, the learn
// page's title and "Deprecated" note, and which members a type lists under which group
// with and without ShowInheritedMembers.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestrine/db/sym_display.h"
#include "quillstone/docgen/analyze_projects.h"
#include "quillstone/docgen/toc_builder.h"
#include "quillstone/render/html/topic_xml.h"
#include "quillstone/content/page_jobs.h"
#include "quillstone/transform/topic_transform.h"
#include "quillstone/workspace/workspace.h"

namespace {

namespace analysis = kestrine::analysis;
namespace api = quillstone::api;
namespace docgen = quillstone::docgen;
namespace html = quillstone::render::html;
using kestrine::types::SymId;

// The fixture project analysed as a build analyses it.
struct Project {
  // The order of these members matters: the constructor initialises them in this order, and each
  // of the later three is built from earlier ones.
  quillstone::workspace::Workspace workspace;
  analysis::Analysis snapshot;
  docgen::ProjectAnalysis analyzed;
  docgen::TocBuild toc;

  // The project settings a test varies.
  struct Settings {
    bool show_inherited = false;
    bool show_accessors = false;
  };

  static quillstone::workspace::Workspace open(Settings settings) {
    quillstone::manifest::DocProject project;
    project.title = "Docs";
    project.show_inherited_members = settings.show_inherited;
    project.show_property_accessors = settings.show_accessors;
    project.sources.source = {"Lib.dpk"};
    // The fixture path is resolved against the working directory, so the tests must run from the
    // directory that holds tests/fixtures.
    auto ws = quillstone::workspace::Workspace::create(
        std::move(project),
        std::filesystem::absolute("tests/fixtures/declarations/Docs.qsproj").string());
    if (!ws)
      ADD_FAILURE() << ws.error().display();
    return std::move(*ws);
  }

  explicit Project(Settings settings)
      : workspace(open(settings)), snapshot(workspace.analysis()),
        analyzed(*docgen::analyze_projects(
            snapshot, workspace, false, [](docgen::DocgenEvent) {}, nullptr)),
        toc(docgen::toc_builder::build(snapshot, workspace.project(), analyzed.options)) {}

  // The first call builds both projects, whichever one it asks for. They are kept for the whole
  // run and shared between tests, so a test must not change them.
  static Project &get(bool show_inherited) {
    static Project *with = new Project({.show_inherited = true});
    static Project *without = new Project({});
    return show_inherited ? *with : *without;
  }

  static Project &with_accessors() {
    static Project *project = new Project({.show_accessors = true});
    return *project;
  }

  // The symbol of the page whose qualified display is `name` ("TPool<K,V>.Clear").
  SymId symbol(const std::string &name) {
    SymId found;
    // A std::function, because the lambda has to call itself for the children. The walk does not
    // stop at a match, so if two pages had the same name the later one in the contents would be
    // returned.
    std::function<void(const std::vector<docgen::TocNode> &)> walk =
        [&](const std::vector<docgen::TocNode> &nodes) {
          for (const docgen::TocNode &n : nodes) {
            // The id is read as a symbol only under this tag; other nodes are still searched for
            // children.
            if (n.kind.tag == docgen::TocNodeKind::Tag::Symbol) {
              SymId s = SymId::from_u32(n.kind.id);
              if (kestrine::db::SymDisplay::qualified(snapshot.db(), s).text() == name)
                found = s;
            }
            walk(n.children);
          }
        };
    walk(toc.nodes);
    // Records a failure without ending the test and returns the empty symbol, so a caller that
    // loops over cases can skip this one and go on.
    EXPECT_TRUE(found) << "no page for " << name;
    return found;
  }

  // Taken from the project that was analysed, so a page follows the settings its Project was
  // opened with.
  uint16_t word() const { return quillstone::render::page_options_word(workspace.project()); }

  analysis::MetadataOptions options() const {
    return analysis::MetadataOptions(analyzed.options, analyzed.base_types, analyzed.member_impls,
                                     (word() & analysis::metadata_bits::kOverrides) != 0);
  }

  // The classic theme's topic document of the symbol's page.
  std::string topic_xml(SymId sym) {
    html::XmlWriter w;
    // No title is given, because write_topic_xml uses it just for the index subject.
    html::write_topic_xml(w, {options(), snapshot.db(), std::nullopt}, sym, word());
    return w.finish();
  }

  // The learn theme's page of the symbol.
  quillstone::render::Page learn_page(SymId sym) {
    return quillstone::transform::delphi::build_page(
        analysis::MetadataBuilder::symbol_metadata(options(), snapshot.db(), sym, word()),
        toc.sym_urls.slugs);
  }
};

std::string unescape(std::string s) {
  // The ampersand must come last: "&amp;lt;" stands for the text "&lt;", and replacing the
  // ampersand first would turn it into "<". Moving past the replacement keeps new text from being
  // matched again.
  for (auto [from, to] :
       {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
      s.replace(at, from.size(), to);
  return s;
}

// The text of the first <prototype> element of a topic document.
std::string prototype(const std::string &xml) {
  // write_api gives this element no attributes, so the literal tag is enough to find it.
  size_t open = xml.find("<prototype>");
  size_t close = xml.find("</prototype>");
  // A marker text makes a missing element show up as a readable mismatch in the comparison.
  if (open == std::string::npos || close == std::string::npos)
    return "(no prototype)";
  open += std::string_view("<prototype>").size();
  return unescape(xml.substr(open, close - open));
}

// Throws if the page holds another kind of content. The result refers into the page, so the page
// must outlive it.
const api::Reference &reference(const quillstone::render::Page &page) {
  return std::get<api::Reference>(page.content);
}

std::string learn_declaration(const quillstone::render::Page &page) {
  const auto &decls = reference(page).details.declarations;
  return decls.empty() ? "(no declaration)" : decls.front().code;
}

TEST(DeclarationPages, TheSyntaxLineIsTheDeclarationAsWritten) {
  struct Case {
    const char *symbol;
    const char *declaration;
  };
  // The symbol is the qualified display name, with type parameters but no constraints
  // ("TPool<K,V>"), while the declaration carries the constraints in full. The two deprecated
  // procedures differ in that just one has a message.
  const Case cases[] = {
      {"IRepository<T>", "type IRepository<T: TEntity, constructor> = interface(IInterface)"},
      {"IRepository<T>.ReadBuffer<B>", "function ReadBuffer<B: record>(const Count: Integer): B"},
      {"TPool<K,V>", "type TPool<K; V: class, constructor> = class(TObject)"},
      {"TLazy<T>", "type TLazy<T> = class(TLazy, ILazy<T>, TFunc<T>)"},
      {"TPool<K,V>.Items", "[MVCNameAs('items')]\nprocedure Items"},
      {"TPool<K,V>.Clear", "procedure Clear; deprecated 'Use Items instead'"},
      {"TPool<K,V>.Reset", "procedure Reset; deprecated"},
      // What was already right stays so.
      {"TCustomer", "type TCustomer = class(TEntity)"},
      {"TEntity.Save", "procedure Save"},
  };
  Project &p = Project::get(false);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.symbol);
    SymId sym = p.symbol(c.symbol);
    if (!sym)
      continue;
    // Both themes are compared with the same string, so a change to the syntax line in one of them
    // alone fails here.
    EXPECT_EQ(prototype(p.topic_xml(sym)), c.declaration);
    EXPECT_EQ(learn_declaration(p.learn_page(sym)), c.declaration);
  }
}

TEST(DeclarationPages, PropertyLinesShowTheAccessorsOnlyWithShowPropertyAccessors) {
  struct Case {
    const char *symbol;
    const char *with_accessors; ///< ShowPropertyAccessors on
    const char *without;        ///< off: name, parameters and type
  };
  // For the indexed property Cells, the index parameter and the type remain in both forms, and the
  // read, write and default parts go away without the setting. Where both columns are equal, the
  // setting makes no difference to the line.
  const Case cases[] = {
      {"TCells.Count", "property Count: Integer read FCount", "property Count: Integer"},
      {"TCells.Name", "property Name: string read FName write FName stored IsNameStored",
       "property Name: string"},
      {"TCells.Cells", "property Cells[Index: Integer]: string read GetCell write SetCell; default",
       "property Cells[Index: Integer]: string"},
      {"TCells.Width", "property Width: Double index 0 read GetSide write SetSide",
       "property Width: Double"},
      // Comments and line breaks are not part of the line.
      {"TCells.Height", "property Height: Double index 1 read GetSide", "property Height: Double"},
      // A branch that a conditional leaves out must never show: specifiers holding a
      // compiler directive are left out.
      {"TCells.Depth", "property Depth: Double", "property Depth: Double"},
      // A republished property shows what it wrote, and the type it republishes.
      {"TGrid.Count", "property Count: Integer default 4", "property Count: Integer"},
      {"TGrid.Name", "property Name: string", "property Name: string"},
      {"TShapeHolder.Shape", "property Shape: IShape read FShape implements IShape",
       "property Shape: IShape"},
  };
  // Runs the whole table against two projects that differ in this one setting.
  for (bool accessors : {true, false}) {
    Project &p = accessors ? Project::with_accessors() : Project::get(false);
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.symbol) + (accessors ? " with accessors" : " without"));
      SymId sym = p.symbol(c.symbol);
      if (!sym)
        continue;
      const char *expected = accessors ? c.with_accessors : c.without;
      EXPECT_EQ(prototype(p.topic_xml(sym)), expected);
      EXPECT_EQ(learn_declaration(p.learn_page(sym)), expected);
    }
  }
}

// A title has the symbol's own type parameters but not the declaring type: the method of
// IRepository<T> is titled "ReadBuffer<B> Method".
TEST(DeclarationPages, LearnTitlesKeepTheTypeParameters) {
  Project &p = Project::get(false);
  EXPECT_EQ(p.learn_page(p.symbol("IRepository<T>.ReadBuffer<B>")).title, "ReadBuffer<B> Method");
  EXPECT_EQ(p.learn_page(p.symbol("TPool<K,V>")).title, "TPool<K,V> Class");
  EXPECT_EQ(p.learn_page(p.symbol("TEntity")).title, "TEntity Class");
}

TEST(DeclarationPages, TheDeprecatedNoteCarriesTheMessage) {
  Project &p = Project::get(false);
  auto note = [&](const char *name) -> std::string {
    quillstone::render::Page page = p.learn_page(p.symbol(name));
    const auto &doc = reference(page).details.documentation;
    // Tells a missing note from an empty one: Items is not deprecated and gives this marker, while
    // Reset is deprecated without a message and gives an empty string.
    if (!doc || !doc->deprecated)
      return "(no note)";
    // Joins the plain text pieces of the paragraphs; other kinds of block or inline content are
    // left out of the result.
    std::string text;
    for (const quillstone::render::Block &b : doc->deprecated->content)
      if (const auto *para = std::get_if<quillstone::render::Block::Paragraph>(&b.kind))
        for (const quillstone::render::Inline &i : para->content)
          if (const auto *t = std::get_if<quillstone::render::Inline::Text>(&i.kind))
            text += t->text;
    return text;
  };
  EXPECT_EQ(note("TPool<K,V>.Clear"), "Use Items instead");
  EXPECT_EQ(note("TPool<K,V>.Reset"), "");
  EXPECT_EQ(note("TPool<K,V>.Items"), "(no note)");
}

// Group title -> member names of a learn page, and the classic member names.
std::vector<std::string> learn_members(const quillstone::render::Page &page) {
  std::vector<std::string> out;
  for (const api::MemberGroup &g : reference(page).member_groups)
    for (const api::MemberSummary &m : std::get<std::vector<api::MemberSummary>>(g.members))
      out.push_back(g.title + ": " + m.symbol.name + (m.inherited_type ? " (inherited)" : ""));
  return out;
}

std::vector<std::string> classic_members(const std::string &xml) {
  std::vector<std::string> out;
  // The loop has no step of its own, since the body moves the position past the match. Without
  // that the same member would be found forever.
  for (size_t at = 0; (at = xml.find("<member name=\"", at)) != std::string::npos;) {
    at += std::string_view("<member name=\"").size();
    std::string name = xml.substr(at, xml.find('"', at) - at);
    // Searches on from the member's name, which works because write_member writes the name first
    // and gives every member an inherited attribute. The first one found therefore belongs to this
    // member.
    size_t inherited = xml.find("inherited=\"", at) + std::string_view("inherited=\"").size();
    out.push_back(name + (xml.compare(inherited, 4, "true") == 0 ? " (inherited)" : ""));
  }
  return out;
}

TEST(DeclarationPages, InheritedMembersOnlyWithShowInheritedMembers) {
  using Strings = std::vector<std::string>;
  Project &without = Project::get(false);
  SymId customer = without.symbol("TCustomer");
  // TCustomer declares Visit itself and derives from TEntity, which has Save. Comparing the full
  // list proves that nothing inherited slips in.
  EXPECT_EQ(learn_members(without.learn_page(customer)), (Strings{"Methods: Visit"}));
  EXPECT_EQ(classic_members(without.topic_xml(customer)), (Strings{"Visit"}));

  Project &with = Project::get(true);
  customer = with.symbol("TCustomer");
  // Here the tests look for Save alone, because other members may be inherited as well and the
  // full list is not the point.
  Strings learn = learn_members(with.learn_page(customer));
  EXPECT_NE(std::find(learn.begin(), learn.end(), "Methods: Save (inherited)"), learn.end());
  Strings classic = classic_members(with.topic_xml(customer));
  EXPECT_NE(std::find(classic.begin(), classic.end(), "Save (inherited)"), classic.end());
}

TEST(DeclarationPages, ConstructorsGroupHoldsTheDestructorAsItsTableSays) {
  // Constructor, destructor, class constructor and class destructor share one group.
  Project &p = Project::get(false);
  // The comparison also fixes the order: the constructors group comes before the methods, and
  // Create before Destroy.
  EXPECT_EQ(
      learn_members(p.learn_page(p.symbol("TEntity"))),
      (std::vector<std::string>{"Constructors: Create", "Constructors: Destroy", "Methods: Save"}));
}

} // namespace
