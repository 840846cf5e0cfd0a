// `quillstone open`: shows the output an earlier `build -f <format>` produced: the first
// active output of the chosen kind, else the first of that kind; an HTML output's start
// page ("index.html" in its folder) or a CHM output's file, both taken against the folder
// of the documentation project file.
#include "quillstone/cli/commands.h"
#include "quillstone/cli/viewer.h"
#include "quillstone/docgen/output_selection.h"
#include "quillstone/manifest/load.h"
#include "kestrine/platform/path_text.h"

namespace quillstone::cli::open {

kestrine::Result<void> run(OpenCmd cmd) {
  auto loaded = manifest::load_project(cmd.manifest_path);
  if (!loaded)
    return std::unexpected(loaded.error());
  auto written = docgen::written_output_path(loaded->project, cmd.output_format);
  if (!written)
    return kestrine::fail("Missing {} output in the manifest {}",
                          manifest::display_name(cmd.output_format), loaded->path);
  auto base_dir = kestrine::platform::parent_path_text(loaded->path);
  if (!base_dir)
    return kestrine::fail("The manifest path {} has no folder", loaded->path);
  auto target = docgen::resolve_output_dir(*base_dir, *written);
  if (!target)
    return std::unexpected(target.error());
  std::string path = std::move(*target);
  if (cmd.output_format == OutputFormat::Html)
    path += path.ends_with('/') ? "index.html" : "/index.html";
  return show_output_file(path);
}

} // namespace quillstone::cli::open
