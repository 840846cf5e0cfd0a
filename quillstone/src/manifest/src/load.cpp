/*
 * Finds the project file of a command, reads it and hands its text to the parser. `load_project`
 * settles on one absolute path first and passes it to `load`, which puts a message naming that
 * path above the cause of a failure.
 */
#include "quillstone/manifest/load.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>

#include "kestrine/platform/host_files.h"
#include "support/unicode.h"
#include "kestrine/platform/windows_path.h"
#include "support/log.h"
#include "kestrine/platform/path_text.h"
#include "quillstone/manifest/qsproj_reader.h"

namespace quillstone::manifest {
namespace {

using kestrine::Error;
using kestrine::Result;
using kestrine::platform::absolute_path_text;
using kestrine::platform::current_folder;

// The length is compared first, so the loop can index both texts safely. "Api.QSProj" matches,
// "Api.qsproj2" does not.
bool is_project_file_name(std::string_view name) {
  auto ext = kestrine::platform::windows_extension(name);
  if (!ext || ext->size() != 6)
    return false;
  constexpr std::string_view kExt = "qsproj";
  for (size_t i = 0; i < kExt.size(); ++i) {
    char c = (*ext)[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
    if (c != kExt[i])
      return false;
  }
  return true;
}

// The one project file of the current folder, by its entry name.
Result<std::string> find_project_file() {
  // The folder is closed on every return below, the early ones included.
  std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir("."), ::closedir);
  if (!dir)
    return kestrine::fail("cannot list the current folder: {}", std::strerror(errno));
  std::optional<std::string> found;
  while (dirent *entry = ::readdir(dir.get())) {
    if (!is_project_file_name(entry->d_name))
      continue;
    // A second match settles the outcome, so the order in which entries arrive does not matter.
    if (found)
      return kestrine::fail("Multiple qsproj files found in current dir");
    // Copied into a string, because the next `readdir` may overwrite the entry.
    found = entry->d_name;
  }
  if (!found)
    return kestrine::fail("No qsproj file found in current dir");
  return *found;
}

} // namespace

Result<LoadedProject> load_project(std::optional<std::string_view> path) {
  std::string given;
  if (path) {
    given = *path;
  } else {
    auto found = find_project_file();
    if (!found)
      return std::unexpected(found.error());
    given = std::move(*found);
  }
  auto cwd = current_folder();
  if (!cwd)
    return kestrine::fail("cannot determine the current folder: {}", std::strerror(errno));
  // Made absolute before loading, so that log lines and errors show the full path even for a bare
  // file name.
  std::string absolute = absolute_path_text(*cwd, given);
  auto project = load(absolute);
  if (!project)
    return std::unexpected(project.error());
  return LoadedProject{std::move(*project), std::move(absolute)};
}

Result<DocProject> load(std::string_view path) {
  kestrine::log::debug(kLogTarget, "Load manifest file '{}'", path);
  auto bytes = kestrine::platform::read_host_file(path);
  // Turning the bytes into an error here sends bad UTF-8 through the same "Failed to read" report
  // as an input/output failure.
  if (bytes && !kestrine::platform::is_valid_utf8(*bytes))
    bytes = kestrine::fail("stream did not contain valid UTF-8");
  if (!bytes)
    return std::unexpected(
        Error::format("Failed to read manifest file '{}'", path).caused_by(bytes.error()));
  auto project = parse_doc_project(*bytes);
  if (!project)
    return std::unexpected(
        Error::format("Failed to load manifest file `{}`", path).caused_by(project.error()));
  // The level is asked first, so the dump is built only when it will be logged.
  if (kestrine::log_enabled(kestrine::Level::Debug, kLogTarget))
    kestrine::log::debug(kLogTarget, "{}", describe(*project));
  return project;
}

} // namespace quillstone::manifest
