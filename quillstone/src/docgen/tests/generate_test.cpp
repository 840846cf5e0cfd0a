// `generate` over the bundled sample with renderer doubles that record what they were
// given and write through the build's output layer, which records instead of writing.
#include "quillstone/docgen/generate.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "kestrine/parser/parse_queries.h"
#include "support/log.h"
#include "quillstone/docgen/canceled.h"
#include "quillstone/manifest/load.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::docgen {
namespace {

using manifest::OutputFormat;

const std::string kSample = QUILLSTONE_SAMPLE_DIR;

// What the doubles and the output layer saw.
struct Journal {
  // Guards the lists that the event callback and the output layer append to, so that entries stay
  // whole when calls come from several threads.
  std::mutex mutex;
  std::vector<std::string> lines; // "Status message" of each event, Analyzed without its time
  std::vector<std::string> writes;
  std::vector<std::string> made; // the renderers made, with their arguments
  std::vector<std::string> chm_files;
  std::vector<std::string> chm_inputs; // what the CHM renderer's output was checked against
  // Addresses only, kept to compare identity; the input belongs to the build, so they are not
  // followed after `generate` returns.
  const RenderInput *html_input = nullptr;
  const RenderInput *chm_input = nullptr;

  // Captures `this`, so the journal has to outlive the callback and stay where it is.
  EventCallback events() {
    return [this](DocgenEvent e) {
      std::string message = e.report_line().message;
      // These two carry a measured time, which differs from run to run. The text is cut at the
      // first " in ", so "3 projects (12 units) in 250 ms" is kept as "3 projects (12 units)".
      // Created lines keep their time, because the doubles report a fixed zero.
      if (std::holds_alternative<DocgenEvent::Analyzed>(e.value) ||
          std::holds_alternative<DocgenEvent::Finished>(e.value))
        message = message.substr(0, message.find(" in "));
      std::lock_guard lock(mutex);
      lines.push_back(std::string(e.report_line().label()) + " " + message);
    };
  }
};

// Creates, copies and writes nothing, yet reports success each time, so a build runs to its end
// without touching the disk. Only writes are journaled, each with its root: "index.html" below
// "/r" is noted as "/r/index.html".
class RecordingFs final : public OutputFs {
public:
  RecordingFs(std::string root, Journal &journal) : root_(std::move(root)), journal_(journal) {}
  const std::string &root() const override { return root_; }
  kestrine::Result<void> create_dir_all(std::string_view) const override { return {}; }
  kestrine::Result<void> copy(std::string_view, std::string_view) const override { return {}; }
  kestrine::Result<void> write(std::string_view path, std::string_view) const override {
    std::lock_guard lock(journal_.mutex);
    journal_.writes.push_back(root_ + "/" + std::string(path));
    return {};
  }

private:
  std::string root_;
  Journal &journal_;
};

// How a double behaves; the helpers below make the few kinds the tests use.
struct Script {
  // FakeSite acts on its part of the script in a fixed order: error events, logged errors,
  // interrupt, then failure.
  bool html_fails = false;
  int html_errors = 0; // Error events sent by the HTML double
  int html_logged = 0; // errors it logs without reporting them
  // Needs a flag passed to `doubles` as well, because the double sets it through the pointer it
  // was given.
  bool interrupt_in_html = false;
  std::string refuse_html, refuse_chm; // non-empty: making that renderer fails with this text
  std::string refuse_chm_output;       // non-empty: the CHM renderer refuses its output file so
};

Script html_failing(bool fails, int errors) {
  Script s;
  s.html_fails = fails;
  s.html_errors = errors;
  return s;
}
Script html_logging(int errors, int logged) {
  Script s;
  s.html_errors = errors;
  s.html_logged = logged;
  return s;
}
Script interrupting() {
  Script s;
  s.interrupt_in_html = true;
  return s;
}
Script refusing(std::string html, std::string chm) {
  Script s;
  s.refuse_html = std::move(html);
  s.refuse_chm = std::move(chm);
  return s;
}

// Options of a build with the active outputs.
GenerateOptions build_options(const InterruptFlag *interrupt = nullptr) {
  // Leaves everything but the interrupt at its default; tests set the format, theme or dry run on
  // the result.
  GenerateOptions o;
  o.interrupt = interrupt;
  return o;
}

// Stands in for the HTML renderer: it sends the events of a one-topic site, writes two files
// through the build's output layer and works through its script on the way. The CreatedHtml event
// and the result come only when nothing made the render fail.
class FakeSite final : public DocRenderer {
public:
  FakeSite(std::string dir, Journal &journal, Script script, const InterruptFlag *interrupt)
      : dir_(std::move(dir)), journal_(journal), script_(std::move(script)), interrupt_(interrupt) {
  }
  kestrine::Result<HtmlStat> render(const RenderInput &input) override {
    journal_.html_input = &input;
    input.events(DocgenEvent::CompilingHtml{});
    // The stylesheet goes first, the reverse of byte order, so the sorted list the tests expect
    // has to come from the build and not from the order of writing. The first failed write ends
    // the render with its error.
    for (const char *file : {"static/css/learn.css", "index.html"})
      if (auto written = input.fs.write(file, "<html/>"); !written)
        return std::unexpected(written.error());
    input.events(DocgenEvent::CreatedTopic{"Index", dir_ + "/index.html"});
    for (int i = 0; i < script_.html_errors; ++i)
      input.events(DocgenEvent::Error{"Failed to write to file x."});
    // Reaches the log alone; the build has to notice it without an event.
    for (int i = 0; i < script_.html_logged; ++i)
      kestrine::log::error("quillstone::test", "Missing slug");
    // The render still ends well after this, so the build itself must look at the flag before it
    // starts the next output.
    if (script_.interrupt_in_html)
      interrupt_->set();
    if (script_.html_fails)
      return kestrine::fail("template exploded");
    input.events(DocgenEvent::CreatedHtml{dir_ + "/index.html", {}, 1});
    // The list of files is empty here, so the one found in the build's result was filled in by
    // `generate`.
    return HtmlStat{dir_ + "/index.html", {}, {}};
  }
  const std::string &output_dir() const override { return dir_; }

private:
  std::string dir_;
  Journal &journal_;
  Script script_;
  const InterruptFlag *interrupt_;
};

// Stands in for the CHM renderer. `check_output` notes the inputs before it accepts or refuses,
// and `render` notes the files it was given, so a test can tell from the journal how far the build
// got.
class FakeHelp final : public HelpRenderer {
public:
  FakeHelp(std::string file, Journal &journal, std::string refuse_output = "")
      : file_(std::move(file)), journal_(journal), refuse_output_(std::move(refuse_output)) {}
  kestrine::Result<void> check_output(std::span<const std::string> inputs) const override {
    journal_.chm_inputs.assign(inputs.begin(), inputs.end());
    // The text goes in as an argument of "{}", so braces in it are not taken for format fields.
    if (!refuse_output_.empty())
      return kestrine::fail("{}", refuse_output_);
    return {};
  }
  kestrine::Result<ChmStat> render(std::span<const std::string> files,
                                   const RenderInput &input) override {
    journal_.chm_input = &input;
    // The span does not own its strings, so they are copied while they are still there.
    journal_.chm_files.assign(files.begin(), files.end());
    input.events(DocgenEvent::CompilingChm{});
    // Size and time are zero, which makes the reported text fixed: "(0 B) in 0 seconds".
    ChmStat stat{file_, 0, {}};
    input.events(DocgenEvent::CreatedChm{"hhc", "Help.hhp", stat});
    return stat;
  }

private:
  std::string file_;
  Journal &journal_;
  std::string refuse_output_;
};

// The lambdas hold the journal by reference, so it has to outlive them, and the script by copy, so
// a temporary will do. The interrupt is a plain pointer and must stay valid for the whole build.
RendererFactory doubles(Journal &journal, Script script = {},
                        const InterruptFlag *interrupt = nullptr) {
  return {
      .html = [&journal, script, interrupt](manifest::Theme theme, std::string dir)
          -> kestrine::Result<std::unique_ptr<DocRenderer>> {
        // Noted before a refusal is decided, so a renderer that could not be made is listed too.
        journal.made.push_back(std::string(manifest::name(theme)) + " " + dir);
        if (!script.refuse_html.empty())
          return kestrine::fail("{}", script.refuse_html);
        return std::make_unique<FakeSite>(std::move(dir), journal, script, interrupt);
      },
      .chm = [&journal, script](std::string file, std::string pages)
          -> kestrine::Result<std::unique_ptr<HelpRenderer>> {
        journal.made.push_back("CHM " + file + " from " + pages);
        if (!script.refuse_chm.empty())
          return kestrine::fail("{}", script.refuse_chm);
        return std::make_unique<FakeHelp>(std::move(file), journal, script.refuse_chm_output);
      },
  };
}

OutputFsFactory recording_fs(Journal &journal) {
  return [&journal](std::string root) -> std::unique_ptr<OutputFs> {
    return std::make_unique<RecordingFs>(std::move(root), journal);
  };
}

// The sample, its outputs replaced when `outputs` is given.
workspace::Workspace sample(std::optional<std::vector<manifest::Output>> outputs = std::nullopt) {
  auto loaded = manifest::load_project(kSample + "/Sample.qsproj");
  if (!loaded)
    ADD_FAILURE() << loaded.error().display_chain();
  // Has to happen before the project is moved into the workspace below.
  if (outputs)
    loaded->project.outputs.output = std::move(*outputs);
  auto ws = workspace::Workspace::create(std::move(loaded->project), loaded->path);
  if (!ws)
    ADD_FAILURE() << ws.error().display();
  return std::move(*ws);
}

// The positions are those of the sample's sources: an edit there that shifts these places has to
// be followed here.
const std::vector<std::string> kProblems = {
    "Warning: Bad XML documentation comment\n"
    "--> Acme.Geometry.Shapes.pas:148:39: Cref unresolved 'TShapeRenderer.Paint'",
    "Warning: Bad XML documentation comment\n"
    "--> Acme.Geometry.Polygons.pas:91:39: Mismatched end tag: expected </summary>, found "
    "</sumary>",
};

// The analysis part of the lines: everything through "Analyzed".
std::vector<std::string> analysis_lines() {
  // The same two problems are expected under each project, not just under the first. The closing
  // line has no time because the journal cuts it off.
  std::vector<std::string> lines{"Analyzing 2 projects",
                                 "Parsing AcmeCore (" + kSample + "/AcmeCore.dpk)"};
  lines.insert(lines.end(), kProblems.begin(), kProblems.end());
  lines.push_back("Parsing SampleApp (" + kSample + "/SampleApp.dpr)");
  lines.insert(lines.end(), kProblems.begin(), kProblems.end());
  lines.push_back("Analyzed 2 projects (12 units)");
  return lines;
}

// Takes the left list by value and appends to that copy, so the caller's list is unchanged. Both
// operands are std types, so the operator is found only because the tests live in the same
// namespace.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Generate, BuildsBothActiveOutputsInOrderAndFinishes) {
  workspace::Workspace ws = sample();
  Journal journal;
  InterruptFlag interrupt;
  GenerateOptions options = build_options(&interrupt);
  options.theme = manifest::Theme::Learn;
  options.jobs = 3;
  options.installation_root = "/opt/qs";
  // The outer result says whether the build could be carried through; each output has a result of
  // its own inside the stats.
  auto stats = generate(ws, options, doubles(journal), recording_fs(journal), journal.events());
  ASSERT_TRUE(stats) << stats.error().display_chain();

