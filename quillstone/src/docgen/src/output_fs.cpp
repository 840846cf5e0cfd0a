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
#include <utf8proc.h>

#include "kestrine/utils/log.h"

namespace quillstone::docgen {

namespace fs = std::filesystem;
using kestrine::Error;
using kestrine::Result;

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                          static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0)
      return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

bool is_invalid_name_char(unsigned char c) {
  switch (c) {
  case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
    return true;
  default:
    return c < 0x20;
  }
}

Error system_error(int code) { return Error(std::error_code(code, std::generic_category()).message()); }
Error system_error(const std::error_code& code) { return Error(code.message()); }

Error leaves_root(std::string_view relative) {
  return Error::format("Output path leaves the output folder: {}", relative);
}

// Whether `path`, with the links of its existing folders followed, lies in `root` (also
// resolved). Paths that cannot be resolved are judged as written.
bool stays_in_root(const std::string& root, const std::string& path) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(root, ec);
  if (ec)
    r = fs::path(root).lexically_normal();
  fs::path p = fs::weakly_canonical(path, ec);
  if (ec)
    p = fs::path(path).lexically_normal();
  auto ri = r.begin(), pi = p.begin();
  for (; ri != r.end(); ++ri, ++pi) {
    if (ri->empty())
      continue; // the trailing empty component of "dir/"
    if (pi == p.end() || *ri != *pi)
      return false;
  }
  return true;
}

// The confined, validated absolute form of one path of the root.
Result<std::string> checked_path(const std::string& root, std::string_view relative, bool allow_root) {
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
std::string temporary_name(const std::string& target) {
  static std::atomic<uint64_t> counter{0};
  fs::path p(target);
  std::string name = fmt::format(".qs-{}-{}.tmp", static_cast<long>(::getpid()),
                                 counter.fetch_add(1, std::memory_order_relaxed));
  return (p.parent_path() / name).string();
}

// Writes `bytes` to a new temporary file beside `target` and renames it over `target`.
// On failure the temporary file is removed and `target` is as it was.
Result<void> replace_file(const std::string& target, std::string_view bytes) {
  std::string temp = temporary_name(target);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0)
    return std::unexpected(system_error(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      int code = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return std::unexpected(system_error(code));
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    return std::unexpected(system_error(code));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    return std::unexpected(system_error(code));
  }
  return {};
}

} // namespace

Result<void> validate_output_path(std::string_view path) {
  if (path.size() > kMaxOutputPathBytes)
    return std::unexpected(Error::format("Path too long ({}): {}", path.size(), path));
  size_t start = path.size();
  while (start > 0 && !is_separator(path[start - 1]))
    --start;
  std::string_view name = path.substr(start);
  if (name.empty() || name == "." || name == ".." || !is_utf8(name))
    return {};
  for (char c : name)
    if (is_invalid_name_char(static_cast<unsigned char>(c)))
      return std::unexpected(Error::format("Invalid path: {} ({})", path, name));
  return {};
}

Result<std::string> confined_output_path(std::string_view root, std::string_view relative) {
  bool drive = relative.size() >= 2 && relative[1] == ':' &&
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
  for (std::string_view part : parts) {
    if (out.empty() || out.back() != '/')
      out += '/';
    out += part;
  }
  return out;
}

Result<void> DiskFs::create_dir_all(std::string_view path) const {
  auto target = checked_path(root_, path, /*allow_root=*/true);
  if (!target)
    return std::unexpected(target.error());
  if (!stays_in_root(root_, *target))
    return std::unexpected(leaves_root(path));
  std::error_code ec;
  fs::create_directories(*target, ec);
  if (ec)
    return std::unexpected(Error::format("Failed to create directories {}.", *target).caused_by(system_error(ec)));
  return {};
}

Result<void> DiskFs::copy(std::string_view from, std::string_view to) const {
  if (auto valid = validate_output_path(from); !valid)
    return std::unexpected(valid.error());
  auto target = checked_path(root_, to, /*allow_root=*/false);
  if (!target)
    return std::unexpected(target.error());
  if (!stays_in_root(root_, *target))
    return std::unexpected(leaves_root(to));
  auto failed = [&](Error cause) {
    return std::unexpected(Error::format("Failed to copy file from {} to {}.", from, *target).caused_by(std::move(cause)));
  };
  std::string temp = temporary_name(*target);
  std::error_code ec;
  fs::copy_file(std::string(from), temp, fs::copy_options::none, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored); // ours, if the copy got as far as creating it
    return failed(system_error(ec));
  }
  if (::rename(temp.c_str(), target->c_str()) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    return failed(system_error(code));
  }
  return {};
}

Result<void> DiskFs::write(std::string_view path, std::string_view bytes) const {
  auto target = checked_path(root_, path, /*allow_root=*/false);
  if (!target)
    return std::unexpected(target.error());
  if (!stays_in_root(root_, *target))
    return std::unexpected(leaves_root(path));
  if (auto done = replace_file(*target, bytes); !done)
    return std::unexpected(Error::format("Failed to write to file {}.", *target).caused_by(done.error()));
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
  if (auto valid = validate_output_path(from); !valid)
    return std::unexpected(valid.error());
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
