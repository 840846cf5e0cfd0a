// Finding and loading the documentation project file of a command.
//
//   auto loaded = load_project(std::nullopt);   // the one *.qsproj of the current folder
//   loaded->path                                // "/work/docs/Api.qsproj" (absolute)
//   load("/work/docs/Broken.qsproj")
//     -> "Failed to load manifest file `/work/docs/Broken.qsproj`"
//        caused by "missing field `Title`"
//
// Events carry the target `quillstone::manifest`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"
#include "quillstone/manifest/doc_project.h"

namespace quillstone::manifest {

inline constexpr std::string_view kLogTarget = "quillstone::manifest";

struct LoadedProject {
  DocProject project;
  std::string path; // absolute path of the file it came from
};

/// Loads `path`, or, when none is given, the only entry of the current folder whose
/// extension is "qsproj" in any ASCII case. The path is made absolute as text first.
/// Fails with "No qsproj file found in current dir", "Multiple qsproj files found in
/// current dir", an error listing the folder, or the error of `load`.
kestrine::Result<LoadedProject> load_project(std::optional<std::string_view> path);

/// Reads and parses one project file. Fails with "Failed to read manifest file '<path>'"
/// above the input/output error (missing file, a folder, text that is not UTF-8), or
/// "Failed to load manifest file `<path>`" above the parser's message.
kestrine::Result<DocProject> load(std::string_view path);

} // namespace quillstone::manifest
