/*
 * Helpers for paths, folders, file versions, the environment and dates, with no state of their
 * own. Paths follow Windows rules although the system calls are POSIX: both slashes separate, and
 * a drive prefix makes a path absolute. A missing file or variable gives an empty or default
 * value, while a folder that cannot be made or a file without read access raises.
 */
#include "corvane/file_utils.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "corvane/exceptions.h"
#include "corvane/version_note.h"
#include "kestrine/platform/path_text.h"
#include "kestrine/platform/windows_path.h"
#include "support/ascii.h"
#include "support/path_join.h"

extern char **environ;

namespace corvane::utils {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The version in the ELF file's note of our name, read from its section headers.
std::optional<TFileVersion> read_version_note(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return std::nullopt;
  Elf64_Ehdr header{};
  // The entry size must equal sizeof(Elf64_Shdr) because the loop below steps through the table by
  // that size. Other files, 32-bit ELF included, count as having no version.
  if (!in.read(reinterpret_cast<char *>(&header), sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr))
    return std::nullopt;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section{};
    in.seekg(static_cast<std::streamoff>(header.e_shoff + i * sizeof section));
    if (!in.read(reinterpret_cast<char *>(&section), sizeof section))
      return std::nullopt;
    // The size limit keeps a damaged header from causing a huge allocation; a larger note is
    // skipped, not treated as an error.
    if (section.sh_type != SHT_NOTE || section.sh_size > 4096)
      continue;
    std::string bytes(section.sh_size, '\0');
    in.seekg(static_cast<std::streamoff>(section.sh_offset));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
      return std::nullopt;
    if (auto version = parse_version_note(bytes))
      return TFileVersion{version->major, version->minor, version->release, version->build};
  }
  return std::nullopt;
}

} // namespace

bool IsRelativePath(std::string_view path) {
  // An empty path counts as not relative, so CombinePath returns it unchanged instead of yielding
  // the base.
  if (path.empty() || is_separator(path[0]))
    return false;
  return !(path.size() >= 2 && path[1] == ':');
}

std::string CombinePath(std::string_view base, std::string_view path) {
  if (!IsRelativePath(path))
    return std::string(path);
  // Two relative parts are joined as text, "src" and "a.txt" to "src/a.txt"; any other base goes
  // to absolute_path_text.
  if (IsRelativePath(base)) {
    std::string joined(base);
    if (!joined.empty() && !is_separator(joined.back()))
      joined += '/';
    joined += path;
    return joined;
  }
  return kestrine::platform::absolute_path_text(base, path);
}

void ForceDirectoriesOrRaise(const std::string &folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec))
    throw EInOutError(fmt::format("Cannot access or create the path: \"{}\"", folder));
}

std::string ExtractFileNameWithoutExt(std::string_view path) {
  auto stem = kestrine::platform::windows_file_stem(path);
  return stem ? std::string(*stem) : std::string();
}

bool HasFileExt(std::string_view file_name, std::string_view ext) {
  auto own = kestrine::platform::windows_extension(file_name);
  // The wanted extension must carry its dot: ".txt" matches "A.TXT", while "txt" matches nothing.
  if (!own || ext.empty() || ext[0] != '.')
    return false;
  return kestrine::ascii_iequals(*own, ext.substr(1));
}

bool HasAnyFileExt(std::string_view file_name, std::initializer_list<std::string_view> exts) {
  for (std::string_view ext : exts)
    if (HasFileExt(file_name, ext))
      return true;
  return false;
}

std::string GetLocalAppDataPath() {
  const char *xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/')
    return kestrine::join_path(xdg, "");
  const char *home = std::getenv("HOME");
  if (home && home[0] != '\0')
    return kestrine::join_path(home, ".local/share/");
  return {};
}

TFileVersion GetFileVersion(const std::string &file) {
  std::error_code ec;
  // A missing file or a folder gives the default version, but an existing file without read access
  // raises, so the two can be told apart.
  if (!std::filesystem::is_regular_file(file, ec))
    return {};
  if (::access(file.c_str(), R_OK) != 0)
    throw EOSError(fmt::format("Cannot read {}: {}", file, std::strerror(errno)));
  return read_version_note(file).value_or(TFileVersion{});
}

std::string GetFileVersionString(const std::string &file) {
  TFileVersion v = GetFileVersion(file);
  return fmt::format("{}.{}.{}.{}", v.Major, v.Minor, v.Release, v.Build);
}

std::vector<TEnvironmentPair> SplitEnvironment(const char *const *entries) {
  std::vector<TEnvironmentPair> pairs;
  for (const char *const *e = entries; e && *e; ++e) {
    std::string_view entry = *e;
    size_t eq = entry.find('=');
    // The first "=" splits, so "A=b=c" gives "A" and "b=c"; an entry without one gets an empty
    // value.
    if (eq == std::string_view::npos)
      pairs.emplace_back(std::string(entry), std::string());
    else
      pairs.emplace_back(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
  }
  return pairs;
}

std::vector<TEnvironmentPair> GetEnvironmentVariables() { return SplitEnvironment(environ); }

// 25569 is the day value that maps to Unix second 0, so 25569.5 gives 43200. Rounding absorbs the
// small error of a fraction held in a double.
int64_t DateTimeToUnix(TDateTime value) { return std::llround((value - 25569.0) * 86400.0); }

int64_t DateTimeToUnixUtc(TDateTime local) {
  // The local fields of the date-time, taken to universal time by the C library.
  int64_t seconds = DateTimeToUnix(local);
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm fields{};
  // This splits the seconds into fields without a zone shift, and mktime then reads those fields
  // as local time. Two hours ahead of UTC, 12:00 becomes 10:00.
  gmtime_r(&t, &fields);
  // gmtime_r leaves 0 here, which would claim standard time; -1 lets mktime work out whether
  // summer time applies.
  fields.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&fields));
}

} // namespace corvane::utils
