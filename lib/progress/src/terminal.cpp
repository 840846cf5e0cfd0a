#include "progress/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace progress {

std::optional<size_t> terminal_width(int fd) {
  if (::isatty(fd) != 1) return std::nullopt;
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

FdTerminal::FdTerminal(int fd) : fd_(fd), is_terminal_(::isatty(fd) == 1) {}

size_t FdTerminal::width() const { return terminal_width(fd_).value_or(kDefaultWidth); }

void FdTerminal::write(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return; // a closed or full stream loses the text; nothing to report to
    text.remove_prefix(static_cast<size_t>(n));
  }
}

} // namespace progress
