// The classic renderer: its embedded theme files and their writer, the frame pages and
// scripts with hostile titles against goldens, which TOC nodes get a page, and a build of
// the bundled sample through the pipeline with pages that fail, faults and cancellation.
// QS_UPDATE_GOLDEN=1 rewrites the goldens.
#include "quillstone/render/html/html_renderer.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "crypto/sha256.h"
#include "kestrine/parser/parse_queries.h"
#include "quillstone/docgen/canceled.h"
#include "quillstone/docgen/generate.h"
#include "quillstone/manifest/load.h"
#include "quillstone/render/html/legacy_assets.h"
#include "quillstone/render/html/legacy_templates.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::render::html {
namespace {

using docgen::DocgenEvent;
using docgen::TocNode;
using docgen::TocNodeKind;

const std::string kSample = QUILLSTONE_SAMPLE_DIR;
// Made from kSample, so it has to stay below it: strings at namespace scope in one file are
// initialised in the order they are defined. The site test expects the path of index.html under
// this folder.
const std::string kSite = kSample + "/Output/Html";

// Opened as binary so that CR LF line ends and byte-order marks come through unchanged. A file
// that cannot be opened gives an empty string rather than an error, so a missing golden shows up
// as a difference from "".
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// With the variable set to exactly "1" the function writes the actual text and returns before
// comparing, so in that mode it accepts any output. Tests that must hold on the content itself
// therefore add their own expectations after the call.
void expect_golden(const std::string &name, const std::string &actual) {
  const std::string path = std::string(QS_GOLDEN_DIR) + "/" + name;
  if (const char *update = std::getenv("QS_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  EXPECT_EQ(actual, read_file(path))
      << "golden " << path << " differs (QS_UPDATE_GOLDEN=1 rewrites it)";
}

// ---------------------------------------------------------------------------
// The theme files.

TEST(LegacyAssets, TableHoldsTheThemePathsInByteOrder) {
  const auto &paths = legacy_asset_paths();
  ASSERT_EQ(paths.size(), 173u);
  // is_sorted lets equal neighbours pass, so the adjacent_find below is what rules out duplicates.
  // Together they say that the paths strictly ascend.
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
  EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end());
  EXPECT_EQ(paths.front(), "css/compact.css");
  EXPECT_EQ(paths.back(), "js/splitter.js");
  // Upper case sorts before lower case, numbers as text.
  auto at = [&](std::string_view p) {
    // Gives the position in the table. A path that is not there gives the table size, 173, and so
    // compares as if it came last.
    return std::find(paths.begin(), paths.end(), p) - paths.begin();
  };
  // The first differing bytes decide: '.' (0x2E) is below '0' (0x30), so 1.png precedes 10.png,
  // and '1' is below '2', so 10.png precedes 2.png. In the images folder 'L' (0x4C) is below 'a'
  // (0x61).
  EXPECT_LT(at("css/dynatree/1.png"), at("css/dynatree/10.png"));
  EXPECT_LT(at("css/dynatree/10.png"), at("css/dynatree/2.png"));
  EXPECT_LT(at("images/LastChild.gif"), at("images/alert_caution.gif"));
  for (std::string_view p : paths)
    EXPECT_TRUE(LegacyAssets::get(p)) << p;
}

TEST(LegacyAssets, Lookups) {
  auto slash = LegacyAssets::get("css/dynatree/icons.gif");
  auto backslash = LegacyAssets::get("css\\dynatree\\icons.gif");
  ASSERT_TRUE(slash && backslash);
  EXPECT_EQ(slash->bytes.data(), backslash->bytes.data()); // a view on the same bytes, no copy
  // Apart from the backslash form, a path must match exactly: another letter case, an unknown
  // name, the empty path and a leading slash all give no file.
  EXPECT_FALSE(LegacyAssets::get("CSS/reset.css"));
  EXPECT_FALSE(LegacyAssets::get("css/missing.css"));
  EXPECT_FALSE(LegacyAssets::get(""));
  EXPECT_FALSE(LegacyAssets::get("/css/reset.css"));
  // The page style is UTF-16 with a byte-order mark; the libraries are the npm releases.
  EXPECT_TRUE(LegacyAssets::get("css/presentation.css")->bytes.starts_with("\xFF\xFE"));
  EXPECT_NE(LegacyAssets::get("js/jquery.min.js")->bytes.find("jQuery v4."),
            std::string_view::npos);
  // The path says dynatree, but the bytes are looked up for fancytree: the path a page refers to
  // and the library behind it do not share a name.
  EXPECT_NE(LegacyAssets::get("js/jquery.dynatree.min.js")->bytes.find("fancytree"),
            std::string_view::npos);
  EXPECT_TRUE(LegacyAssets::get("images/pubclass.gif")->bytes.starts_with("GIF89a"));
  EXPECT_TRUE(LegacyAssets::get("css/dynatree/0.png")->bytes.starts_with("\x89PNG"));
}

TEST(LegacyAssets, DigestsAreThoseOfTheBuiltFiles) {
  for (std::string_view p : legacy_asset_paths()) {
    std::optional<EmbeddedFile> f = LegacyAssets::get(p);
    // ASSERT, not EXPECT, because the lines below dereference the file.
    ASSERT_TRUE(f);
    std::string built = read_file(std::string(QS_LEGACY_FILES_DIR) + "/" + std::string(p));
    EXPECT_EQ(f->bytes, built) << p;
    // The digest is checked against a hash computed here from the file on disk, so a table whose
    // bytes and digests come from different builds does not pass.
    EXPECT_EQ(f->digest, crypto::sha256(built)) << p;
    EXPECT_TRUE(f->modified.has_value()) << p;
  }
}

// Records what the asset writer asks for, in call order. Only writes that succeed enter files,
// which is why its size doubles as the index of the write in progress.
struct WriteLog {
  std::vector<std::string> folders;
  std::vector<std::string> files;
  // The default is an index that is never reached, so no write fails unless a test sets it.
  size_t fail_at = SIZE_MAX; ///< the write of this index fails
};

// Runs the real writer with callbacks that only log. The interrupt may be null, which means that
// the run cannot be cancelled.
kestrine::Result<void> write_all(WriteLog &log, const docgen::InterruptFlag *interrupt) {
  return write_theme_assets(
      kLegacyThemeFolder,
      [&](std::string_view p) -> kestrine::Result<void> {
        log.folders.emplace_back(p);
        return {};
      },
      [&](std::string_view p, std::string_view bytes) -> kestrine::Result<void> {
        // With fail_at at 10, ten writes are logged (indexes 0 to 9) and the eleventh is refused
        // without being logged.
        if (log.files.size() == log.fail_at)
          return kestrine::fail("Failed to write to file {}.", p);
        // Cuts the base folder and its slash to get back the table path, then compares addresses,
        // not contents: the writer has to pass on the embedded bytes without copying them.
        EXPECT_EQ(bytes.data(),
                  LegacyAssets::get(p.substr(kLegacyThemeFolder.size() + 1))->bytes.data());
        log.files.emplace_back(p);
        return {};
      },
      interrupt);
}

TEST(LegacyAssets, WriterWritesEveryFileBelowTheBase) {
  WriteLog log;
  ASSERT_TRUE(write_all(log, nullptr));
  ASSERT_EQ(log.files.size(), 173u);
  EXPECT_EQ(log.files.front(), "themes/legacy/css/compact.css");
  EXPECT_EQ(log.files.back(), "themes/legacy/js/splitter.js");
  EXPECT_EQ(log.folders.front(), "themes/legacy/css");
  // The same folder is requested fourteen times, so requests are not merged. A folder callback
  // that touches a disk must accept a folder that already exists.
  EXPECT_EQ(
      std::count(log.folders.begin(), log.folders.end(), "themes/legacy/css/smoothness/images"),
      14);
}

TEST(LegacyAssets, WriterStopsAtTheFirstErrorAndOnCancellation) {
  WriteLog log;
  log.fail_at = 10;
  auto failed = write_all(log, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "Failed to write to file themes/legacy/css/dynatree/16.png.");
  // Nothing is written after the failure: the log holds just the ten files before it.
  EXPECT_EQ(log.files.size(), 10u);

  WriteLog none;
  docgen::InterruptFlag interrupt;
  // Set before the writer starts, so it has to look at the flag before its first callback. Not
  // even a folder may be requested.
  interrupt.set();
  auto canceled = write_all(none, &interrupt);
  ASSERT_FALSE(canceled);
  EXPECT_EQ(canceled.error().display(), docgen::kCanceledMessage);
  EXPECT_TRUE(none.files.empty());
  EXPECT_TRUE(none.folders.empty());
}

// ---------------------------------------------------------------------------
// The frame pages and scripts.

TocNode node(std::string title, std::string id, std::optional<std::string> url,
             std::vector<TocNode> children = {}, TocNodeKind kind = TocNodeKind::root()) {
  return TocNode{std::move(title), std::move(id), std::move(url), std::move(children), kind};
}

// Titles and ids that end strings, elements and scripts unless they are encoded.
std::vector<TocNode> hostile_toc() {
  // The urls cover three cases: a real one, an empty string and none at all. The bytes E2 80 A8
  // are U+2028, a line separator that JavaScript can treat as a line end. The last top-level node
  // has no children, which lets the script test expect the text to end with its closing brace and
  // the array's end.
  return {
      node("Quote \" and back\\slash", "id\"with'quote", "Quote.html"),
      node("TList<T>", "Col.TList`1", "Col.TList(T).html",
           {node("</script><script>alert(1)</script>", "a&b", "", {}),
            node("Line\xE2\x80\xA8Sep & <!--", "x\\y", std::nullopt)}),
      node("Empty", "empty", std::nullopt),
  };
}

TEST(LegacyTemplates, TocScriptGolden) {
  // write_toc_data appends to the string it gets, so the variable's declaration comes from the
  // caller.
  std::string js = "var tocData = ";
  write_toc_data(js, hostile_toc());
  expect_golden("toc_hostile.js", js);
  // These checks do not depend on the golden, so they also hold while the goldens are being
  // rewritten.
  EXPECT_EQ(js.find("</script"), std::string::npos);
  EXPECT_EQ(js.find("<!--"), std::string::npos);
  EXPECT_EQ(js.find("\xE2\x80\xA8"), std::string::npos);
  // Every array, the nested ones too, ends with CR LF; an empty url gives no href.
  EXPECT_TRUE(js.ends_with("}]\r\n"));
  // The end of a nested array: the last child's brace, the bracket, CR LF, then the brace of the
  // parent node.
  EXPECT_NE(js.find("}]\r\n}"), std::string::npos);
  EXPECT_EQ(js.find("\"href\":\"\""), std::string::npos);

  // An empty tree still has to give a valid array, or the script that assigns it would not parse.
  std::string empty;
  write_toc_data(empty, {});
  EXPECT_EQ(empty, "[]\r\n");
}

TEST(LegacyTemplates, IndexPageGolden) {
  auto env = legacy_template_registry();
  auto page =
      render_index_page(env, "Acme </title><script>alert(\"x\")</script>", "Acme's \"Guide\".html");
  ASSERT_TRUE(page) << page.error().display();
  expect_golden("index_hostile.html", *page);
  // EF BB BF is the UTF-8 byte-order mark; it has to be the very first thing in the page.
  EXPECT_TRUE(page->starts_with("\xEF\xBB\xBF<!DOCTYPE html>\r\n"));
  EXPECT_NE(
      page->find(
          "<title>Acme &lt;/title&gt;&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;</title>"),
      std::string::npos);
  // The same topic path is encoded for two places. Inside the script the double quote gets a
  // backslash and the apostrophe stays; in the src attribute both become character references.
  // Neither encoding would do in the other place.
  EXPECT_NE(page->find("var fallback = \"Acme's \\\"Guide\\\".html\";"), std::string::npos);
  EXPECT_NE(page->find("src=\"Acme&#x27;s &quot;Guide&quot;.html\""), std::string::npos);
  EXPECT_EQ(page->find("\n", 0), page->find("\r\n") + 1); // CR LF line ends

  // With no title and no topic the page still renders, and the script gets an empty string literal
  // rather than nothing after the equals sign.
  auto none = render_index_page(env, "", "");
  ASSERT_TRUE(none);
  EXPECT_NE(none->find("var fallback = \"\";"), std::string::npos);
}

TEST(LegacyTemplates, HeaderScriptEncodesTheTopicId) {
  auto env = legacy_template_registry();
  auto script = render_header_script(env, "T:\"x\"</script>\\");
  ASSERT_TRUE(script);
  EXPECT_NE(script->find("qsTopicFrame(\"T:\\\"x\\\"\\u003c/script\\u003e\\\\\", \"index.html\");"),
            std::string::npos)
      << *script;
  // The backslash at the end of the searched text belongs to the id, so a closing script tag of
  // the template itself would not match.
  EXPECT_EQ(script->find("</script>\\"), std::string::npos);
}

TEST(LegacyTemplates, RegistryCarriesTheSharedHelpers) {
  auto env = legacy_template_registry();
  ASSERT_TRUE(env.add_template("t", "{{generator}} {{relative_path \"css/site.css\"}}"));
  auto out = env.render("t", template_handlebars::Json{{"rel_path", "api/units/Foo.html"}});
  ASSERT_TRUE(out);
  // The page api/units/Foo.html lies two folders deep, hence two steps up before the css path.
  EXPECT_EQ(*out, "Quillstone ../../css/site.css");
}

TEST(LegacyTemplates, TopicTitleAndDefaultTopic) {
  // Every placeholder in the text is replaced, and the title is escaped on its way in.
  EXPECT_EQ(replace_topic_title("<b><%TopicTitle%></b> | <%TopicTitle%>", "TList<T> & \"Co\""),
            "<b>TList&lt;T&gt; &amp; &quot;Co&quot;</b> | TList&lt;T&gt; &amp; &quot;Co&quot;");
  // The inserted title is not searched again: a title that looks like the placeholder ends up as
  // escaped text.
  EXPECT_EQ(replace_topic_title("<%TopicTitle%>", "<%TopicTitle%>"), "&lt;%TopicTitle%&gt;");
  EXPECT_EQ(replace_topic_title("no placeholder", "x"), "no placeholder");

  EXPECT_EQ(default_topic(hostile_toc()), "Quote.html");
  // The search goes depth first: a and b have no url, so c.html, two levels down, wins over
  // d.html, which is a later sibling of a. With no url anywhere the result is an empty string.
  EXPECT_EQ(default_topic({node("a", "a", std::nullopt,
                                {node("b", "b", std::nullopt, {node("c", "c", "c.html")})}),
                           node("d", "d", "d.html")}),
            "c.html");
  EXPECT_EQ(default_topic({node("a", "a", std::nullopt)}), "");
}

// ---------------------------------------------------------------------------
// A build of the sample.

workspace::Workspace sample() {
  // Loads the sample project afresh on each call, so tests do not share a workspace. The checks
  // are EXPECTs because the ASSERT macros need a function that returns void.
  auto loaded = manifest::load_project(kSample + "/Sample.qsproj");
  EXPECT_TRUE(loaded) << loaded.error().display_chain();
  auto ws = workspace::Workspace::create(std::move(loaded->project), loaded->path);
  EXPECT_TRUE(ws) << ws.error().display();
  return std::move(*ws);
}

TEST(LegacyPageJobs, GroupsHideTheirPagesMemberEntriesDoNot) {
  workspace::Workspace ws = sample();
  kestrine::analysis::Analysis snapshot(ws.analysis());
  const TocNodeKind group = TocNodeKind::member_group(kestrine::analysis::MetadataItemGroup::Types);
  const TocNodeKind overloads = TocNodeKind::overloads(9, kestrine::types::SymId::from_u32(0));
  // Traced: index.html gets a job. The group with a page of its own drops both g.html and h.html
  // below it, while the group without one lets b.html through. The overloads entry gives no job
  // for o.html but keeps its child c.html. The second index.html and the url with an anchor add
  // nothing.
  std::vector<TocNode> toc = {
      node("Index", "index", "index.html"),
      node("Group", "g", "g.html", {node("Hidden", "h", "h.html")}, group),
      node("Group without page", "g2", std::nullopt, {node("Below", "b", "b.html")}, group),
      node("Overloads", "o", "o.html", {node("Child", "c", "c.html")}, overloads),
      node("No url", "n", std::nullopt,
           {node("Again", "again", "index.html"), node("Anchor", "an", "x.html#A")}),
  };
  std::vector<PageJob> jobs = legacy_page_jobs(toc, snapshot.db());
  std::vector<std::string> paths;
  for (const PageJob &j : jobs)
    paths.push_back(j.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"index.html", "b.html", "c.html"}));
  // When two entries share a url the first one supplies the title and id: "Index" here, not
  // "Again".
  EXPECT_EQ(jobs[0].title, "Index");
  EXPECT_EQ(jobs[0].uid, "index");
}

