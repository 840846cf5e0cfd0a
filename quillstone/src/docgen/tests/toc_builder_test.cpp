// Both table-of-contents builders over small fixtures, one per rule: member groups,
// enumerations, aliases, overload chains, exclusion, one or two projects, file names.
#include "quillstone/docgen/toc_builder.h"
#include "quillstone/docgen/toc_builder_new.h"

#include <initializer_list>
#include <string>
#include <vector>

#include <absl/container/flat_hash_set.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kestrine/parser/parse_queries.h"
#include "quillstone/docgen/analyze_projects.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::docgen {
namespace {

enum class Theme { Legacy, Learn };

// One fixture folder of tests/fixtures/toc, analysed as a build does.
struct Built {
  TocBuild legacy;
  TocBuild learn;
  const TocBuild &of(Theme t) const { return t == Theme::Legacy ? legacy : learn; }
};

Built build(std::string_view folder, std::initializer_list<std::string> sources,
            std::string title = "Docs") {
  manifest::DocProject project;
  project.title = std::move(title);
  project.show_protected_members = true;
  project.sources.source = sources;
  std::string dir = std::string("tests/fixtures/toc/") + std::string(folder);
  auto ws = workspace::Workspace::create(std::move(project),
                                         std::filesystem::absolute(dir + "/Docs.qsproj").string());
  if (!ws) {
    ADD_FAILURE() << ws.error().display();
    return {};
  }
  auto snapshot = ws->analysis();
  auto analysis = analyze_projects(
      snapshot, *ws, true, [](DocgenEvent) {}, nullptr);
  if (!analysis) {
    ADD_FAILURE() << analysis.error().display();
    return {};
  }
  // As a build makes them, with the listed units the analysis found; read again from the
  // main sources, the tables are the same.
  auto same = [](const TocBuild &a, const TocBuild &b) {
    auto text = [](const TocBuild &t) {
      std::string out = search_index_json(t.search_index);
      for (const TocNode &n : t.nodes)
        out += toc_node_json(n).dump();
      return out;
    };
    EXPECT_EQ(text(a), text(b));
    EXPECT_EQ(a.topic_count, b.topic_count);
  };
  Built out;
  out.legacy =
      toc_builder::build(snapshot, ws->project(), analysis->options, &analysis->listed_units);
  same(out.legacy, toc_builder::build(snapshot, ws->project(), analysis->options));
  analysis->options.set_learn_theme(true);
  out.learn =
      toc_builder_new::build(snapshot, ws->project(), analysis->options, &analysis->listed_units);
  same(out.learn, toc_builder_new::build(snapshot, ws->project(), analysis->options));
  return out;
}

// The entry reached by following titles from the top level; null when there is none.
const TocNode *find(const std::vector<TocNode> &nodes,
                    std::initializer_list<std::string_view> path) {
  const std::vector<TocNode> *level = &nodes;
  const TocNode *found = nullptr;
  for (std::string_view title : path) {
    found = nullptr;
    for (const TocNode &n : *level)
      if (n.title == title) {
        found = &n;
        break;
      }
    if (!found)
      return nullptr;
    level = &found->children;
  }
  return found;
}

std::vector<std::string> titles(const TocNode *node) {
  std::vector<std::string> out;
  if (node)
    for (const TocNode &c : node->children)
      out.push_back(c.title);
  return out;
}

using Strings = std::vector<std::string>;

TEST(TocBuilder, MembersAreGroupedInGroupOrderAndSortedWithin) {
  Built b = build("groups", {"Lib.dpk"});
  for (Theme t : {Theme::Legacy, Theme::Learn}) {
    const auto &nodes = b.of(t).nodes;
    SCOPED_TRACE(t == Theme::Legacy ? "legacy" : "learn");
    EXPECT_EQ(titles(find(nodes, {"Lib", "Groups"})),
              (Strings{"Classes", "Enumerations", "Constants", "Routines"}));
    const TocNode *widget = find(nodes, {"Lib", "Groups", "Classes", "TWidget"});
    ASSERT_TRUE(widget);
    EXPECT_EQ(titles(widget), (Strings{"Constructors", "Properties", "Methods", "Fields"}));
    EXPECT_EQ(titles(find(nodes, {"Lib", "Groups", "Classes", "TWidget", "Constructors"})),
              (Strings{"Create", "Destroy"}));
    // Private members are filtered; a group left empty does not appear.
    EXPECT_EQ(titles(find(nodes, {"Lib", "Groups", "Classes", "TWidget", "Methods"})),
              (Strings{"Apply", "Zoom"}));
    EXPECT_EQ(titles(find(nodes, {"Lib", "Groups", "Classes", "TWidget", "Fields"})),
              (Strings{"Area", "Size"}));
    EXPECT_EQ(titles(find(nodes, {"Lib", "Groups", "Classes", "TSealed"})), (Strings{"Methods"}));
    EXPECT_EQ(find(nodes, {"Lib", "Groups", "Classes", "TWidget", "Methods"})->id,
              "Groups.TWidget-Methods");
  }
}

TEST(TocBuilder, EnumerationMembersKeepDeclaredOrderAndAliasesHaveNoMembers) {
  Built b = build("groups", {"Lib.dpk"});
  for (Theme t : {Theme::Legacy, Theme::Learn}) {
    const auto &nodes = b.of(t).nodes;
    EXPECT_EQ(titles(find(nodes, {"Lib", "Groups", "Enumerations", "TLight"})),
              (Strings{"Red", "Amber", "Green", "Blinking"}));
    const TocNode *alias = find(nodes, {"Lib", "Groups", "Classes", "TGadget"});
    ASSERT_TRUE(alias);
    EXPECT_TRUE(alias->children.empty());
    EXPECT_TRUE(alias->url);
  }
}

TEST(TocBuilder, ClassOperatorsOfOneNameGetAFileEach) {
  Built b = build("overloads", {"Lib.dpk"});
  const TocNode *legacy =
      find(b.legacy.nodes, {"Lib", "Overloads", "Records", "TVec", "Operators"});
  const TocNode *learn = find(b.learn.nodes, {"Lib", "Overloads", "Records", "TVec", "Operators"});
  ASSERT_TRUE(legacy && learn);
  auto urls = [](const TocNode *n) {
    Strings out;
    for (const TocNode &c : n->children)
      out.push_back(c.url.value_or(""));
    return out;
  };
  // Declaration order decides who keeps the plain name.
  EXPECT_EQ(urls(legacy),
            (Strings{"Overloads.TVec.Multiply.html", "Overloads.TVec.Multiply-2.html"}));
  EXPECT_EQ(urls(learn),
            (Strings{"Overloads.TVec.op-Multiply.html", "Overloads.TVec.op-Multiply-2.html"}));
  EXPECT_EQ(b.learn.sym_urls.urls.at("M:Overloads.TVec.&op_Multiply(TVec,TVec)"),
            "Overloads.TVec.op-Multiply-2.html");
}

TEST(TocBuilder, OverloadChains) {
  Built b = build("overloads", {"Lib.dpk"});
  // Legacy: one entry per overload in chain order (last declared first), each a file.
  const TocNode *move =
      find(b.legacy.nodes, {"Lib", "Overloads", "Classes", "TPen", "Methods", "Move"});
  ASSERT_TRUE(move);
  EXPECT_FALSE(move->url);
  EXPECT_EQ(titles(move),
            (Strings{"Move(Void,Integer)", "Move(Integer,Integer)", "Move(Integer)"}));
  EXPECT_EQ(move->children[0].url, "Overloads.TPen.Move(Void,Integer).html");
  // An overload's id is its documentation-ID body, which carries its parameter list once.
  Strings ids;
  for (const TocNode &child : move->children)
    ids.push_back(child.id);
  EXPECT_EQ(ids, (Strings{"Overloads.TPen.Move(Void,Integer)",
                          "Overloads.TPen.Move(Integer,Integer)", "Overloads.TPen.Move(Integer)"}));
  // Every overload private: still listed in the legacy theme, without url or children.
  const TocNode *hide =
      find(b.legacy.nodes, {"Lib", "Overloads", "Classes", "TPen", "Methods", "Hide"});
  ASSERT_TRUE(hide);
  EXPECT_FALSE(hide->url);
  EXPECT_TRUE(hide->children.empty());

  // Learn: one page, an anchor per overload, no entry when none is shown.
  const TocNode *page =
      find(b.learn.nodes, {"Lib", "Overloads", "Classes", "TPen", "Methods", "Move"});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->url, "Overloads.TPen.Move.html");
  EXPECT_TRUE(page->children.empty());
  EXPECT_FALSE(find(b.learn.nodes, {"Lib", "Overloads", "Classes", "TPen", "Methods", "Hide"}));
  // Overloads without generic parameters share a name: the later ones are numbered.
  EXPECT_EQ(b.learn.sym_urls.slugs.at("M:Overloads.TPen.Move(Integer)"), "Move");
  EXPECT_EQ(b.learn.sym_urls.urls.at("M:Overloads.TPen.Move(Integer,Integer)"),
            "Overloads.TPen.Move.html#Move-2");
  EXPECT_FALSE(b.learn.sym_urls.urls.contains("M:Overloads.TPen.Hide(Integer)"));
}

