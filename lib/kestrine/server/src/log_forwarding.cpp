/*
 * Passes log records to the client as trace notifications from a detached thread, through a gate
 * whose mutex guards the connection pointer.
 */
#include "kestrine/server/log_forwarding.h"

#include <thread>

namespace kestrine::server {

json write(const LogTraceParams &params) {
  json out = json::object();
  out["message"] = params.message;
  if (params.verbose)
    out["verbose"] = *params.verbose;
  return out;
}

bool OutgoingGate::send(lsp_transport::Message message) {
  std::lock_guard lock(mu_);
  return connection_ && connection_->send(std::move(message));
}

void OutgoingGate::close() {
  // Taking the lock waits for a send in progress; later sends return false and do not touch the
  // connection.
  std::lock_guard lock(mu_);
  connection_ = nullptr;
}

void start_log_forwarding(channel::Receiver<LogTraceParams> records,
                          std::shared_ptr<OutgoingGate> out) {
  std::thread([records = std::move(records), out = std::move(out)]() mutable {
    // The thread ends when the channel yields no more records or the gate refuses one.
    while (auto record = records.receive()) {
      lsp_transport::Notification notification{std::string(kLogTraceMethod), write(*record)};
      if (!out->send(std::move(notification)))
        break;
    }
  }).detach();
}

} // namespace kestrine::server
