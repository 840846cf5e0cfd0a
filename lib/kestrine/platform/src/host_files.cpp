#include "kestrine/platform/host_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kestrine/platform/windows_path.h"

namespace kestrine::platform {
namespace {

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

bool exists(const std::string& host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0;
}

std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out = dir;
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

// The entry of `dir` equal to `name` ignoring ASCII case; the smallest when several are.
std::string find_ignoring_case(const std::string& dir, std::string_view name) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
  if (!d) return {};
  std::string best;
  while (dirent* e = ::readdir(d.get())) {
    std::string_view entry = e->d_name;
    if (iequals_ascii(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  return best;
}

} // namespace

Result<std::string> resolve_host_path(std::string_view windows_path) {
  WindowsPathParts parts = parse_windows_path(windows_path);
  if (parts.prefix_kind != PathPrefixKind::None)
    return fail("cannot open '{}': drive, share and device paths do not exist on this system",
                windows_path);
  if (windows_path.empty()) return fail("cannot open an empty path");
  // The system would read a name only up to a NUL and so open another file.
  if (windows_path.find('\0') != std::string_view::npos)
    return fail("cannot open '{}': the path holds a NUL character", windows_path);
  std::vector<std::string> resolved;
  auto current = [&] {
    std::string out = parts.has_root ? "/" : "";
    for (size_t i = 0; i < resolved.size(); ++i) {
      if (i > 0) out += '/';
      out += resolved[i];
    }
    return out;
  };
  for (std::string_view comp : parts.components) {
    if (comp == "..") {
      if (!resolved.empty() && resolved.back() != "..") resolved.pop_back();
      else if (!parts.has_root) resolved.emplace_back("..");
      continue;
    }
    std::string dir = current();
    if (exists(join(dir, comp))) {
      resolved.emplace_back(comp);
      continue;
    }
    std::string match = find_ignoring_case(dir, comp);
    if (match.empty()) return fail("cannot open '{}': {}", windows_path, std::strerror(ENOENT));
    resolved.push_back(std::move(match));
  }
  std::string out = current();
  if (out.empty()) out.push_back('.');
  if (!exists(out)) return fail("cannot open '{}': {}", windows_path, std::strerror(ENOENT));
  return out;
}

bool host_path_exists(std::string_view windows_path) {
  return resolve_host_path(windows_path).has_value();
}

Result<std::string> read_host_file(std::string_view windows_path, size_t max_bytes) {
  auto host = resolve_host_path(windows_path);
  if (!host) return std::unexpected(host.error());
  // Non-blocking, so that opening a pipe does not wait for a writer; it is refused below.
  int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail("cannot open '{}': {}", windows_path, std::strerror(errno));
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail("cannot read '{}': {}", windows_path, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail("Failed to read directory as file: {}", windows_path);
  if (!S_ISREG(st.st_mode)) return fail("cannot read '{}': not a regular file", windows_path);
  if (static_cast<unsigned long long>(st.st_size) > max_bytes)
    return fail("cannot read '{}': the file has {} bytes, more than the limit of {}", windows_path,
                static_cast<unsigned long long>(st.st_size), max_bytes);
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot read '{}': {}", windows_path, std::strerror(errno));
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > max_bytes)
      return fail("cannot read '{}': the file is larger than the limit of {} bytes", windows_path,
                  max_bytes);
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

} // namespace kestrine::platform