TEST(TocBuilder, ExcludedUnitsAndTypesKeepNoUrl) {
  Built b = build("exclude", {"Lib.dpk"});
  for (Theme t : {Theme::Legacy, Theme::Learn}) {
    const TocBuild &toc = b.of(t);
    EXPECT_EQ(titles(find(toc.nodes, {"Lib"})), Strings{"Kept"});
    EXPECT_EQ(titles(find(toc.nodes, {"Lib", "Kept", "Classes"})), Strings{"TShown"});
    EXPECT_FALSE(toc.sym_urls.urls.contains("N:Hidden"))
        << "a unit that is not written keeps no url";
    EXPECT_FALSE(toc.sym_urls.urls.contains("T:Hidden.THidden"));
    EXPECT_FALSE(toc.sym_urls.urls.contains("T:Kept.TInternal"));
    EXPECT_FALSE(toc.sym_urls.urls.contains("M:Kept.TInternal.Go"));
    EXPECT_TRUE(toc.sym_urls.urls.contains("M:Kept.TShown.Go"));
  }
}

TEST(TocBuilder, OneProjectHasNoLegacyRootAndTheLearnIndexIsFirst) {
  Built b = build("exclude", {"Lib.dpk"});
  ASSERT_EQ(b.legacy.nodes.size(), 1u);
  EXPECT_EQ(b.legacy.nodes[0].title, "Lib");
  ASSERT_EQ(b.learn.nodes.size(), 2u);
  EXPECT_EQ(b.learn.nodes[0].url, "index.html");
  EXPECT_EQ(b.learn.nodes[0].title, "Docs");
}

