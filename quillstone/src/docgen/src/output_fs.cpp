#include "quillstone/docgen/output_fs.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "support/log.h"
#include "support/path_join.h"
#include "support/unicode.h"
#include "support/write_all.h"

namespace quillstone::docgen {

namespace fs = std::filesystem;
using kestrine::Error;
using kestrine::Result;

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_invalid_name_char(unsigned char c) {
  switch (c) {
  case '<':
  case '>':
  case ':':
  case '"':
  case '/':
  case '\\':
  case '|':
  case '?':
  case '*': return true;
  default: return c < 0x20;
  }
}

Error system_error(int code) {
  return Error(std::error_code(code, std::generic_category()).message());
}
Error system_error(const std::error_code &code) { return Error(code.message()); }

Error leaves_root(std::string_view relative) {
  return Error::format("Output path leaves the output folder: {}", relative);
}

// `path` with the links of its existing part followed, or as written when that fails.
fs::path resolved(const std::string &path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(path, ec);
  return ec ? fs::path(path).lexically_normal() : p;
}

// Whether `path` lies in `root`, both resolved alike.
bool within(const fs::path &root, const fs::path &path) {
  auto ri = root.begin(), pi = path.begin();
  for (; ri != root.end(); ++ri, ++pi) {
    if (ri->empty())
      continue; // the trailing empty component of "dir/"
    if (pi == path.end() || *ri != *pi)
      return false;
  }
  return true;
}

// The folders of a relative path that the disk is asked about: every component but "."
// and empty ones, joined by "/", without the last one when it names the file itself.
std::string folder_key(std::string_view relative, bool file) {
  std::string key;
  std::string_view last;
  for (size_t i = 0; i <= relative.size();) {
    size_t j = i;
    while (j < relative.size() && !is_separator(relative[j]))
      ++j;
    std::string_view part = relative.substr(i, j - i);
    if (!part.empty() && part != ".") {
      if (!last.empty()) {
        if (!key.empty())
          key += '/';
        key += last;
      }
      last = part;
    }
    i = j + 1;
  }
  if (!file && !last.empty()) {
    if (!key.empty())
      key += '/';
    key += last;
  }
  return key;
}

// The confined, validated absolute form of one path of the root.
Result<std::string> checked_path(const std::string &root, std::string_view relative,
                                 bool allow_root) {
  std::string joined;
  if (allow_root && (relative.empty() || relative == ".")) {
    joined = root;
  } else {
    auto confined = confined_output_path(root, relative);
    if (!confined)
      return std::unexpected(confined.error());
    joined = std::move(*confined);
  }
  if (auto valid = validate_output_path(joined); !valid)
    return std::unexpected(valid.error());
  return joined;
}

// A short name beside `target` that no other write uses at the same time (short, so
// that a long file name does not make it too long for the file system).
std::string temporary_name(const std::string &target) {
  static std::atomic<uint64_t> counter{0};
  fs::path p(target);
  std::string name = fmt::format(".qs-{}-{}.tmp", static_cast<long>(::getpid()),
                                 counter.fetch_add(1, std::memory_order_relaxed));
  return (p.parent_path() / name).string();
}

// Whether unnamed files (O_TMPFILE) are worth trying: cleared once the file system or the
// missing /proc says no, so later writes go the named way at once.
std::atomic<bool> unnamed_files{true};

// Writes `bytes` to an unnamed file in the folder of `target` and links it in under
// `target`. The file is complete before its name appears, and nothing is left behind on
// failure. Gives EEXIST when `target` is there already, and ENOTSUP when this way is not
// available here.
int link_new_file(const std::string &target, std::string_view bytes) {
#ifndef O_TMPFILE
  (void)target, (void)bytes;
  return ENOTSUP;
#else
  std::string folder = fs::path(target).parent_path().string();
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0)
    return errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL ? ENOTSUP : errno;
  if (int code = kestrine::write_all(fd, bytes); code != 0) {
    ::close(fd);
    return code;
  }
  std::string self = fmt::format("/proc/self/fd/{}", fd);
  int code = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0
                 ? 0
                 : errno;
  if (code == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
    code = ENOTSUP; // no /proc to name the file by
  if (::close(fd) != 0 && code == 0) {
    code = errno;
    ::unlink(target.c_str());
  }
  return code;
#endif
}

// Writes `bytes` to a new temporary file beside `target` and renames it over `target`.
// On failure the temporary file is removed and `target` is as it was. Gives 0 or the
// system's error code.
int rename_new_file(const std::string &target, std::string_view bytes) {
  return kestrine::write_then_rename(temporary_name(target), target, bytes);
}

// Puts a file holding `bytes` at `target`, whole or not at all. A new name is linked in
// from an unnamed file (one change of the folder instead of a create and a rename, which
// matters when many threads fill one folder); a name that is there already is replaced
// by a rename. Gives 0 or the system's error code.
int replace_file(const std::string &target, std::string_view bytes) {
  if (unnamed_files.load(std::memory_order_relaxed)) {
    int code = link_new_file(target, bytes);
    if (code == 0)
      return 0;
    if (code == ENOTSUP)
      unnamed_files.store(false, std::memory_order_relaxed);
    else if (code != EEXIST)
      return code;
  }
  return rename_new_file(target, bytes);
}

// Whether a failure with `code` is the storage's own rather than one file's. A copy's
// failure may be its source's, so for a copy access errors do not count.
bool is_storage_failure(int code, bool copy) {
  switch (code) {
  case ENOSPC:
  case EDQUOT:
  case EROFS:
  case EIO:
  case EFBIG: return true;
  case EACCES:
  case EPERM: return !copy;
  default: return false;
  }
}

} // namespace

