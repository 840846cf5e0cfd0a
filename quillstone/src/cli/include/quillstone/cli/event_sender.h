// The sending end of a run's events: logs each one and forwards it to the reporter.
//
//   auto [tx, rx] = channel::unbounded<docgen::DocgenEvent>();
//   EventSender events(std::move(tx), /*dry_run=*/false, /*quiet=*/true);
//   events.send(DocgenEvent::Parsing{...});   // logged at info; not forwarded (quiet)
//   events.send(DocgenEvent::Warning{...});   // logged and forwarded
//
// Every event becomes an info record of target `quillstone::cli::reporter` ("Parsing
// AcmeCore (...)", "(dry-run) Compiling HTML documentation"); the console shows it only
// from `-v` on. `send` may be called from several threads at once and never waits.
#pragma once

#include "channel/channel.h"
#include "quillstone/docgen/docgen_event.h"

namespace quillstone::cli {

class EventSender {
public:
  EventSender(channel::Sender<docgen::DocgenEvent> channel, bool dry_run, bool quiet)
      : channel_(std::move(channel)), dry_run_(dry_run), quiet_(quiet) {}

  /// Logs the event, then forwards it unless `quiet` is set and it is neither a warning
  /// nor an error. An event the receiver is gone for is dropped silently.
  void send(docgen::DocgenEvent event) const;

  /// Releases the channel end now (the receiver's loop ends with the last sender);
  /// later events are only logged.
  void release() { channel_.release(); }

private:
  channel::Sender<docgen::DocgenEvent> channel_;
  bool dry_run_;
  bool quiet_;
};

} // namespace quillstone::cli
