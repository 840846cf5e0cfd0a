// Ctrl-C asks the running job to stop instead of ending the process.
//
//   InterruptFlag flag;
//   install_interrupt_handler(flag);
//   ... while (!flag.is_set()) do_one_unit();   // after Ctrl-C the job winds down
//
// SIGINT (Ctrl-C), SIGQUIT (Ctrl-Break), SIGHUP (console closed) and SIGTERM (log-off,
// shutdown) are caught. The signal handler only posts a semaphore; a thread of its own
// waits on it and sets the flag. One handler per process: `build` and `check` install it.
#pragma once

#include "quillstone/docgen/interrupt_flag.h"

namespace quillstone::cli {

/// The flag the handler sets (shared with the generator, which reads it).
using docgen::InterruptFlag;

inline constexpr const char *kInterruptLogTarget = "quillstone::cli";

/// Installs the handler for the life of the process; later signals set `flag`. When the
/// handler cannot be installed (already installed in this process, or the system refuses)
/// an error event is logged and the run goes on without interrupt handling.
void install_interrupt_handler(InterruptFlag flag);

} // namespace quillstone::cli
