/*
 * Checks that an installer is an existing file inside the updates folder and returns the folder
 * that holds it; each failed check throws EInstallRefused.
 */
#include "corvane/update/installer_path.h"

#include <filesystem>

#include <fmt/format.h>

namespace corvane::update {

namespace fs = std::filesystem;

std::string InstallerFolderToOpen(const std::string &updates_dir, const std::string &installer) {
  auto refuse = [&](std::string_view why) {
    throw EInstallRefused(fmt::format("The installer `{}` is not opened: {}", installer, why));
  };
  if (updates_dir.empty() || !fs::path(updates_dir).is_absolute())
    refuse("the updates folder is not an absolute path");
  if (installer.empty() || !fs::path(installer).is_absolute())
    refuse("it is not an absolute path");
  std::error_code ec;
  // Both paths are resolved, links and ".." included, before they are compared.
  fs::path folder = fs::weakly_canonical(updates_dir, ec);
  if (ec)
    refuse("the updates folder cannot be resolved");
  fs::path file = fs::weakly_canonical(installer, ec);
  if (ec)
    refuse("it cannot be resolved");
  // With the folder /u, the file /u/a/s.exe gives a/s.exe and passes, /x/s.exe gives ../x/s.exe
  // and is refused, and /u itself gives ".".
  fs::path relative = file.lexically_relative(folder);
  if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".")
    refuse("it is not inside the updates folder");
  if (!fs::is_regular_file(file, ec))
    refuse("it is not a file");
  return file.parent_path().string();
}

} // namespace corvane::update
