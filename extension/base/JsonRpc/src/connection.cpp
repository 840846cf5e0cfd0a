/*
 * Runs one JSON-RPC connection over a pair of pipes, in both directions. A reader thread turns
 * frames into messages and queues them, and a dispatcher thread takes them one at a time, running
 * handlers for what the peer asks and matching responses to requests by id. Outgoing messages are
 * written by a task per message; a request's task then waits until its response, or the close of
 * the connection, wakes it. Threads and tasks share one state object, which they keep alive
 * themselves. Protocols and handlers are registered first, then the threads are started; closing
 * wakes the waiting requests before it waits for the threads.
 */
#include "corvane/jsonrpc/connection.h"

#include <thread>
#include <unordered_map>

#include <fmt/format.h>

#include "channel/channel.h"
#include "corvane/json/serializer.h"
#include "corvane/jsonrpc/message_reader.h"
#include "corvane/jsonrpc/message_serializer.h"
#include "corvane/jsonrpc/message_writer.h"
#include "corvane/log/log.h"
#include "corvane/threading/main_thread.h"
#include "corvane/threading/thread_registry.h"

namespace corvane::jsonrpc {

using log::category::JsonRpc;
using threading::TCancellationTokenSource;
using threading::TEvent;
using threading::TManualResetEvent;
using threading::TTask;

namespace detail {

// One request waiting for its response. Whoever takes it out of the pending table sets
// its outcome, once.
struct PendingRequest {
  // Set after `response` or `error` is filled in. The task reads those two without a lock, so
  // neither may be touched once this is set.
  TManualResetEvent done{false};
  std::unique_ptr<TResponseMessage> response; // set before `done`
  std::exception_ptr error;                   // or this: its response could not be read
};

// What the reader hands the dispatcher: a message, or a response of `failed_id` that could
// not be read (`message` null).
struct Incoming {
  std::unique_ptr<TJsonRpcMessage> message;
  TRequestId failed_id;
  std::exception_ptr error;
};

// Held by shared pointer from the connection, both threads and every send task, so a task still
// running after the connection is destroyed finds its tables and events intact.
struct ConnectionState {
  ConnectionState(int read_fd, int write_fd)
      : codec(methods), reader(read_fd), writer(write_fd, codec) {
    auto [tx, rx] = channel::unbounded<Incoming>();
    incoming_tx.emplace(std::move(tx));
    incoming_rx.emplace(std::move(rx));
  }

  // Declaration order matters here: `codec` is built from `methods`, and `writer` keeps a
  // reference to `codec`, so each must exist before the next and be destroyed after it.
  TMethodTable methods;
  TMethodMap<TRequestHandler> request_handlers;
  TMethodMap<TNotificationHandler> notification_handlers;
  TJsonRpcMessageSerializer codec;
  TMessageReader reader;
  TMessageWriter writer;
  // The incoming queue: the reader sends, the dispatcher receives.
  std::optional<channel::Sender<Incoming>> incoming_tx;
  // Both ends are optionals because the constructor fills them in its body, and because the reader
  // thread has to destroy the sender to end the queue.
  std::optional<channel::Receiver<Incoming>> incoming_rx;

  std::mutex mu; // guards `pending` and `incoming_cancels`
  // Requests we sent, by our own id. An entry leaves through `TakePending` when its response
  // comes, or through the task's `Forget` when the task ends without one.
  std::unordered_map<TRequestId, std::shared_ptr<PendingRequest>> pending;
  // Requests of the peer whose handler is running, by the peer's id. The table is separate from
  // `pending` because both sides number their requests themselves: an id "1" can exist in each
  // direction at once.
  std::unordered_map<TRequestId, std::shared_ptr<threading::ICancellationTokenSource>>
      incoming_cancels;

  // Wakes the requests that wait for a response. It is not the opposite of `open`: a broken pipe
  // sets it while `open` stays true, and only `Close` clears `open`.
  TManualResetEvent closed{false};
  TManualResetEvent reader_ended{false};
  TManualResetEvent dispatcher_ended{false};
  // Lets `Close` recognise that it runs on one of these two threads, which must not wait for
  // itself.
  std::atomic<std::thread::id> reader_thread{}, dispatcher_thread{};
  std::atomic<int32_t> request_counter{0};
  std::atomic<bool> open{true};
  std::atomic<bool> started{false};
  std::atomic<TJsonRpcConnection *> owner{nullptr};