// What the output layer and the reporter saw.
struct Journal {
  // Guards the fields that the callbacks fill, since several workers may report or write at once.
  // The tests read those fields without it, after the build has returned.
  std::mutex mutex;
  std::map<std::string, std::string> files; // path -> bytes
  // A second write to a path replaces its bytes in files without a trace; only this count shows
  // it.
  std::map<std::string, int> writes;        // path -> times written
  std::vector<std::string> errors;
  std::vector<std::string> created_topics;
  // Stays empty until the CreatedHtml event arrives, so it also tells whether that event was sent
  // at all.
  std::optional<uint64_t> created_html_topics;
  std::string refused; // a path whose write fails ("" for none)

  // The callback keeps a pointer to this journal, so the journal must stay in place until the
  // build is over. An event holds one alternative, so at most one of the three tests matches.
  docgen::EventCallback events() {
    return [this](DocgenEvent e) {
      std::lock_guard lock(mutex);
      if (auto *err = std::get_if<DocgenEvent::Error>(&e.value))
        errors.push_back(err->text);
      if (auto *t = std::get_if<DocgenEvent::CreatedTopic>(&e.value))
        created_topics.push_back(t->path);
      if (auto *h = std::get_if<DocgenEvent::CreatedHtml>(&e.value))
        created_html_topics = h->topics;
    };
  }
};

