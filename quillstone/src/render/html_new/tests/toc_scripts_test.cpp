// The navigation scripts: which scripts a table of contents makes, their exact text, and
// that hostile titles come back from a JavaScript engine unchanged.
#include "quillstone/render/html_new/toc_scripts.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "quillstone/render/html_new/page_workers.h"
#include "quillstone/render/html_new/template_env.h"
#include "quillstone/render/template_values.h"
#include "template_jinja/environment.h"

namespace quillstone::render::html_new {
namespace {

using docgen::TocNode;
using docgen::TocNodeKind;

// The id is derived from the title, so expected script texts can be written out by hand. A null
// url makes a node without a page.
TocNode node(std::string title, std::optional<std::string> url, std::vector<TocNode> children = {},
             TocNodeKind kind = TocNodeKind::root()) {
  return TocNode{title, "id:" + title, std::move(url), std::move(children), kind};
}
// A unit whose page is `title` + ".html" unless `page` names another.
TocNode unit(std::string title, std::vector<TocNode> children = {}, std::string page = "") {
  // The default page must be built before the title is moved from below. All units share one
  // UnitId, so tests that tell units apart rely on their pages.
  if (page.empty())
    page = title + ".html";
  return node(std::move(title), std::move(page), std::move(children),
              TocNodeKind::unit(kestrine::types::UnitId::from_u32(1)));
}

// A failure is recorded and gives "", so the caller's own comparison fails as well instead of
// reading an absent result.
std::string render(const TocScriptContext &script) {
  template_jinja::Environment env(toc_env_settings());
  EXPECT_TRUE(env.add_template(std::string(kTocScriptTemplateName), toc_script_template()));
  auto out = env.render(kTocScriptTemplateName, to_template_value(script));
  EXPECT_TRUE(out) << out.error().display();
  return out ? *out : "";
}

// A unit gets a script however deep it lies, and its key comes from the page name without ".html".
// The expected keys are in table order, where upper case sorts before lower case, hence
// "toc-packages" last.
TEST(TocScripts, OnePackageListAndOneScriptPerUnitPage) {
  struct Case {
    std::string name;
    std::vector<TocNode> nodes;
    std::vector<std::string> keys;
    size_t items_of_last = 0;
  } cases[] = {
      {"no units", {node("Index", "index.html"), node("P", "P.html")}, {"toc-packages"}, 2},
      {"units below packages and groups",
       {node("P", "P.html",
             {node("Group", std::nullopt, {unit("U1", {node("T", "T.html")})}), unit("U2")})},
       {"U1", "U2", "toc-packages"},
       1},
      {"the same title twice (two projects): each its own script, named by its page",
       {unit("U", {node("a", "a.html")}),
        unit("U", {node("b", "b.html"), node("c", "c.html")}, "U-2.html")},
       {"U", "U-2", "toc-packages"},
       1},
  };
  for (const Case &c : cases) {
    auto table = toc_script_table(c.nodes);
    std::vector<std::string> keys;
    for (const auto &[key, script] : table)
      keys.push_back(key);
    EXPECT_EQ(keys, c.keys) << c.name;
    // The count is taken from the script of the first key. A unit's script starts with the unit
    // itself, so U1 with the single child T has 1 + 1 = 2 items; the package list has just its top
    // nodes, 2 in the first case.
    EXPECT_EQ(table.at(c.keys.front()).items.size(),
              c.keys.front() == "toc-packages" ? c.items_of_last : c.items_of_last + 1)
        << c.name;
  }
  // Namesakes keep their own members; a script follows its unit's sanitised page name.
  auto namesakes =
      toc_script_table({unit("U", {node("a", "a.html")}),
                        unit("U", {node("b", "b.html"), node("c", "c.html")}, "U-2.html"),
                        unit("CON", {}, "CON_.html")});
  struct Script {
    std::string key, path, first_child;
  } scripts[] = {{"U", "toc/U.js", "a"}, {"U-2", "toc/U-2.js", "b"}, {"CON_", "toc/CON_.js", ""}};
  for (const Script &want : scripts) {
    ASSERT_TRUE(namesakes.contains(want.key)) << want.key;
    const TocScriptContext &got = namesakes.at(want.key);
    EXPECT_EQ(got.toc_key, want.key);
    EXPECT_EQ(got.path, want.path);
    // Item 0 is the unit itself, so its first member is item 1. CON has no members and gives the
    // empty string.
    EXPECT_EQ(got.items.size() > 1 ? got.items[1].title : "", want.first_child) << want.key;
  }
  EXPECT_FALSE(namesakes.contains("CON"));
  // A unit titled like the package list replaces it.
  auto table = toc_script_table({node("P", "P.html"), unit("toc-packages")});
  // Both scripts would have the key "toc-packages", and one entry is left. Its first item being
  // the unit, not P, shows which of the two stayed.
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at("toc-packages").items.front().title, "toc-packages");
  EXPECT_EQ(table.at("toc-packages").path, "toc/toc-packages.js");
}

// The index and package pages show the package list: every unit is reachable from it,
// while the members of a unit stay in the unit's own script.
TEST(TocScripts, PackageListReachesEveryUnitButNoMember) {
  auto table = toc_script_table(
      {node("Index", "index.html"),
       node("P", "P.html",
            {node("Group", std::nullopt, {unit("U1", {node("T", "T.html")}, "u.html")}),
             unit("U2", {node("F", "F.html")}, "u.html")})});
  // U1 and U2 share the page "u.html" yet both stay in the list. Neither has a children member
  // although each has a child, because the list stops at units.
  EXPECT_EQ(render(table.at("toc-packages")),
            "window.Quillstone = window.Quillstone || {};\r\n"
            "window.Quillstone.toc = window.Quillstone.toc || {};\r\n"
            "window.Quillstone.toc[\"toc-packages\"] = [{id: \"id:Index\",title: \"Index\",href: "
            "\"index.html\",},"
            "{id: \"id:P\",title: \"P\",href: \"P.html\",children: [{id: \"id:Group\",title: "
            "\"Group\",children: "
            "[{id: \"id:U1\",title: \"U1\",href: \"u.html\",}],},{id: \"id:U2\",title: "
            "\"U2\",href: \"u.html\",}],}];");
}

TEST(TocScripts, ScriptTextIsFixedAndLeavesOutAbsentMembers) {
  // The item is built straight from the node, so the whole subtree is kept down to T. Group has no
  // url and gets no href; T has no children and gets no children member.
  TocScriptContext script{
      "U",
      "toc/U.js",
      {toc_item_from_node(
          node("U", "U.html", {node("Group", std::nullopt, {node("T", "T.html")})}))}};
  EXPECT_EQ(render(script),
            "window.Quillstone = window.Quillstone || {};\r\n"
            "window.Quillstone.toc = window.Quillstone.toc || {};\r\n"
            "window.Quillstone.toc[\"U\"] = [{id: \"id:U\",title: \"U\",href: \"U.html\",children: "
            "[{id: \"id:Group\",title: \"Group\",children: [{id: \"id:T\",title: \"T\",href: "
            "\"T.html\",}],}],}];");
}

// Both scripts are written to disk, run by node and read back as JSON, so the comparison is with
// what an engine makes of the text and not with one chosen way of escaping.
TEST(TocScripts, HostileTextsComeBackUnchangedFromAJavaScriptEngine) {
  const std::string node_exe = QS_NODE_EXE;
  if (node_exe.empty())
    GTEST_SKIP() << "node is not installed";
  // "</script>" would end an inline script element, and U+2028 and U+2029 were line terminators
  // inside string literals before ES2019. The rest try quotes, backslash, markup characters and a
  // tab.
  const std::vector<std::string> titles = {"A \"B\" \\ C",
                                           "TList<T>",
                                           "</script><script>alert(1)</script>",
                                           "line\xE2\x80\xA8sep\xE2\x80\xA9para",
                                           "a & b",
                                           "'quoted'",
                                           "tab\there"};
  std::vector<TocNode> nodes;
  for (const std::string &t : titles)
    nodes.push_back(node(t, t + ".html"));
  // The key is hostile too, since it is written into the script as a string just as the titles
  // are.
  std::string script =
      render(TocScriptContext{"k\"</script>", "toc/k.js", package_list_items(nodes)});
  for (std::string_view raw : {"</", "\xE2\x80\xA8", "\xE2\x80\xA9"})
    EXPECT_EQ(script.find(raw), std::string::npos) << raw;

  std::vector<docgen::SearchIndexEntry> entries;
  for (const std::string &t : titles)
    entries.push_back({t, t + ".html"});
  std::string index = search_index_script(entries);
  EXPECT_TRUE(index.starts_with("\nwindow.Quillstone = window.Quillstone || {};\n"));
  EXPECT_TRUE(index.ends_with("]\n};"));
  EXPECT_EQ(index.find("</"), std::string::npos);

  // The process id keeps test runs at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("qs-toc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before node starts. Binary mode keeps the line ends as rendered.
  std::ofstream(dir / "toc.js", std::ios::binary) << script;
  std::ofstream(dir / "index.js", std::ios::binary) << index;
  // Both scripts run in new contexts but get the same window object, so the second must add to
  // window.Quillstone and not replace it, or q.toc would be gone.
  std::ofstream(dir / "run.js") << R"(
const vm = require('vm'), fs = require('fs');
const window = {};
vm.runInNewContext(fs.readFileSync(process.argv[2] + '/toc.js', 'utf8'), { window });
vm.runInNewContext(fs.readFileSync(process.argv[2] + '/index.js', 'utf8'), { window });
const q = window.Quillstone;
process.stdout.write(JSON.stringify([Object.keys(q.toc), q.toc[Object.keys(q.toc)[0]].map(i => [i.title, i.href]),
                                     q.searchIndex.items.map(i => [i.title, i.url])]));
)";
  std::string cmd = node_exe + " " + (dir / "run.js").string() + " " + dir.string();
  FILE *pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string got;
  char buf[4096];
  // Output is read to its end before pclose, which waits for node and returns its exit status; a
  // script that throws makes that status nonzero.
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
    got.append(buf, n);
  EXPECT_EQ(pclose(pipe), 0) << got;
  std::filesystem::remove_all(dir);