  TCancelRequestEvent on_cancel_request;
  TBeforeSendEvent on_before_send;
  TIsCancelRequestMessageEvent on_is_cancel_request_message;

  void Listen();
  void Dispatch();
  void Handle(Incoming &item);
  void HandleRequest(const TRequestMessage &request);
  void HandleNotification(const TNotificationMessage &notification);
  void StoreResponse(std::unique_ptr<TResponseMessage> response);
  void FailPending(const TRequestId &id, std::exception_ptr error);
  std::shared_ptr<PendingRequest> TakePending(const TRequestId &id);
  void ReplyParseError();
  void Close();
};

namespace {

// Rethrows the error to find its type, so `error` must not be null. Anything but an `EOSError`
// counts as not closed.
bool IsClosedError(const std::exception_ptr &error) {
  try {
    std::rethrow_exception(error);
  } catch (const EOSError &e) {
    return IsPipeClosedError(e.ErrorCode());
  } catch (...) {
    return false;
  }
}

// A type's name without its namespaces, as messages show it ("EArgumentException").
std::string ShortName(std::string name) {
  // The search starts at the first '<' and goes backwards, so the namespaces of template arguments
  // are left alone: "a::B<c::D>" gives "B<c::D>". Without a '<' the whole name is searched.
  size_t colon = name.rfind("::", name.find('<'));
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string ShortClassName(const std::exception &e) {
  return ShortName(json::serialization::detail::ReadableTypeName(typeid(e)));
}

// Waits for `event`; on the main thread serving its calls.
void WaitServing(TEvent &event) {
  TEvent *events[] = {&event};
  threading::WaitForAnyServing(events);
}

} // namespace

// Sends the fixed reply as raw bytes, since there is no message to encode. A failed write is only
// logged, so the reader goes on reading.
void ConnectionState::ReplyParseError() {
  try {
    writer.WriteRaw(kParseErrorReply);
  } catch (const Exception &e) {
    log::LogError(JsonRpc, "Listen error: {}", e.Message());
  }
}

// Finds and removes under one lock, so of two responses with the same id only the first gets the
// request. Null means the id is unknown, already answered or given up by its task.
std::shared_ptr<PendingRequest> ConnectionState::TakePending(const TRequestId &id) {
  std::lock_guard lock(mu);
  auto found = pending.find(id);
  if (found == pending.end())
    return nullptr;
  std::shared_ptr<PendingRequest> waiting = std::move(found->second);
  pending.erase(found);
  return waiting;
}

void ConnectionState::FailPending(const TRequestId &id, std::exception_ptr error) {
  std::shared_ptr<PendingRequest> waiting = TakePending(id);
  if (!waiting)
    return; // answered already: this was a second response
  waiting->error = std::move(error);
  waiting->done.SetEvent();
}

void ConnectionState::Listen() {
  THeaderList headers;
  while (open.load()) {
    try {
      std::optional<std::string> read = reader.ReadMessage(headers);
      // No message this time; the loop condition looks at `open` again before the next read.
      if (!read)
        continue;
      const std::string &body = *read;
      nlohmann::ordered_json json;
      try {
        json = json::serialization::ParseJson(body);
      } catch (const Exception &) {
        ReplyParseError();
        log::LogErrorEx(JsonRpc, std::current_exception(), "Parse error.");
        continue;
      }
      log::LogDebug(JsonRpc, "{}", HideEnvironmentValues(body));
      // Valid JSON that is not an object, such as a batch array, is answered like a parse error.
      if (!json.is_object()) {
        ReplyParseError();
        continue;
      }
      std::unique_ptr<TJsonRpcMessage> message;
      try {
        message = codec.Read(&json);
      } catch (const Exception &) {
        log::LogErrorEx(JsonRpc, std::current_exception(), "Deserialize message error.");
        // A response that was ours and could not be read ends its request, in turn after
        // the responses before it: a second response to a request answered by one of them
        // is dropped there.
        auto id = json.find("id");
        if (id != json.end() && !json.contains("method"))
          if (auto usable = TJsonRpcMessageSerializer::UsableId(*id))
            incoming_tx->send(Incoming{nullptr, *usable, std::current_exception()});
        continue;
      }
      TRequestId cancel_id;
      // Cancellation is handled here and not queued: the dispatcher is busy running the very
      // handler to be cancelled, and would reach a queued message only after that handler had
      // returned.
      if (on_is_cancel_request_message(*message, cancel_id)) {
        log::LogDebug(JsonRpc, "Received cancel request. id: {}", cancel_id);
        std::shared_ptr<threading::ICancellationTokenSource> source;
        {
          // The source is copied under the lock and cancelled outside it. The copy keeps it alive
          // if `HandleRequest` erases its entry meanwhile, and whatever the cancellation sets off
          // does not run with `mu` held.
          std::lock_guard lock(mu);
          auto found = incoming_cancels.find(cancel_id);
          if (found != incoming_cancels.end())
            source = found->second;
        }
        if (source)
          source->Cancel();
        continue;
      }
      incoming_tx->send(Incoming{std::move(message), {}, nullptr});
    } catch (const EOSError &e) {
      if (IsPipeClosedError(e.ErrorCode())) {
        // Nothing more can arrive, so every waiting request ends with "Pipe closed.". Other errors
        // are logged and the loop reads on.
        closed.SetEvent();
        break;
      }
      log::LogError(JsonRpc, "Listen error: {}", e.Message());
    } catch (const std::exception &e) {
      log::LogError(JsonRpc, "Listen error: {}", e.what());
    } catch (...) {
      log::LogError(JsonRpc, "Listen error: {}", ExceptionText(std::current_exception()));
    }
  }
}

void ConnectionState::Dispatch() {
  while (auto item = incoming_rx->receive()) {
    // After `Close` the messages still queued are dropped. When the peer merely ended the pipe,
    // `open` is still true and they are handled to the last one.
    if (!open.load())
      break;
    // An exception that escapes from one message must not end the thread, or later responses would
    // reach nobody.
    try {
      Handle(*item);
    } catch (...) {
      log::LogErrorEx(JsonRpc, std::current_exception(), "Dispatch error.");
    }
  }
}

void ConnectionState::Handle(Incoming &item) {
  if (!item.message) {
    FailPending(item.failed_id, std::move(item.error));
    return;
  }
  log::LogTrace(JsonRpc, "Handle Message {}", item.message->ClassName());
  if (auto *request = dynamic_cast<TRequestMessage *>(item.message.get()))
    HandleRequest(*request);
  else if (auto *notification = dynamic_cast<TNotificationMessage *>(item.message.get()))
    HandleNotification(*notification);
  else
    StoreResponse(
        std::unique_ptr<TResponseMessage>(static_cast<TResponseMessage *>(item.message.release())));
}

// Runs the handler on the dispatcher thread and answers before the next message is taken. Nothing
// else in the queue moves while the handler runs, responses to our own requests included.
void ConnectionState::HandleRequest(const TRequestMessage &request) {
  TResponseMessage response;
  const TRequestHandler *handler = request_handlers.Find(request.Method);
  if (!handler) {
    response = CreateErrorResponse(
        request.Id, kMethodNotFoundCode,
        fmt::format("The method \"{}\" does not exist / is not available.", request.Method));
  } else {
    auto source = TCancellationTokenSource::Create();
    {
      std::lock_guard lock(mu);
      incoming_cancels[request.Id] = source;
    }
    try {
      Value result;
      (*handler)(result, request.Params, source->GetToken());
      // A handler that ignored the token and returned normally is still answered as cancelled
      // (-32800), and its result is discarded.
      if (source->IsCancellationRequested())
        throw threading::EOperationCanceled("Operation canceled");
      response.Id = request.Id;
      response.Result = std::move(result);
    } catch (const threading::EOperationCanceled &) {
      response = CreateErrorResponse(request.Id, kRequestCancelledCode, "Operation canceled");
    } catch (const EJsonRpcResponseError &e) {
      // A handler picks its own error reply by throwing this type: code, message and data go to
      // the peer unchanged.
      response = CreateErrorResponse(request.Id, e.ErrorCode(), e.Message(), e.Data());
    } catch (const std::exception &e) {
      log::LogErrorEx(JsonRpc, std::current_exception(), "Request handler \"{}\" exception.",
                      request.Method);
      // The peer gets the type's short name and the text under code -32603:
      // std::runtime_error("boom") is reported as "runtime_error: boom".
      response = CreateErrorResponse(request.Id, kInternalErrorCode,
                                     fmt::format("{}: {}", ShortClassName(e), e.what()));
    } catch (...) {
      log::LogErrorEx(JsonRpc, std::current_exception(), "Request handler \"{}\" exception.",
                      request.Method);
      response = CreateErrorResponse(request.Id, kInternalErrorCode,
                                     ExceptionText(std::current_exception()));
    }
    // Taken only after the handler is done, and released at the end of this block, so the write
    // below, which may wait for the peer, does not hold up threads that need `mu`.
    std::lock_guard lock(mu);
    incoming_cancels.erase(request.Id);
  }
  try {
    writer.Write(response);
  } catch (...) {
    log::LogErrorEx(JsonRpc, std::current_exception(), "Listen error: {}",
                    ExceptionText(std::current_exception()));
  }
}

void ConnectionState::HandleNotification(const TNotificationMessage &notification) {
  const TNotificationHandler *handler = notification_handlers.Find(notification.Method);
  if (!handler) {
    // JSON-RPC has no reply to a notification, so an unknown method or a failing handler shows up
    // only in the log.
    log::LogError(JsonRpc, "Notification method \"{}\" not found.", notification.Method);
    return;
  }
  try {
    (*handler)(notification.Params, TCancellationToken());
  } catch (...) {
    log::LogErrorEx(JsonRpc, std::current_exception(), "Notification \"{}\" handler error",
                    notification.Method);
  }
}

void ConnectionState::StoreResponse(std::unique_ptr<TResponseMessage> response) {
  if (!response->Id) {
    // Nobody can tell which request this answers; filing it under a waiting one would
    // hand that request a stranger's answer.
    if (response->Error)
      log::LogError(JsonRpc, "reponse error: code: {} message {}", response->Error->Code,
                    response->Error->Message);
    else
      log::LogError(JsonRpc, "Response without an id dropped.");
    return;
  }
  std::shared_ptr<PendingRequest> waiting = TakePending(*response->Id);
  if (!waiting) {
    log::LogDebug(JsonRpc, "Dropped the response for the request {}: nobody waits for it",
                  *response->Id);
    return;
  }
  // The response is stored before the event is set, because the task reads it as soon as it wakes.
  waiting->response = std::move(response);
  waiting->done.SetEvent();
}

// Only the first call does the work; a later or simultaneous one returns at once, perhaps before
// the first has finished.
void ConnectionState::Close() {
  if (!open.exchange(false))
    return;
  log::LogDebug(JsonRpc, "Closing connection...");
  // Waiting requests end first, and with them a handler that waits for one.
  closed.SetEvent();
  try {
    writer.Interrupt(); // a write to a peer that does not read gives up
    // Closing the write end comes before the waits, so the peer can see the end of its input while
    // we wait for our threads.
    writer.Close();
    reader.Interrupt();
    // A hook or handler may call `Close` from either thread. On the reader thread neither wait is
    // possible: the dispatcher ends only after the reader has left `Listen` and dropped the
    // sender, which cannot happen while it is in here.
    bool on_reader = reader_thread.load() == std::this_thread::get_id();
    bool on_dispatcher = dispatcher_thread.load() == std::this_thread::get_id();
    // On the main thread the waits serve it: a handler may be invoking it.
    if (started.load() && !on_reader)
      WaitServing(reader_ended);
    // The read handle is closed only after the reader has stopped using it.
    if (!on_reader)
      reader.Close();
    if (started.load() && !on_dispatcher && !on_reader)
      WaitServing(dispatcher_ended);
  } catch (const std::exception &e) {
    log::LogError(JsonRpc, "Close: {}", e.what());
  }
}

} // namespace detail

using detail::ConnectionState;

TJsonRpcConnection::TJsonRpcConnection(int read_fd, int write_fd)
    : state_(std::make_shared<ConnectionState>(read_fd, write_fd)),
      OnCancelRequest(state_->on_cancel_request), OnBeforeSend(state_->on_before_send),
      OnIsCancelRequestMessage(state_->on_is_cancel_request_message) {
  state_->owner.store(this);
}

TJsonRpcConnection::~TJsonRpcConnection() {
  state_->owner.store(nullptr);
  // Tasks may outlive the connection; from here on they call no hook of its owner.
  state_->on_before_send = nullptr;
  state_->on_cancel_request = nullptr;
  state_->on_is_cancel_request_message = nullptr;
  Close();
}

void TJsonRpcConnection::Start() {
  if (state_->started.exchange(true))
    return;
  auto &registry = threading::ThreadRegistry::Instance();
  registry.Start("JsonRpc reader", [state = state_] {
    // Stored before `Listen`, so a hook that calls `Close` from this thread is already recognised.
    state->reader_thread.store(std::this_thread::get_id());
    state->Listen();
    state->incoming_tx.reset(); // the dispatcher ends once it has taken what is queued
    // Set after the sender is gone: once `Close` gets past this event, the dispatcher is certain
    // to find the end of the queue.
    state->reader_ended.SetEvent();
  });
  registry.Start("JsonRpc dispatcher", [state = state_] {
    state->dispatcher_thread.store(std::this_thread::get_id());
    state->Dispatch();
    state->dispatcher_ended.SetEvent();
  });
}

void TJsonRpcConnection::RegisterProtocol(TRequestOrNotificationClass type) {
  if (!type)
    throw EArgumentNilException("aType");
  if (type->Method().empty())
    throw EArgumentException("aType.Method is empty");
  // The table keeps the pointer, so `type` must outlive the connection, as the static instance of
  // `MessageType<T>()` does. `SendRequest` refuses methods that are not in this table.
  state_->methods.Set(type->Method(), type);
}

void TJsonRpcConnection::RegisterProtocols(const TMessageProtocols &protocols) {
  protocols.RegisterProtocols([this](TRequestOrNotificationClass type) { RegisterProtocol(type); });
}

// Call before `Start`: the dispatcher looks handlers up without a lock. A second handler for a
// name, letter case aside, replaces the first.
void TJsonRpcConnection::RegisterRequestHandler(std::string_view method, TRequestHandler handler) {
  state_->request_handlers.Set(method, std::move(handler));
}

void TJsonRpcConnection::RegisterNotificationHandler(std::string_view method,
                                                     TNotificationHandler handler) {
  state_->notification_handlers.Set(method, std::move(handler));
}

void TJsonRpcConnection::BeforeSend(ConnectionState &state) {
  // Once the connection is going, its destructor has cleared the hook, so a call that
  // read the owner before that finds no hook to call with it.
  if (TJsonRpcConnection *owner = state.owner.load())
    state.on_before_send(*owner);
}

void TJsonRpcConnection::RethrowInner(const threading::EAggregateException &error) {
  // With no inner exception, or several, there is no single one to raise, so the aggregate goes on
  // as it is.
  if (error.InnerExceptions().size() != 1)
    throw error;
  // Our own errors are raised as copies, so the caller's task shares no exception object
  // with the inner task, whose thread may release it after the caller has read it.
  try {
    std::rethrow_exception(error.InnerExceptions()[0]);
  } catch (const EJsonRpcResponseError &e) {
    throw EJsonRpcResponseError(e);
  } catch (const EJsonRpcException &e) {
    throw EJsonRpcException(e);
  } catch (const threading::ETaskCanceledException &) {
    throw threading::ETaskCanceledException();
  } catch (const threading::EOperationCanceled &e) {
    throw threading::EOperationCanceled(e.Message());
  }
}

void TJsonRpcConnection::CheckResultType(const Value &result,
                                         const json::serialization::TypeInfo &type) {
  // Compares the addresses of the type descriptions, so the result must be of exactly this type;
  // nothing is converted.
  if (result.Type() != &type)
    throw EInvalidOpException(fmt::format("Invalid cast: {} to {}.",
                                          detail::ShortName(result.Type()->Name),
                                          detail::ShortName(type.Name)));
}

std::shared_ptr<ITask<Value>>
TJsonRpcConnection::SendRequestAsync(TRequestOrNotificationClass type, Value params,
                                     const TCancellationToken &token) {
  return SendRequest(state_, type, std::move(params), token);
}

std::shared_ptr<ITask<Value>>
TJsonRpcConnection::SendRequest(const std::shared_ptr<ConnectionState> &state,
                                TRequestOrNotificationClass type, Value params,
                                const TCancellationToken &token) {
  std::string_view name = type ? type->Method() : std::string_view();
  // Raised on the caller's thread and not through the task. A null type is reported with an empty
  // method name.
  if (!type || !state->methods.Find(name))
    throw EArgumentException(fmt::format("No contract for the method: \"{}\"", name));
  BeforeSend(*state);
  auto message = std::make_shared<TRequestMessage>();
  // `fetch_add` gives the value before the addition, so the first request has id "1" and
  // concurrent callers get different ids.
  message->Id = std::to_string(state->request_counter.fetch_add(1) + 1);
  message->Method = std::string(name);
  message->Params = std::move(params);
  auto waiting = std::make_shared<detail::PendingRequest>();
  {
    // The request is entered here and in the codec before the task starts, because the response
    // can arrive before `Write` has even returned.
    std::lock_guard lock(state->mu);
    state->pending[message->Id] = waiting;
  }
  state->codec.AddSentRequest(message->Id, message->Method);

  auto task = TTask<Value>::Create([state, message, waiting, token]() -> Value {
    const TRequestId id = message->Id;
    // Declared after `id`, so it is destroyed first and its reference is still valid. Erasing an
    // entry that `TakePending` already removed does nothing.
    struct Forget { // the tables forget the request on every path
      ConnectionState &state;
      const TRequestId &id;
      ~Forget() {
        state.codec.RemoveSentRequest(id);
        std::lock_guard lock(state.mu);
        state.pending.erase(id);
      }
    } forget{*state, id};

    try {
      state->writer.Write(*message);
    } catch (const EOSError &e) {
      if (!IsPipeClosedError(e.ErrorCode()))
        throw;
      // The write found the pipe closed before the reader did; this wakes the other waiting
      // requests too.
      state->closed.SetEvent();
      throw EJsonRpcException("Pipe closed.");
    }
    std::shared_ptr<threading::ICancellationTokenSource> source = token.Source();
    // The positions are what `WaitForAny` returns below: 0 the response, 1 the close and, only if
    // the token has a source, 2 the cancellation.
    std::vector<TEvent *> events{&waiting->done, &state->closed};
    if (source)
      events.push_back(&source->GetWaitHandle());
    // Cancelling does not end the wait. The hook is told the id once, the cancellation event is
    // removed, and the loop waits for what the peer answers: a normal result is still returned,
    // while error -32800 becomes `EOperationCanceled`.
    for (;;) {
      int which = threading::WaitForAny(events);
      if (which == 0)
        break;
      if (which == 1)
        throw EJsonRpcException("Pipe closed.");
      log::LogDebug(JsonRpc, "Canceling Request Id {}", id);
      state->on_cancel_request(id);
      events.pop_back(); // from now on only the answer or the close ends the wait
    }
    if (waiting->error)
      std::rethrow_exception(waiting->error);
    log::LogTrace(JsonRpc, "Received response for the request {}", id);
    // No lock is needed: the dispatcher took the request out of the table and does not touch it
    // after setting `done`.
    TResponseMessage &response = *waiting->response;
    if (response.Error) {
      log::LogDebug(JsonRpc, "Response error: {} {}", response.Error->Code,
                    response.Error->Message);
      std::rethrow_exception(ResponseErrorToException(*response.Error));
    }
    return std::move(response.Result);
  });
  task->Start();
  return task;
}

std::shared_ptr<ITask<Value>>
TJsonRpcConnection::SendNotificationAsync(TRequestOrNotificationClass type, Value params) {
  BeforeSend(*state_);
  auto message = std::make_shared<TNotificationMessage>();
  // Unlike a request, a notification is not checked against the registered methods, and a null
  // type gives an empty method name.
  message->Method = type ? std::string(type->Method()) : std::string();
  message->Params = std::move(params);
  auto task = TTask<Value>::Create([state = state_, message]() -> Value {
    try {
      state->writer.Write(*message);
    } catch (const std::exception &) {
      // The failure stays in the log: the task ends normally with an empty value, so a caller
      // waiting for it does not learn of the error.
      log::LogErrorEx(JsonRpc, std::current_exception(), "Send notification failed");
      if (detail::IsClosedError(std::current_exception()))
        state->closed.SetEvent();
    }
    return Value();
  });
  task->Start();
  return task;
}

void TJsonRpcConnection::Close() { state_->Close(); }

} // namespace corvane::jsonrpc