// Keeps the output in memory instead of on disk. The interface's methods are const, so the records
// go through a reference to the journal, which must outlive this object. Folder creation and
// copies succeed without being recorded, so a copied file would not show up in the journal.
class RecordingFs final : public docgen::OutputFs {
public:
  RecordingFs(std::string root, Journal &journal) : root_(std::move(root)), journal_(journal) {}
  const std::string &root() const override { return root_; }
  kestrine::Result<void> create_dir_all(std::string_view) const override { return {}; }
  kestrine::Result<void> copy(std::string_view, std::string_view) const override { return {}; }
  kestrine::Result<void> write(std::string_view path, std::string_view bytes) const override {
    std::lock_guard lock(journal_.mutex);
    // Checked before anything is recorded, so a refused path appears neither in files nor in
    // writes.
    if (path == journal_.refused)
      return kestrine::fail("Failed to write to file {}.", path);
    journal_.files[std::string(path)] = std::string(bytes);
    ++journal_.writes[std::string(path)];
    return {};
  }

private:
  std::string root_;
  Journal &journal_;
};

// Two levels of result. stats is the outcome of the whole build, site that of the HTML output
// alone; a failed render can leave stats good and site holding the error. site is empty when the
// build failed or has no HTML result.
struct BuildRun {
  kestrine::Result<docgen::BuildStats> stats;
  std::optional<kestrine::Result<docgen::HtmlStat>> site;
};

