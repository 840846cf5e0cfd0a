/*
 * Checks how a manifest's output entries become the one HTML folder and optional CHM file of a
 * build. Written paths are first tested alone against a project folder, then whole output lists go
 * through the selection, where the active flags, an optional requested format and the manifest's
 * own folder decide the result. Failures are compared by their full message, so a change of
 * wording breaks these tests too.
 */
#include "quillstone/docgen/output_selection.h"

#include <gtest/gtest.h>

namespace quillstone::docgen {
namespace {

using manifest::ChmOutput;
using manifest::HtmlOutput;
using manifest::OutputFormat;

constexpr std::string_view kManifest = "/w/docs/Api.qsproj";

manifest::DocProject with_outputs(std::vector<manifest::Output> outputs) {
  manifest::DocProject project;
  project.outputs.output = std::move(outputs);
  return project;
}

TEST(OutputSelection, PathsAreTakenAgainstTheProjectFolderAsText) {
  struct Case {
    std::string_view written, resolved;
  } cases[] = {
      {"Output\\Html", "/w/docs/Output/Html"},
      {"..\\Site", "/w/Site"},
      {".\\a\\.\\b\\..\\c", "/w/docs/a/c"},
      {"", "/w/docs"},
      {"/srv/www/api", "/srv/www/api"},
      {"\\srv\\api", "/srv/api"},
      {"..\\..\\..\\up", "/up"},
  };
  for (const auto &c : cases) {
    auto path = resolve_output_dir("/w/docs", c.written);
    ASSERT_TRUE(path) << c.written << ": " << path.error().display();
    EXPECT_EQ(*path, c.resolved) << c.written;
  }
  // A drive letter, with or without a separator after it, and a server share are refused, and the
  // message quotes the path as written.
  for (std::string_view foreign : {"C:\\Docs", "\\\\server\\share\\docs", "D:rel"}) {
    auto path = resolve_output_dir("/w/docs", foreign);
    // The streamed *path is evaluated only when the assertion fails, which is when a value exists
    // to read.
    ASSERT_FALSE(path) << foreign << " -> " << *path;
    EXPECT_EQ(path.error().display(),
              fmt::format("Output path {} is not a folder of this machine", foreign));
  }
}

// Without a format an active output is needed, and an active CHM accepts even an inactive HTML
// entry, since its pages are the input: html_off with chm_on gives Off and Chm/On.chm. A requested
// format prefers the active entry of its kind but settles for an inactive one.
TEST(OutputSelection, ActiveOutputsDecideAndTheFormatPicksOneKind) {
  const HtmlOutput html_off{false, "Off"}, html_on{true, "On"};
  const ChmOutput chm_off{false, "Chm\\Off.chm"}, chm_on{true, "Chm\\On.chm"};
  const std::string missing_html = "Missing HTML output in the manifest /w/docs/Api.qsproj";
  const std::string missing_chm = "Missing CHM output in the manifest /w/docs/Api.qsproj";
  const std::string no_active = "No active HTML or CHM output in the manifest /w/docs/Api.qsproj";
  const std::string chm_only = missing_html + " (a CHM file is compiled from the HTML pages)";
  struct Case {
    const char *name;
    std::vector<manifest::Output> outputs;
    std::optional<OutputFormat> format;
    std::string html; // empty: an error
    // Empty in a successful row means that no CHM may be selected; error rows never read it.
    std::optional<std::string> chm;
    std::string error;
  } cases[] = {
      {"both active", {html_on, chm_on}, std::nullopt, "On", "Chm/On.chm", ""},
      {"the active html, not the first", {html_off, html_on}, std::nullopt, "On", std::nullopt, ""},
      {"the active chm, not the first",
       {html_on, chm_off, chm_on},
       std::nullopt,
       "On",
       "Chm/On.chm",
       ""},
      {"inactive chm is left out", {html_on, chm_off}, std::nullopt, "On", std::nullopt, ""},
      {"an active chm brings an inactive html",
       {html_off, chm_on},
       std::nullopt,
       "Off",
       "Chm/On.chm",
       ""},
      {"-f html leaves chm out", {html_on, chm_on}, OutputFormat::Html, "On", std::nullopt, ""},
      {"-f html takes an inactive html", {html_off}, OutputFormat::Html, "Off", std::nullopt, ""},
      {"-f chm takes an inactive chm",
       {html_on, chm_off},
       OutputFormat::Chm,
       "On",
       "Chm/Off.chm",
       ""},
      {"-f chm prefers the active chm",
       {chm_off, chm_on, html_on},
       OutputFormat::Chm,
       "On",
       "Chm/On.chm",
       ""},
      {"chm only", {chm_on}, std::nullopt, "", std::nullopt, chm_only},
      {"chm only with -f chm", {chm_off}, OutputFormat::Chm, "", std::nullopt, chm_only},
      {"-f html without html", {chm_on}, OutputFormat::Html, "", std::nullopt, missing_html},
      {"-f chm without chm", {html_on}, OutputFormat::Chm, "", std::nullopt, missing_chm},
      {"nothing active", {html_off, chm_off}, std::nullopt, "", std::nullopt, no_active},
      {"no outputs", {}, std::nullopt, "", std::nullopt, no_active},
      {"other kinds are never built",
       {manifest::MsHelp2Output{true, "x.HxS", "", ""}},
       std::nullopt,
       "",
       std::nullopt,
       no_active},
  };
  for (const auto &c : cases) {
    auto selection = select_outputs(with_outputs(c.outputs), kManifest, c.format);
    if (c.html.empty()) {
      ASSERT_FALSE(selection) << c.name;
      EXPECT_EQ(selection.error().display(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(selection) << c.name << ": " << selection.error().display();
    EXPECT_EQ(selection->html_dir, "/w/docs/" + c.html) << c.name;
    // Comparing whole optionals also catches a CHM file that was selected when none was expected.
    EXPECT_EQ(selection->chm_file, c.chm ? std::optional("/w/docs/" + *c.chm) : std::nullopt)
        << c.name;
  }
}

// One unusable path fails the whole selection, even though the HTML entry beside it resolves.
TEST(OutputSelection, AnOutputOutsideThisMachineIsAnError) {
  auto selection =
      select_outputs(with_outputs({HtmlOutput{true, "Html"}, ChmOutput{true, "C:\\Help\\A.chm"}}),
                     kManifest, std::nullopt);
  ASSERT_FALSE(selection);
  EXPECT_EQ(selection.error().display(),
            "Output path C:\\Help\\A.chm is not a folder of this machine");
}

} // namespace
} // namespace quillstone::docgen
