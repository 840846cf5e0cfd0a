// A language-server connection over two byte streams (standard input and output): a
// reader thread that unframes and parses incoming messages, a writer thread that frames
// outgoing ones, and the queues between them and the caller.
//
//   auto conn = Connection::stdio();          // standard output now holds frames only
//   while (auto m = conn.receive()) {
//     if (auto* r = std::get_if<Request>(&*m)) conn.send(Response::ok(r->id, nullptr));
//   }
//   conn.close();                             // the last response is written before this returns
//
// The reader stops after it has passed on an "exit" notification, at the end of input,
// or at a framing fault (logged, and kept as `input_error`). A body that is not JSON, or
// JSON that is no message, is answered by the transport itself with -32700 or -32600 and
// reading goes on; so is a body nested deeper than `kMaxJsonDepth`. Every message is logged at
// trace level under `kLogTarget`.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "lsp_transport/message.h"

namespace lsp_transport {

inline constexpr std::string_view kLogTarget = "lsp_transport::stdio";
/// Deepest nesting of arrays and objects accepted in a message; deeper bodies are
/// answered with -32700 before they are parsed (the JSON library recurses).
inline constexpr size_t kMaxJsonDepth = 256;
/// How many cancelled request ids the connection remembers for `cancel_requested`.
inline constexpr size_t kRememberedCancels = 64;

/// Whether the JSON text `body` nests arrays and objects at most `limit` deep; strings
/// are passed over. Does not allocate.
bool nesting_within(std::string_view body, size_t limit);

namespace detail {
struct ConnectionState;
}

/// What `receive_until` found.
enum class ReceiveStatus : uint8_t { Message, Closed, TimedOut };

class Connection {
public:
  /// A connection on standard input and output. Standard output is first duplicated for
  /// the writer and then pointed at standard error, so that stray writes to it cannot
  /// corrupt the stream of frames.
  static Connection stdio();
  /// A connection on the given descriptors; they are not closed by the connection.
  static Connection open(int in_fd, int out_fd);

  Connection(Connection &&) noexcept;
  Connection &operator=(Connection &&) noexcept;
  ~Connection();

  /// Queues a message for the writer. False once the writer has stopped (the output is
  /// closed or `close` ran). Safe from any thread.
  bool send(Message message);
  /// The next incoming message; none once the input has ended.
  std::optional<Message> receive();
  /// The same with a time limit.
  ReceiveStatus receive_until(std::chrono::steady_clock::time_point deadline,
                              std::optional<Message> &out);
  /// Why the input ended, when it ended by a fault rather than at its end or after "exit".
  std::optional<std::string> input_error() const;
  /// Whether a "$/cancelRequest" naming `id` has been read (the notification is still
  /// passed on). Remembers the last `kRememberedCancels` ids. Safe from any thread, so a
  /// request that runs can poll it.
  bool cancel_requested(const RequestId &id) const;

  /// Writes every queued message, stops and joins the writer, and lets the reader go (it
  /// is joined when it has already stopped, otherwise left to end with the process).
  /// Idempotent.
  void close();

private:
  explicit Connection(std::shared_ptr<detail::ConnectionState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::ConnectionState> state_;
};

} // namespace lsp_transport