// Builds the sample with the classic renderer, writing into the journal. The number of jobs
// matters to callers: with one worker the page order is repeatable, and callbacks in the options
// need no locking of their own.
BuildRun build(Journal &journal, HtmlRendererOptions options, size_t jobs = 4,
               const docgen::InterruptFlag *interrupt = nullptr) {
  workspace::Workspace ws = sample();
  docgen::RendererFactory factory{
      .html = [&](manifest::Theme theme,
                  std::string dir) -> kestrine::Result<std::unique_ptr<docgen::DocRenderer>> {
        EXPECT_EQ(theme, manifest::Theme::Legacy);
        return std::make_unique<HtmlRenderer>(std::move(dir), options);
      },
      .chm = [](std::string,
                std::string) -> kestrine::Result<std::unique_ptr<docgen::HelpRenderer>> {
        // The format asked for below is HTML only, so this factory merely fills its slot and fails
        // if it is ever called.
        return kestrine::fail("no CHM here");
      },
  };
  docgen::GenerateOptions generate_options;
  generate_options.output_format = manifest::OutputFormat::Html;
  generate_options.jobs = jobs;
  generate_options.interrupt = interrupt;
  docgen::OutputFsFactory fs = [&](std::string root) -> std::unique_ptr<docgen::OutputFs> {
    return std::make_unique<RecordingFs>(std::move(root), journal);
  };
  BuildRun run{docgen::generate(ws, generate_options, factory, fs, journal.events()), std::nullopt};
  // stats has to be checked first, because there is no value to read the HTML result from when the
  // build failed.
  if (run.stats && run.stats->html)
    run.site = *run.stats->html;
  return run;
}

