// Which outputs of a documentation project a build produces, and where.
//
//   select_outputs(project, "/work/docs/Api.qsproj", std::nullopt)
//     -> {html_dir "/work/docs/Output/Html", chm_file "/work/docs/Output/Chm/Api.chm"}
//   select_outputs(chm_only, "/work/docs/Api.qsproj", std::nullopt)
//     -> "Missing HTML output in the manifest /work/docs/Api.qsproj (a CHM file is
//        compiled from the HTML pages)"
//
// A CHM file is compiled from the pages of the HTML output, so every build that builds
// anything builds the HTML site. The active outputs decide; `-f` picks one kind, and an
// inactive output of that kind serves when no active one is there. A build that would
// build nothing is an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"
#include "quillstone/manifest/doc_project.h"

namespace quillstone::docgen {

/// The outputs a build produces: the HTML site always, the CHM file when wanted.
struct OutputSelection {
  std::string html_dir;                ///< absolute folder of the HTML output
  std::optional<std::string> chm_file; ///< absolute path of the CHM file
  friend bool operator==(const OutputSelection &, const OutputSelection &) = default;
};

/// The path `written` in a project file (Windows syntax) taken against the project
/// file's folder `base_dir` (absolute), "." and ".." resolved as text; the disk is not
/// read. An empty `written` is the folder itself. Fails when the result is no absolute
/// path of this machine ("C:\Docs" here): "Output path C:\Docs is not a folder of this
/// machine".
kestrine::Result<std::string> resolve_output_dir(std::string_view base_dir,
                                                 std::string_view written);

/// The path the project file writes for the output of `format` that `build -f <format>`
/// produces (the first active output of that kind, else the first): an HTML output's
/// folder or a CHM output's file; none when the project has no output of that kind.
std::optional<std::string_view> written_output_path(const manifest::DocProject &project,
                                                    manifest::OutputFormat format);

/// The outputs of `project` (loaded from the absolute `manifest_path`) that a build with
/// `format` (`-f`, or none) produces:
///   - HTML: the first active HTML output, else the first HTML output;
///   - CHM: with `-f chm` the first active CHM output, else the first; with no `-f` the
///     first active CHM output; with `-f html` none.
/// Fails with "Missing HTML output in the manifest <path>" (with `-f html`, or when a
/// CHM file is wanted and there is no HTML output to compile it from), "Missing CHM
/// output in the manifest <path>" (with `-f chm`), "No active HTML or CHM output in the
/// manifest <path>" (no `-f`), or the error of `resolve_output_dir`.
kestrine::Result<OutputSelection> select_outputs(const manifest::DocProject &project,
                                                 std::string_view manifest_path,
                                                 std::optional<manifest::OutputFormat> format);

} // namespace quillstone::docgen
