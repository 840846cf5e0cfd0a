#include "quillstone/cli/runner.h"

#include <unistd.h>

#include "kestrine/utils/log.h"

namespace quillstone::cli {

constexpr std::string_view kAbnormalEndText = "Any { .. }";

void report_events(channel::Receiver<docgen::DocgenEvent>& events, Reporter& reporter) {
  while (auto event = events.receive()) reporter.report(std::move(*event));
}

kestrine::Error worker_fault(const channel::ThreadPanic& panic) {
  std::string report = "panicked at <unknown location>:\n" + panic.message + "\n";
  for (std::string_view rest = report; !rest.empty();) {
    ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<size_t>(n));
  }
  kestrine::log::error("quillstone", "panicked at <unknown location>:\n{}", panic.message);
  return kestrine::Error(std::string(kAbnormalEndText));
}

} // namespace quillstone::cli
