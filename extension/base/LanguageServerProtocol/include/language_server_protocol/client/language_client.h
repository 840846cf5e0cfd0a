// The language client: a JSON-RPC connection to a server with the protocol's life cycle
// on it (`initialize`, `initialized`, `shutdown`, `exit`) and cancellations passed on.
//
//   auto client = launcher->Launch({quillstone, "server", "-v"});
//   client->Connection().RegisterProtocol(...);   // the owner's own request types
//   client->StartListening();
//   TInitializeResult r = client->Initialize(params, TCancellationToken());
//   client->Initialized();
//   ...
//   client->Shutdown();                            // main thread
//   client->Exit();                                // main thread
//
// No wait is without a bound: a server that does not answer `initialize` within 30 s or
// `shutdown` within 5 s is ended (SIGKILL to its process group), and a server that has not
// ended 5 s after the connection closed is ended the same way, so a hung server never
// freezes the IDE and none is left behind unreaped. The main thread serves its queued calls
// while it waits.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "corvane/jsonrpc/connection.h"
#include "corvane/jsonrpc/messages.h"
#include "language_server_protocol/messages/initialize_records.h"

namespace language_server_protocol::client {

using corvane::jsonrpc::TJsonRpcConnection;
using corvane::threading::TCancellationToken;

/// How long `Initialize` waits for the answer before the server is ended.
inline constexpr std::chrono::milliseconds kInitializeTimeout{30000};
/// How long `Shutdown` waits for the answer, `Exit` for the notification to be written,
/// and the client for the server to end once the connection is closed.
inline constexpr std::chrono::milliseconds kShutdownTimeout{5000};
/// How long `Exit` waits after writing "exit" before it closes the connection.
inline constexpr std::chrono::milliseconds kExitGrace{100};

/// A server that did not answer within its bound; the server has been ended.
class ELanguageServerNotResponding : public corvane::jsonrpc::EJsonRpcException {
public:
  using EJsonRpcException::EJsonRpcException;
};

/// The bounds of one client's waits (tests give shorter ones).
struct TLanguageClientTimeouts {
  std::chrono::milliseconds Initialize = kInitializeTimeout;
  std::chrono::milliseconds Shutdown = kShutdownTimeout;
};

class TLanguageClient {
public:
  /// Takes `connection` (null raises `EArgumentNilException` "connection"), registers the
  /// message types of `TLanguageServerProtocols` on it and installs the cancel hook: a
  /// pending request whose token fires sends "$/cancelRequest" {id} without waiting for it
  /// to be written.
  explicit TLanguageClient(std::unique_ptr<TJsonRpcConnection> connection,
                           TLanguageClientTimeouts timeouts = {});
  /// Closes the connection; a server still running 5 s later is ended. Then frees the
  /// connection.
  ~TLanguageClient();
  TLanguageClient(const TLanguageClient &) = delete;
  TLanguageClient &operator=(const TLanguageClient &) = delete;

  /// The connection, for the owner's own request types and messages.
  TJsonRpcConnection &Connection() { return *connection_; }

  /// Starts the connection's reader and dispatcher.
  void StartListening();

  /// Sends "initialize" and blocks the calling thread (serving nothing) until the answer
  /// has been read. A failed or cancelled request raises the task's `EAggregateException`;
  /// no answer within the bound ends the server and raises `ELanguageServerNotResponding`
  /// "The language server did not answer initialize within 30 s and was stopped.".
  messages::TInitializeResult Initialize(const messages::TInitializeParams &params,
                                         const TCancellationToken &token);
  /// Sends "initialized" {} and blocks until it has been written.
  void Initialized();
  /// Main thread only ("MainThread"). Sends "shutdown" and waits for the answer, serving
  /// the main thread's calls; an error answer or a closed pipe ends the wait and is not
  /// raised. No answer within the bound ends the server.
  void Shutdown();
  /// Main thread only. Sends "exit", waits until it has been written, then 100 ms more,
  /// closes the connection and waits for the server to end (ending it after the bound),
  /// serving the main thread's calls all along.
  void Exit();

private:
  // Ends the server now when there is one, else closes the connection; the waits on the
  // connection then end.
  void EndServer();
  // On the main thread, serving its calls: waits up to the bound for the server to end
  // by itself, then ends it.
  void AwaitServerEnd();

  // What the cancel hook sends through: cleared before the connection goes, so a hook
  // that runs late sends nothing.
  struct CancelSender {
    std::mutex Mu;
    TJsonRpcConnection *Connection = nullptr;
  };

  std::unique_ptr<TJsonRpcConnection> connection_;
  std::shared_ptr<CancelSender> cancel_sender_;
  TLanguageClientTimeouts timeouts_;
};

} // namespace language_server_protocol::client
