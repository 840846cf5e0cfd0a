#include "kestrine/platform/host_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kestrine/platform/windows_path.h"
#include "support/ascii.h"
#include "support/path_join.h"

namespace kestrine::platform {
namespace {

bool exists(const std::string &host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0;
}

// The entry of `dir` equal to `name` ignoring ASCII case; the smallest when several are.
std::string find_ignoring_case(const std::string &dir, std::string_view name) {
  std::unique_ptr<DIR, int (*)(DIR *)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
  if (!d)
    return {};
  std::string best;
  while (dirent *e = ::readdir(d.get())) {
    std::string_view entry = e->d_name;
    if (ascii_iequals(entry, name) && (best.empty() || entry < best))
      best = entry;
  }
  return best;
}

} // namespace

Result<std::string> resolve_host_path(std::string_view windows_path) {
  WindowsPathParts parts = parse_windows_path(windows_path);
  if (parts.prefix_kind != PathPrefixKind::None)
    return fail("cannot open '{}': drive, share and device paths do not exist on this system",
                windows_path);
  if (windows_path.empty())
    return fail("cannot open an empty path");
  // The system would read a name only up to a NUL and so open another file.
  if (windows_path.find('\0') != std::string_view::npos)
    return fail("cannot open '{}': the path holds a NUL character", windows_path);
  // The leading components up to the first ".." that steps back over one (or, after the
  // root, over nothing): when the longest of their paths that exists as spelt is found,
  // those components need no search of their own. A path of them exists only if every
  // shorter one does, so the longest is found by bisection, after one lstat for the whole
  // run (a path found) and one for all but its last (a file missing from its folder).
  const std::vector<std::string_view> &comps = parts.components;
  size_t plain = 0;
  for (bool named = false; plain < comps.size(); ++plain) {
    if (comps[plain] != "..")
      named = true;
    else if (named || parts.has_root)
      break;
  }
  auto prefix_exists = [&](size_t k) {
    std::string prefix = parts.has_root ? "/" : "";
    for (size_t i = 0; i < k; ++i) {
      if (i > 0)
        prefix += '/';
      prefix += comps[i];
    }
    return exists(prefix);
  };
  size_t verified = 0;
  if (plain > 0 && prefix_exists(plain))
    verified = plain;
  else if (plain > 1 && prefix_exists(plain - 1))
    verified = plain - 1;
  else if (plain > 2) {
    // The longest lies in [0, plain - 2]; the empty run always "exists".
    size_t lo = 0, hi = plain - 2;
    while (lo < hi) {
      size_t mid = lo + (hi - lo + 1) / 2;
      if (prefix_exists(mid))
        lo = mid;
      else
        hi = mid - 1;
    }
    verified = lo;
  }
  std::vector<std::string> resolved;
  auto current = [&] {
    std::string out = parts.has_root ? "/" : "";
    for (size_t i = 0; i < resolved.size(); ++i) {
      if (i > 0)
        out += '/';
      out += resolved[i];
    }
    return out;
  };
  for (size_t step = 0; step < comps.size(); ++step) {
    std::string_view comp = comps[step];
    if (step < verified && comp != "..") {
      resolved.emplace_back(comp);
      continue;
    }
    if (comp == "..") {
      if (!resolved.empty() && resolved.back() != "..")
        resolved.pop_back();
      else if (!parts.has_root)
        resolved.emplace_back("..");
      continue;
    }
    std::string dir = current();
    // The component after the longest verified run is known not to exist as spelt.
    bool known_missing = step == verified && verified < plain;
    if (!known_missing && exists(join_path(dir, comp))) {
      resolved.emplace_back(comp);
      continue;
    }
    std::string match = find_ignoring_case(dir, comp);
    if (match.empty())
      return fail("cannot open '{}': {}", windows_path, std::strerror(ENOENT));
    resolved.push_back(std::move(match));
  }
  std::string out = current();
  if (out.empty())
    out.push_back('.');
  bool whole_verified = verified > 0 && verified == comps.size();
  if (!whole_verified && !exists(out))
    return fail("cannot open '{}': {}", windows_path, std::strerror(ENOENT));
  return out;
}

bool host_path_exists(std::string_view windows_path) {
  return resolve_host_path(windows_path).has_value();
}

namespace {

constexpr std::string_view kNotRegular = "not a regular file";

// Owns a descriptor; closes it when it goes.
class OwnedFd {
public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd &operator=(OwnedFd &&) = delete;
  ~OwnedFd() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  int get() const { return fd_; }

private:
  int fd_;
};

// The regular file at `host` opened for blocking reads, its status in `st`. A pipe or
// device is refused by `stat` without being opened; the open is non-blocking, so one put
// there since then is not waited on either, and is refused by `fstat`.
Result<OwnedFd> open_regular(const std::string &host, struct stat &st) {
  if (::stat(host.c_str(), &st) != 0)
    return fail("{}", std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    return fail("{}", kNotRegular);
  OwnedFd fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0)
    return fail("{}", std::strerror(errno));
  if (::fstat(fd.get(), &st) != 0)
    return fail("{}", std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    return fail("{}", kNotRegular);
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return fail("{}", std::strerror(errno));
  return fd;
}

} // namespace

std::string regular_host_file_problem(const std::string &host) {
  struct stat st;
  Result<OwnedFd> fd = open_regular(host, st);
  return fd ? std::string() : fd.error().display();
}

Result<std::string> read_regular_host_file(const std::string &host, uint64_t max_bytes) {
  struct stat st;
  Result<OwnedFd> fd = open_regular(host, st);
  if (!fd)
    return std::unexpected(fd.error());
  auto size = static_cast<uint64_t>(st.st_size);
  if (size > max_bytes)
    return fail("the file has {} bytes, more than the limit of {}", size, max_bytes);
  std::string data;
  data.reserve(static_cast<size_t>(size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd->get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return fail("{}", std::strerror(errno));
    }
    if (n == 0)
      break;
    if (data.size() + static_cast<uint64_t>(n) > max_bytes)
      return fail("the file grew past the limit of {} bytes", max_bytes);
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

Result<std::string> read_regular_host_file_head(const std::string &host, size_t bytes) {
  struct stat st;
  Result<OwnedFd> fd = open_regular(host, st);
  if (!fd)
    return std::unexpected(fd.error());
  std::string data(bytes, '\0');
  size_t got = 0;
  while (got < bytes) {
    ssize_t n = ::read(fd->get(), data.data() + got, bytes - got);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return fail("{}", std::strerror(errno));
    }
    if (n == 0)
      break;
    got += static_cast<size_t>(n);
  }
  data.resize(got);
  return data;
}

Result<std::string> read_host_file(std::string_view windows_path, size_t max_bytes) {
  auto host = resolve_host_path(windows_path);
  if (!host)
    return std::unexpected(host.error());
  struct stat st;
  if (::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return fail("Failed to read directory as file: {}", windows_path);
  Result<std::string> data = read_regular_host_file(*host, max_bytes);
  if (!data)
    return fail("cannot read '{}': {}", windows_path, data.error().display());
  return data;
}

} // namespace kestrine::platform
