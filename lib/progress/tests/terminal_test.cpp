/*
 * Checks width and terminal detection on a real pseudo-terminal of a set size and on a pipe, which
 * has none.
 */
#include "progress/terminal.h"

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace progress {
namespace {

TEST(FdTerminal, MeasuresAPseudoTerminalAndKnowsAPipeIsNone) {
  int master = -1, slave = -1;
  struct winsize size {};
  size.ws_col = 120;
  size.ws_row = 40;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  FdTerminal tty(slave);
  EXPECT_TRUE(tty.is_terminal());
  EXPECT_EQ(tty.width(), 120u);
  EXPECT_EQ(terminal_width(slave), 120u);
  // The text has no newline: a terminal's usual output processing would send it as \r\n, and the
  // byte count read below would change.
  tty.write("ok");
  char buf[8] = {};
  EXPECT_EQ(::read(master, buf, sizeof buf), 2);
  EXPECT_STREQ(buf, "ok");
  ::close(master);
  ::close(slave);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  FdTerminal pipe_end(fds[1]);
  EXPECT_FALSE(pipe_end.is_terminal());
  // The default width hides the failed measurement here; terminal_width itself reports it as no
  // value.
  EXPECT_EQ(pipe_end.width(), kDefaultWidth);
  EXPECT_EQ(terminal_width(fds[1]), std::nullopt);
  ::close(fds[0]);
  ::close(fds[1]);
}

} // namespace
} // namespace progress