  const std::string html = kSample + "/Output/Html";
  const std::string chm = kSample + "/Output/Chm/AcmeGeometry.chm";
  // The wording is exact, down to "(1 topics)", which has no singular form.
  EXPECT_EQ(journal.lines,
            (analysis_lines() + std::vector<std::string>{
                                    "Preparing documentation generator",
                                    "Compiling HTML documentation",
                                    "Created topic " + html + "/index.html",
                                    "Created " + html + "/index.html (1 topics) in 0 seconds",
                                    "Compiling CHM documentation",
                                    "Created " + chm + " (0 B) in 0 seconds",
                                    "Finished building 'Acme Geometry Library'",
                                }));
  // The HTML renderer is made first, and its folder is then handed to the CHM renderer as the
  // place of the pages. Both get full paths below the sample's folder.
  EXPECT_EQ(journal.made,
            (std::vector<std::string>{"Learn " + html, "CHM " + chm + " from " + html}));
  EXPECT_EQ(journal.writes,
            (std::vector<std::string>{html + "/static/css/learn.css", html + "/index.html"}));
  // The CHM gets every file the site wrote, in byte order, from the build's output layer.
  const std::vector<std::string> written = {"index.html", "static/css/learn.css"};
  EXPECT_EQ(journal.chm_files, written);
  // Unwraps in two steps: whether the output was built at all, and whether it succeeded.
  ASSERT_TRUE(stats->html && *stats->html);
  EXPECT_EQ((**stats->html).files, written);
  // Both renderers get the one input of the build.
  ASSERT_NE(journal.html_input, nullptr);
  EXPECT_EQ(journal.html_input, journal.chm_input);
  // The argument picks the output: false the site's index page, true the CHM file.
  EXPECT_EQ(stats->output_path(false), html + "/index.html");
  EXPECT_EQ(stats->output_path(true), chm);
  EXPECT_EQ(stats->failure(), nullptr);
}

