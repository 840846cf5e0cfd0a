// A JSON-RPC 2.0 endpoint over a pair of pipes to a peer process.
//
//   TJsonRpcConnection conn(read_fd, write_fd);
//   conn.RegisterProtocol(MessageType<TShutdownRequest>());
//   conn.OnCancelRequest = [&](const TRequestId& id) { send "$/cancelRequest" with id };
//   conn.Start();
//   auto task = conn.SendRequestAsync<TVoid, TVoid>(MessageType<TShutdownRequest>(), {}, token);
//   task->GetResult();     // the peer's answer, or its error inside an EAggregateException
//   conn.Close();
//
// Every request is a task that completes when its response is read; its token reaching
// cancellation calls `OnCancelRequest` and the task goes on waiting for the answer. There
// is no time-out: a request ends with its response or "Pipe closed.". A reader thread
// unframes, parses and decodes what the peer sends (a framing fault is logged and reading
// goes on; a body that is not a JSON object gets the parse-error reply), and a dispatcher
// thread runs the handlers of the peer's requests and notifications one at a time, and
// hands each response to its request in the order the peer sent them (so a handler must
// not wait for a response of this connection: it would wait behind itself). Writing to a
// peer that is gone fails the request; it never ends the process, and `Close` gives up a
// write that a peer who does not read keeps waiting.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "corvane/json/type_info.h"
#include "corvane/jsonrpc/messages.h"
#include "corvane/jsonrpc/protocols.h"
#include "corvane/threading/cancellation.h"
#include "corvane/threading/guarded_callback.h"
#include "corvane/threading/task.h"

namespace corvane::jsonrpc {

using threading::ITask;
using threading::TCancellationToken;

using TRequestHandler =
    std::function<void(Value &result, const Value &params, const TCancellationToken &token)>;
using TNotificationHandler =
    std::function<void(const Value &params, const TCancellationToken &token)>;
class TJsonRpcConnection;
/// The connection's hooks: callbacks the owner may set, replace or clear at any time
/// (`threading::TGuardedCallback`).
using TCancelRequestEvent = threading::TGuardedCallback<void(const TRequestId &id)>;
using TBeforeSendEvent = threading::TGuardedCallback<void(TJsonRpcConnection &sender)>;
/// True, with the id, when `message` is the peer's cancellation notice.
using TIsCancelRequestMessageEvent =
    threading::TGuardedCallback<bool(const TJsonRpcMessage &message, TRequestId &id)>;

class TServerProcess;

namespace detail {
struct ConnectionState;
}

class TJsonRpcConnection {
public:
  /// Over the read end and the write end of two pipes, which the connection owns and
  /// closes. Open; the threads start with `Start`.
  TJsonRpcConnection(int read_fd, int write_fd);
  /// Clears the hooks (waiting for their calls on other threads to end) and closes the
  /// connection; tasks still running end with "Pipe closed." and call no hook.
  ~TJsonRpcConnection();
  TJsonRpcConnection(const TJsonRpcConnection &) = delete;
  TJsonRpcConnection &operator=(const TJsonRpcConnection &) = delete;

  /// Starts the reader and the dispatcher. Register protocols and handlers before.
  void Start();

  /// Adds `type` under its method name, replacing one of the same name (ASCII letters
  /// fold). Null raises `EArgumentNilException` "aType", an empty name
  /// `EArgumentException` "aType.Method is empty".
  void RegisterProtocol(TRequestOrNotificationClass type);
  void RegisterProtocols(const TMessageProtocols &protocols);
  /// Handlers of the peer's requests and notifications, by method name.
  void RegisterRequestHandler(std::string_view method, TRequestHandler handler);
  void RegisterNotificationHandler(std::string_view method, TNotificationHandler handler);

  /// Sends a request and completes with its result. A type not registered raises
  /// `EArgumentException` "No contract for the method: \"%s\"" here and sends nothing.
  /// The token does not cancel the task: its cancellation calls `OnCancelRequest` once,
  /// even when it was cancelled before the request was written.
  std::shared_ptr<ITask<Value>> SendRequestAsync(TRequestOrNotificationClass type, Value params,
                                                 const TCancellationToken &token = {});

  /// The typed form: a task with the caller's token (cancelled already, nothing is sent)
  /// over the untyped one, its result converted to `R` ("Invalid cast: %s to %s." when it
  /// is of another type; an empty result is `R{}`).
  template <class P, class R>
  std::shared_ptr<ITask<R>> SendRequestAsync(TRequestOrNotificationClass type, P params,
                                             const TCancellationToken &token = {}) {
    BeforeSend(*state_);
    Value wrapped = Value::From(std::move(params));
    auto task = threading::TTask<R>::Create(
        [state = state_, type, wrapped, token]() -> R {
          Value result;
          // Held until the error is copied: the inner task's thread, which may free the
          // error last, then follows this thread's reading of it.
          std::shared_ptr<ITask<Value>> inner = SendRequest(state, type, wrapped, token);
          try {
            result = inner->GetResult();
          } catch (const threading::EAggregateException &e) {
            RethrowInner(e); // the caller's aggregate holds the peer's error itself
          }
          if (result.IsEmpty())
            return R{};
          CheckResultType(result, json::serialization::TypeOf<R>());
          return result.template As<R>();
        },
        token);
    task->Start();
    return task;
  }

  /// Sends a notification; the task completes once it is written or failed to be
  /// ("Send notification failed" is logged; a closed pipe closes the connection's
  /// requests). The method is not looked up.
  std::shared_ptr<ITask<Value>> SendNotificationAsync(TRequestOrNotificationClass type,
                                                      Value params);

  /// Ends waiting and later requests with "Pipe closed.", closes the pipes and waits for
  /// the threads to end (on the main thread serving its calls, so a handler that invokes
  /// the main thread ends). A second call does nothing.
  void Close();

  /// The process at the other end of the pipes when a connection factory started one;
  /// null for any other peer. Its owner may bound waits for it and end it.
  const std::shared_ptr<TServerProcess> &Process() const { return process_; }
  void SetProcess(std::shared_ptr<TServerProcess> process) { process_ = std::move(process); }

private:
  static void BeforeSend(detail::ConnectionState &state);
  static std::shared_ptr<ITask<Value>>
  SendRequest(const std::shared_ptr<detail::ConnectionState> &state,
              TRequestOrNotificationClass type, Value params, const TCancellationToken &token);
  [[noreturn]] static void RethrowInner(const threading::EAggregateException &error);
  static void CheckResultType(const Value &result, const json::serialization::TypeInfo &type);

  std::shared_ptr<detail::ConnectionState> state_;
  std::shared_ptr<TServerProcess> process_;

public:
  /// Hooks of the owner. `OnBeforeSend` is called on the sending thread before every
  /// send, `OnCancelRequest` on the request's task thread, `OnIsCancelRequestMessage` on
  /// the reader thread. Clearing one (`= nullptr`) returns once its calls on other threads
  /// have ended, so the owner may go away after it.
  TCancelRequestEvent &OnCancelRequest;
  TBeforeSendEvent &OnBeforeSend;
  TIsCancelRequestMessageEvent &OnIsCancelRequestMessage;
};

} // namespace corvane::jsonrpc
