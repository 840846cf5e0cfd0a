/*
 * Logs an event at info level, then passes it to the reporter's channel.
 */
#include "quillstone/cli/event_sender.h"

#include "support/log.h"
#include "quillstone/cli/reporter.h"

namespace quillstone::cli {

void EventSender::send(docgen::DocgenEvent event) const {
  if (kestrine::log_enabled(kestrine::Level::Info, kReporterLogTarget)) {
    docgen::ReportLine line = event.report_line();
    kestrine::log::info(kReporterLogTarget, "{}{} {}",
                        dry_run_ && event.is_output_step() ? "(dry-run) " : "", line.label(),
                        line.message);
  }
  // Comes after the logging, so `quiet` hides events from the reporter but not from the log.
  if (quiet_ && !event.is_warning_or_error())
    return;
  channel_.send(std::move(event));
}

} // namespace quillstone::cli
