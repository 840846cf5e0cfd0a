// `quillstone build` and `quillstone open` run as a user runs them, on copies of the
// sample in temporary folders, with a stand-in for the desktop's opener.
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "opener_stub.h"
#include "run_program.h"

namespace {

using namespace quillstone::testing;

// Every path below `dir`, relative to it, but the captured streams.
std::set<std::string> tree(const fs::path &dir) {
  std::set<std::string> paths;
  // The walk is recursive and records folders as well as files, so even an empty folder left
  // behind changes the set.
  for (const auto &entry : fs::recursive_directory_iterator(dir))
    paths.insert(fs::relative(entry.path(), dir).string());
  return paths;
}

// The sample without its CHM output (the file has CRLF line ends).
const Edit kNoChm = {
    "Sample.qsproj",
    "    <Output Type=\"CHM\">\r\n      <Active>true</Active>\r\n"
    "      <OutputFileName>Output\\Chm\\AcmeGeometry.chm</OutputFileName>\r\n    </Output>\r\n",
    ""};

TEST_F(Program, DryRunBuildShowsTheAnalysisAndWritesNothing) {
  fs::path sample = fs::canonical(dir_) / "sample";
  // No edits are made, so both faulty comments stay in the sample and give the warnings expected
  // below.
  copy_sample(sample, {});
  auto before = tree(sample);
  std::string dir = sample.string();
  auto r = run({"build", "--dry-run", "-v"}, sample);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Each event is logged at info, and the reporter shows each warning too; the two
  // writers share standard error, so the reporter's copies are taken out and counted.
  const std::vector<std::string> warnings = {
      "Warning: Bad XML documentation comment\n"
      "--> Acme.Geometry.Shapes.pas:148:39: Cref unresolved 'TShapeRenderer.Paint'\n",
      "Warning: Bad XML documentation comment\n"
      "--> Acme.Geometry.Polygons.pas:91:39: Mismatched end tag: expected </summary>, found "
      "</sumary>\n"};
  std::string logged, problems;
  // Counts the reporter's copies, which are removed from the text before the log is compared.
  size_t shown = 0;
  std::istringstream lines(r.err);
  for (std::string line; std::getline(lines, line);) {
    // Logged copies begin with " INFO ", so whole-line equality picks out only what the reporter
    // printed.
    if (line == "Warning: Bad XML documentation comment") {
      std::getline(lines, line); // its "-->" line
      ++shown;
      continue;
    }
    logged += line + "\n";
  }
  // Two warnings, each shown for both projects.
  EXPECT_EQ(shown, 4u) << r.err;
  for (const auto &w : warnings)
    problems += " INFO " + w;
  const std::string analyzed = " INFO Analyzed 2 projects (12 units) in ";
  size_t at = logged.find(analyzed);
  ASSERT_NE(at, std::string::npos) << r.err;
  // Cuts the varying duration, from the end of the fixed text up to the line break: " in 1.2s"
  // becomes " in ", the form the expected text ends with.
  logged.erase(at + analyzed.size(), logged.find('\n', at) - at - analyzed.size());
  // The warnings appear under each project, which is why problems occurs twice.
  const std::string head = " INFO (dry-run) Building " + dir + "/Sample.qsproj\n" +
                           " INFO Analyzing 2 projects\n" + " INFO Parsing AcmeCore (" + dir +
                           "/AcmeCore.dpk)\n" + problems + " INFO Parsing SampleApp (" + dir +
                           "/SampleApp.dpr)\n" + problems + analyzed + "\n";
  // Only the beginning is fixed line by line; the later lines are searched for one by one, since
  // durations and many topic lines follow.
  EXPECT_TRUE(logged.starts_with(head)) << logged;
  // The pages are rendered and reported, and nothing is written.
  EXPECT_NE(logged.find(" INFO (dry-run) Compiling HTML documentation\n"), std::string::npos);
  EXPECT_NE(logged.find(" INFO (dry-run) Created topic " + dir +
                        "/Output/Html/Acme.Geometry.Shapes.TShape.html\n"),
            std::string::npos);
  EXPECT_NE(
      logged.find(" INFO (dry-run) Created " + dir + "/Output/Html/index.html (242 topics) in "),
      std::string::npos);
  const std::string finished = " INFO (dry-run) Finished building 'Acme Geometry Library' in ";
  EXPECT_NE(logged.rfind(finished), std::string::npos);
  // The first line break after the last "Finished" must be the final character, so no line can
  // follow it.
  EXPECT_EQ(logged.find('\n', logged.rfind(finished)), logged.size() - 1)
      << "the finished line comes last";
  EXPECT_EQ(logged.find("Error:"), std::string::npos);
  // Compares paths, so an output folder created in spite of the dry run would be noticed.
  EXPECT_EQ(tree(sample), before);
}

TEST_F(Program, BuildEndsWithTheMissingRendererOrWithNothingToBuild) {
  fs::path sample = fs::canonical(dir_) / "sample";
  copy_sample(sample, {kNoChm});
  std::string manifest = sample.string() + "/Sample.qsproj";
  // The second case uses the short command name and adds a dry run and opening; none of these may
  // hide the missing output.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"build", "-q", "-f", "chm"}, "Missing CHM output in the manifest " + manifest},
      {{"b", "-q", "-f", "chm", "--dry-run", "--open"},
       "Missing CHM output in the manifest " + manifest},
  };
  for (const auto &c : cases) {
    auto r = run(c.args, sample);
    EXPECT_EQ(r.status, 1) << c.args.back();
    EXPECT_EQ(r.out, "");
    // Only the end is compared, so earlier lines on standard error do not fail the case.
    EXPECT_TRUE(r.err.ends_with("Error: " + c.error + "\n")) << r.err;
    EXPECT_FALSE(fs::exists(sample / "Output")) << "a failed build writes nothing";
  }
}

