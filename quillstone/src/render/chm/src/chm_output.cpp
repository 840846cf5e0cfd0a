/*
 * Protects the one path a CHM build writes to: it refuses to replace something that is not already
 * a help file, tests what the compiler left there, and keeps the earlier file recoverable in the
 * meantime. The check of the output comes before set_aside, which renames whatever it finds under
 * that name. From then on the PreviousOutput object owns the outcome: discard() accepts the new
 * file, and destruction without it puts the old one back, so an early return in the caller is
 * enough to undo a failed build.
 */
#include "quillstone/render/chm/chm_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "support/log.h"
#include "quillstone/render/chm/help_compiler.h"

namespace quillstone::render::chm {
namespace {

using kestrine::Error;
using kestrine::Result;

Error system_error(int code) { return Error(std::strerror(code)); }

Error refusal(std::string_view output_file, std::string_view why) {
  return Error::format("Refusing to write the CHM file over {}: {}", output_file, why);
}

// Device and inode together identify a file, so another spelling of the path, a hard link or a
// followed symbolic link still matches.
bool same_file(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The first bytes of `path`, at most `n`; the system's error when it cannot be read.
Result<std::string> head_of(std::string_view path, size_t n) {
  int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::unexpected(system_error(errno));
  std::string bytes(n, '\0');
  size_t got = 0;
  // One read may return fewer bytes than asked for, so the loop runs until `n` bytes or the end of
  // the file; a short file gives a short string.
  while (got < n) {
    ssize_t r = ::read(fd, bytes.data() + got, n - got);
    if (r < 0 && errno == EINTR)
      continue;
    if (r < 0) {
      // close() may overwrite errno, so the code is kept first.
      int code = errno;
      ::close(fd);
      return std::unexpected(system_error(code));
    }
    if (r == 0)
      break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

} // namespace

Result<void> check_output_file(std::string_view output_file, std::span<const std::string> inputs) {
  struct stat output {};
  if (::stat(std::string(output_file).c_str(), &output) != 0)
    return {}; // nothing there to lose
  if (S_ISDIR(output.st_mode))
    return std::unexpected(refusal(output_file, "it is a folder"));
  for (const std::string &input : inputs) {
    struct stat st {};
    if (::stat(input.c_str(), &st) == 0 && same_file(st, output))
      return std::unexpected(refusal(output_file, "it is an input of the build"));
  }
  // Tested before head_of opens the path: opening a FIFO for reading would block until a writer
  // came.
  if (!S_ISREG(output.st_mode))
    return std::unexpected(refusal(output_file, "it is not a CHM file"));
  auto head = head_of(output_file, kHtmlHelpSignature.size());
  if (!head || *head != kHtmlHelpSignature)
    return std::unexpected(refusal(output_file, "it is not a CHM file"));
  return {};
}

Result<void> check_compiled_file(std::string_view path) {
  auto head = head_of(path, kHtmlHelpSignature.size());
  if (!head)
    return kestrine::fail("hhc.exe wrote no CHM file {}: {}", path, head.error().display());
  if (*head == kHtmlHelpSignature)
    return {};
  // The size serves the message only; with an error code the call does not throw, and a failure
  // shows as 0 B.
  std::error_code ec;
  uint64_t size = std::filesystem::file_size(path, ec);
  return kestrine::fail(
      "hhc.exe wrote no CHM file: {} ({} B) does not start with the HTML Help signature", path,
      ec ? 0 : size);
}

Result<PreviousOutput> PreviousOutput::set_aside(std::string output_file) {
  struct stat st {};
  if (::lstat(output_file.c_str(), &st) != 0)
    return PreviousOutput(std::move(output_file), std::nullopt);
  // The new name stays in the output's folder because rename cannot cross file systems. In process
  // 4321, "out/help.chm" becomes "out/.qs-chm-4321.chm".
  std::filesystem::path aside = std::filesystem::path(output_file).parent_path() /
                                fmt::format(".qs-chm-{}.chm", static_cast<long>(::getpid()));
  if (::rename(output_file.c_str(), aside.c_str()) != 0)
    return kestrine::fail("Cannot move the earlier CHM file {} aside: {}", output_file,
                          std::strerror(errno));
  return PreviousOutput(std::move(output_file), aside.string());
}

PreviousOutput::PreviousOutput(PreviousOutput &&other) noexcept
    : output_file_(std::move(other.output_file_)), aside_(std::move(other.aside_)),
      settled_(other.settled_) {
  // The moved-from object must count as settled, or its destructor would run restore() on a file
  // that the new object now owns.
  other.settled_ = true;
}

PreviousOutput::~PreviousOutput() {
  if (!settled_)
    restore();
}

void PreviousOutput::discard() {
  // Set before the unlink, so a failed removal is logged and the destructor still leaves the new
  // output alone.
  settled_ = true;
  if (aside_ && ::unlink(aside_->c_str()) != 0)
    kestrine::log::warn(kLogTarget, "Cannot remove {}: {}", *aside_, std::strerror(errno));
}

void PreviousOutput::restore() {
  settled_ = true;
  // The output's name was free when the compiler started: what is there now it wrote.
  if (::unlink(output_file_.c_str()) != 0 && errno != ENOENT)
    kestrine::log::warn(kLogTarget, "Cannot remove {}: {}", output_file_, std::strerror(errno));
  if (aside_ && ::rename(aside_->c_str(), output_file_.c_str()) != 0)
    kestrine::log::error(kLogTarget, "Cannot put the earlier CHM file back from {} to {}: {}",
                         *aside_, output_file_, std::strerror(errno));
}

} // namespace quillstone::render::chm
