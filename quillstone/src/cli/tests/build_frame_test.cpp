// The build run around its renderers, in process, with renderer doubles that write a
// start page through the build's output layer, on copies of the sample.
#include "quillstone/cli/build_frame.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "kestrine/parser/parse_queries.h"
#include "opener_stub.h"

namespace quillstone::cli::build {
namespace {

namespace fs = std::filesystem;
using docgen::DocgenEvent;
using manifest::ChmOutput;
using manifest::HtmlOutput;

// Shares its in-memory terminal with the console it hands out, so a test can still read what was
// printed after the run has finished.
struct Screen {
  std::shared_ptr<progress::MemoryTerminal> term =
      std::make_shared<progress::MemoryTerminal>(false, 80);
  // Only the error stream is replaced; the other members of ReporterConsole keep their defaults.
  ReporterConsole console() const {
    ReporterConsole c;
    c.err = term;
    return c;
  }
};

// An HTML renderer double: it reports one event, then either fails or writes a single start page.
class Site final : public docgen::DocRenderer {
public:
  Site(std::string dir, bool fails) : dir_(std::move(dir)), fails_(fails) {}
  kestrine::Result<docgen::HtmlStat> render(const docgen::RenderInput &input) override {
    input.events(DocgenEvent::CompilingHtml{});
    // Failing before anything is created lets a test expect an unchanged tree after a failed
    // build.
    if (fails_)
      return kestrine::fail("template exploded");
    // Output goes through input.fs and not straight to disk: the dry-run test uses this same
    // renderer and expects no new paths.
    if (auto made = input.fs.create_dir_all(""); !made)
      return std::unexpected(made.error());
    if (auto written = input.fs.write("index.html", "<html/>"); !written)
      return std::unexpected(written.error());
    // The reported path is built from dir_ by hand and must name the page written above, because
    // the viewer tests compare it with index().
    return docgen::HtmlStat{dir_ + "/index.html", {}, {}};
  }
  const std::string &output_dir() const override { return dir_; }

private:
  std::string dir_;
  bool fails_;
};

// The HTML factory yields a Site and the CHM factory always fails, so a test reaches the second
// error only by asking for CHM. The flag is captured by value because the lambda outlives this
// call.
docgen::RendererFactory site_renderers(bool fails = false) {
  return {
      .html = [fails](Theme,
                      std::string dir) -> kestrine::Result<std::unique_ptr<docgen::DocRenderer>> {
        return std::make_unique<Site>(std::move(dir), fails);
      },
      .chm = [](std::string,
                std::string) -> kestrine::Result<std::unique_ptr<docgen::HelpRenderer>> {
        return kestrine::fail("no help compiler here");
      },
  };
}

// `from` replaced by `to` in the file `path`.
void edit(const fs::path &path, std::string_view from, std::string_view to) {
  std::string text;
  {
    // The inner scope closes the input stream before the same file is opened again for writing.
    std::ifstream in(path);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  size_t at = text.find(from);
  // A missing text is a test failure, so a changed sample cannot quietly turn an edit into
  // nothing. The assertion leaves only this function; the caller carries on.
  ASSERT_NE(at, std::string::npos) << path << ": " << from;
  // Only the first occurrence is replaced.
  text.replace(at, from.size(), to);
  std::ofstream(path) << text;
}

// A copy of the sample whose comments have no problems and whose CHM output is inactive.
class BuildFrame : public ::testing::Test {
protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time in separate folders; the
    // removal below clears what an earlier run with the same id may have left.
    dir_ = fs::temp_directory_path() /
           ("qs_build_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy(QUILLSTONE_SAMPLE_DIR, dir_ / "sample", fs::copy_options::recursive);
    manifest_ = (dir_ / "sample" / "Sample.qsproj").string();
    // The searched text spans a line end, so it must spell out the CRLF of the manifest. Including
    // the Output tag keeps the HTML output's Active flag untouched.
    edit(manifest_, "<Output Type=\"CHM\">\r\n      <Active>true",
         "<Output Type=\"CHM\">\r\n      <Active>false");
    // These two edits mend a mismatched end tag and an unresolved reference, so that no warnings
    // mix into the screen text, which the tests compare exactly.
    edit(dir_ / "sample" / "Source" / "Acme.Geometry.Polygons.pas", "</sumary>", "</summary>");
    edit(dir_ / "sample" / "Source" / "Acme.Geometry.Shapes.pas", "TShapeRenderer.Paint",
         "TShape.Draw");
    // Only paths are recorded, so a comparison with this set notices entries added or removed, but
    // not changed contents.
    before_ = tree();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::set<std::string> tree() const {
    std::set<std::string> paths;
    for (const auto &e : fs::recursive_directory_iterator(dir_ / "sample"))
      paths.insert(fs::relative(e.path(), dir_ / "sample").string());
    return paths;
  }
  BuildCmd command() const {
    BuildCmd cmd;
    cmd.manifest_path = manifest_;
    // Tests that look at progress output have to switch this off again.
    cmd.quiet = true;
    return cmd;
  }
  std::string index() const {
    return (dir_ / "sample" / "Output" / "Html" / "index.html").string();
  }

  fs::path dir_;
  std::string manifest_;
  std::set<std::string> before_;
};

TEST(BuildDerivations, ProgressTotalAndTheFormatToOpen) {
  manifest::DocProject both, html_only, chm_off, none;
  both.outputs.output = {HtmlOutput{true, "H"}, ChmOutput{true, "C.chm"}};
  html_only.outputs.output = {HtmlOutput{true, "H"}};
  chm_off.outputs.output = {HtmlOutput{true, "H"}, ChmOutput{false, "C.chm"}};
  none.outputs.output = {HtmlOutput{false, "H"}};
  // Expected totals are 100000 with no output, 300000 with HTML alone and 900000 as soon as CHM is
  // built. A requested format overrides the Active flags: the project without active outputs still
  // gives 900000 for CHM, and the one with both gives 300000 for HTML.
  struct Total {
    const manifest::DocProject *project;
    std::optional<OutputFormat> format;
    uint64_t total;
  } totals[] = {
      {&both, std::nullopt, 900000},       {&chm_off, std::nullopt, 300000},
      {&none, std::nullopt, 100000},       {&none, OutputFormat::Chm, 900000},
      {&both, OutputFormat::Html, 300000}, {&html_only, std::nullopt, 300000},
  };
  for (const auto &t : totals)
    EXPECT_EQ(progress_total(*t.project, t.format), t.total);

  // The outer optional tells whether opening was asked for, the inner one whether a format was
  // named with it. A named format wins, then the build's output format, then HTML; a dry run opens
  // nothing whatever was asked.
  struct Open {
    std::optional<std::optional<OutputFormat>> open;
    std::optional<OutputFormat> format;
    bool dry_run;
    std::optional<OutputFormat> shown;
  } opens[] = {
      {std::nullopt, OutputFormat::Chm, false, std::nullopt},
      {std::optional<OutputFormat>(), std::nullopt, false, OutputFormat::Html},
      {std::optional<OutputFormat>(), OutputFormat::Chm, false, OutputFormat::Chm},
      {OutputFormat::Chm, OutputFormat::Html, false, OutputFormat::Chm},
      {std::optional<OutputFormat>(), std::nullopt, true, std::nullopt},
  };
  for (const auto &o : opens) {
    BuildCmd cmd;
    cmd.open = o.open;
    cmd.output_format = o.format;
    cmd.dry_run = o.dry_run;
    EXPECT_EQ(format_to_open(cmd), o.shown);
  }
}

TEST_F(BuildFrame, ABuildWritesOnlyItsOutputAndOpensTheStartPage) {
  testing::OpenerStub viewer(dir_);
  BuildCmd cmd = command();
  cmd.quiet = false;
  cmd.verbose = 1; // no bar: only diagnostics are shown
  // Assigning an empty inner optional still engages the outer one: opening is requested without
  // naming a format.
  cmd.open = std::optional<OutputFormat>();
  Screen screen;
  auto result = run_with_renderers(cmd, site_renderers(), screen.console());
  ASSERT_TRUE(result) << result.error().display_chain();
  EXPECT_EQ(screen.term->text(), "");
  // The record is the number of arguments, then the argument itself.
  EXPECT_EQ(viewer.calls(), "1\n" + index() + "\n");
  auto after = tree();
  std::set<std::string> added;
  // The difference from the first snapshot must be exactly the page and its two folders, so a
  // stray temporary or cache file in the sample would fail the test.
  for (const auto &p : after)
    if (!before_.contains(p))
      added.insert(p);
  EXPECT_EQ(added, (std::set<std::string>{"Output", "Output/Html", "Output/Html/index.html"}));
}

TEST_F(BuildFrame, AViewerThatFailsIsAWarningAndTheBuildSucceeds) {
  testing::OpenerStub viewer(dir_, 3);
  BuildCmd cmd = command();
  cmd.open = std::optional<OutputFormat>(OutputFormat::Html);
  Screen screen;
  auto result = run_with_renderers(cmd, site_renderers(), screen.console());
  ASSERT_TRUE(result) << result.error().display_chain();
  // The warning appears although the command is quiet, and carries the viewer's exit status as its
  // cause.
  EXPECT_EQ(screen.term->text(), "Warning: Failed to open " + index() +
                                     "\n\nCaused by:\n"
                                     "    xdg-open ended with exit status 3\n");
}

TEST_F(BuildFrame, AFailedOutputFailsTheCommandAndNothingIsOpened) {
  testing::OpenerStub viewer(dir_);
  BuildCmd cmd = command();
  cmd.open = std::optional<OutputFormat>();
  Screen screen;
  auto result = run_with_renderers(cmd, site_renderers(/*fails=*/true), screen.console());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "template exploded");
  // No value means that the viewer was never started, which differs from a recorded call.
  EXPECT_EQ(viewer.calls(), std::nullopt);
  EXPECT_EQ(tree(), before_);
}

TEST_F(BuildFrame, ADryRunWritesNothingAndOpensNothing) {
  testing::OpenerStub viewer(dir_);
  BuildCmd cmd = command();
  // The same renderer runs here as in a real build, so the unchanged tree depends on the output
  // layer and not on the double.
  cmd.dry_run = true;
  cmd.open = std::optional<OutputFormat>();
  Screen screen;
  auto result = run_with_renderers(cmd, site_renderers(), screen.console());
  ASSERT_TRUE(result) << result.error().display_chain();
  EXPECT_EQ(viewer.calls(), std::nullopt);
  EXPECT_EQ(tree(), before_);
}

TEST_F(BuildFrame, ACHMRendererThatCannotBeMadeFailsTheBuild) {
  BuildCmd cmd = command();
  cmd.quiet = false;
  cmd.output_format =
      OutputFormat::Chm; // the inactive CHM output counts; its renderer cannot be made
  Screen screen;
  auto result = run_with_renderers(cmd, site_renderers(), screen.console());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "no help compiler here");
  const std::string dir = (dir_ / "sample").string();
  // Both projects are parsed before the failure shows. The error itself is missing from the
  // screen, because run_with_renderers returns it and leaves the printing to its caller.
  EXPECT_EQ(screen.term->text(), "    Building " + manifest_ + "\n" + "     Parsing AcmeCore (" +
                                     dir + "/AcmeCore.dpk)\n" + "     Parsing SampleApp (" + dir +
                                     "/SampleApp.dpr)\n");
  EXPECT_EQ(tree(), before_);
}

} // namespace
} // namespace quillstone::cli::build