TEST(TocBuilder, AUnitOfTwoProjectsHasOnePageAndTheRootStaysInside) {
  Built b = build("two", {"A.dpk", "B.dpk"}, "../../x");
  for (Theme t : {Theme::Legacy, Theme::Learn}) {
    const TocBuild &toc = b.of(t);
    ASSERT_EQ(toc.nodes.size(), 3u);
    EXPECT_EQ(toc.nodes[0].title, "../../x");
    EXPECT_EQ(titles(&toc.nodes[1]), Strings{"Shared"});
    EXPECT_EQ(titles(&toc.nodes[2]), Strings{"Own"});
  }
  EXPECT_EQ(b.legacy.nodes[0].url, "_._x.html");
  EXPECT_EQ(b.legacy.topic_count, 7u); // root, A, Shared, TShared, B, Own, TOwn
  EXPECT_EQ(b.learn.topic_count, 7u);
}

TEST(TocBuilder, FileNamesAreUniqueIgnoringCaseAndAvoidDevices) {
  Built b = build("names", {"Lib.dpk"});
  for (Theme t : {Theme::Legacy, Theme::Learn}) {
    const TocBuild &toc = b.of(t);
    EXPECT_EQ(toc.sym_urls.urls.at("N:Con"), "Con_.html");
    EXPECT_EQ(toc.sym_urls.urls.at("N:Col.TPair"), "Col.TPair.html");
    // The type TPair of Col would take the unit's file; it comes later by title order.
    EXPECT_EQ(toc.sym_urls.urls.at("T:Col.TPair"), "Col.TPair-2.html");
  }
}

