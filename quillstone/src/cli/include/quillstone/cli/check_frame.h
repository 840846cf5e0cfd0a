// The run of `quillstone check` around its analysis: project loading, the worker beside
// the reporter, and the final count.
//
//   run_with_analysis(CheckCmd{}, analysis)
//     -> success when `analysis` found no problem (the "Finished" line was shown),
//        "3 errors found." when it found 3, or the error of loading, of the workspace
//        or of the analysis (for example "The operation was canceled" after Ctrl-C)
//
// The analysis itself (what reads the project database and checks the documentation
// comments) is a parameter; it runs on the worker thread with the workspace built.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "channel/channel.h"
#include "support/error.h"
#include "quillstone/cli/args.h"
#include "quillstone/cli/event_sender.h"
#include "quillstone/cli/interrupt.h"
#include "quillstone/cli/reporter.h"
#include "quillstone/manifest/doc_project.h"

namespace quillstone::workspace {
class Workspace;
}

namespace quillstone::cli::check {

/// The worker's inputs, moved to the worker thread as a whole.
struct CheckJob {
  EventSender events;        // dry run off; quiet from the command
  std::string manifest_path; // absolute
  manifest::DocProject project;
  bool allow_cref_unresolved = false;
  InterruptFlag interrupt;
  size_t jobs = 1; // threads of the analysis, at least 1
};

/// Analyses the workspace's projects on `jobs` threads and reports each documentation
/// problem through `events`; gives the number of problems. Looks at `interrupt` before
/// each project and unit and then fails with `docgen::canceled()`.
using Analysis = std::function<kestrine::Result<uint64_t>(
    const workspace::Workspace &workspace, bool allow_cref_unresolved, size_t jobs,
    const EventSender &events, const InterruptFlag &interrupt)>;

/// The worker: the start line, the workspace, the analysis, and the finished line when
/// there was no problem. Releases `events` first on success and last on failure.
kestrine::Result<uint64_t> work(CheckJob job, const Analysis &analysis);

/// Runs `work` on a worker thread beside a "Checking" reporter over 100000 ticks.
kestrine::Result<uint64_t> run_with_reporter(CheckJob job,
                                             channel::Receiver<docgen::DocgenEvent> events,
                                             bool show_bar, const Analysis &analysis,
                                             ReporterConsole console = ReporterConsole::detect());

/// The whole subcommand with its analysis: loads the project (failing before anything
/// is shown), installs the interrupt handler, runs the worker and maps the count: 0 is
/// success, n is the error "n errors found.".
kestrine::Result<void> run_with_analysis(CheckCmd cmd, const Analysis &analysis,
                                         ReporterConsole console = ReporterConsole::detect());

} // namespace quillstone::cli::check
