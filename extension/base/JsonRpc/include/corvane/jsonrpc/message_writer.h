// Writing messages as Content-Length frames to the write end of a pipe.
//
//   TMessageWriter writer(fd, codec);
//   writer.Write(notification);   // "Content-Length: 38\r\n\r\n{"jsonrpc":"2.0",...}"
//
// Each frame, header and body, is one uninterrupted write among the writers of any
// thread. A failed write raises `EOSError` with its errno (EPIPE for a peer that is gone,
// EBADF once closed or interrupted); what was written before stays written. A write that
// waits for a peer who does not read can be stopped from another thread (`Interrupt`).
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "corvane/jsonrpc/message_serializer.h"

namespace corvane::jsonrpc {

class TMessageWriter {
public:
  /// Over `fd`, which the writer owns from now on (and makes non-blocking: writes wait
  /// in `poll`); `codec` is shared and outlives it.
  TMessageWriter(int fd, TJsonRpcMessageSerializer &codec);
  ~TMessageWriter();
  TMessageWriter(const TMessageWriter &) = delete;
  TMessageWriter &operator=(const TMessageWriter &) = delete;

  /// Encodes and sends `message`. An encoding error is logged ("Serialization error: %s")
  /// and raised again. At Trace the body is logged, with every "envVars" value hidden.
  void Write(const TJsonRpcMessage &message);
  /// Frames and sends `bytes`, which are JSON already.
  void WriteRaw(std::string_view bytes);
  /// Makes a write that waits for room in the pipe, and every later one that would wait,
  /// raise EBADF at once. Safe from any thread.
  void Interrupt();
  /// Closes the handle and marks it closed; a second call does nothing. Waits for a write
  /// in progress (`Interrupt` first ends one that waits for the peer).
  void Close();

private:
  void SendFrame(std::string_view body);
  // 0, or the errno of the write that failed.
  int WriteAll(std::string_view bytes);

  std::mutex mu_;
  int fd_;
  int wake_fd_; // eventfd written by `Interrupt`
  TJsonRpcMessageSerializer &codec_;
  std::string buffer_; // the frame being sent, reused
};

/// `body` with each value under an "envVars" member replaced by "***", for logs. A body
/// that is not JSON comes back as it is.
std::string HideEnvironmentValues(std::string_view body);

} // namespace corvane::jsonrpc