  nlohmann::json pairs = nlohmann::json::array();
  for (const std::string &t : titles)
    pairs.push_back({t, t + ".html"});
  // The three parts match the array run.js prints: the one toc key, then title and address pairs
  // from the navigation, then the same pairs from the search index.
  nlohmann::json expected = {{"k\"</script>"}, pairs, pairs};
  EXPECT_EQ(nlohmann::json::parse(got), expected);
}

// "again" and "into a" both point into a.html, the latter once "#x" is set aside, so only the
// first node makes a job. A node without a url makes none but its children are still visited; a
// member group yields nothing for itself or below.
TEST(PageJobs, OneJobPerFileAndNoneBelowGroupNodes) {
  kestrine::analysis::AnalysisHost host;
  auto [sender, receiver] = channel::unbounded<PageJob>();
  TocNode group =
      node("G", "g.html", {node("below group", "bg.html")}, TocNodeKind::member_group({}));
  std::vector<TocNode> nodes = {
      node("a", "a.html", {node("again", "a.html"), node("into a", "a.html#x")}),
      node("no url", std::nullopt, {node("child", "c.html")}), group};
  produce_page_jobs(nodes, host.db(), sender);
  { auto drop = std::move(sender); }
  std::vector<std::string> paths;
  // The loop ends when the channel is drained and has no sender left, which is why the sender is
  // moved into a block and destroyed first. Otherwise receive would go on waiting.
  while (auto job = receiver.receive())
    paths.push_back(job->title + "=" + job->path);
  EXPECT_EQ(paths, (std::vector<std::string>{"a=a.html", "child=c.html"}));
}

} // namespace
} // namespace quillstone::render::html_new
