// The process entry of `quillstone`: legacy form or command line, logging, dispatch,
// the report of a failed subcommand and the exit status.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <variant>
#include <vector>

#if QS_MIMALLOC
#include <mimalloc.h>
#endif

#include "channel/scope.h"
#include "support/fatal.h"
#include "support/log.h"
#include "support/write_all.h"
#include "quillstone/cli/error_report.h"
#include "quillstone/cli/legacy_args.h"
#include "quillstone/cli/logging.h"
#include "quillstone/cli/parse.h"
#include "quillstone/cli/process_end.h"
#include "quillstone/cli/run.h"
#include "quillstone/cli/runner.h"
#include "quillstone/cli/terminal.h"

namespace {

using namespace quillstone::cli;

// An exception nobody caught is an internal fault: one line naming it (logged, with the
// queued log lines written out) and status 2.
[[noreturn]] void on_internal_fault() {
  std::string identity = "terminate called without an active exception";
  if (std::exception_ptr fault = std::current_exception()) {
    std::string text;
    try {
      std::rethrow_exception(fault);
    } catch (...) {
      text = channel::detail::current_exception_text();
    }
    identity = fault_identity(fault, text).value_or("an uncaught cancellation of the query engine");
  }
  kestrine::fatal_fault(identity);
}

// `check` and `build` fill their working set once, from every worker thread, and keep it to
// the end: each first touch of a 4 KiB page is a fault, which costs microseconds on a
// virtual machine and does not scale over threads. Their heap is asked for in 2 MiB pages
// where the system has them (transparent huge pages), and from the first segment of each
// thread on. The server keeps the allocator's defaults: it runs for days and gives memory
// back.
void tune_allocator() {
#if QS_MIMALLOC
  mi_option_enable(mi_option_large_os_pages);
  mi_option_set(mi_option_eager_commit_delay, 0);
#endif
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  std::optional<Args> args = parse_legacy_args(arguments);
  if (!args) {
    auto parsed = parse_args(arguments, HelpColors{help_colors_enabled(1), help_colors_enabled(2)});
    if (auto *exit = std::get_if<ParseExit>(&parsed)) {
      (void)kestrine::write_all(1, exit->out);
      (void)kestrine::write_all(2, exit->err);
      return exit->status;
    }
    args = std::get<Args>(std::move(parsed));
  }

  std::set_terminate(on_internal_fault);
  if (std::holds_alternative<CheckCmd>(args->command) ||
      std::holds_alternative<BuildCmd>(args->command)) {
    tune_allocator();
    set_process_ends_with_command(true);
  }

  auto guard = init_logging(*args);
  if (!guard) {
    (void)kestrine::write_all(2, guard.error().display() + "\n");
    return 1;
  }

  auto result = run(std::move(*args));
  std::string report;
  if (!result) {
    report = format_error_report(result.error());
    kestrine::log::debug("quillstone", "{}", report);
  }
  if (*guard)
    (*guard)->release();

  if (!result) {
    (void)kestrine::write_all(2, "Error: " + report + "\n");
    return 1;
  }
  return 0;
}