// Every id of the tree, depth-first.
void collect_ids(const std::vector<TocNode> &nodes, Strings &out) {
  for (const TocNode &n : nodes) {
    out.push_back(n.id);
    collect_ids(n.children, out);
  }
}

// Two projects with a unit Shared each: each unit has its own page, and in the classic
// tree, which keys its entries by id, its own key and so its own members' keys.
TEST(TocBuilder, NamesakeUnitsOfTwoProjectsKeepTheirOwnPagesAndKeys) {
  Built b = build("namesakes", {"PA.dpk", "PB.dpk"});
  for (Theme t : {Theme::Legacy, Theme::Learn}) {
    SCOPED_TRACE(t == Theme::Legacy ? "legacy" : "learn");
    const auto &nodes = b.of(t).nodes;
    const TocNode *a = find(nodes, {"PA", "Shared"});
    const TocNode *pb = find(nodes, {"PB", "Shared"});
    ASSERT_TRUE(a && pb);
    EXPECT_EQ(a->url, "Shared.html");
    EXPECT_EQ(pb->url, "Shared-2.html");
    EXPECT_EQ(titles(find(nodes, {"PA", "Shared", "Classes"})), (Strings{"TAlpha", "TCommon"}));
    EXPECT_EQ(titles(find(nodes, {"PB", "Shared", "Classes"})), (Strings{"TBeta", "TCommon"}));
  }
  const auto &legacy = b.legacy.nodes;
  EXPECT_EQ(find(legacy, {"PA", "Shared"})->id, "Shared");
  EXPECT_EQ(find(legacy, {"PB", "Shared"})->id, "Shared-2");
  EXPECT_EQ(find(legacy, {"PA", "Shared", "Classes", "TCommon"})->id, "Shared.TCommon");
  EXPECT_EQ(find(legacy, {"PB", "Shared", "Classes", "TCommon"})->id, "Shared.TCommon-2");
  Strings ids;
  collect_ids(legacy, ids);
  EXPECT_EQ(absl::flat_hash_set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

// A unit named like a file of the classic frame set (the file system ignores case) gets
// another name; the learn theme has only its index page to keep.
TEST(TocBuilder, NoTopicTakesAFileOfTheFrameSet) {
  Built b = build("namesakes", {"PA.dpk", "PB.dpk"});
  struct Case {
    Theme theme;
    std::initializer_list<std::string_view> path;
    std::string url;
  } cases[] = {
      {Theme::Legacy, {"PA", "Index"}, "Index-2.html"},
      {Theme::Legacy, {"PB", "Toc"}, "Toc-2.html"},
      {Theme::Learn, {"PA", "Index"}, "Index-2.html"},
      {Theme::Learn, {"PB", "Toc"}, "Toc.html"},
  };
  for (const Case &c : cases) {
    const TocNode *n = find(c.theme == Theme::Legacy ? b.legacy.nodes : b.learn.nodes, c.path);
    ASSERT_TRUE(n) << c.url;
    EXPECT_EQ(n->url, c.url);
  }
  // The root page of a group titled "index" stays off the frame set too.
  Built titled = build("namesakes", {"PA.dpk", "PB.dpk"}, "index");
  EXPECT_EQ(titled.legacy.nodes[0].url, "index-2.html");
  EXPECT_EQ(titled.learn.nodes[0].url, "index.html");
}

TEST(TocBuilder, SearchIndexFollowsTheBuilderAndParses) {
  Built b = build("two", {"A.dpk", "B.dpk"});
  EXPECT_TRUE(b.legacy.search_index.empty());
  Strings made;
  for (const SearchIndexEntry &e : b.learn.search_index)
    made.push_back(e.title + " " + e.url);
  EXPECT_EQ(made, (Strings{"Shared Shared.html", "TShared Shared.TShared.html", "A A.html",
                           "Own Own.html", "TOwn Own.TOwn.html", "B B.html"}));
  auto parsed = nlohmann::json::parse(search_index_json(b.learn.search_index));
  EXPECT_EQ(parsed.size(), made.size());
}

} // namespace
} // namespace quillstone::docgen
