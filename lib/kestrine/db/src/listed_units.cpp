/*
 * Lists the units that a project's main source names with an explicit path, each with its resolved
 * path and, when the file can't be read, the reason. A unit already in the package's unit set
 * takes its path from the database and carries its info id only if the file is readable. Any other
 * unit is resolved against the main source's directory and always ends up with a reason. Packages
 * that aren't projects give an empty list.
 */
#include "kestrine/db/listed_units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "kestrine/db/project_model.h"
#include "kestrine/platform/host_files.h"
#include "kestrine/platform/windows_path.h"

namespace kestrine::db {
namespace {

// Why the file at the host path `path` cannot be read, or "" when it can. Opens without
// blocking, so that a FIFO does not wait for a writer.
std::string unreadable_reason(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return std::strerror(errno);
  struct stat st;
  int stat_result = ::fstat(fd, &st);
  // Saved before `close`, which may overwrite errno.
  int stat_errno = errno;
  ::close(fd);
  if (stat_result != 0)
    return std::strerror(stat_errno);
  // A read-only open of a directory succeeds, so directories have to be turned away here.
  if (S_ISDIR(st.st_mode))
    return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode))
    return "not a regular file";
  return {};
}

} // namespace

std::vector<ListedUnit> listed_units(Database &db, PackageId package) {
  PackageSource source = db.package_data(package).source;
  if (source.tag != PackageSource::Tag::Project)
    return {};
  const PackageUnits &units = db.package_units(package);
  std::string main_path = db.source_file_path(source.main_source);
  std::string_view dir = platform::windows_parent(main_path).value_or("");
  const ProjectInfo &info = db.parse_project_info(db.package_main_source(package));
  std::vector<ListedUnit> out;
  for (const MainUse &use : info.main_uses) {
    if (!use.path)
      continue;
    ListedUnit unit{use.name, {}, std::nullopt, {}};
    auto it = units.find(use.name.view());
    if (it != units.end()) {
      unit.path = db.source_file_path(db.unit_info_data(it->second).source.file);
      unit.unreadable = unreadable_reason(unit.path);
      if (unit.unreadable.empty())
        unit.info = it->second;
    } else {
      std::string joined = dir.empty() ? *use.path : platform::join_windows_path(dir, *use.path);
      // Slashes are converted first because a POSIX `std::filesystem` doesn't treat a backslash as
      // a separator; `src\..\lib\A.pas` then normalizes to `lib/A.pas`.
      unit.path =
          std::filesystem::path(platform::to_forward_slashes(joined)).lexically_normal().string();
      Result<std::string> host = platform::resolve_host_path(joined);
      unit.unreadable = host ? unreadable_reason(*host) : std::string(std::strerror(ENOENT));
      if (unit.unreadable.empty())
        unit.unreadable = std::strerror(ENOENT); // appeared after the unit set was made
    }
    out.push_back(std::move(unit));
  }
  return out;
}

} // namespace kestrine::db
