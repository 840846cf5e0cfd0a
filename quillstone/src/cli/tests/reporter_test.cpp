/*
 * Feeds hand-made events to a `Reporter` and compares what it draws with golden files or literal
 * text. A `Console` joins an in-memory terminal to a fake clock, and the test reads the terminal's
 * text after the `Reporter` is destroyed. Further tests check how ticks are shared out, how
 * colours and width are detected, and what an `EventSender` logs and forwards. Environment
 * variables, the log sink and the standard descriptors belong to the whole process, so the tests
 * that change them restore or clear them before they end.
 */
#include "quillstone/cli/reporter.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/log.h"
#include "quillstone/cli/event_sender.h"

namespace quillstone::cli {
namespace {

using namespace std::chrono_literals;
using docgen::DocgenEvent;
using E = DocgenEvent;
using TimePoint = std::chrono::steady_clock::time_point;

// Escape and carriage-return bytes made visible, so goldens read like the screen.
std::string visible(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\x1b')
      out += "\\e";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// A file that cannot be opened gives an empty string, so an absent golden shows up as a mismatch
// with the whole actual text.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A console with a fake clock that moves one second per event.
struct Console {
  Console(bool terminal, size_t width, std::optional<size_t> stdout_width, bool colors)
      : term(std::make_shared<progress::MemoryTerminal>(terminal, width)) {
    console.err = term;
    console.stdout_width = stdout_width;
    console.colors = colors;
    // The clock reads `now` through `this`, so a copied or moved `Console` would still follow the
    // time of the original. Pass it by reference, as `run_golden` does.
    console.clock = [this] { return now; };
  }
  std::shared_ptr<progress::MemoryTerminal> term;
  ReporterConsole console;
  TimePoint now{};
};

// One build that goes through the awkward cases: warnings that share their first line with an
// error between them, more projects than `Analyzing` announced, an `Info` of two lines, and an
// event after `Finished`. The topic titles contain characters that take two columns but three
// bytes each, so cutting them by bytes or by character count would give a wrong width.
std::vector<DocgenEvent> build_run() {
  const std::string warning = "Bad XML documentation comment\n--> Shapes.pas:12:3: ";
  return {
      E::Start{"Building", "/docs/Api.qsproj"},
      E::Analyzing{3},
      E::Parsing{"AcmeCore", "/src/AcmeCore.dpk"},
      E::Warning{warning + "unknown element `sumary`"},
      E::Warning{warning + "unresolved cref `TShap`"},
      E::Error{"unit `Missing` not found"},
      E::Warning{warning + "empty `param` name"},
      E::Parsing{"SampleApp", "/src/SampleApp.dpr"},
      E::Parsing{"Tools", "/src/Tools.dpk"},
      E::Parsing{"Extra", "/src/Extra.dpk"}, // a fourth project: the bar stays
      E::Analyzed{3, 12, 1200ms},
      E::Info{"Info line one\nInfo line two"},
      E::Preparing{3, true, false},
      E::CompilingHtml{},
      E::CreatedTopic{"TShape.Area: the area of the shape in square units, rounded to whole "
                      "pixels of the current device 表示表示表示",
                      "html/TShape.Area.html"},
      E::CreatedTopic{"TShape", "html/TShape.html"},
      E::CreatedTopic{"表示表示表示表示表示表示表示表示表示表示表示表示表示表示表示表示表示表示"
                      "表示表示表示表示表示表示表示表示表示表示表示",
                      "html/Wide.html"},
      E::CreatedHtml{"/out/index.html", 61s, 1234},
      E::Finished{"Building", "Acme Geometry Library", 3s},
      E::Warning{"after the bar is gone"},
  };
}

// The inner block destroys the `Reporter` before the text is read, so whatever it draws or clears
// at its end is part of the golden.
std::string run_golden(Console &c, bool dry_run) {
  {
    Reporter reporter("Building", kAnalysisTicks + kTopicTicks, true, dry_run, c.console);
    for (auto &event : build_run()) {
      // The clock moves before the report: the first event arrives at second 1 and the last of the
      // twenty at second 20. The durations printed come from the events and do not depend on it.
      c.now += 1s;
      reporter.report(std::move(event));
    }
  }
  return visible(c.term->text());
}

// The path is relative, so the tests must run from the folder that holds `tests/golden`. With
// QS_UPDATE_GOLDENS set to any value, even an empty one, the golden is rewritten first and the
// comparison then passes; look at the changed files before keeping them.
void expect_golden(const std::string &actual, const std::string &name) {
  std::string path = "tests/golden/" + name;
  if (std::getenv("QS_UPDATE_GOLDENS"))
    std::ofstream(path, std::ios::binary) << actual;
  EXPECT_EQ(actual, read_file(path)) << "golden " << path;
}

TEST(Reporter, TerminalOf80ColumnsHasTheBarWithoutMessage) {
  Console c(true, 80, 80, false);
  expect_golden(run_golden(c, false), "reporter_80.txt");
}

TEST(Reporter, TerminalOf120ColumnsShowsTheMessageCutToTheWindowInColour) {
  Console c(true, 120, 120, true);
  expect_golden(run_golden(c, false), "reporter_120.txt");
}

// The events are those of the two terminal tests, so differences between the goldens come from the
// terminal flag, the width and the colours alone.
TEST(Reporter, PipeGetsThePrintedLinesPlainly) {
  Console c(false, 80, std::nullopt, false);
  expect_golden(run_golden(c, false), "reporter_pipe.txt");
}

// Colours are on although this is no terminal, which shows that the two settings are independent.
TEST(Reporter, DryRunMarksOutputStepsAndColoursCompletionsYellow) {
  Console c(false, 80, std::nullopt, true);
  {
    Reporter reporter("Building", kAnalysisTicks, true, true, c.console);
    reporter.report(E::Start{"Building", "/p.qsproj"});
    reporter.report(E::Parsing{"A", "/a.dpk"});
    reporter.report(E::CompilingHtml{});
    reporter.report(E::CreatedHtml{"/o/index.html", 2s, 5});
    reporter.report(E::Finished{"VeryLongStatusWord", "T", 0s});
  }
  // The status word is padded on the left to 12 columns, not counting the colour codes: 4 spaces
  // and "Building", 3 and "Compiling". "Parsing" has no dry-run mark because it writes no output.
  // The word given to `Finished` is put in lower case inside the message, where its length does
  // not disturb the padding.
  EXPECT_EQ(visible(c.term->text()),
            "    \\e[1m\\e[36mBuilding\\e[0m (dry-run) /p.qsproj\n"
            "     \\e[1m\\e[36mParsing\\e[0m A \\e[38;5;242m(/a.dpk)\\e[0m\n"
            "   \\e[1m\\e[36mCompiling\\e[0m (dry-run) HTML documentation\n"
            "     \\e[1m\\e[33mCreated\\e[0m (dry-run) /o/index.html (5 topics) in 2 seconds\n"
            "    \\e[1m\\e[33mFinished\\e[0m (dry-run) verylongstatusword 'T' in 0 seconds\n");
}

// The third argument turns the bar off. Start, info, parsing and finish lines then vanish even on
// a terminal, and the blank lines that otherwise surround warnings go too.
TEST(Reporter, WithoutABarOnlyWarningsAndErrorsArePrintedWithoutSpacing) {
  Console c(true, 80, 80, false);
  {
    Reporter reporter("Checking", kAnalysisTicks, false, false, c.console);
    for (auto &e : std::vector<DocgenEvent>{E::Start{"Checking", "/p"}, E::Warning{"w1\n--> a"},
                                            E::Info{"hidden"}, E::Warning{"w2"}, E::Error{"e1"},
                                            E::Parsing{"A", "/a"}, E::Warning{"w3"},
                                            E::Finished{"Checking", "T", 1s}})
      reporter.report(std::move(e));
  }
  EXPECT_EQ(c.term->text(), "Warning: w1\n--> a\nWarning: w2\nError: e1\nWarning: w3\n");
}

TEST(Reporter, PhasesShareTheirTicksExactly) {
  auto phase = ProgressPhase::set_up(3, kAnalysisTicks);
  ASSERT_TRUE(phase);
  // The three shares add up to 100000; the tick left over by the division goes to the first item.
  EXPECT_EQ(phase->advance(), 33334u);
  EXPECT_EQ(phase->advance(), 33333u);
  EXPECT_EQ(phase->advance(), 33333u);
  EXPECT_EQ(phase->advance(), 0u);                        // a fourth item moves nothing
  EXPECT_FALSE(ProgressPhase::set_up(0, kAnalysisTicks)); // no division by zero
  uint64_t total = 0;
  // With seven items, a remainder dropped by rounding would show as a total below `kCompileTicks`.
  auto odd = ProgressPhase::set_up(7, kCompileTicks);
  for (int i = 0; i < 7; ++i)
    total += odd->advance();
  EXPECT_EQ(total, kCompileTicks);
}

TEST(Reporter, ColoursFollowTheEnvironmentOfStandardError) {
  struct Case {
    const char *no_color;
    const char *clicolor;
    const char *force;
    bool colors; // standard error of a test run is no terminal
  } cases[] = {
      {nullptr, nullptr, nullptr, false}, {"1", nullptr, nullptr, false},
      {nullptr, "0", nullptr, false},     {nullptr, nullptr, "1", true},
      {"1", nullptr, "1", true},          {nullptr, nullptr, "0", false},
  };
  // A null value removes the variable, which is a different state from setting it to an empty
  // string.
  auto set = [](const char *name, const char *value) {
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  };
  // The variables change between rows within one process, so `detect` has to read them at each
  // call. The rows show that CLICOLOR_FORCE=1 wins over NO_COLOR, while a value of 0 forces
  // nothing.
  for (const auto &c : cases) {
    set("NO_COLOR", c.no_color);
    set("CLICOLOR", c.clicolor);
    set("CLICOLOR_FORCE", c.force);
    // Rows that expect no colours because standard error is redirected would not hold when the
    // tests are started from a terminal.
    if (::isatty(STDERR_FILENO) && !c.force)
      continue;
    EXPECT_EQ(ReporterConsole::detect().colors, c.colors)
        << (c.no_color ? c.no_color : "-") << (c.clicolor ? c.clicolor : "-")
        << (c.force ? c.force : "-");
  }
  set("NO_COLOR", nullptr);
  set("CLICOLOR", nullptr);
  set("CLICOLOR_FORCE", nullptr);
}

// Standard output and standard error on a pseudo-terminal of `columns` while `body` runs.
template <class F> std::string on_terminal(unsigned short columns, F body) {
  // The master end is what the test reads; the slave end stands in for the user's terminal.
  int master = -1, slave = -1;
  struct winsize size {};
  size.ws_col = columns;
  size.ws_row = 24;
  // On failure `body` does not run, so the caller's checks on what it recorded or printed fail.
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0)
    return "no pty";
  int saved_out = ::dup(STDOUT_FILENO), saved_err = ::dup(STDERR_FILENO);
  ::dup2(slave, STDOUT_FILENO);
  ::dup2(slave, STDERR_FILENO);
  // Nobody reads the master meanwhile, so the output of `body` has to fit the terminal's buffer or
  // its write would block. It must also return normally, because the descriptors are restored only
  // after it.
  body();
  ::dup2(saved_out, STDOUT_FILENO);
  ::dup2(saved_err, STDERR_FILENO);
  ::close(saved_out);
  ::close(saved_err);
  ::close(slave);
  std::string out;
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  char buf[4096];
  // The slave is closed and the master does not block, so once the buffered output is used up
  // `read` reports an error and the loop ends.
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<size_t>(n));
  ::close(master);
  return out;
}

TEST(Reporter, OnARealTerminalColoursAreOnUnlessNoColorAndTheWindowPicksTheLook) {
  ::unsetenv("CLICOLOR");
  ::unsetenv("CLICOLOR_FORCE");
  ::unsetenv("TERM");
  // Filled inside `on_terminal` and checked after it, since a failed check in there would print to
  // the pseudo-terminal and mix with the captured screen.
  struct Seen {
    bool colors = false;
    std::optional<size_t> width;
  };
  Seen plain, no_color;
  std::string screen = on_terminal(120, [&] {
    ::unsetenv("NO_COLOR");
    auto console = ReporterConsole::detect();
    plain = {console.colors, console.stdout_width};
    ::setenv("NO_COLOR", "1", 1);
    // The same terminal is detected again with NO_COLOR set, and the `Reporter` runs with this
    // second result; that is why the screen must hold no bold code.
    console = ReporterConsole::detect();
    no_color = {console.colors, console.stdout_width};
    Reporter reporter("Checking", kAnalysisTicks, true, false, console);
    reporter.report(E::Start{"Checking", "/p.qsproj"});
    reporter.report(E::Warning{"w"});
  });
  ::unsetenv("NO_COLOR");
  EXPECT_TRUE(plain.colors);
  EXPECT_EQ(plain.width, 120u);
  EXPECT_FALSE(no_color.colors);
  // The searched pieces contain no line end, because a terminal by default turns "\n" into "\r\n".
  EXPECT_NE(screen.find("    Checking /p.qsproj"), std::string::npos) << visible(screen);
  EXPECT_NE(screen.find("Warning: w"), std::string::npos) << visible(screen);
  EXPECT_NE(screen.find("[00:00:00] Checking [>"), std::string::npos) << visible(screen);
  EXPECT_EQ(screen.find("\x1b[1m"), std::string::npos) << visible(screen);
}

// The log receives all four events, but in quiet mode only the warning is forwarded.
TEST(EventSender, LogsEveryEventAndForwardsWhatTheModeKeeps) {
  auto sink = std::make_shared<kestrine::TestLogSink>(kestrine::Level::Info);
  kestrine::set_log_sink(sink);
  auto [tx, rx] = channel::unbounded<DocgenEvent>();
  {
    EventSender quiet_dry(tx, true, true);
    quiet_dry.send(E::Start{"Building", "/p.qsproj"});
    quiet_dry.send(E::Parsing{"A", "/a.dpk"});
    quiet_dry.send(E::Warning{"w"});
    quiet_dry.send(E::Message{"compiler line"});
  }
  // `receive` ends the loop below only when no sender is left. The one inside `quiet_dry` went
  // with its block, and this releases the other.
  tx.release();
  std::vector<std::string> forwarded;
  while (auto e = rx.receive())
    forwarded.push_back(e->report_line().message);
  EXPECT_EQ(forwarded, std::vector<std::string>{"w"});
  std::vector<std::string> logged;
  for (const auto &r : sink->records()) {
    EXPECT_EQ(r.target, kReporterLogTarget);
    logged.push_back(r.message);
  }
  // The dry-run mark appears on the start and on the compiler message, not on parsing or warnings.
  EXPECT_EQ(logged, (std::vector<std::string>{"(dry-run) Building /p.qsproj", "Parsing A (/a.dpk)",
                                              "Warning: w", "(dry-run)  compiler line"}));
  // The sink is global; left in place, it would go on collecting the records of later tests.
  kestrine::set_log_sink(nullptr);

  auto [tx2, rx2] = channel::unbounded<DocgenEvent>();
  EventSender orphan(std::move(tx2), false, false);
  { auto gone = std::move(rx2); }
  // The receiver was destroyed in the block above, so sending must simply return, without an error
  // and without waiting.
  orphan.send(E::Error{"dropped silently"});
}

} // namespace
} // namespace quillstone::cli
