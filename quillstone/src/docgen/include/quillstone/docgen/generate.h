// The whole build of one documentation project: the analysis of every unit, the table
// of contents of the theme, the choice of outputs, and the HTML and then the CHM
// renderer over one shared `RenderInput`.
//
//   auto stats = generate(workspace, {.theme = manifest::Theme::Learn, .jobs = 8}, renderers,
//                         output_fs_factory(/*dry_run=*/false), events);
//   // events: Analyzing 2 projects, Parsing ..., Analyzed 2 projects (12 units) in 80 ms,
//   //         Preparing documentation generator, the renderers' own events,
//   //         Finished building 'Acme Geometry Library' in 3 seconds
//   stats->output_path(false) -> "/work/docs/Output/Html/index.html"
//
// Outputs are chosen first: a build that would build nothing fails before the analysis.
// Errors of the analysis and of making the renderers end the build; a renderer's failure is kept in
// its member of `BuildStats`, the other output still runs, and no "Finished" event is sent.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "support/error.h"
#include "quillstone/docgen/build_stats.h"
#include "quillstone/docgen/doc_renderer.h"
#include "quillstone/docgen/output_fs.h"

namespace quillstone::docgen {

/// Makes the output-file layer rooted at an absolute output folder.
using OutputFsFactory = std::function<std::unique_ptr<OutputFs>(std::string root)>;

/// `DiskFs`, or with `dry_run` the `DryRunFs` that only logs.
OutputFsFactory output_fs_factory(bool dry_run);

struct GenerateOptions {
  std::optional<manifest::OutputFormat> output_format; ///< `-f`; none: the active outputs
  manifest::Theme theme = manifest::Theme::Legacy;
  size_t jobs = 1; ///< threads of the analysis and page workers of the renderers
  bool dry_run = false;
  bool allow_cref_unresolved = false;
  const InterruptFlag *interrupt = nullptr; ///< may be null
  std::string installation_root;            ///< handed to the renderers
};

/// Builds the documentation of `workspace` (see the file comment); every event goes to
/// `events`, from this thread and from the renderers' threads. Fails with the error of
/// `select_outputs` (before anything is sent), of `analyze_projects` (`canceled()` after
/// an interrupt), of making a renderer, or with `canceled()` when the flag is set before rendering
/// starts. A renderer that returns a result but reported Error events fails with "Rendering the
/// HTML documentation reported N errors" ("Compiling the CHM documentation ...").
kestrine::Result<BuildStats> generate(const workspace::Workspace &workspace,
                                      const GenerateOptions &options,
                                      const RendererFactory &renderers,
                                      const OutputFsFactory &make_fs, const EventCallback &events);

} // namespace quillstone::docgen