// Counts the .html files at the top level of the site, leaving out any below a folder such as
// themes/. index.html and toc.html are included, hence the 2 that callers add to the number of
// topics.
size_t pages(const Journal &j) {
  size_t n = 0;
  for (const auto &[path, bytes] : j.files)
    n += path.ends_with(".html") && path.find('/') == std::string::npos;
  return n;
}

TEST(HtmlRenderer, WritesTheWholeSiteOncePerFile) {
  Journal j;
  BuildRun run = build(j, {});
  ASSERT_TRUE(run.stats) << run.stats.error().display_chain();
  ASSERT_TRUE(run.site && *run.site)
      << (run.site ? run.site->error().display_chain() : "not built");
  EXPECT_TRUE(j.errors.empty()) << j.errors.front();
  const docgen::HtmlStat &site = **run.site;
  EXPECT_EQ(site.index_path, kSite + "/index.html");
  // Every file written, in byte order: the 173 theme files, the licence notices, the
  // frame set, toc.js and the pages.
  std::vector<std::string> written;
  // A map iterates in ascending key order, so this list is sorted and free of duplicates.
  // Comparing it with site.files therefore checks the order of the reported files as well, which
  // the binary_search below depends on.
  for (const auto &[path, times] : j.writes)
    written.push_back(path);
  EXPECT_EQ(site.files, written);
  EXPECT_EQ(std::count_if(site.files.begin(), site.files.end(),
                          [](const std::string &f) { return f.starts_with("themes/legacy/"); }),
            173);
  for (const char *file : {"THIRD-PARTY-LICENSES.txt", "index.html", "toc.html", "toc.js",
                           "themes/legacy/css/compact.css", "Acme.Geometry.Shapes.TShape.html"})
    EXPECT_TRUE(std::binary_search(site.files.begin(), site.files.end(), file)) << file;
  for (const auto &[path, times] : j.writes)
    EXPECT_EQ(times, 1) << path;

  EXPECT_TRUE(j.files.at("toc.js").starts_with("var tocData = [{\"title\":"));
  EXPECT_TRUE(j.files.at("index.html").starts_with("\xEF\xBB\xBF"));
  EXPECT_EQ(j.files.at("toc.html"), toc_page());
  // The pages: every topic counted once, besides index.html and toc.html.
  EXPECT_EQ(pages(j), j.created_topics.size() + 2);
  EXPECT_EQ(j.created_html_topics, j.created_topics.size());
  // Keeps the equalities above from being met by a build that made hardly any pages.
  EXPECT_GT(j.created_topics.size(), 200u);

  const std::string &page = j.files.at("Acme.Geometry.Shapes.TShape.html");
  EXPECT_NE(page.find("qsTopicFrame(\"Acme.Geometry.Shapes.TShape\", \"index.html\");"),
            std::string::npos);
  EXPECT_NE(page.find("themes/legacy/js/qs.js"), std::string::npos);
  EXPECT_NE(page.find("<title>TShape Class</title>"), std::string::npos);
}

