// The learn renderer over the bundled sample, driven by the build pipeline, writing
// through a recording output layer: the tree it writes, what it reports, and how pages
// that fail, faults, cancellation and a dry run go.
#include "quillstone/render/html_new/html_new_renderer.h"

#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "kestrine/parser/parse_queries.h"
#include "quillstone/docgen/generate.h"
#include "quillstone/docgen/listing_fs.h"
#include "quillstone/manifest/load.h"
#include "quillstone/render/html_new/learn_assets.h"
#include "quillstone/render/html_new/stored_templates.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::render::html_new {
namespace {

using docgen::DocgenEvent;

const std::string kSample = QUILLSTONE_SAMPLE_DIR;
// The folder the sample's HTML output goes to. The expected error texts and the index path are
// built from it.
const std::string kSite = kSample + "/Output/Html";

// What the output layer and the reporter saw.
struct Journal {
  // Guards all the fields while a build runs, since the script thread and the page workers write
  // and report at the same time. The tests read the fields without it, after the build has
  // returned.
  std::mutex mutex;
  std::map<std::string, std::string> files; // path -> bytes
  // Kept beside `files` because a second write of the same path would only replace the bytes there
  // and go unnoticed.
  std::map<std::string, int> writes;        // path -> times written
  std::set<std::string> folders;
  std::vector<std::string> errors;
  std::vector<std::string> created_topics;
  std::vector<std::pair<std::string, std::string>> copies; // from, to
  // Set by the CreatedHtml event alone, so no value means the render did not reach its end.
  std::optional<uint64_t> created_html_topics;
  bool compiling = false;
  // Runs with the mutex held, so it must not write through the output layer or send an event; the
  // mutex is not recursive and that would lock it twice.
  std::function<void(std::string_view)> on_write; // called with each path written

