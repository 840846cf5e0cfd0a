// The process entry of `quillstone`: legacy form or command line, logging, dispatch,
// the report of a failed subcommand and the exit status.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "channel/scope.h"
#include "kestrine/utils/fatal.h"
#include "kestrine/utils/log.h"
#include "kestrine/utils/write_all.h"
#include "quillstone/cli/error_report.h"
#include "quillstone/cli/legacy_args.h"
#include "quillstone/cli/logging.h"
#include "quillstone/cli/parse.h"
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

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  std::optional<Args> args = parse_legacy_args(arguments);
  if (!args) {
    auto parsed = parse_args(arguments, HelpColors{help_colors_enabled(1), help_colors_enabled(2)});
    if (auto* exit = std::get_if<ParseExit>(&parsed)) {
      (void)kestrine::write_all(1, exit->out);
      (void)kestrine::write_all(2, exit->err);
      return exit->status;
    }
    args = std::get<Args>(std::move(parsed));
  }

  std::set_terminate(on_internal_fault);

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
  if (*guard) (*guard)->release();

  if (!result) {
    (void)kestrine::write_all(2, "Error: " + report + "\n");
    return 1;
  }
  return 0;
}
