// The project and contents files of the CHM output: the templates against their
// fixtures, the rendered files against their goldens (QS_UPDATE_GOLDEN=1 rewrites them),
// the contents parsed back into the tree it was made from, and the names and the
// default topic.
#include "quillstone/render/chm/help_project.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

namespace quillstone::render::chm {
namespace {

using docgen::Toc;
using docgen::TocNode;
using template_handlebars::Json;

// Binary mode keeps the \r\n line ends intact, which the comparisons depend on. A file that cannot
// be opened fails the test but still returns an empty string, so the caller's comparison runs as
// well.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `actual` against the golden file `name`, or written to it under QS_UPDATE_GOLDEN.
void expect_golden(const std::string &name, const std::string &actual) {
  std::string path = std::string(QS_CHM_GOLDEN_DIR) + "/" + name;
  // Only the presence of the variable counts, so even the value 0 turns on rewriting. Nothing is
  // compared in that mode.
  if (std::getenv("QS_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  EXPECT_EQ(actual, read_file(path)) << name;
}

std::string fixture(const std::string &name) {
  return read_file(std::string(QS_TEMPLATE_FIXTURES_DIR) + "/" + name);
}

// The title doubles as the id. A url of nullopt and an empty url are both headings without a page,
// and the tests use both forms.
TocNode node(std::string title, std::optional<std::string> url,
             std::vector<TocNode> children = {}) {
  TocNode n;
  n.title = std::move(title);
  n.id = n.title;
  n.url = std::move(url);
  n.children = std::move(children);
  return n;
}

// The tree of lib/template-handlebars/tests/fixtures/chm/toc.json.
Toc example_toc() {
  Toc toc{"Example", {}};
  toc.nodes.push_back(node("Example & \"Co\"", "index.html"));
  toc.nodes.push_back(node(
      "Packages", std::nullopt,
      {node("Example.Core <T>", "api/Core.html", {node("Unit.TFoo Class", "api/Unit.TFoo.html")}),
       node("Heading only", "")}));
  return toc;
}

// ---- the contents file read back, as a help viewer reads it ----

struct SitemapEntry {
  std::string name;
  // Stays nullopt when the entry has no Local parameter, which keeps a heading distinct from an
  // entry whose Local is present but empty.
  std::optional<std::string> local;
  std::vector<SitemapEntry> children;
  friend bool operator==(const SitemapEntry &, const SitemapEntry &) = default;
};

std::string unescape(std::string text) {
  // &amp; has to come last: the text &amp;lt; stands for a literal &lt;, and decoding the
  // ampersand first would turn it into a bare < instead.
  static const std::pair<const char *, const char *> kEntities[] = {
      {"&lt;", "<"},   {"&gt;", ">"},   {"&quot;", "\""}, {"&#x27;", "'"},
      {"&#x60;", "`"}, {"&#x3D;", "="}, {"&amp;", "&"}};
  for (auto [entity, ch] : kEntities) {
    for (size_t at; (at = text.find(entity)) != std::string::npos;)
      text.replace(at, std::strlen(entity), ch);
  }
  return text;
}

// The entries of the sitemap's outer list. Fails the test on anything out of place.
std::vector<SitemapEntry> parse_sitemap(const std::string &hhc) {
  // Markup other than these tokens is skipped. A value may be read up to the next double quote
  // because quotes inside it are written as &quot;. Groups 1 and 2 are filled only for a param.
  std::regex token(R"re(<LI>|<UL>|</UL>|<param name="(Name|Local)" value="([^"]*)">)re");
  // A stack of the lists still open, innermost last. The pointers stay valid because only the
  // innermost list grows: a parent gets its next entry after the child list has been popped, so no
  // vector moves while a pointer into it is held.
  std::vector<std::vector<SitemapEntry> *> lists;
  std::vector<SitemapEntry> root;
  // Reading starts at the first closing OBJECT tag, so parameters ahead of it are not taken for
  // those of an entry.
  size_t body = hhc.find("</OBJECT>");
  EXPECT_NE(body, std::string::npos);
  std::string rest = hhc.substr(body);
  for (auto it = std::sregex_iterator(rest.begin(), rest.end(), token);
       it != std::sregex_iterator(); ++it) {
    std::string t = (*it)[0];
    if (t == "<UL>") {
      if (lists.empty()) {
        lists.push_back(&root);
      } else {
        EXPECT_FALSE(lists.back()->empty()) << "a list before any entry";
        // A nested list belongs to the entry opened last in the enclosing list, so its items
        // become that entry's children.
        lists.push_back(&lists.back()->back().children);
      }
    } else if (t == "</UL>") {
      EXPECT_FALSE(lists.empty());
      lists.pop_back();
    } else if (t == "<LI>") {
      EXPECT_FALSE(lists.empty());
      // The entry starts blank, and the Name and Local parameters that follow fill it in.
      lists.back()->emplace_back();
    } else {
      EXPECT_FALSE(lists.empty() || lists.back()->empty());
      SitemapEntry &e = lists.back()->back();
      if ((*it)[1] == "Name")
        e.name = unescape((*it)[2]);
      else
        e.local = unescape((*it)[2]);
    }
  }
  EXPECT_TRUE(lists.empty()) << "unclosed lists";
  return root;
}

// The tree in the shape parse_sitemap returns. An empty url becomes nullopt, so "Heading only"
// from example_toc is expected to have no Local parameter. Ids are dropped because the parsed
// entries have none.
std::vector<SitemapEntry> expected_entries(const std::vector<TocNode> &nodes) {
  std::vector<SitemapEntry> out;
  for (const TocNode &n : nodes) {
    SitemapEntry e{n.title, n.url && !n.url->empty() ? n.url : std::nullopt,
                   expected_entries(n.children)};
    out.push_back(std::move(e));
  }
  return out;
}

// ---- tests ----

TEST(HelpTemplates, MatchTheirFixtures) {
  EXPECT_EQ(kHhcTemplate, fixture("hhc.hbs"));
  EXPECT_EQ(kTocTemplate, fixture("toc.hbs"));
  // The sizes are pinned as well, so a change made alike in template and fixture still shows up.
  EXPECT_EQ(kHhcTemplate.size(), 384u);
  EXPECT_EQ(kTocTemplate.size(), 277u);
  // The project file's values in triple braces, nothing else changed.
  std::string hhp = fixture("hhp.hbs");
  EXPECT_EQ(hhp.size(), 659u);
  // Triple braces switch off Handlebars' HTML escaping, which would put entities into an INI file.
  // Only the listed names are matched, so block tags stay as they are.
  hhp = std::regex_replace(
      hhp,
      std::regex(
          R"(\{\{(compiledFile|contentsFile|defaultFont|defaultTopic|indexFile|language|title|this)\}\})"),
      "{{{$1}}}");
  // Must follow the brace replacement, since it looks for the triple form. The searched text is 18
  // characters long, and other uses of the title keep their name.
  size_t caption = hhp.find("Main=\"{{{title}}}\"");
  ASSERT_NE(caption, std::string::npos);
  hhp.replace(caption, 18, "Main=\"{{{windowTitle}}}\"");
  EXPECT_EQ(kHhpTemplate, hhp);
  // From 659 to 689 is 30 characters: windowTitle is 6 longer than title, and the other 24 are two
  // extra braces on each of 12 placeholders.
  EXPECT_EQ(kHhpTemplate.size(), 689u);
}

TEST(HelpTemplates, ProjectFileGoldens) {
  HelpTemplates templates;
  std::vector<std::string> files = {"themes\\legacy/css/reset.css", "themes\\legacy/js/qs.toc.js",
                                    "images/a=b.png"};
  auto data = project_data("Example & <Docs> \"Q\"", "C:\\Docs\\chm\\Example.chm", "Example.hhc",
                           "api/Example.Unit.html", files);
  ASSERT_TRUE(data) << data.error().display();
  Json table = *data;
  // The window title stands between double quotes in the Main line, so double quotes inside it
  // become single ones. The plain title keeps them.
  EXPECT_EQ(table["windowTitle"], "Example & <Docs> 'Q'");
  // The fixture has no such member. It is erased from a copy, because the rendering below still
  // needs it in data.
  table.erase("windowTitle");
  EXPECT_EQ(table.dump(),
            Json::parse(fixture("hhp.json")).dump()); // the members in the table's order
  auto hhp = templates.project(*data);
  ASSERT_TRUE(hhp) << hhp.error().display();
  expect_golden("Example.hhp", *hhp);
  // An INI file: values as they are, not HTML-escaped.
  EXPECT_NE(hhp->find("\r\nTitle=Example & <Docs> \"Q\"\r\n"), std::string::npos);
  // The equals sign is among the characters the engine would escape, so this file name shows that
  // list items are written raw too.
  EXPECT_NE(hhp->find("\r\nimages/a=b.png\r\n"), std::string::npos);
  EXPECT_NE(hhp->find("\r\nIndex File=\r\n"), std::string::npos);
  EXPECT_NE(
      hhp->find(
          "\r\nMain=\"Example & <Docs> 'Q'\",\"Example.hhc\",\"\",\"api/Example.Unit.html\",,,,,"),
      std::string::npos);

  // No files at all: the section heading must still be written, followed directly by the blank
  // line and the next section.
  auto empty = project_data("R&D", "/docs/Output/Chm/Help.chm", "Help.hhc", "index.html", {});
  ASSERT_TRUE(empty);
  auto bare = templates.project(*empty);
  ASSERT_TRUE(bare);
  expect_golden("Help.hhp", *bare);
  EXPECT_NE(bare->find("\r\nTitle=R&D\r\n"), std::string::npos);
  EXPECT_TRUE(bare->ends_with("[Files]\r\n\r\n[INFOTYPES]\r\n"));
}

TEST(HelpTemplates, LineBreaksAreRefused) {
  // Written raw, the text after the break would begin a line of its own and read as an [OPTIONS]
  // section. The error shows the break as a visible escape, so the message itself stays on one
  // line.
  auto cr = project_data("Title\r[OPTIONS]", "Help.chm", "Help.hhc", "index.html", {});
  ASSERT_FALSE(cr);
  EXPECT_EQ(cr.error().display(),
            "The CHM project file cannot hold a line break (title \"Title\\r[OPTIONS]\")");
  auto lf = project_data("A\nB", "Help.chm", "Help.hhc", "index.html", {});
  ASSERT_FALSE(lf);
  EXPECT_EQ(lf.error().display(),
            "The CHM project file cannot hold a line break (title \"A\\nB\")");
  // One good name comes first, so the check has to go through the list and name the offending
  // entry.
  std::vector<std::string> files = {"ok.css", "bad\n.css"};
  auto file = project_data("T", "Help.chm", "Help.hhc", "index.html", files);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().display(),
            "The CHM project file cannot hold a line break (file \"bad\\n.css\")");
  // A break in the folder part of the output path is refused as well, not only one in the file
  // name.
  EXPECT_FALSE(project_data("T", "/a\nb/Help.chm", "Help.hhc", "index.html", {}));
}

TEST(HelpTemplates, ContentsFileGoldenAndItsTreeReadBack) {
  HelpTemplates templates;
  Toc toc = example_toc();
  auto hhc = templates.contents(toc);
  ASSERT_TRUE(hhc) << hhc.error().display();
  expect_golden("Example.hhc", *hhc);
  // Compared in addition to the golden, which a run with QS_UPDATE_GOLDEN would simply overwrite.
  EXPECT_EQ(*hhc, fixture("hhc.expected")); // what the engine's own test holds
  EXPECT_NE(hhc->find("value=\"Example &amp; &quot;Co&quot;\""),
            std::string::npos); // HTML: escaped
  EXPECT_EQ(parse_sitemap(*hhc), expected_entries(toc.nodes));
}

TEST(HelpTemplates, DeepAndWideTreesReadBackWhole) {
  // Four levels, three children each, titles and urls with every escaped character.
  std::function<std::vector<TocNode>(int, std::string)> level = [&](int depth, std::string prefix) {
    // Four levels of three give 3 + 9 + 27 + 81 = 120 entries. Names record the path: the second
    // child of the first node is 0.1.
    std::vector<TocNode> nodes;
    if (depth == 0)
      return nodes;
    for (int i = 0; i < 3; ++i) {
      std::string name = prefix + std::to_string(i);
      std::optional<std::string> url;
      // The middle node of each three has no url, so headings occur at each level, with children
      // below them in all but the last.
      if (i != 1)
        url = "p/" + name + "&'`=<>\".html#a" + std::to_string(i);
      nodes.push_back(
          node("T " + name + " & <x> \"y\" 'z' `w` =", url, level(depth - 1, name + ".")));
    }
    return nodes;
  };
  Toc toc{"Deep", level(4, "")};
  auto hhc = HelpTemplates().contents(toc);
  ASSERT_TRUE(hhc);
  EXPECT_EQ(parse_sitemap(*hhc), expected_entries(toc.nodes));
  // Equal counts fit line ends of \r\n throughout; a single bare \n would tip the balance.
  EXPECT_EQ(std::count(hhc->begin(), hhc->end(), '\r'), std::count(hhc->begin(), hhc->end(), '\n'));
}

TEST(HelpProject, FileNames) {
  // The base name comes from the output file and the folder from the second argument, so both
  // files land among the HTML pages.
  ProjectFileNames names = project_file_names("/docs/Output/Chm/Example.chm", "/docs/Output/Html");
  EXPECT_EQ(names.project, "/docs/Output/Html/Example.hhp");
  EXPECT_EQ(names.contents, "/docs/Output/Html/Example.hhc");
  // A backslash separates folders in the output path too, but the join is always made with a
  // forward slash, hence the mixed result.
  EXPECT_EQ(project_file_names("C:\\Docs\\chm\\Example.chm", "C:\\Docs\\html").project,
            "C:\\Docs\\html/Example.hhp");
  EXPECT_EQ(project_file_names("/docs/Help", "/docs/Html").project, "/docs/Html/Help.hhp");
  EXPECT_EQ(project_file_names("/docs/Help", "/docs/Html/").contents, "/docs/Html/Help.hhc");
  // Only the last extension is dropped, so My.Help.chm gives My.Help. In the next case the leading
  // dot starts the name rather than an extension, and .chm is kept whole.
  EXPECT_EQ(project_file_names("/docs/My.Help.chm", "/p").project, "/p/My.Help.hhp");
  EXPECT_EQ(project_file_names("/docs/.chm", "/p").project, "/p/.chm.hhp");
}

TEST(HelpProject, DefaultTopicIsTheFirstPageDepthFirst) {
  // The page three levels down wins over the one at the top level, because the whole subtree of
  // Root is searched before its sibling.
  std::vector<TocNode> nodes = {
      node("Root", std::nullopt, {node("Child", std::nullopt, {node("Deep", "deep.html")})}),
      node("Shallow", "shallow.html")};
  const TocNode *first = find_first_toc_node_with_url(nodes);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first->url, "deep.html");
  // An empty url does not count as a page, so the search moves on to the next node.
  std::vector<TocNode> empty_url = {node("Heading", ""), node("Page", "page.html")};
  EXPECT_EQ(*find_first_toc_node_with_url(empty_url)->url, "page.html");
  // With no page anywhere, or no nodes at all, the result is a null pointer that callers have to
  // check.
  std::vector<TocNode> none = {node("Heading", std::nullopt, {node("Sub", std::nullopt)})};
  EXPECT_EQ(find_first_toc_node_with_url(none), nullptr);
  EXPECT_EQ(find_first_toc_node_with_url({}), nullptr);
}

} // namespace
} // namespace quillstone::render::chm