  // The callback keeps a pointer to this journal, which therefore has to outlive the build.
  docgen::EventCallback events() {
    return [this](DocgenEvent e) {
      std::lock_guard lock(mutex);
      if (auto *err = std::get_if<DocgenEvent::Error>(&e.value))
        errors.push_back(err->text);
      if (auto *t = std::get_if<DocgenEvent::CreatedTopic>(&e.value))
        created_topics.push_back(t->path);
      if (auto *h = std::get_if<DocgenEvent::CreatedHtml>(&e.value))
        created_html_topics = h->topics;
      if (std::holds_alternative<DocgenEvent::CompilingHtml>(e.value))
        compiling = true;
    };
  }
};

// An output layer that keeps everything in the journal and touches no disk. Its methods are const,
// as the interface asks, and record through a reference. Every call succeeds, so errors in a
// journal come from the code under test and not from here.
class RecordingFs final : public docgen::OutputFs {
public:
  RecordingFs(std::string root, Journal &journal) : root_(std::move(root)), journal_(journal) {}
  const std::string &root() const override { return root_; }
  kestrine::Result<void> create_dir_all(std::string_view path) const override {
    std::lock_guard lock(journal_.mutex);
    // A set, so it shows which folders were asked for but not how often or in which order.
    journal_.folders.insert(std::string(path));
    return {};
  }
  kestrine::Result<void> copy(std::string_view from, std::string_view to) const override {
    std::lock_guard lock(journal_.mutex);
    // Both paths are kept exactly as the renderer passed them, backslashes included. The source
    // need not exist.
    journal_.copies.emplace_back(std::string(from), std::string(to));
    return {};
  }
  kestrine::Result<void> write(std::string_view path, std::string_view bytes) const override {
    std::lock_guard lock(journal_.mutex);
    journal_.files[std::string(path)] = std::string(bytes);
    ++journal_.writes[std::string(path)];
    if (journal_.on_write)
      journal_.on_write(path);
    return {};
  }

private:
  std::string root_;
  Journal &journal_;
};

// Loads the project from disk again for each call, so no build starts from a workspace that
// another one used. It expects rather than asserts, because a function with a return value cannot
// use the fatal gtest macros.
workspace::Workspace sample() {
  auto loaded = manifest::load_project(kSample + "/Sample.qsproj");
  EXPECT_TRUE(loaded) << loaded.error().display_chain();
  auto ws = workspace::Workspace::create(std::move(loaded->project), loaded->path);
  EXPECT_TRUE(ws) << ws.error().display();
  return std::move(*ws);
}

// `stats` fails when the build as a whole could not run. A render that failed is an error inside
// `stats->html`, and `site` is filled only when that render succeeded.
struct BuildRun {
  kestrine::Result<docgen::BuildStats> stats;
  std::optional<docgen::HtmlStat> site;
  std::vector<std::string> listed; // what the build's output layer lists, errors or not
};

// The learn renderer handed the build's input with `resources` in place of the build's.
class WithResources final : public docgen::DocRenderer {
public:
  WithResources(std::unique_ptr<docgen::DocRenderer> inner, std::vector<docgen::Resource> resources,
                std::vector<std::string> &listed)
      : inner_(std::move(inner)), resources_(std::move(resources)), listed_(listed) {}
  kestrine::Result<docgen::HtmlStat> render(const docgen::RenderInput &input) override {
    // The input is const, so a copy gets the other resources, and the events, output layer and
    // workspace stay those of the build.
    docgen::RenderInput with = input;
    with.resources = resources_;
    auto stat = inner_->render(with);
    // Read after the render whether it succeeded or not. If the build passes another kind of
    // output layer the cast gives null and the list stays as it was.
    if (auto *listing = dynamic_cast<const docgen::ListingFs *>(&input.fs))
      listed_ = listing->files();
    return stat;
  }
  const std::string &output_dir() const override { return inner_->output_dir(); }

private:
  std::unique_ptr<docgen::DocRenderer> inner_;
  std::vector<docgen::Resource> resources_;
  // Refers to a local of `build`, which outlives the renderer's work because the whole build runs
  // inside that call.
  std::vector<std::string> &listed_;
};

// A learn build of the sample's HTML output with `options` for the renderer (and
// `resources` to copy, when given).
BuildRun build(Journal &journal, LearnRendererOptions options, size_t jobs = 4,
               const docgen::InterruptFlag *interrupt = nullptr, bool dry_run = false,
               std::optional<std::vector<docgen::Resource>> resources = std::nullopt) {
  workspace::Workspace ws = sample();
  // Fixed here for all builds, so a version set by a test is overwritten.
  options.version = "6.2.0.1027";
  std::vector<std::string> listed;
  docgen::RendererFactory factory{
      .html = [&](manifest::Theme,
                  std::string dir) -> kestrine::Result<std::unique_ptr<docgen::DocRenderer>> {
        // The options are copied and not moved, so the factory could be called again with the same
        // settings.
        auto renderer = std::make_unique<HtmlNewRenderer>(std::move(dir), options);
        if (!resources)
          return renderer;
        // Wrapped only when a test gives resources; otherwise the renderer sees the build's own
        // input.
        return std::make_unique<WithResources>(std::move(renderer), *resources, listed);
      },
      .chm = [](std::string,
                std::string) -> kestrine::Result<std::unique_ptr<docgen::HelpRenderer>> {
        // These builds ask for HTML only. Should the pipeline ask for a help file after all, the
        // error shows it.
        return kestrine::fail("no CHM here");
      },
  };
  docgen::GenerateOptions generate_options;
  generate_options.output_format = manifest::OutputFormat::Html;
  generate_options.theme = manifest::Theme::Learn;
  generate_options.jobs = jobs;
  generate_options.interrupt = interrupt;
  generate_options.dry_run = dry_run;
  // Replaces the layer that would write to disk, also when `dry_run` is set.
  docgen::OutputFsFactory fs = [&](std::string root) -> std::unique_ptr<docgen::OutputFs> {
    return std::make_unique<RecordingFs>(std::move(root), journal);
  };
  // Braces evaluate their elements from left to right, so `listed` is moved after generate has
  // filled it. With parentheses in a function call that order would not be certain.
  BuildRun run{docgen::generate(ws, generate_options, factory, fs, journal.events()), std::nullopt,
               std::move(listed)};
  // Three things must hold: the build ran, it had an HTML part, and that part succeeded. The two
  // stars open the optional and then the result inside it.
  if (run.stats && run.stats->html && *run.stats->html)
    run.site = **run.stats->html;
  return run;
}

// Counts the pages by extension, which works because nothing else the renderer writes ends in
// ".html".
size_t pages(const Journal &j) {
  size_t n = 0;
  for (const auto &[path, bytes] : j.files)
    n += path.ends_with(".html");
  return n;
}

// One full build checked from several sides: the list of files, the folders, the events, how often
// each path was written, and a few passages of the generated text.
TEST(LearnRenderer, WritesTheWholeSiteOncePerFile) {
  Journal j;
  BuildRun run = build(j, {});
  ASSERT_TRUE(run.stats) << run.stats.error().display_chain();
  ASSERT_TRUE(run.site) << (run.stats->html ? run.stats->html->error().display_chain()
                                            : "not built");
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(j.errors.empty()) << j.errors.front();
  EXPECT_TRUE(j.compiling);

  EXPECT_EQ(run.site->index_path, kSite + "/index.html");
  // Every file written, in byte order: the pages and, besides them, these.
  std::vector<std::string> written, besides_pages;
  for (const auto &[path, bytes] : j.files)
    written.push_back(path);
  // The journal's map is sorted by path, so the vector made from it can be compared with the
  // site's list directly, order included.
  EXPECT_EQ(run.site->files, written);
  for (const std::string &path : run.site->files)
    if (!path.ends_with(".html"))
      besides_pages.push_back(path);
  EXPECT_EQ(besides_pages,
            (std::vector<std::string>{
                "THIRD-PARTY-LICENSES.txt", "static/css/learn.css", "static/js/index-learn.js",
                "toc/Acme.Geometry.Collections.js", "toc/Acme.Geometry.Formatting.js",
                "toc/Acme.Geometry.Polygons.js", "toc/Acme.Geometry.Shapes.js",
                "toc/Acme.Geometry.Transforms.js", "toc/Acme.Geometry.Types.js",
                "toc/search-index.js", "toc/toc-packages.js"}));
  // The empty path is the output folder. An exact set also shows that no stray folder was asked
  // for, such as one for resources.
  EXPECT_EQ(j.folders, (std::set<std::string>{"", "toc", "static/css", "static/js"}));

  const std::vector<std::string> units = {"Acme.Geometry.Collections", "Acme.Geometry.Formatting",
                                          "Acme.Geometry.Polygons",    "Acme.Geometry.Shapes",
                                          "Acme.Geometry.Transforms",  "Acme.Geometry.Types"};
  std::set<std::string> scripts;
  for (const auto &[path, bytes] : j.files)
    if (path.starts_with("toc/"))
      scripts.insert(path);
  // One script per unit and two besides: the package list and the search index. With six units
  // that makes eight files below "toc/".
  std::set<std::string> expected = {"toc/toc-packages.js", "toc/search-index.js"};
  for (const std::string &u : units)
    expected.insert("toc/" + u + ".js");
  EXPECT_EQ(scripts, expected);

  // Several nodes can share one page file, and the workers run at once, so a double write would
  // show here and not in the file list.
  for (const auto &[path, times] : j.writes)
    EXPECT_EQ(times, 1) << path;
  // Three separate counts must agree: the files in the journal, the total in the closing event,
  // and the topic events sent one by one.
  EXPECT_EQ(pages(j), 232u);
  EXPECT_EQ(j.created_html_topics, 232u);
  EXPECT_EQ(j.created_topics.size(), 232u);
  EXPECT_TRUE(j.files.contains("index.html"));
  EXPECT_EQ(j.files.at("static/css/learn.css"), LearnAssets::get("css/learn.css")->bytes);
  // The backslash is on purpose: the lookup has to accept either separator.
  EXPECT_EQ(j.files.at("static/js/index-learn.js"), LearnAssets::get("js\\index-learn.js")->bytes);
  EXPECT_EQ(j.files.at("THIRD-PARTY-LICENSES.txt"), learn_licence_notices());
  // The text of the notices is only examined when a theme was bundled into the program.
  if (learn_assets_bundled()) {
    const std::string &notices = j.files.at("THIRD-PARTY-LICENSES.txt");
    size_t prism = notices.find("Prism ("), atlas = notices.find("Atlas Design ("),
           lucide = notices.find("Lucide ("), fuzzy = notices.find("fuzzysort (");
    // npos is the largest value, so a notice that is missing breaks the chain at the next
    // comparison, and the last test covers the final one. Passing means all four are there and in
    // this order.
    EXPECT_TRUE(prism < atlas && atlas < lucide && lucide < fuzzy && fuzzy != std::string::npos)
        << notices.substr(0, 200);
    // The notices are parted by a line of 78 dashes with an empty line on both sides, in CRLF line
    // ends.
    EXPECT_NE(notices.find("\r\n\r\n" + std::string(78, '-') + "\r\n\r\n"), std::string::npos);
    EXPECT_FALSE(notices.ends_with("\n"));
  }

  // A class page: its unit's TOC script, the meta elements the client script reads.
  const std::string &shape = j.files.at("Acme.Geometry.Shapes.TShape.html");
  // The key in the meta element and the script's address must name the same unit, or the page
  // would load a table of contents that does not match it.
  for (std::string_view part : {R"(<meta name="toc-key" content="Acme.Geometry.Shapes">)",
                                R"(<meta name="uid" content="Acme.Geometry.Shapes.TShape">)",
                                R"(<meta name="search-index" content="toc/search-index.js">)",
                                R"(<script src="toc/Acme.Geometry.Shapes.js"></script>)",
                                "<h1 id=\"TShape\">TShape Class</h1>"})
    EXPECT_NE(shape.find(part), std::string::npos) << part;
  // The index belongs to no unit, so it loads the package list instead.
  EXPECT_NE(j.files.at("index.html").find(R"(<script src="toc/toc-packages.js"></script>)"),
            std::string::npos);
  const std::string &index = j.files.at("toc/search-index.js");
  // The script begins with a line break, which is part of the expected text.
  EXPECT_TRUE(index.starts_with("\nwindow.Quillstone = window.Quillstone || {};\n"));
  EXPECT_NE(index.find(R"({"title":"TShape","url":"Acme.Geometry.Shapes.TShape.html"})"),
            std::string::npos);
}

// Seven resources, of which three are copied and four refused: two climb out with "..", one is an
// absolute path, and "./" names no file. "resources/../../hosts" shows that it is where the whole
// path ends up that counts, and not only how it begins.
TEST(LearnRenderer, CopiesTheResourcesAndRefusesPathsThatLeaveTheOutputFolder) {
  Journal j;
  BuildRun run = build(j, {}, 2, nullptr, false,
                       std::vector<docgen::Resource>{
                           {"/src/img/a.png", "resources/a.png"},
                           {"/src/img/b.png", "resources\\deep\\b.png"},
                           {"/src/img/c.png", "c.png"},
                           {"/etc/passwd", "../passwd"},
                           {"/etc/hosts", "resources/../../hosts"},
                           {"/src/img/d.png", "/tmp/d.png"},
                           {"/src/img/e.png", "./"},
                       });
  ASSERT_TRUE(run.stats);
  ASSERT_TRUE(run.stats->html);
  // The render itself went through to the end; the errors it reported are what turn the result
  // into a failure.
  ASSERT_FALSE(*run.stats->html); // the refused ones fail the build at the end
  EXPECT_EQ(run.stats->html->error().display(),
            "Rendering the HTML documentation reported 4 errors");
  // The copies come in the order given, since one thread goes through the resources. The
  // backslashes reach the output layer unchanged.
  EXPECT_EQ(j.copies, (std::vector<std::pair<std::string, std::string>>{
                          {"/src/img/a.png", "resources/a.png"},
                          {"/src/img/b.png", "resources\\deep\\b.png"},
                          {"/src/img/c.png", "c.png"}}));
  // "c.png" needs no folder, so only the folders of the other two are looked for.
  for (std::string_view folder : {"resources", "resources\\deep"})
    EXPECT_TRUE(j.folders.contains(std::string(folder))) << folder;
  // The order is that of the resources as well. The first three carry a cause from the path check;
  // the last has none, because it is refused before that check.
  EXPECT_EQ(j.errors, (std::vector<std::string>{
                          "Failed to copy file from /etc/passwd to " + kSite +
                              "/../passwd.\n\nCaused by:\n"
                              "    Output path leaves the output folder: ../passwd",
                          "Failed to copy file from /etc/hosts to " + kSite +
                              "/resources/../../hosts.\n\nCaused by:\n"
                              "    Output path leaves the output folder: resources/../../hosts",
                          "Failed to copy file from /src/img/d.png to " + kSite +
                              "//tmp/d.png.\n\nCaused by:\n"
                              "    Output path leaves the output folder: /tmp/d.png",
                          "Expect parent dir for the resource path '" + kSite + "/./'.",
                      }));
  EXPECT_EQ(pages(j), 232u); // the pages are still written
  // A help file compiled from the site takes the listed files: only the copies made,
  // each under the name the layer gave it.
  std::vector<std::string> resources_listed;
  // The pages and scripts are passed over. Looking for "passwd" and "hosts" as well makes a
  // refused file show up if it were listed.
  for (const std::string &path : run.listed)
    if (path.ends_with(".png") || path.find("passwd") != std::string::npos ||
        path.find("hosts") != std::string::npos)
      resources_listed.push_back(path);
  // Here the list has "resources/deep/b.png", although the copy was asked for with backslashes:
  // the listing layer has its own form of the name.
  EXPECT_EQ(resources_listed,
            (std::vector<std::string>{"c.png", "resources/a.png", "resources/deep/b.png"}));
}

// The resources are given as b before a, while the expected list is sorted, so this also checks
// the order of the site's list.
TEST(LearnRenderer, ListsTheResourcesWithTheFilesItWrote) {
  Journal j;
  BuildRun run = build(j, {}, 2, nullptr, false,
                       std::vector<docgen::Resource>{{"/src/b.png", "resources/b.png"},
                                                     {"/src/a.png", "resources/a.png"}});
  ASSERT_TRUE(run.site) << (run.stats && run.stats->html ? run.stats->html->error().display_chain()
                                                         : "not built");
  std::set<std::string> expected = {"resources/a.png", "resources/b.png"};
  // The journal keeps copies apart from written files, so the two resource paths are put in by
  // hand and the set sorts them among the rest.
  for (const auto &[path, bytes] : j.files)
    expected.insert(path);
  EXPECT_EQ(run.site->files, std::vector<std::string>(expected.begin(), expected.end()));
  // What the build returns and what the output layer lists must be the same.
  EXPECT_EQ(run.site->files, run.listed);
  EXPECT_EQ(j.folders, (std::set<std::string>{"", "toc", "static/css", "static/js", "resources"}));
}

// The flag is set from inside the write of the last theme file, so the next place that looks at it
// is the loop over the resources. This fixes the moment of cancellation without any waiting.
TEST(LearnRenderer, CancellationBeforeAResourceEndsTheRender) {
  Journal j;
  docgen::InterruptFlag interrupt;
  j.on_write = [&](std::string_view path) {
    // Setting the flag does not touch the journal, so it may be done while the journal's mutex is
    // held.
    if (path == "static/js/index-learn.js")
      interrupt.set(); // the last theme file
  };
  BuildRun run = build(j, {}, 1, &interrupt, false,
                       std::vector<docgen::Resource>{{"/src/a.png", "resources/a.png"}});
  // Cancellation inside the renderer fails the HTML part and not the build as a whole, so the
  // outer result is good and the error sits one level down.
  ASSERT_TRUE(run.stats) << run.stats.error().display();
  ASSERT_TRUE(run.stats->html);
  ASSERT_FALSE(*run.stats->html);
  EXPECT_EQ(run.stats->html->error().display(), "The operation was canceled");
  EXPECT_TRUE(j.copies.empty());
  // The page workers come after the resources and were never started.
  EXPECT_EQ(pages(j), 0u);
}

// A layout that fails for one uid alone, to show that a template error costs that page and no
// other.
TEST(LearnRenderer, APageWhoseTemplateFailsIsReportedAndTheOthersAreWritten) {
  Journal j;
  LearnRendererOptions options;
  options.template_text = [](std::string_view name) -> kestrine::Result<std::string> {
    // Only the layout is replaced; any other template is still the stored one.
    if (name != kLayoutTemplate)
      return stored_template_text(name);
    // render_type needs one argument, so the empty call is an error when it runs. The condition
    // keeps it from running on the other pages.
    return std::string("{% if uid == 'Acme.Geometry.Shapes.TShape' %}{{ render_type() }}{% endif "
                       "%}<p>{{ title }}</p>");
  };
  BuildRun run = build(j, options);
  ASSERT_TRUE(run.stats);
  ASSERT_TRUE(run.stats->html);
  ASSERT_FALSE(*run.stats->html);
  EXPECT_EQ(run.stats->html->error().display(),
            "Rendering the HTML documentation reported 1 error");
  // One failure gives one report, although the message holds both the page context and the cause.
  ASSERT_EQ(j.errors.size(), 1u);
  EXPECT_TRUE(j.errors[0].starts_with(
      "Failed to render page 'Acme.Geometry.Shapes.TShape' to html.\nPageContext {"))
      << j.errors[0].substr(0, 200);
  EXPECT_NE(j.errors[0].find("\n\nCaused by:\n    "), std::string::npos);
  // The half-made page must not reach the output. That leaves 232 - 1 = 231 pages, and the closing
  // event counts the same.
  EXPECT_FALSE(j.files.contains("Acme.Geometry.Shapes.TShape.html"));
  EXPECT_EQ(pages(j), 231u);
  EXPECT_EQ(j.created_html_topics, 231u);
  // The whole file is compared: for the other pages the condition adds nothing, not even a blank.
  EXPECT_EQ(j.files.at("Acme.Geometry.Shapes.TCircle.html"), "<p>TCircle Class</p>");
}

// With a single job the worker that met the fault must also write the remaining 231 pages, so the
// test shows that a fault does not end its worker.
TEST(LearnRenderer, AFaultInsideOnePageIsReportedWithItsTitleAndTheRestGoesOn) {
  Journal j;
  LearnRendererOptions options;
  options.before_page = [](const PageJob &job) {
    if (job.uid == "Acme.Geometry.Shapes.TShape")
      throw std::runtime_error("broken invariant");
  };
  BuildRun run = build(j, options, 1);
  ASSERT_TRUE(run.stats);
  ASSERT_TRUE(run.stats->html);
  EXPECT_FALSE(*run.stats->html);
  // The report names the page by its title; the text of the exception does not appear in it.
  EXPECT_EQ(j.errors, (std::vector<std::string>{
                          "Panic occurred when rendering topic 'TShape Class': Any { .. }"}));
  EXPECT_EQ(pages(j), 231u);
}

TEST(LearnRenderer, CancellationEndsTheWorkersAndKeepsWhatWasWritten) {
  Journal j;
  docgen::InterruptFlag interrupt;
  LearnRendererOptions options;
  // Atomic because the hook runs on both workers, and exactly one of them must see the count reach
  // 20.
  std::atomic<int> seen{0};
  options.before_page = [&](const PageJob &) {
    if (++seen == 20)
      interrupt.set();
  };
  BuildRun run = build(j, options, 2, &interrupt);
  ASSERT_TRUE(run.stats) << run.stats.error().display();
  ASSERT_TRUE(run.stats->html);
  ASSERT_FALSE(*run.stats->html);
  EXPECT_EQ(run.stats->html->error().display(), "The operation was canceled");
  // Twenty pages had been begun when the flag was set. Allowing for one unfinished page on each of
  // the two workers gives 20 - 2 = 18 as the least number written.
  EXPECT_GE(pages(j), 18u);
  // Fewer than all 232 shows that the workers stopped early and did not empty the queue.
  EXPECT_LT(pages(j), 232u);
  // The closing event is sent only by a render that completes, so a canceled one leaves this
  // without a value.
  EXPECT_FALSE(j.created_html_topics.has_value());
}

// Nobody reads the queue here, so the test would hang if sending a job waited for a worker. The
// scripts are still written, because their thread does not depend on the number of jobs.
TEST(LearnRenderer, ZeroWorkersWriteNoPageAndSucceed) {
  Journal j;
  BuildRun run = build(j, {}, 0);
  ASSERT_TRUE(run.site);
  EXPECT_EQ(pages(j), 0u);
  EXPECT_EQ(j.created_html_topics, 0u);
  EXPECT_TRUE(j.files.contains("toc/toc-packages.js"));
}

TEST(LearnRenderer, DryRunGoesThroughEveryStepAndWritesNothing) {
  // The process id keeps test runs at the same time from using one folder.
  auto dir =
      std::filesystem::temp_directory_path() / ("qs-learn-dry-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  docgen::DryRunFs fs(dir.string() + "/Html");
  Journal j;
  workspace::Workspace ws = sample();
  // The real dry-run layer under the renderer, with the pipeline's own inputs.
  docgen::RendererFactory factory{
      .html = [&](manifest::Theme,
                  std::string) -> kestrine::Result<std::unique_ptr<docgen::DocRenderer>> {
        LearnRendererOptions o;
        o.version = "6.2.0.1027";
        // The output folder lies inside the temporary one, so anything written to disk would be
        // found by the check at the end.
        return std::make_unique<HtmlNewRenderer>(dir.string() + "/Html", o);
      },
      .chm = nullptr,
  };
  docgen::GenerateOptions options;
  options.output_format = manifest::OutputFormat::Html;
  options.theme = manifest::Theme::Learn;
  options.jobs = 2;
  options.dry_run = true;
  auto stats = docgen::generate(ws, options, factory, docgen::output_fs_factory(true), j.events());
  ASSERT_TRUE(stats);
  ASSERT_TRUE(stats->html && *stats->html);
  // The pages count as written because the dry-run layer reports success for each write; the
  // renderer does not know the difference.
  EXPECT_EQ(j.created_html_topics, 232u);
  EXPECT_TRUE(j.errors.empty());
  // Not even the "Html" folder may exist, so making folders is covered as well as writing files.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

} // namespace
} // namespace quillstone::render::html_new
