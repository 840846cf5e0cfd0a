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
// worker is joined. An exception that escapes the work ends the worker; once the reporter
// is gone, the engine's cancellation becomes the error "The operation was canceled", and
// any other fault stops the program with one line naming it and status 2:
//
//   internal error: query cycle: Cycle { participants: [...] }
//   internal error: std::logic_error: the program file has no grandparent folder
//
// Interruption is the work's own business: it reads the interrupt flag and returns its
// error like any other.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "channel/channel.h"
#include "channel/scope.h"
#include "support/error.h"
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
void report_events(channel::Receiver<docgen::DocgenEvent> &events, Reporter &reporter);

/// What ended a thread by the exception `fault` (whose text is `text`) when it is a
/// fault: "query cycle: <cycle>", "<type>: <what()>" or `text`; none for the engine's
/// cancellation, which is no fault.
std::optional<std::string> fault_identity(const std::exception_ptr &fault, std::string_view text);

/// The error of a worker ended by `panic` when it was cancelled: "The operation was
/// canceled". Any other fault stops the program ("internal error: <identity>", status 2).
kestrine::Error worker_fault(const channel::ThreadPanic &panic);

/// Runs `work` (a callable returning a `kestrine::Result<T>`, moved to the worker
/// thread) beside a reporter fed from `events`; returns the work's result. The reporter
/// is made after the worker starts and released after the join; `events` goes last.
template <class Work>
std::invoke_result_t<Work &>
run_with_reporter(Work work, channel::Receiver<docgen::DocgenEvent> events,
                  ReporterSettings settings, ReporterConsole console = ReporterConsole::detect()) {
  std::unique_ptr<Reporter> reporter;
  auto outcome = channel::scope([&](channel::Scope &scope) {
    auto worker = scope.spawn(std::move(work));
    reporter = std::make_unique<Reporter>(std::move(settings.prefix), settings.length,
                                          settings.show_bar, settings.dry_run, std::move(console));
    report_events(events, *reporter);
    return worker.join();
  });
  reporter.reset();
  if (!outcome)
    return std::unexpected(worker_fault(outcome.error()));
  return std::move(*outcome);
}

} // namespace quillstone::cli