Result<void> validate_output_path(std::string_view path) {
#ifdef _WIN32
  if (path.size() > kMaxOutputPathBytes)
    return std::unexpected(Error::format("Path too long ({}): {}", path.size(), path));
#endif
  size_t start = path.size();
  while (start > 0 && !is_separator(path[start - 1]))
    --start;
  std::string_view name = path.substr(start);
  if (name.size() > kMaxOutputNameBytes)
    return std::unexpected(Error::format("File name too long ({}): {}", name.size(), path));
  if (name.empty() || name == "." || name == ".." || !kestrine::platform::is_valid_utf8(name))
    return {};
  for (char c : name)
    if (is_invalid_name_char(static_cast<unsigned char>(c)))
      return std::unexpected(Error::format("Invalid path: {} ({})", path, name));
  return {};
}

Result<std::string> confined_output_path(std::string_view root, std::string_view relative) {
  bool drive =
      relative.size() >= 2 && relative[1] == ':' &&
      ((relative[0] >= 'A' && relative[0] <= 'Z') || (relative[0] >= 'a' && relative[0] <= 'z'));
  if ((!relative.empty() && is_separator(relative[0])) || drive)
    return std::unexpected(leaves_root(relative));
  std::vector<std::string_view> parts;
  for (size_t i = 0; i <= relative.size();) {
    size_t j = i;
    while (j < relative.size() && !is_separator(relative[j]))
      ++j;
    std::string_view part = relative.substr(i, j - i);
    if (part == "..")
      return std::unexpected(leaves_root(relative));
    if (!part.empty() && part != ".")
      parts.push_back(part);
    i = j + 1;
  }
  if (parts.empty())
    return std::unexpected(Error("Output path is empty"));
  std::string out(root);
  for (std::string_view part : parts)
    out = kestrine::join_path(out, part);
  return out;
}

bool DiskFs::stays_in_root(std::string_view relative, bool file) const {
  std::string key = folder_key(relative, file);
  if (key.empty())
    return true; // the root itself holds it: no folder of ours to lead elsewhere
  std::lock_guard lock(mutex_);
  if (inside_.contains(key))
    return true;
  std::error_code ec;
  if (root_resolved_.empty() && fs::is_directory(root_, ec))
    root_resolved_ = resolved(root_); // the root exists now and stays where it is
  fs::path root = root_resolved_.empty() ? resolved(root_) : root_resolved_;
  if (!within(root, resolved(root_ + "/" + key)))
    return false;
  // Remembered only once it exists: a folder made later could be a link.
  if (fs::is_directory(root_ + "/" + key, ec))
    inside_.insert(std::move(key));
  return true;
}

