#include "progress/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "support/write_all.h"

namespace progress {

std::optional<size_t> terminal_width(int fd) {
  if (::isatty(fd) != 1)
    return std::nullopt;
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
    return std::nullopt;
  return size.ws_col;
}

FdTerminal::FdTerminal(int fd) : fd_(fd), is_terminal_(::isatty(fd) == 1) {}

size_t FdTerminal::width() const { return terminal_width(fd_).value_or(kDefaultWidth); }

void FdTerminal::write(std::string_view text) {
  (void)kestrine::write_all(fd_,
                            text); // a closed or full stream loses the text; nothing to report to
}

} // namespace progress
