/*
 * Feeds a worker's events to a reporter, and turns a panic from a worker thread into either the
 * ordinary canceled error or a fatal fault.
 */
#include "quillstone/cli/runner.h"

#include <fmt/format.h>

#include "kestrine/incr/unwind.h"
#include "support/fatal.h"
#include "quillstone/docgen/canceled.h"

namespace quillstone::cli {

void report_events(channel::Receiver<docgen::DocgenEvent> &events, Reporter &reporter) {
  while (auto event = events.receive())
    reporter.report(std::move(*event));
}

// Returns nullopt for a cancellation; without an exception, or with one not derived from
// std::exception, it falls back to the given text.
std::optional<std::string> fault_identity(const std::exception_ptr &fault, std::string_view text) {
  if (!fault)
    return std::string(text);
  try {
    std::rethrow_exception(fault);
  } catch (const kestrine::incr::Cancelled &) {
    return std::nullopt;
  } catch (const kestrine::incr::Cycle &cycle) {
    return fmt::format("query cycle: {}", cycle);
  } catch (const std::exception &e) {
    return fmt::format("{}: {}", channel::detail::current_exception_type(), e.what());
  } catch (...) {
    return std::string(text);
  }
}

kestrine::Error worker_fault(const channel::ThreadPanic &panic) {
  std::optional<std::string> identity = fault_identity(panic.exception, panic.message);
  if (!identity)
    return docgen::canceled();
  // Control must not come back from this call, since no Error is returned on this path.
  kestrine::fatal_fault(*identity);
}

} // namespace quillstone::cli