Result<void> DiskFs::noted(Error failed, int code, bool copy) const {
  if (is_storage_failure(code, copy)) {
    std::lock_guard lock(mutex_);
    if (!storage_failure_)
      storage_failure_ = failed;
  }
  return std::unexpected(std::move(failed));
}

Result<void> DiskFs::unless_failed() const {
  std::lock_guard lock(mutex_);
  if (storage_failure_)
    return std::unexpected(*storage_failure_);
  return {};
}

std::optional<Error> DiskFs::storage_failure() const {
  std::lock_guard lock(mutex_);
  return storage_failure_;
}

Result<void> DiskFs::create_dir_all(std::string_view path) const {
  if (auto usable = unless_failed(); !usable)
    return usable;
  auto target = checked_path(root_, path, /*allow_root=*/true);
  if (!target)
    return std::unexpected(target.error());
  if (!stays_in_root(path, /*file=*/false))
    return std::unexpected(leaves_root(path));
  std::error_code ec;
  fs::create_directories(*target, ec);
  if (ec)
    return noted(
        Error::format("Failed to create directories {}.", *target).caused_by(system_error(ec)),
        ec.value(),
        /*copy=*/false);
  return {};
}

Result<void> DiskFs::copy(std::string_view from, std::string_view to) const {
  if (auto usable = unless_failed(); !usable)
    return usable;
  auto target = checked_path(root_, to, /*allow_root=*/false);
  if (!target)
    return std::unexpected(target.error());
  if (!stays_in_root(to, /*file=*/true))
    return std::unexpected(leaves_root(to));
  auto failed = [&](int code) {
    return noted(Error::format("Failed to copy file from {} to {}.", from, *target)
                     .caused_by(system_error(code)),
                 code,
                 /*copy=*/true);
  };
  std::string temp = temporary_name(*target);
  std::error_code ec;
  fs::copy_file(std::string(from), temp, fs::copy_options::none, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored); // ours, if the copy got as far as creating it
    return failed(ec.value());
  }
  if (::rename(temp.c_str(), target->c_str()) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    return failed(code);
  }
  return {};
}

Result<void> DiskFs::write(std::string_view path, std::string_view bytes) const {
  auto target = checked_path(root_, path, /*allow_root=*/false);
  if (!target)
    return std::unexpected(target.error());
  if (!stays_in_root(path, /*file=*/true))
    return std::unexpected(leaves_root(path));
  if (auto usable = unless_failed(); !usable)
    return usable;
  if (int code = replace_file(*target, bytes); code != 0)
    return noted(
        Error::format("Failed to write to file {}.", *target).caused_by(system_error(code)), code,
        /*copy=*/false);
  return {};
}

Result<void> DryRunFs::create_dir_all(std::string_view path) const {
  auto target = checked_path(root_, path, /*allow_root=*/true);
  if (!target)
    return std::unexpected(target.error());
  kestrine::log::trace(kFsLogTarget, "(dry-run) create_dir_all: {}", *target);
  return {};
}

Result<void> DryRunFs::copy(std::string_view from, std::string_view to) const {
  auto target = checked_path(root_, to, /*allow_root=*/false);
  if (!target)
    return std::unexpected(target.error());
  kestrine::log::trace(kFsLogTarget, "(dry-run) copy file {} to {}", from, *target);
  return {};
}

Result<void> DryRunFs::write(std::string_view path, std::string_view bytes) const {
  auto target = checked_path(root_, path, /*allow_root=*/false);
  if (!target)
    return std::unexpected(target.error());
  kestrine::log::trace(kFsLogTarget, "(dry-run) write {} ({} bytes)", *target, bytes.size());
  return {};
}

} // namespace quillstone::docgen