TEST(HtmlRenderer, TheLicenceFileHoldsTheNoticeOfEveryBundledPackage) {
  Journal j;
  BuildRun run = build(j, {});
  ASSERT_TRUE(run.site && *run.site)
      << (run.site ? run.site->error().display_chain() : "not built");
  ASSERT_TRUE(j.files.contains("THIRD-PARTY-LICENSES.txt"));
  const std::string &notices = j.files.at("THIRD-PARTY-LICENSES.txt");
  // Ties the written file to the function's result; the loop below then checks the content itself.
  EXPECT_EQ(notices, legacy_licence_notices());
  // Each package the theme files come from: its heading line (name and version) and a
  // line of its own licence, in the order the theme lists them.
  const struct {
    std::string_view package, licence;
  } bundled[] = {
      {"jquery", "Copyright OpenJS Foundation and other contributors"},
      {"jquery-migrate", "Copyright OpenJS Foundation and other contributors"},
      {"jquery-ui", "Copyright OpenJS Foundation and other contributors"},
      {"jquery.fancytree", "Martin Wendt"},
      {"@highlightjs/cdn-assets", "Ivan Sagalaev"},
      {"reset-css", "released into the public domain"},
      {"lucide-static", "Lucide Icons and Contributors"},
  };
  // Position from which the next heading is searched. It only moves forward, so the packages must
  // appear in the order of the table; 0 marks the first round.
  size_t at = 0;
  for (const auto &[package, licence] : bundled) {
    SCOPED_TRACE(package);
    // Later headings must start a line, hence the CR LF; the first has no line before it. The
    // space at the end keeps "jquery " from matching the heading of jquery-migrate.
    const std::string heading = (at == 0 ? "" : "\r\n") + std::string(package) + " ";
    size_t found = at == 0 && notices.starts_with(heading) ? 0 : notices.find(heading, at);
    ASSERT_NE(found, std::string::npos);
    // Notices are separated by a line of 78 dashes between blank lines. The last one has no
    // separator after it, so npos is passed on and the view runs to the end of the text.
    size_t end = notices.find("\r\n\r\n" + std::string(78, '-') + "\r\n\r\n", found);
    std::string_view notice =
        std::string_view(notices).substr(found, end == std::string::npos ? end : end - found);
    EXPECT_NE(notice.find(licence), std::string_view::npos) << notice.substr(0, 200);
    // Continues behind the heading: for the first package "jquery " this is position 7.
    at = found + heading.size();
  }
  EXPECT_FALSE(notices.ends_with("\n"));
}

