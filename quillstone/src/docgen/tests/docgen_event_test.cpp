/*
 * Checks how docgen events become the label and message of a report line, and how they are classed
 * as output steps, warnings or errors. A table pairs events with the exact text expected, and a
 * loop renders each one without colours and compares. A second test renders one event both ways to
 * pin where the colour codes go.
 */
#include "quillstone/docgen/docgen_event.h"

#include <gtest/gtest.h>

namespace quillstone::docgen {
namespace {

using namespace std::chrono_literals;
using Kind = ReportLine::Kind;
using E = DocgenEvent;

// Durations in the table pin the rounding: 90s gives "2 minutes", as a minute and a half rounds
// up, while 250ms plus 900us stays "250 ms" because the part below a millisecond is dropped.
// ÄNDERN shows that lower-casing the verb covers letters beyond ASCII.
TEST(DocgenEvent, EveryVariantHasItsLine) {
  struct Case {
    DocgenEvent event;
    std::string_view label;
    std::string_view message;
    bool output_step;
  } cases[] = {
      {E::Start{"Checking", "/docs/Api.qsproj"}, "Checking", "/docs/Api.qsproj", true},
      {E::Finished{"Building", "Help", 90s}, "Finished", "building 'Help' in 2 minutes", true},
      {E::Finished{"Checking", "Help", 3s}, "Finished", "checking 'Help' in 3 seconds", true},
      {E::Finished{"ÄNDERN", "Ü", 0s}, "Finished", "ändern 'Ü' in 0 seconds", true},
      {E::Analyzing{0}, "Analyzing", "0 projects", false},
      {E::Parsing{"Acme", "/src/Acme.dpk"}, "Parsing", "Acme (/src/Acme.dpk)", false},
      {E::Analyzed{3, 12, 250ms + 900us}, "Analyzed", "3 projects (12 units) in 250 ms", false},
      {E::Analyzed{3, 12, 1200ms}, "Analyzed", "3 projects (12 units) in 1 second", false},
      {E::Analyzed{1, 1, 999ms}, "Analyzed", "1 projects (1 units) in 999 ms", false},
      {E::Preparing{10, true, false}, "Preparing", "documentation generator", false},
      {E::CompilingHtml{}, "Compiling", "HTML documentation", true},
      {E::CreatedTopic{"TList", "html/TList.html"}, "Created", "topic html/TList.html", true},
      {E::CreatedHtml{"html/index.html", 61s, 1234}, "Created",
       "html/index.html (1,234 topics) in 61 seconds", true},
      {E::CompilingChm{}, "Compiling", "CHM documentation", true},
      {E::CreatedChmProject{"chm/Api.hhp"}, "Created", "CHM project file chm/Api.hhp", true},
      {E::CreatedChmContents{"chm/Api.hhc"}, "Created", "CHM contents file chm/Api.hhc", true},
      {E::Message{"Compiling chm/Api.chm"}, "", "Compiling chm/Api.chm", true},
      {E::CreatedChm{"chmcmd", "chm/Api.hhp", ChmStat{"Api.chm", 1572864, 2h}}, "Created",
       "Api.chm (1.50 MiB) in 2 hours", true},
      {E::Info{"a\nb"}, "Info:", "a\nb", false},
      {E::Warning{"Bad XML documentation comment\n--> A.pas:3:5: x"},
       "Warning:", "Bad XML documentation comment\n--> A.pas:3:5: x", false},
      {E::Error{"boom"}, "Error:", "boom", false},
  };
  for (const auto &c : cases) {
    ReportLine line = c.event.report_line();
    EXPECT_EQ(line.label(), c.label) << c.message;
    EXPECT_EQ(line.message, c.message);
    EXPECT_EQ(c.event.is_output_step(), c.output_step) << c.message;
    // The expectation comes from the line's own kind, so the two ways of classing an event cannot
    // drift apart.
    EXPECT_EQ(c.event.is_warning_or_error(),
              line.kind == Kind::Warning || line.kind == Kind::Error);
  }
}

TEST(DocgenEvent, ParsingPathIsGreyOnlyWithColours) {
  DocgenEvent e(E::Parsing{"Acme", "/src/Acme.dpk"});
  // 38;5;242 picks a colour from the 256-colour palette and 0m resets it; the parentheses sit
  // inside the coloured part, the name and the space before it.
  EXPECT_EQ(e.report_line(true).message, "Acme \x1b[38;5;242m(/src/Acme.dpk)\x1b[0m");
  EXPECT_EQ(e.report_line(false).message, "Acme (/src/Acme.dpk)");
}

} // namespace
} // namespace quillstone::docgen
