#include "corvane/utf8_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "corvane/exceptions.h"
#include "corvane/file_utils.h"
#include "support/write_all.h"

namespace corvane::utils {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
/// How often a flush to disk is tried before the write counts as failed.
constexpr int kFlushAttempts = 3;
/// How many temporary names are tried when earlier ones exist.
constexpr int kTempNameAttempts = 100;

[[noreturn]] void RaiseWriteError(const std::string &file_name, int error) {
  throw EInOutError(fmt::format("Cannot write the file: \"{}\": {}", file_name,
                                std::system_category().message(error)));
}

// Flushes the file to disk, again after an interrupted call. Any other failure ends it: a
// flush retried after an I/O error reports success although the data it held is dropped.
int FlushToDisk(int fd) {
  for (int attempt = 0; attempt < kFlushAttempts; ++attempt) {
    if (::fsync(fd) == 0)
      return 0;
    if (errno != EINTR)
      return errno;
  }
  return EINTR;
}

// A new file beside `target`, opened for writing; -1 with errno when none can be made.
int CreateTempBeside(const std::filesystem::path &target, std::string &temp) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path folder = target.parent_path();
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    auto name = fmt::format(".{}.{}-{}.tmp", target.filename().string(), ::getpid(), counter++);
    temp = (folder.empty() ? std::filesystem::path(name) : folder / name).string();
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  errno = EEXIST;
  return -1;
}

} // namespace

void SaveUtf8File(const std::string &file_name, std::string_view text) {
  std::filesystem::path target(file_name);
  if (target.has_parent_path())
    ForceDirectoriesOrRaise(target.parent_path().string());
  std::string temp;
  int fd = CreateTempBeside(target, temp);
  if (fd < 0)
    RaiseWriteError(file_name, errno);
  int error = 0;
  struct stat old {};
  if (::lstat(file_name.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      ::fchmod(fd, old.st_mode & 07777) != 0)
    error = errno;
  if (error == 0)
    error = kestrine::write_all(fd, kUtf8Bom);
  if (error == 0)
    error = kestrine::write_all(fd, text);
  if (error == 0)
    error = FlushToDisk(fd);
  if (::close(fd) != 0 && error == 0)
    error = errno;
  if (error == 0 && std::rename(temp.c_str(), file_name.c_str()) != 0)
    error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    RaiseWriteError(file_name, error);
  }
}

} // namespace corvane::utils