// Runs the build once per theme with a renderer that copies out what it finds in its input. The
// learn theme is expected to have an index page at the head of the table and a search index, the
// legacy theme neither; the other settings must arrive the same for both.
TEST(Generate, TheInputCarriesTheThemesTableAndTheRunsSettings) {
  for (bool learn : {false, true}) {
    workspace::Workspace ws = sample();
    Journal journal;
    // Filled by position in the probe's `render`, so the order of these members has to match the
    // braces there: two swapped bools would still compile.
    struct Seen {
      std::string title, root, install;
      bool learn_flag = false, dry_run = false, index_first = false, has_search = false;
      size_t jobs = 0;
    } seen;
    RendererFactory factory = doubles(journal);
    RendererFactory probing{
        .html = [&](manifest::Theme theme,
                    std::string dir) -> kestrine::Result<std::unique_ptr<DocRenderer>> {
          // Gets its members after it is made. The pointer leads to `seen`, which lives in the
          // loop body and so outlasts the build.
          struct Probe final : DocRenderer {
            std::string dir;
            Seen *seen;
            kestrine::Result<HtmlStat> render(const RenderInput &in) override {
              *seen = {in.toc.title,
                       in.fs.root(),
                       in.installation_root,
                       in.options->is_learn_theme(),
                       in.dry_run,
                       !in.toc.nodes.empty() && in.toc.nodes[0].url == "index.html",
                       !in.search_index.empty(),
                       in.jobs};
              return HtmlStat{dir + "/index.html", {}, {}};
            }
            const std::string &output_dir() const override { return dir; }
          };
          auto probe = std::make_unique<Probe>();
          probe->dir = std::move(dir);
          probe->seen = &seen;
          (void)theme;
          return probe;
        },
        .chm = factory.chm,
    };
    GenerateOptions options = build_options();
    // Limits the build to the site, although the sample's manifest has an active CHM output too.
    options.output_format = OutputFormat::Html;
    options.theme = learn ? manifest::Theme::Learn : manifest::Theme::Legacy;
    options.jobs = 5;
    options.dry_run = true;
    options.installation_root = "/opt/qs";
    auto stats = generate(ws, options, probing, recording_fs(journal), journal.events());
    ASSERT_TRUE(stats) << stats.error().display_chain();
    EXPECT_EQ(seen.title, "Table of Contents");
    EXPECT_EQ(seen.root, kSample + "/Output/Html");
    EXPECT_EQ(seen.install, "/opt/qs");
    EXPECT_EQ(seen.jobs, 5u);
    EXPECT_TRUE(seen.dry_run);
    EXPECT_EQ(seen.learn_flag, learn);
    EXPECT_EQ(seen.index_first, learn) << "the learn table starts with the index page";
    EXPECT_EQ(seen.has_search, learn);
    EXPECT_FALSE(stats->chm) << "-f html builds no CHM";
  }
}