TEST_F(Program, OpenHandsTheBuiltFileToTheViewerAsOneArgument) {
  fs::path sample = fs::canonical(dir_) / "my sample"; // a space stays inside the argument
  copy_sample(sample, {});
  fs::create_directories(sample / "Output" / "Html");
  fs::create_directories(sample / "Output" / "Chm");
  // The text is arbitrary here, as this test compares only the path handed over.
  std::ofstream(sample / "Output" / "Html" / "index.html") << "<html/>";
  std::ofstream(sample / "Output" / "Chm" / "AcmeGeometry.chm") << "ITSF";
  OpenerStub viewer(dir_);
  auto html = run({"open", "-f", "html"}, sample);
  EXPECT_EQ(html.status, 0) << html.err;
  EXPECT_EQ(html.out + html.err, "");
  // "1" is the argument count; a path split at its space would be recorded as 2.
  EXPECT_EQ(viewer.calls(), "1\n" + sample.string() + "/Output/Html/index.html\n");

  // Started from another folder, so the expected path shows that outputs are resolved against the
  // manifest's folder and not the working directory.
  auto chm =
      run({"open", "--manifest-path", (sample / "Sample.qsproj").string(), "-f", "chm"}, dir_);
  EXPECT_EQ(chm.status, 0) << chm.err;
  // The record holds only this latest call, not the HTML one before it.
  EXPECT_EQ(viewer.calls(), "1\n" + sample.string() + "/Output/Chm/AcmeGeometry.chm\n");
}

TEST_F(Program, OpenFailsWithoutTheOutputOrTheFileOrTheViewer) {
  fs::path sample = fs::canonical(dir_) / "sample";
  copy_sample(sample, {kNoChm});
  std::string dir = sample.string();
  // The stub exits with status 4, which has to reappear in the last error below.
  OpenerStub viewer(dir_, 4);
  auto chm = run({"open", "-f", "chm"}, sample);
  EXPECT_EQ(chm.status, 1);
  EXPECT_EQ(chm.err, "Error: Missing CHM output in the manifest " + dir + "/Sample.qsproj\n");

  // From here the same path is tried in three states, in this order: absent, a folder, and a
  // regular file. Only the last gets as far as the viewer.
  auto unbuilt = run({"open", "-f", "html"}, sample);
  EXPECT_EQ(unbuilt.status, 1);
  EXPECT_EQ(unbuilt.err, "Error: File not found: " + dir + "/Output/Html/index.html\n");
  EXPECT_EQ(viewer.calls(), std::nullopt) << "nothing is handed over that is not there";

  fs::create_directories(sample / "Output" / "Html" / "index.html"); // a folder of that name
  auto folder = run({"open", "-f", "html"}, sample);
  EXPECT_EQ(folder.err, "Error: Not a file: " + dir + "/Output/Html/index.html\n");
  // The folder has to go first, since a file cannot be created under a name that a folder holds.
  fs::remove(sample / "Output" / "Html" / "index.html");

  std::ofstream(sample / "Output" / "Html" / "index.html") << "<html/>";
  auto refused = run({"open", "-f", "html"}, sample);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Error: Failed to open " + dir +
                             "/Output/Html/index.html\n\nCaused by:\n"
                             "    xdg-open ended with exit status 4\n");
  // The call is recorded even though the viewer then reports failure.
  EXPECT_EQ(viewer.calls(), "1\n" + dir + "/Output/Html/index.html\n");
}

