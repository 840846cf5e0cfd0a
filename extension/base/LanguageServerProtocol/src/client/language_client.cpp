/*
 * Runs the life of one language server over a JSON-RPC connection, from the first listen to the
 * end of its process. The order of use is StartListening, Initialize, Initialized, then Shutdown
 * and Exit. Initialize, Shutdown and Exit wait for limits taken from timeouts_, and when the
 * server misses one they log an error and stop it through EndServer. Cancel notifications go out
 * through the shared cancel_sender_, whose connection pointer is cleared under its mutex before
 * the destructor closes the connection.
 */
#include "language_server_protocol/client/language_client.h"

#include <fmt/format.h>

#include "corvane/jsonrpc/server_process.h"
#include "corvane/log/log.h"
#include "corvane/threading/main_thread.h"
#include "corvane/threading/task_exceptions.h"
#include "language_server_protocol/messages/message_types.h"
#include "language_server_protocol/messages/protocols.h"

namespace language_server_protocol::client {

using corvane::EArgumentNilException;
using corvane::json::serialization::Value;
using corvane::jsonrpc::TRequestId;
using corvane::log::category::Main;
using corvane::threading::INFINITE;
using corvane::threading::MainThread;
using corvane::threading::TTask;
using corvane::threading::WaitForTask;
using namespace language_server_protocol::messages;

namespace {

// "30 s", "250 ms".
std::string DescribeSpan(std::chrono::milliseconds span) {
  // Only whole seconds are shortened: 2000 gives "2 s", while 1500 stays "1500 ms".
  if (span.count() % 1000 == 0)
    return fmt::format("{} s", span.count() / 1000);
  return fmt::format("{} ms", span.count());
}

// A copy of an error of the connection's, made on this thread: the caller then shares no
// exception object with the request's task, whose thread may be the one that lets go of
// the task last.
std::exception_ptr OwnCopy(const std::exception_ptr &error) {
  try {
    // Rethrowing is how the stored exception's type is found. Handlers are tried from the top, so
    // a derived type must stay above its base, or the copy would be cut down to the base.
    std::rethrow_exception(error);
  } catch (const corvane::jsonrpc::EJsonRpcResponseError &e) {
    return std::make_exception_ptr(corvane::jsonrpc::EJsonRpcResponseError(e));
  } catch (const corvane::jsonrpc::EJsonRpcException &e) {
    return std::make_exception_ptr(corvane::jsonrpc::EJsonRpcException(e));
  } catch (const corvane::threading::ETaskCanceledException &) {
    return std::make_exception_ptr(corvane::threading::ETaskCanceledException());
  } catch (const corvane::threading::EOperationCanceled &e) {
    return std::make_exception_ptr(corvane::threading::EOperationCanceled(e.Message()));
  } catch (...) {
    // Any other type cannot be copied without knowing it, so this one is still shared with the
    // task.
    return error;
  }
}

// A negative span becomes 0, and a huge one stops at INFINITE - 1, so a configured limit can never
// turn into an endless wait.
uint32_t Milliseconds(std::chrono::milliseconds span) {
  return static_cast<uint32_t>(std::clamp<int64_t>(span.count(), 0, INFINITE - 1));
}

} // namespace

TLanguageClient::TLanguageClient(std::unique_ptr<TJsonRpcConnection> connection,
                                 TLanguageClientTimeouts timeouts)
    : connection_(std::move(connection)), cancel_sender_(std::make_shared<CancelSender>()),
      timeouts_(timeouts) {
  if (!connection_)
    throw EArgumentNilException("connection");
  cancel_sender_->Connection = connection_.get();
  connection_->RegisterProtocols(TLanguageServerProtocols());
  // The callback captures the shared sender, not this, so it may still run after the client is
  // gone: it then finds a null pointer and sends nothing.
  connection_->OnCancelRequest = [sender = cancel_sender_](const TRequestId &id) {
    std::lock_guard lock(sender->Mu);
    if (sender->Connection)
      sender->Connection->SendNotificationAsync(MessageType<TCancelRequestNotificationType>(),
                                                Value::From(TCancelParams{id}));
  };
}

TLanguageClient::~TLanguageClient() {
  {
    // Taking the mutex waits for a cancel that is being sent. It is released before Close, so a
    // cancel raised during closing can take it and see the null.
    std::lock_guard lock(cancel_sender_->Mu);
    cancel_sender_->Connection = nullptr;
  }
  // After Exit this is a second Close, so closing has to stay repeatable.
  connection_->Close();
  if (const auto &process = connection_->Process())
    process->EndWithin(timeouts_.Shutdown);
}

void TLanguageClient::StartListening() { connection_->Start(); }

TInitializeResult TLanguageClient::Initialize(const TInitializeParams &params,
                                              const TCancellationToken &token) {
  // Ends in one of three ways: the server's answer, a new aggregate holding copies of the
  // request's errors, or ELanguageServerNotResponding after the timeout. Only the timeout calls
  // EndServer.
  auto task = connection_->SendRequestAsync<TInitializeParams, TInitializeResult>(
      MessageType<TInitializeRequestType>(), params, token);
  try {
    if (task->Wait(Milliseconds(timeouts_.Initialize)))
      return task->GetResult();
  } catch (const corvane::threading::EAggregateException &e) {
    std::vector<std::exception_ptr> copies;
    for (const std::exception_ptr &inner : e.InnerExceptions())
      copies.push_back(OwnCopy(inner));
    throw corvane::threading::EAggregateException(std::move(copies));
  }
  std::string text =
      fmt::format("The language server did not answer initialize within {} and was stopped.",
                  DescribeSpan(timeouts_.Initialize));
  corvane::log::LogError(Main, "{}", text);
  EndServer();
  throw ELanguageServerNotResponding(text);
}

void TLanguageClient::Initialized() {
  connection_
      ->SendNotificationAsync(MessageType<TInitializedNotificationType>(), Value::From(TVoid{}))
      ->Wait();
}

void TLanguageClient::Shutdown() {
  // The empty token means no caller can cancel this request.
  auto task = connection_->SendRequestAsync<TVoid, TVoid>(MessageType<TShutdownRequestType>(),
                                                          TVoid{}, TCancellationToken());
  if (WaitForTask(task, Milliseconds(timeouts_.Shutdown)))
    return; // an error answer or a closed pipe ends the wait too; neither is raised
  corvane::log::LogError(Main,
                         "The language server did not answer shutdown within {} and is stopped.",
                         DescribeSpan(timeouts_.Shutdown));
  EndServer();
  // With the server stopped, the pending request gets a second wait to finish, so the call can
  // take about twice timeouts_.Shutdown.
  WaitForTask(task, Milliseconds(timeouts_.Shutdown));
}

void TLanguageClient::Exit() {
  auto task = connection_->SendNotificationAsync(MessageType<TExitNotificationType>(),
                                                 Value::From(TVoid{}));
  if (WaitForTask(task, Milliseconds(timeouts_.Shutdown))) {
    // The predicate is never true, so this lasts the full kExitGrace, giving the server time to
    // leave by itself before the pipe is closed.
    MainThread().wait_until([] { return false; }, Milliseconds(kExitGrace));
  } else {
    corvane::log::LogError(
        Main, "The exit notification was not written within {}; the language server is stopped.",
        DescribeSpan(timeouts_.Shutdown));
    EndServer();
  }
  connection_->Close();
  AwaitServerEnd();
}

// A killed process leaves the connection object open; Exit or the destructor closes it later.
// Without a process, closing the connection is the only way to stop.
void TLanguageClient::EndServer() {
  if (const auto &process = connection_->Process())
    process->Kill();
  else
    connection_->Close();
}

void TLanguageClient::AwaitServerEnd() {
  std::shared_ptr<corvane::jsonrpc::TServerProcess> process = connection_->Process();
  if (!process)
    return;
  // The task holds its own reference to the process and a copy of the limit. EndWithin applies
  // that limit, which is why the wait below can be INFINITE.
  auto ended = TTask<int>::Create([process, bound = timeouts_.Shutdown] {
    process->EndWithin(bound);
    return 0;
  });
  ended->Start();
  WaitForTask(ended, INFINITE);
}

} // namespace language_server_protocol::client
