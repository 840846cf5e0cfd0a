/*
 * Decides which outputs of a manifest a run produces and where they go. select_outputs picks the
 * CHM output first, because that choice decides whether an inactive HTML output is acceptable, and
 * then resolves the written paths against the manifest's folder. A missing output or an unusable
 * path comes back as an error that names the manifest or the path. written_output_path only
 * reports the text in the manifest and resolves nothing.
 */
#include "quillstone/docgen/output_selection.h"

#include "kestrine/platform/path_text.h"

namespace quillstone::docgen {
namespace {

using manifest::ChmOutput;
using manifest::HtmlOutput;
using manifest::OutputFormat;

// The first active output of kind `T`, else (when `any` is set) the first of that kind.
template <class T> const T *pick(const manifest::DocProject &project, bool any) {
  // An inactive output is only remembered, since an active one may still follow it. The result
  // points into `project` and is null when nothing fits.
  const T *first = nullptr;
  for (const manifest::Output &output : project.outputs.output) {
    const T *candidate = std::get_if<T>(&output);
    if (!candidate)
      continue;
    if (candidate->active)
      return candidate;
    if (!first)
      first = candidate;
  }
  return any ? first : nullptr;
}

std::string missing(OutputFormat format, std::string_view manifest_path) {
  return fmt::format("Missing {} output in the manifest {}", manifest::display_name(format),
                     manifest_path);
}

} // namespace

kestrine::Result<std::string> resolve_output_dir(std::string_view base_dir,
                                                 std::string_view written) {
  std::string base(base_dir);
  // A relative base is first anchored at the current folder, so the current folder is read only
  // when it is needed.
  if (!base.starts_with('/')) {
    auto current = kestrine::platform::current_folder();
    if (!current)
      return kestrine::fail("Cannot read the current folder to resolve the output path {}",
                            written);
    base = kestrine::platform::absolute_path_text(*current, base);
  }
  std::string path = kestrine::platform::absolute_path_text(base, written);
  // A path that still does not start with '/' after resolving, such as one that keeps a drive
  // letter, is refused here rather than passed on.
  if (!path.starts_with('/'))
    return kestrine::fail("Output path {} is not a folder of this machine", written);
  return path;
}

std::optional<std::string_view> written_output_path(const manifest::DocProject &project,
                                                    OutputFormat format) {
  // Any format other than Html is looked up as CHM. An inactive output counts too, and the
  // returned view is valid only as long as `project` is.
  if (format == OutputFormat::Html) {
    if (const HtmlOutput *html = pick<HtmlOutput>(project, true))
      return html->output_directory;
  } else if (const ChmOutput *chm = pick<ChmOutput>(project, true)) {
    return chm->output_file_name;
  }
  return std::nullopt;
}

kestrine::Result<OutputSelection> select_outputs(const manifest::DocProject &project,
                                                 std::string_view manifest_path,
                                                 std::optional<OutputFormat> format) {
  // A requested format may be inactive, but without a request only active outputs start a run.
  // With an inactive HTML and an active CHM output and no format given, both are chosen; if the
  // CHM output is inactive as well, the call fails. A request for HTML leaves `chm` null even when
  // an active CHM output exists.
  const ChmOutput *chm = nullptr;
  const HtmlOutput *html = nullptr;
  if (format == OutputFormat::Chm) {
    chm = pick<ChmOutput>(project, true);
    if (!chm)
      return std::unexpected(kestrine::Error(missing(OutputFormat::Chm, manifest_path)));
  } else if (!format) {
    chm = pick<ChmOutput>(project, false);
  }
  // A CHM file needs the pages of an HTML output, active or not.
  html = pick<HtmlOutput>(project, format.has_value() || chm);
  if (!html) {
    // Tested before `format`, because a request for CHM sets both and needs the message that
    // explains why HTML is involved.
    if (chm)
      return kestrine::fail("{} (a CHM file is compiled from the HTML pages)",
                            missing(OutputFormat::Html, manifest_path));
    if (format)
      return std::unexpected(kestrine::Error(missing(OutputFormat::Html, manifest_path)));
    return kestrine::fail("No active HTML or CHM output in the manifest {}", manifest_path);
  }

  auto base_dir = kestrine::platform::parent_path_text(manifest_path);
  if (!base_dir)
    return kestrine::fail("The manifest path {} has no folder", manifest_path);
  // `chm_file` is set only when a CHM output was chosen, so its presence tells the caller whether
  // to compile one.
  OutputSelection selection;
  auto html_dir = resolve_output_dir(*base_dir, html->output_directory);
  if (!html_dir)
    return std::unexpected(html_dir.error());
  selection.html_dir = std::move(*html_dir);
  if (chm) {
    auto chm_file = resolve_output_dir(*base_dir, chm->output_file_name);
    if (!chm_file)
      return std::unexpected(chm_file.error());
    selection.chm_file = std::move(*chm_file);
  }
  return selection;
}

} // namespace quillstone::docgen