// Each case lacks an output that the build would need. The build must stop on the manifest alone:
// no event is sent and no renderer is made.
TEST(Generate, ABuildOfNothingFailsBeforeTheAnalysis) {
  // An unset format leaves the choice to the manifest's active outputs. The "@" marks the place of
  // the manifest's path, which depends on the sample's folder.
  struct Case {
    std::vector<manifest::Output> outputs;
    std::optional<OutputFormat> format;
    std::string error; // after "... in the manifest <path>"
  } cases[] = {
      {{manifest::ChmOutput{true, "Help.chm"}},
       std::nullopt,
       "Missing HTML output in the manifest @ (a CHM file is compiled from the HTML pages)"},
      {{manifest::ChmOutput{true, "Help.chm"}},
       OutputFormat::Html,
       "Missing HTML output in the manifest @"},
      {{manifest::HtmlOutput{true, "Html"}},
       OutputFormat::Chm,
       "Missing CHM output in the manifest @"},
      {{manifest::HtmlOutput{false, "Html"}, manifest::ChmOutput{false, "Help.chm"}},
       std::nullopt,
       "No active HTML or CHM output in the manifest @"},
  };
  for (const auto &c : cases) {
    workspace::Workspace ws = sample(c.outputs);
    Journal journal;
    GenerateOptions options = build_options();
    options.output_format = c.format;
    auto stats = generate(ws, options, doubles(journal), recording_fs(journal), journal.events());
    ASSERT_FALSE(stats) << c.error;
    // The cases are const, so the marker is replaced in a copy. With the sample in /s, "manifest
    // @" becomes "manifest /s/Sample.qsproj".
    std::string expected = c.error;
    expected.replace(expected.find('@'), 1, kSample + "/Sample.qsproj");
    EXPECT_EQ(stats.error().display(), expected);
    // The text after << is evaluated only when the check fails, so lines[0] is read only when
    // there is one.
    EXPECT_TRUE(journal.lines.empty()) << journal.lines[0];
    EXPECT_TRUE(journal.made.empty());
  }
}