TEST_F(Program, OpenShowsTheOutputABuildWritesAndRefusesOtherFiles) {
  // Puts an inactive HTML output ahead of the active one, so that simply taking the first match
  // would open the wrong page.
  const Edit inactive_site_first = {
      "Sample.qsproj", "<Outputs>\r\n",
      "<Outputs>\r\n    <Output Type=\"HTML\">\r\n      <Active>false</Active>\r\n"
      "      <OutputDirectory>..\\Site</OutputDirectory>\r\n    </Output>\r\n"};
  // Switches off the sample's own HTML output and redirects it, leaving no active HTML output to
  // prefer.
  const Edit site_only = {"Sample.qsproj",
                          "<Active>true</Active>\r\n      <OutputDirectory>Output\\Html",
                          "<Active>false</Active>\r\n      <OutputDirectory>..\\Site"};
  // Names a file that exists and is regular, so the request gets past those checks and is refused
  // for its extension.
  const Edit chm_is_the_manifest = {"Sample.qsproj", "Output\\Chm\\AcmeGeometry.chm",
                                    "Sample.qsproj"};
  // "..\Site" is taken from the sample's folder, so it lands beside the sample.
  const std::string site = fs::canonical(dir_).string() + "/Site/index.html";
  struct Case {
    std::vector<Edit> edits;
    std::string format, shown, error;
  } cases[] = {
      {{inactive_site_first},
       "html",
       "Output/Html/index.html",
       ""},                            // the active one, not the first
      {{site_only}, "html", site, ""}, // inactive, but the only one
      {{chm_is_the_manifest}, "chm", "", "Not an HTML or CHM file: @/Sample.qsproj"},
  };
  // Lies outside the sample, so it survives the removal at the start of each case.
  fs::create_directories(dir_ / "Site");
  std::ofstream(dir_ / "Site" / "index.html") << "<html/>";
  for (const auto &c : cases) {
    fs::path sample = fs::canonical(dir_) / "sample";
    // Each case needs a fresh copy, because its edits look for the sample's original text.
    fs::remove_all(sample);
    copy_sample(sample, c.edits);
    fs::create_directories(sample / "Output" / "Html");
    std::ofstream(sample / "Output" / "Html" / "index.html") << "<html/>";
    // A folder for each format keeps the CHM case, which expects no call, apart from the HTML
    // cases.
    OpenerStub viewer(dir_ / c.format);
    auto r = run({"open", "-f", c.format}, sample);
    if (c.error.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      // An expected path that starts with "/" is taken as it is; others are relative to the
      // sample.
      std::string shown = c.shown.starts_with('/') ? c.shown : sample.string() + "/" + c.shown;
      EXPECT_EQ(viewer.calls(), "1\n" + shown + "\n");
    } else {
      std::string error = c.error;
      // "@" stands for the sample's folder, which is known only at run time.
      error.replace(error.find('@'), 1, sample.string());
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "Error: " + error + "\n");
      EXPECT_EQ(viewer.calls(), std::nullopt);
    }
  }
}

TEST_F(Program, LongPageNamesBuildBelowALongOutputFolder) {
  // The classic pages of the fixture's overloads carry their parameter lists: one name of
  // 226 bytes, one of 318; the site goes below a folder of more than 200 characters.
  fs::path project = fs::canonical(dir_);
  // Each round adds 26 characters, so a start of 20 takes seven rounds and ends at 202. The length
  // comes from many short names, as a single file name is limited far more tightly than a path.
  while (project.string().size() < 200)
    project /= "a-folder-of-the-users-own";
  project /= "LongNames";
  // The copy creates the last folder but not its parents.
  fs::create_directories(project.parent_path());
  // The fixture is found relative to the working directory, so the test must be started from the
  // folder that contains tests/fixtures.
  fs::copy(fs::absolute("tests/fixtures/long_names"), project, fs::copy_options::recursive);
  fs::path site = project / "Output" / "Html";
  struct Case {
    std::string theme;
    // How many pages start with the Register name: three with the legacy theme, one with learn.
    size_t register_pages;
  } cases[] = {{"legacy", 3}, {"learn", 1}};
  for (const Case &c : cases) {
    std::set<std::string> names;
    // Both builds start from an empty site, so matching names must come from the naming itself and
    // not from files left in place.
    for (int build = 0; build < 2; ++build) {
      fs::remove_all(site);
      auto r = run({"build", "-q", "--theme", c.theme}, project);
      ASSERT_EQ(r.status, 0) << c.theme << ": " << r.err;
      EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
      std::set<std::string> pages, register_pages, linked;
      for (const auto &entry : fs::directory_iterator(site)) {
        std::string name = entry.path().filename().string();
        if (!name.ends_with(".html"))
          continue;
        pages.insert(name);
        if (name.starts_with("LongNames.TRegistry.Register"))
          register_pages.insert(name);
        // Far below the full names of 226 and 318 bytes, so those must have been shortened.
        EXPECT_LE(name.size(), 110u) << name;
      }
      EXPECT_EQ(register_pages.size(), c.register_pages) << c.theme;
      // The class's page links to each of them.
      std::string type_page = slurp(site / "LongNames.TRegistry.html");
      for (size_t at = type_page.find("href=\"LongNames.TRegistry.Register");
           at != std::string::npos;
           at = type_page.find("href=\"LongNames.TRegistry.Register", at + 1)) {
        // Skips the six characters of href=" so that at points to the file name. The name ends at
        // the quote or at "#", which drops fragments, and the set merges repeated links.
        at += 6;
        linked.insert(type_page.substr(at, type_page.find_first_of("\"#", at) - at));
      }
      // Equality works both ways: every such page is linked, and no link leads to a page that was
      // not written.
      EXPECT_EQ(linked, register_pages) << c.theme;
      if (build == 1) {
        EXPECT_EQ(pages, names) << "a second build names its pages alike";
      }
      // Moved only after the checks above; the first round's names are what the second is compared
      // with.
      names = std::move(pages);
    }
  }
}

} // namespace
