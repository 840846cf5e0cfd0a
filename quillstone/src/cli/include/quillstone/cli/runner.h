// The frame of `build` and `check`: the work on one worker thread, the reporter on the
// calling thread.
//
//   auto [tx, rx] = channel::unbounded<docgen::DocgenEvent>();
//   EventSender events(std::move(tx), false, false);
//   auto result = run_with_reporter(
//       [events = std::move(events)]() mutable -> kestrine::Result<int> { ... events.send(...); },
//       std::move(rx), {"Checking", kAnalysisTicks, /*show_bar=*/true, /*dry_run=*/false});
//
// The work owns the only sender: when it has returned (and its function object is gone,
// on the worker thread) the channel closes, the reporter has shown every event, and the
// worker is joined. An exception that escapes the work ends the worker only; its text is
// written to standard error and the run fails with "Any { .. }". Interruption is the
// work's own business: it reads the interrupt flag and returns its error like any other.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "channel/channel.h"
#include "channel/scope.h"
#include "kestrine/utils/error.h"
#include "quillstone/cli/reporter.h"
#include "quillstone/docgen/docgen_event.h"

namespace quillstone::cli {

struct ReporterSettings {
  std::string prefix; // "Checking", "Building"
  uint64_t length = kAnalysisTicks;
  bool show_bar = false;
  bool dry_run = false;
};

/// Hands every event to `reporter` until every sender is gone.
void report_events(channel::Receiver<docgen::DocgenEvent>& events, Reporter& reporter);

/// The error of a worker ended by `panic`, whose report is written to standard error and
/// logged first: "Any { .. }".
kestrine::Error worker_fault(const channel::ThreadPanic& panic);

/// Runs `work` (a callable returning a `kestrine::Result<T>`, moved to the worker
/// thread) beside a reporter fed from `events`; returns the work's result. The reporter
/// is made after the worker starts and released after the join; `events` goes last.
template <class Work>
std::invoke_result_t<Work&> run_with_reporter(Work work,
                                              channel::Receiver<docgen::DocgenEvent> events,
                                              ReporterSettings settings,
                                              ReporterConsole console = ReporterConsole::detect()) {
  std::unique_ptr<Reporter> reporter;
  auto outcome = channel::scope([&](channel::Scope& scope) {
    auto worker = scope.spawn(std::move(work));
    reporter = std::make_unique<Reporter>(std::move(settings.prefix), settings.length,
                                          settings.show_bar, settings.dry_run, std::move(console));
    report_events(events, *reporter);
    return worker.join();
  });
  reporter.reset();
  if (!outcome) return std::unexpected(worker_fault(outcome.error()));
  return std::move(*outcome);
}

} // namespace quillstone::cli