// Renderers are made after the analysis, so a refusal leaves all of its lines in the journal,
// nothing written, and the refusal's own text as the error of the whole build.
TEST(Generate, ARendererThatCannotBeMadeEndsTheBuildBeforePreparing) {
  for (Script script : {refusing("no html renderer", ""), refusing("", "no help compiler")}) {
    workspace::Workspace ws = sample();
    Journal journal;
    auto stats = generate(ws, build_options(), doubles(journal, script), recording_fs(journal),
                          journal.events());
    ASSERT_FALSE(stats);
    // Just one of the two texts is set in each script; the empty one tells which to expect.
    EXPECT_EQ(stats.error().display(),
              script.refuse_html.empty() ? script.refuse_chm : script.refuse_html);
    EXPECT_EQ(journal.lines, analysis_lines());
    EXPECT_TRUE(journal.writes.empty());
  }
}

// Here the build still returns stats, and the failure sits in the HTML result. Reported and logged
// errors make the site a failure even when the renderer returned success. When there are both, the
// reported count is named: 2 events and 1 logged error give "reported 2 errors", not 3.
TEST(Generate, ARendererFailureIsKeptAndNoChmFileIsCompiledFromTheSite) {
  struct Case {
    Script script;
    std::string error;
  } cases[] = {
      {html_failing(true, 0), "template exploded"},
      {html_failing(false, 1), "Rendering the HTML documentation reported 1 error"},
      {html_failing(false, 3), "Rendering the HTML documentation reported 3 errors"},
      // An error only logged, which no one may see, is a failure all the same.
      {html_logging(0, 1), "Rendering the HTML documentation logged 1 error"},
      {html_logging(0, 2), "Rendering the HTML documentation logged 2 errors"},
      {html_logging(2, 1), "Rendering the HTML documentation reported 2 errors"},
  };
  for (const auto &c : cases) {
    workspace::Workspace ws = sample();
    Journal journal;
    auto stats = generate(ws, build_options(), doubles(journal, c.script), recording_fs(journal),
                          journal.events());
    ASSERT_TRUE(stats) << stats.error().display();
    ASSERT_TRUE(stats->html && !*stats->html);
    EXPECT_EQ(stats->html->error().display(), c.error);
    // Compares addresses: `failure` points into the stats rather than at a copy, so the pointer is
    // good only as long as they are.
    EXPECT_EQ(stats->failure(), &stats->html->error());
    EXPECT_EQ(stats->output_path(false), std::nullopt) << "a failed site is not opened";
    // The earlier CHM file stays as it was: none is compiled from a failed site.
    EXPECT_FALSE(stats->chm);
    EXPECT_EQ(journal.chm_input, nullptr);
    EXPECT_EQ(journal.made.size(), 2u) << "the CHM renderer was made before the site was written";
    for (const auto &line : journal.lines)
      EXPECT_NE(line, "Compiling CHM documentation");
    for (const auto &line : journal.lines)
      EXPECT_FALSE(line.starts_with("Finished")) << line;
  }
}