TEST(HtmlRenderer, AFailedTransformIsOneErrorLineAndTheOthersAreWritten) {
  Journal j;
  HtmlRendererOptions options;
  // The stylesheet stops with an error for the one topic TShape and gives a bare page with the
  // title for the others, so exactly one transform fails.
  options.page_stylesheet = R"XSL(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:template match="/">
    <xsl:if test="topic/api/@id = 'T:Acme.Geometry.Shapes.TShape'"><xsl:message terminate="yes">no</xsl:message></xsl:if>
    <html><body><xsl:value-of select="normalize-space(topic/title)"/></body></html>
  </xsl:template>
</xsl:stylesheet>)XSL";
  BuildRun run = build(j, options);
  ASSERT_TRUE(run.stats) << run.stats.error().display_chain();
  ASSERT_TRUE(run.site && !*run.site); // the output fails at its end
  // The build as a whole still succeeds; the error sits in the HTML result and gives only the
  // count. The details are in the error event checked below.
  EXPECT_EQ(run.site->error().display(), "Rendering the HTML documentation reported 1 error");
  ASSERT_EQ(j.errors.size(), 1u);
  EXPECT_TRUE(j.errors[0].starts_with(
      "Topic xml: Failed to transform topic 'Acme.Geometry.Shapes.TShape' to html: "))
      << j.errors[0];
  EXPECT_EQ(j.errors[0].find('\n'), std::string::npos) << j.errors[0];
  EXPECT_FALSE(j.files.contains("Acme.Geometry.Shapes.TShape.html"));
  EXPECT_TRUE(j.files.contains("Acme.Geometry.Shapes.TCircle.html"));
  // The failed page is missing on both sides, from the files and from the created topics, so the
  // sum still comes out.
  EXPECT_EQ(pages(j), j.created_topics.size() + 2);
}

TEST(HtmlRenderer, AFailedSiteFileFailsTheRender) {
  // The files besides the pages are written while the pages are made; the first of
  // them that fails is the render's error, whatever the pages did.
  for (const char *path :
       {"toc.js", "index.html", "themes/legacy/js/splitter.js", "THIRD-PARTY-LICENSES.txt"}) {
    SCOPED_TRACE(path);
    Journal j;
    // Each round has its own journal and refuses one path, covering a script, a frame page, a
    // theme file and the licence notices.
    j.refused = path;
    BuildRun run = build(j, {});
    ASSERT_TRUE(run.stats) << run.stats.error().display_chain();
    ASSERT_TRUE(run.site && !*run.site);
    // The message of the write comes through as it is, with no count of errors around it.
    EXPECT_EQ(run.site->error().display(), fmt::format("Failed to write to file {}.", path));
    EXPECT_FALSE(j.files.contains(path));
  }
}

