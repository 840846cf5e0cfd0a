/*
 * Writes a whole buffer to a descriptor despite short or interrupted writes, and builds on that to
 * replace a file through a temporary one. Both functions return 0 or an errno value.
 */
#include "support/write_all.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace kestrine {

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return errno;
    if (n == 0)
      return EIO;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int write_then_rename(const std::string &temp, const std::string &target, std::string_view bytes,
                      unsigned mode) {
  // O_EXCL refuses an existing name, even a link; returning here leaves that entry alone.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0)
    return errno;
  int code = write_all(fd, bytes);
  if (::close(fd) != 0 && code == 0)
    code = errno;
  if (code == 0 && std::rename(temp.c_str(), target.c_str()) != 0)
    code = errno;
  if (code != 0)
    ::unlink(temp.c_str());
  return code;
}

} // namespace kestrine
