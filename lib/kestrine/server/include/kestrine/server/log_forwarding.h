// Log records passed to the client as "$/logTrace" notifications, on a thread of their
// own beside the message loop.
//
//   auto [records, source] = channel::unbounded<LogTraceParams>();
//   settings.log_records = std::move(source);          // the loop starts the forwarding
//   records.send({"m", std::nullopt});
//     // the client receives {"jsonrpc":"2.0","method":"$/logTrace","params":{"message":"m"}}
//
// The forwarding ends when every sending end of the record channel is released, or when
// the loop's gate closes (the conversation ended); records still queued then are dropped.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "channel/channel.h"
#include "kestrine/server/json_read.h"
#include "lsp_transport/connection.h"

namespace kestrine::server {

using json_read::json;

inline constexpr std::string_view kLogTraceMethod = "$/logTrace";

/// The LSP LogTraceParams.
struct LogTraceParams {
  std::string message;
  std::optional<std::string> verbose; ///< left out of the JSON when absent
};

json write(const LogTraceParams &params);

/// The loop's sending end as another thread may use it: open while the loop runs. Once
/// closed, `send` never touches the connection again, so the connection may go.
class OutgoingGate {
public:
  explicit OutgoingGate(lsp_transport::Connection &connection) : connection_(&connection) {}
  /// Hands `message` to the transport; false once the gate or the writer has closed.
  bool send(lsp_transport::Message message);
  /// Idempotent; waits for a `send` that is under way.
  void close();

private:
  std::mutex mu_;
  lsp_transport::Connection *connection_; ///< null once closed
};

/// Starts the detached forwarding thread; it owns `records` and shares `out`.
void start_log_forwarding(channel::Receiver<LogTraceParams> records,
                          std::shared_ptr<OutgoingGate> out);

} // namespace kestrine::server