// The check needs the inputs found by the analysis, so it comes after that and before the first
// page is written. The first block looks at the list handed over, the second at what a refusal
// leaves behind.
TEST(Generate, TheChmOutputIsCheckedAgainstEveryInputBeforeAnythingIsWritten) {
  {
    workspace::Workspace ws = sample();
    Journal journal;
    auto stats =
        generate(ws, build_options(), doubles(journal), recording_fs(journal), journal.events());
    ASSERT_TRUE(stats) << stats.error().display();
    // Only presence is tested; the order of the inputs and further entries do not matter.
    auto has = [&](const std::string &path) {
      return std::find(journal.chm_inputs.begin(), journal.chm_inputs.end(), path) !=
             journal.chm_inputs.end();
    };
    // The list goes beyond the units: the manifest, the package and program sources, their .dproj
    // files and an include file are inputs too.
    for (const char *input :
         {"/Sample.qsproj", "/AcmeCore.dpk", "/AcmeCore.dproj", "/SampleApp.dpr",
          "/SampleApp.dproj", "/Source/Acme.Geometry.Shapes.pas", "/Source/Acme.inc"})
      EXPECT_TRUE(has(kSample + input)) << input;
  }
  {
    workspace::Workspace ws = sample();
    Journal journal;
    Script script;
    script.refuse_chm_output =
        "Refusing to write the CHM file over x.dpr: it is an input of the build";
    auto stats = generate(ws, build_options(), doubles(journal, script), recording_fs(journal),
                          journal.events());
    ASSERT_FALSE(stats);
    EXPECT_EQ(stats.error().display(), script.refuse_chm_output);
    EXPECT_EQ(journal.lines, analysis_lines());
    EXPECT_TRUE(journal.writes.empty());
    // Still null, so the site's `render` was never called.
    EXPECT_EQ(journal.html_input, nullptr);
  }
}

// An output layer on a full disk: every write fails, and the first is the storage's failure.
class FullDiskFs final : public OutputFs {
public:
  FullDiskFs(std::string root, Journal &journal) : root_(std::move(root)), journal_(journal) {}
  const std::string &root() const override { return root_; }
  kestrine::Result<void> create_dir_all(std::string_view) const override { return {}; }
  kestrine::Result<void> copy(std::string_view, std::string_view) const override { return {}; }
  // Notes the attempt before it fails, so the journal counts the writes tried, not those done.
  // Each error names its own path, but only the first is kept for `storage_failure`.
  kestrine::Result<void> write(std::string_view path, std::string_view) const override {
    std::lock_guard lock(journal_.mutex);
    journal_.writes.push_back(root_ + "/" + std::string(path));
    kestrine::Error failed = kestrine::Error::format("Failed to write to file {}/{}.", root_, path)
                                 .caused_by(kestrine::Error("No space left on device"));
    if (!failure_)
      failure_ = failed;
    return std::unexpected(failed);
  }
  // Takes the same lock as `write`, which sets the field, so it can be asked while other threads
  // write.
  std::optional<kestrine::Error> storage_failure() const override {
    std::lock_guard lock(journal_.mutex);
    return failure_;
  }

private:
  std::string root_;
  Journal &journal_;
  mutable std::optional<kestrine::Error> failure_;
};