TEST(HtmlRenderer, AFaultInOnePageIsReportedAndTheBuildGoesOn) {
  Journal j;
  HtmlRendererOptions options;
  // The hook runs for each page job and throws for one of them, which stands for a fault inside
  // the rendering of that page.
  options.before_page = [](const PageJob &job) {
    if (job.uid == "Acme.Geometry.Shapes.TCircle")
      throw std::runtime_error("boom");
  };
  BuildRun run = build(j, options, 2);
  ASSERT_EQ(j.errors.size(), 1u);
  // The line names the topic by its title, not by its uid, and the text of the exception, "boom",
  // is not part of it.
  EXPECT_EQ(j.errors[0], "Panic occurred when rendering topic 'TCircle Class': Any { .. }");
  EXPECT_FALSE(j.files.contains("Acme.Geometry.Shapes.TCircle.html"));
  EXPECT_TRUE(j.files.contains("Acme.Geometry.Shapes.TShape.html"));
}

TEST(HtmlRenderer, AFaultyPageCostsOnlyItselfWhateverPageFollowsIt) {
  // The reference: a build without faults whose page bytes the later runs must reproduce.
  Journal clean;
  ASSERT_TRUE(build(clean, {}, 1).stats);
  std::vector<std::string> pages;
  for (const auto &[path, bytes] : clean.files)
    if (path.ends_with(".html") && path.find('/') == std::string::npos && path != "index.html" &&
        path != "toc.html")
      pages.push_back(path);
  // Also makes the indexes 0 and 1 and the call to back() on order valid further down, once the
  // sizes are found equal.
  ASSERT_GT(pages.size(), 3u);
  // One worker takes the pages in the same order each run, some at a time: the first,
  // the second and the last page to be made are faulty in turn.
  std::vector<std::string> order;
  {
    Journal j;
    HtmlRendererOptions options;
    // The push needs no lock because this build runs with a single worker.
    options.before_page = [&](const PageJob &job) { order.push_back(job.path); };
    ASSERT_TRUE(build(j, options, 1).stats);
  }
  ASSERT_EQ(order.size(), pages.size());
  for (const std::string &faulty : {order[0], order[1], order.back()}) {
    SCOPED_TRACE(faulty);
    Journal j;
    HtmlRendererOptions options;
    options.before_page = [&](const PageJob &job) {
      if (job.path == faulty)
        throw std::runtime_error("boom");
    };
    BuildRun run = build(j, options, 1);
    EXPECT_EQ(j.errors.size(), 1u);
    // Comparing bytes, not just presence, would reveal state that the faulty page left behind in
    // its worker. Looking up a missing page with [] gives an empty string, so it shows as a
    // difference instead of ending the test.
    for (const std::string &page : pages)
      if (page == faulty)
        EXPECT_FALSE(j.files.contains(page));
      else
        EXPECT_EQ(j.files[page], clean.files[page]) << page;
  }
}

TEST(HtmlRenderer, CancellationDuringThePagesEndsTheRender) {
  Journal j;
  docgen::InterruptFlag interrupt;
  HtmlRendererOptions options;
  // Atomic because three workers run the hook. Each increment gives a distinct value, so exactly
  // one call sees 5 and sets the flag.
  std::atomic<int> seen{0};
  options.before_page = [&](const PageJob &) {
    if (++seen == 5)
      interrupt.set();
  };
  BuildRun run = build(j, options, 3, &interrupt);
  // Cancellation may surface as the error of the whole build or as that of the HTML output; either
  // is accepted, but the message must be the one for cancellation.
  ASSERT_TRUE(run.site.has_value() || !run.stats);
  bool canceled =
      (!run.stats && run.stats.error().display() == docgen::kCanceledMessage) ||
      (run.site && !*run.site && run.site->error().display() == docgen::kCanceledMessage);
  EXPECT_TRUE(canceled);
  // Pages already under way may still finish, so the bound leaves some room above 5 while staying
  // far below the more than 200 topics of a full build.
  EXPECT_LT(j.created_topics.size(), 20u);
  // The closing event with the number of topics must not be sent for a render that was cut short.
  EXPECT_FALSE(j.created_html_topics.has_value());
}

} // namespace
} // namespace quillstone::render::html
