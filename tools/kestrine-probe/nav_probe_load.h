// Loading the file a navigation probe (`outline`, `hierarchy`) looks at, through the
// projects of the group that owns it.
//
//   AnalysisHost host;
//   auto target = load_nav_file(host, "examples/sample/Sample.groupproj", "Release", "Win32", path);
//   // target->project: the first project of the group that owns the file
#pragma once

#include <string>
#include <string_view>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/utils/error.h"

namespace kestrine::probe {

struct NavFile {
  types::ProjectId project;
  types::SourceFileId file;
};

/// Loads the group and finds the first project that owns `path`. Fails when the group or
/// the file cannot be read, or no project of the group owns the file.
Result<NavFile> load_nav_file(analysis::AnalysisHost& host, const std::string& group, std::string_view config,
                              std::string_view platform, const std::string& path);

/// "line:column" counted from 1, of a 0-based position.
std::string one_based(uint32_t line, uint32_t column);

} // namespace kestrine::probe