// The storage fails on the first page. The build has to stop the renderer through the flag in its
// input, hold back the page's error event, and put the storage's failure in place of the
// cancellation that the renderer then returns.
TEST(Generate, TheFirstFailureOfTheStorageEndsTheBuildInOneLine) {
  // A site that reports each page it cannot write and goes on while it is not stopped.
  struct Pages final : DocRenderer {
    std::string dir;
    kestrine::Result<HtmlStat> render(const RenderInput &in) override {
      in.events(DocgenEvent::CompilingHtml{});
      // The flag is read before each page, so p1.html is tried only if the build did not raise it
      // after p0.html failed. Without that stop there would be 50 errors.
      for (int i = 0; i < 50 && !interrupted(in.interrupt); ++i) {
        std::string name = "p" + std::to_string(i) + ".html";
        if (auto written = in.fs.write(name, "<html/>"); !written)
          in.events(DocgenEvent::Error{written.error().display_chain()});
        else
          in.events(DocgenEvent::CreatedTopic{name, dir + "/" + name});
      }
      if (interrupted(in.interrupt))
        return std::unexpected(canceled());
      in.events(DocgenEvent::CreatedHtml{dir + "/index.html", {}, 50});
      return HtmlStat{dir + "/index.html", {}, {}};
    }
    const std::string &output_dir() const override { return dir; }
  };
  workspace::Workspace ws = sample();
  Journal journal;
  RendererFactory factory = doubles(journal);
  factory.html = [](manifest::Theme,
                    std::string dir) -> kestrine::Result<std::unique_ptr<DocRenderer>> {
    auto pages = std::make_unique<Pages>();
    pages->dir = std::move(dir);
    return pages;
  };
  // Passed as the user's flag and not set by the test, to see that the build does not stop the
  // renderer by raising this one.
  InterruptFlag interrupt;
  OutputFsFactory full = [&journal](std::string root) -> std::unique_ptr<OutputFs> {
    return std::make_unique<FullDiskFs>(std::move(root), journal);
  };
  auto stats = generate(ws, build_options(&interrupt), factory, full, journal.events());
  ASSERT_TRUE(stats) << stats.error().display();
  ASSERT_TRUE(stats->html && !*stats->html);
  const std::string html = kSample + "/Output/Html";
  // The error and its cause are folded into one line: the full stop after the path gives way to a
  // colon and the cause, and no separate cause is left.
  EXPECT_EQ(stats->html->error().display(),
            "Failed to write to file " + html + "/p0.html: No space left on device");
  EXPECT_EQ(stats->html->error().cause(), nullptr);
  EXPECT_EQ(journal.writes, std::vector<std::string>{html + "/p0.html"})
      << "stopped at the first failure";
  const std::vector<std::string> expected =
      analysis_lines() +
      std::vector<std::string>{"Preparing documentation generator", "Compiling HTML documentation"};
  EXPECT_EQ(journal.lines, expected) << "no error of a page, no Created line";
  EXPECT_FALSE(stats->chm);
  EXPECT_FALSE(interrupt.is_set()) << "the user's flag is left alone";
}

// With the flag set beforehand, the analysis is announced but no project is parsed, and the build
// itself returns the cancellation. When the flag is set during the site, the stats come back and
// the cancellation sits in the CHM result.
TEST(Generate, AnInterruptGivesTheCancellation) {
  {
    workspace::Workspace ws = sample();
    Journal journal;
    InterruptFlag interrupt;
    interrupt.set();
    auto stats = generate(ws, build_options(&interrupt), doubles(journal), recording_fs(journal),
                          journal.events());
    ASSERT_FALSE(stats);
    EXPECT_EQ(stats.error().display(), "The operation was canceled");
    EXPECT_EQ(journal.lines, std::vector<std::string>{"Analyzing 2 projects"});
    EXPECT_TRUE(journal.made.empty());
  }
  {
    // Ctrl-C while the site is written: the CHM is not compiled and the build does not finish.
    workspace::Workspace ws = sample();
    Journal journal;
    InterruptFlag interrupt;
    auto stats =
        generate(ws, build_options(&interrupt), doubles(journal, interrupting(), &interrupt),
                 recording_fs(journal), journal.events());
    ASSERT_TRUE(stats) << stats.error().display();
    // Set and failed, unlike after a failed site, where the CHM result stays unset.
    ASSERT_TRUE(stats->chm && !*stats->chm);
    EXPECT_EQ(stats->chm->error().display(), "The operation was canceled");
    EXPECT_EQ(journal.chm_input, nullptr);
    // The last line is the site's, so neither "Compiling CHM documentation" nor a Finished line
    // followed.
    EXPECT_EQ(journal.lines.back(),
              "Created " + kSample + "/Output/Html/index.html (1 topics) in 0 seconds");
  }
}

TEST(Generate, TheDebugFormNamesEveryMember) {
  BuildStats stats;
  stats.html = HtmlStat{"/d/index.html", std::chrono::milliseconds(1500), {"static/a.css"}};
  // The quotes in the message show that the debug form escapes them, each with a backslash.
  stats.chm = kestrine::Result<ChmStat>(std::unexpected(kestrine::Error("no \"hhc\"")));
  EXPECT_EQ(describe(stats),
            "BuildStats { html: Some(Ok(HtmlStat { index_path: \"/d/index.html\", elapsed: 1500ms, "
            "files: [\"static/a.css\"] })), chm: Some(Err(\"no \\\"hhc\\\"\")) }");
  EXPECT_EQ(describe(BuildStats{}), "BuildStats { html: None, chm: None }");
}

} // namespace
} // namespace quillstone::docgen
