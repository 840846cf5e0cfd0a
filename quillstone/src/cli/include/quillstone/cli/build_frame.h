// The run of `quillstone build` around its renderers: project loading, the worker beside
// the reporter, opening what was built, and the verdict.
//
//   run_with_renderers(BuildCmd{.open = {{}}}, renderers)
//     -> success after "Finished building 'Acme Geometry Library' in 3 seconds", the
//        site's start page shown by the desktop's viewer; or the error of loading, of the
//        workspace, of the generator, or of the output that failed (HTML's first)
//
// The renderers are a parameter: this program's own, or doubles in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "channel/channel.h"
#include "support/error.h"
#include "quillstone/cli/args.h"
#include "quillstone/cli/event_sender.h"
#include "quillstone/cli/interrupt.h"
#include "quillstone/cli/reporter.h"
#include "quillstone/docgen/build_stats.h"
#include "quillstone/docgen/doc_renderer.h"
#include "quillstone/manifest/doc_project.h"

namespace quillstone::cli::build {

/// The worker's inputs, moved to the worker thread as a whole.
struct BuildJob {
  EventSender events;
  std::string project_path; // absolute
  manifest::DocProject project;
  size_t jobs = 1; // at least 1
  InterruptFlag interrupt;
  bool dry_run = false;
  manifest::Theme theme = manifest::Theme::Legacy;
  bool allow_cref_unresolved = false;
  std::optional<OutputFormat> output_format;
  /// The output to show when the build has finished (`--open`); none to show nothing.
  std::optional<OutputFormat> open;
};

/// The reporter's total: the budgets of the stages that will run (analysis, then HTML
/// topics, then CHM compilation), from `-f` alone when given, else from the active
/// outputs of `project`.
uint64_t progress_total(const manifest::DocProject &project, std::optional<OutputFormat> format);

/// The format `--open` shows: its own value, else the `-f` format, else HTML; none
/// without `--open` or in a dry run.
std::optional<OutputFormat> format_to_open(const BuildCmd &cmd);

/// The worker: the start line, the workspace, the installation root, the generator, and
/// then (while the reporter still shows events) the produced file opened when `job.open`
/// asks for it; a failure to open is a warning, "Failed to open <path>" and the reason.
/// Releases `events` first on success and last on failure.
kestrine::Result<docgen::BuildStats> work(BuildJob job, const docgen::RendererFactory &renderers);

/// Runs `work` on a worker thread beside a "Building" reporter over `total` ticks.
kestrine::Result<docgen::BuildStats>
run_with_reporter(BuildJob job, channel::Receiver<docgen::DocgenEvent> events, uint64_t total,
                  bool show_bar, const docgen::RendererFactory &renderers,
                  ReporterConsole console = ReporterConsole::detect());

/// The whole subcommand with its renderers: loads the project (failing before anything
/// is shown), installs the interrupt handler, runs the worker and fails with the first
/// failed output's error, HTML's before CHM's.
kestrine::Result<void> run_with_renderers(BuildCmd cmd, const docgen::RendererFactory &renderers,
                                          ReporterConsole console = ReporterConsole::detect());

} // namespace quillstone::cli::build
