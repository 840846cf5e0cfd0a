/*
 * Drives a bar against an in-memory terminal and a clock that moves only when a test sets it, so
 * times and redraws are exact. The fixture supplies both. Some tests compare one rendered line,
 * others everything the bar wrote, construction and destruction included.
 */
#include "progress/progress_bar.h"

#include <gtest/gtest.h>

namespace progress {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

// Escape and carriage-return bytes made visible, so expectations read like the screen.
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

struct Fixture {
  explicit Fixture(bool terminal, size_t width = 80)
      : term(std::make_shared<MemoryTerminal>(terminal, width)) {}
  ProgressBar::Options options(bool show_message = true, bool colors = false) {
    ProgressBar::Options o;
    o.look.show_message = show_message;
    o.look.prefix_style = Style::basic(Color::Cyan).bold();
    o.colors = colors;
    // The clock reads this fixture's own field, so the fixture must stay in place and outlive the
    // bar; the tests declare it first.
    o.clock = [this] { return now; };
    return o;
  }
  std::string screen() const { return visible(term->text()); }
  std::shared_ptr<MemoryTerminal> term;
  TimePoint now{};
};

TEST(ProgressBar, RendersElapsedPrefixBarAndMessageCutToTheWindow) {
  Fixture f(true, 60);
  ProgressBar bar(100, "Checking", f.term, f.options());
  // The bar has 26 cells, filled rounding down: 50 of 100 gives 13 and an arrow, 99 gives 25 and
  // an arrow. Everything before the message takes 49 columns, leaving 11 of 60: five wide
  // characters take 10, a sixth would need 12.
  struct Case {
    uint64_t position;
    std::chrono::seconds elapsed;
    std::string_view message;
    std::string_view line;
  } cases[] = {
      {0, 0s, "", "[00:00:00] Checking [>                         ] "},
      {50, 61s, "TList", "[00:01:01] Checking [=============>            ] TList"},
      {100, 3723s, "", "[01:02:03] Checking [==========================] "},
      {99, 0s, "a message far too long for the sixty columns",
       "[00:00:00] Checking [=========================>] a message f"},
      {10, 0s, "表示表示表示表示表示",
       "[00:00:00] Checking [==>                       ] 表示表示表"},
  };
  for (const auto &c : cases) {
    f.now = TimePoint{} + c.elapsed;
    bar.set_position(c.position);
    bar.set_message(std::string(c.message));
    EXPECT_EQ(bar.render(60), c.line);
  }
  EXPECT_EQ(bar.render(15), "[00:00:00] Chec");
}

TEST(ProgressBar, ShortLookHasNoMessageAndColoursPaintThePrefix) {
  Fixture f(true);
  ProgressBar bar(4, "Building", f.term, f.options(false, true));
  bar.set_message("hidden");
  bar.inc(1);
  EXPECT_EQ(visible(bar.render(120)),
            "[00:00:00] \\e[1m\\e[36mBuilding\\e[0m [======>                   ]");
  // 1 + 100 passes the total of 4, and the position stops there.
  bar.inc(100);
  EXPECT_EQ(bar.position(), 4u);
}

TEST(ProgressBar, RedrawsAtMostTwentyTimesASecondButPrintsAtOnce) {
  Fixture f(true, 60);
  ProgressBar bar(10, "Go", f.term, f.options(false));
  bar.inc(1); // within 50 ms of the first draw: not drawn
  // Exactly 50 ms after the first draw is enough for the next; position 2 of 10 fills 5 cells (5.2
  // rounded down).
  f.now += 50ms;
  bar.inc(1); // drawn
  // Clears the bar, writes both lines and draws the bar again below them; once the bar is
  // finished, println writes just its line.
  bar.println("line one\nline two");
  bar.finish_and_clear();
  bar.println("after");
  EXPECT_EQ(f.screen(), "\\r\\e[2K[00:00:00] Go [>                         ]"
                        "\\r\\e[2K[00:00:00] Go [=====>                    ]"
                        "\\r\\e[2Kline one\nline two\n"
                        "\\r\\e[2K[00:00:00] Go [=====>                    ]"
                        "\\r\\e[2K"
                        "after\n");
}

TEST(ProgressBar, ElsewhereThanATerminalOnlyTheLinesAreWritten) {
  Fixture f(false);
  {
    // The inner scope ends the bar before the check, which so covers the destructor too: it writes
    // nothing here.
    ProgressBar bar(10, "Go", f.term, f.options());
    bar.inc(5);
    bar.println("Warning: one");
    bar.println("");
  }
  EXPECT_EQ(f.term->text(), "Warning: one\n\n");
}

TEST(ProgressBar, AnUnfinishedBarIsLeftCompletedWhenDestroyed) {
  Fixture f(true, 60);
  { ProgressBar bar(10, "Go", f.term, f.options(false)); }
  // The second draw comes from the destructor: a bar at 0 of 10 is shown full, and a newline ends
  // its line.
  EXPECT_EQ(f.screen(), "\\r\\e[2K[00:00:00] Go [>                         ]"
                        "\\r\\e[2K[00:00:00] Go [==========================]\n");
}

} // namespace
} // namespace progress
