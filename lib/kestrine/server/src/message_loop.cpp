// `ServerState::run`: the handshake, the loop and the end of the conversation.
#include <absl/container/flat_hash_set.h>

#include "kestrine/server/server_state.h"

namespace kestrine::server {

using lsp_transport::Message;
using lsp_transport::Notification;
using lsp_transport::Request;
using lsp_transport::RequestId;
using lsp_transport::Response;
namespace code = lsp_transport::error_code;

namespace {

// Used both to find the method in the router and to name it to the client, so the two cannot drift
// apart.
constexpr std::string_view kDocumentSymbolMethod = "textDocument/documentSymbol";
// Registering and unregistering must use the same id, since the client finds the registration to
// remove by it.
constexpr std::string_view kDocumentSymbolRegistrationId = "voltrane-document-symbol";

/// Requests and notifications after which the document-symbol capability is registered
/// again (when the client registers it dynamically).
bool is_registration_trigger(const Message &m) {
  // The choice rests on the method name alone, so a load that ends in an error triggers a new
  // registration too.
  if (auto *r = std::get_if<Request>(&m))
    return r->method == "corvane/workspace/load";
  if (auto *n = std::get_if<Notification>(&m))
    return n->method == "corvane/workspace/didChangeActiveProject" ||
           n->method == "corvane/project/didChangeConfiguration" ||
           n->method == "corvane/workspace/didChangeToolchain";
  return false;
}

/// Ids of the requests the server sends to the client.
class OutgoingRequests {
public:
  // Ids count up from 0. The first trigger sends one registration with id 0; the second sends an
  // unregistration with id 1 and a registration with id 2.
  Request next(std::string method, json params) {
    RequestId id(static_cast<int64_t>(counter_++));
    pending_.insert(counter_ - 1);
    return Request{std::move(id), std::move(method), std::move(params)};
  }
  void answered(const Response &r) {
    // Ids handed out here are numbers, so a response with a string id or none cannot belong to
    // them and is ignored. Erasing an unknown number does nothing.
    if (r.id && r.id->is_number())
      pending_.erase(static_cast<int32_t>(r.id->to_json().get<int64_t>()));
  }

private:
  int32_t counter_ = 0;
  absl::flat_hash_set<int32_t> pending_;
};

// Limits the registration to Pascal documents with the file scheme.
json registration_params() {
  json filter = json::object();
  filter["language"] = "pascal";
  filter["scheme"] = "file";
  json registration = json::object();
  registration["id"] = kDocumentSymbolRegistrationId;
  registration["method"] = kDocumentSymbolMethod;
  // The outer braces hold a name and value pair, which the JSON library turns into an object; the
  // selector is made an explicit array because it is a list of filters, even with a single one.
  registration["registerOptions"] = json{{"documentSelector", json::array({filter})}};
  json params = json::object();
  params["registrations"] = json::array({registration});
  return params;
}

json unregistration_params() {
  json unregistration = json::object();
  unregistration["id"] = kDocumentSymbolRegistrationId;
  unregistration["method"] = kDocumentSymbolMethod;
  json params = json::object();
  // The protocol itself spells this member "unregisterations". Correcting the spelling would make
  // clients miss the list.
  params["unregisterations"] = json::array({unregistration});
  return params;
}

// Drives one conversation in order: handshake, the hook, serving messages, then the wait for exit.
// It handles one message at a time on the calling thread and holds references to the state,
// connection and router, which must outlive it.
class Loop {
public:
  Loop(ServerState &state, lsp_transport::Connection &connection, Router &router)
      : state_(state), conn_(connection), router_(router) {}

  /// Runs once the client has sent "initialized", before the first message is served.
  std::function<void()> after_handshake;

  Result<void> run() {
    if (auto r = handshake(); !r)
      return r;
    if (after_handshake)
      after_handshake();
    // Can be worked out only after the handshake, when the client's capabilities have been stored.
    // Without the client's support or a registered handler for the method, no trigger leads to a
    // registration.
    dynamic_symbols_ = state_.client_capabilities &&
                       dynamic_document_symbols(*state_.client_capabilities) &&
                       router_.requests.find(kDocumentSymbolMethod);
    while (auto m = conn_.receive()) {
      if (auto *request = std::get_if<Request>(&*m)) {
        if (request->method == "shutdown") {
          // Shutdown is answered with null before the wait begins, because clients hold back
          // "exit" until they have that answer.
          if (auto r = send(Response::ok(std::move(request->id), nullptr)); !r)
            return r;
          return await_exit();
        }
        // Has to be decided before the request is moved into the router, since request points into
        // the message m.
        bool trigger = dynamic_symbols_ && is_registration_trigger(*m);
        if (auto r = before_trigger(trigger); !r)
          return r;
        if (auto r = send(router_.handle_request(state_, std::move(*request))); !r)
          return r;
        if (auto r = after_trigger(trigger); !r)
          return r;
      } else if (auto *notification = std::get_if<Notification>(&*m)) {
        // An exit is orderly only after shutdown, so here it ends the run with an error.
        if (notification->method == "exit")
          return fail("the client sent exit without shutdown");
        bool trigger = dynamic_symbols_ && is_registration_trigger(*m);
        if (auto r = before_trigger(trigger); !r)
          return r;
        // Notifications get no answer, so nothing is sent between the unregistration and the new
        // registration.
        router_.handle_notification(state_, std::move(*notification));
        if (auto r = after_trigger(trigger); !r)
          return r;
      } else {
        outgoing_.answered(std::get<Response>(*m));
      }
    }
    // receive gives nothing both at the end of input and after a read error; this tells them
    // apart. Plain end of input without a shutdown counts as success.
    if (auto error = conn_.input_error())
      return std::unexpected(Error(*error));
    log::info(kServerLogTarget, "Shutting down...");
    return {};
  }

private:
  Result<void> send(Message m) {
    if (!conn_.send(std::move(m)))
      return fail("the transport's writer has stopped");
    return {};
  }

  // Before initialize, other requests get an error answer and the wait goes on, notifications are
  // dropped, and an exit or a response ends the run.
  Result<void> handshake() {
    while (true) {
      auto m = conn_.receive();
      if (!m) {
        if (auto error = conn_.input_error())
          return std::unexpected(Error(*error));
        return fail("disconnected channel");
      }
      if (auto *request = std::get_if<Request>(&*m)) {
        if (request->method == "initialize") {
          if (auto r = send(router_.handle_request(state_, std::move(*request))); !r)
            return r;
          break;
        }
        // The text is built before the id is moved out of the request, because describe reads the
        // whole message.
        std::string text = "expected initialize request, got " + lsp_transport::describe(*m);
        if (auto r = send(Response::failure(std::move(request->id), code::kServerNotInitialized,
                                            std::move(text)));
            !r)
          return r;
        continue;
      }
      auto *notification = std::get_if<Notification>(&*m);
      if (notification && notification->method != "exit")
        continue;
      return fail("expected initialize request, got {}", lsp_transport::describe(*m));
    }
    auto m = conn_.receive();
    if (!m) {
      if (auto error = conn_.input_error())
        return std::unexpected(Error(*error));
      return fail("Disconnected");
    }
    // The message right after the initialize answer must be "initialized"; any other one, even a
    // valid request, ends the run with an error.
    auto *notification = std::get_if<Notification>(&*m);
    if (!notification || notification->method != "initialized")
      return fail("Expect initialized, got {}", lsp_transport::describe(*m));
    return {};
  }

  // After "shutdown": requests are refused, notifications dropped, until "exit".
  Result<void> await_exit() {
    // Fixed once for the whole wait, so a client that keeps sending other messages cannot push the
    // limit back.
    auto deadline = std::chrono::steady_clock::now() + kExitWait;
    while (true) {
      std::optional<Message> m;
      switch (conn_.receive_until(deadline, m)) {
      case lsp_transport::ReceiveStatus::TimedOut:
        return fail("timed out waiting for exit notification");
      case lsp_transport::ReceiveStatus::Closed:
        if (auto error = conn_.input_error())
          return std::unexpected(Error(*error));
        return fail("channel disconnected waiting for exit notification");
      case lsp_transport::ReceiveStatus::Message: break;
      }
      if (auto *request = std::get_if<Request>(&*m)) {
        auto r = send(Response::failure(std::move(request->id), code::kInvalidRequest,
                                        "The server is shutting down: " + request->method +
                                            " is not served"));
        if (!r)
          return r;
      } else if (auto *notification = std::get_if<Notification>(&*m);
                 notification && notification->method == "exit") {
        log::info(kServerLogTarget, "Shutting down...");
        return {};
      }
    }
  }

  // Withdraws the earlier registration first, so the same id is not registered twice. On the first
  // trigger there is nothing to withdraw yet.
  Result<void> before_trigger(bool trigger) {
    if (!trigger || !registered_)
      return {};
    return send(outgoing_.next("client/unregisterCapability", unregistration_params()));
  }
  Result<void> after_trigger(bool trigger) {
    if (!trigger)
      return {};
    // Set once the first registration is about to go out and not cleared again, so each later
    // trigger sends the pair of unregister and register around its message.
    registered_ = true;
    return send(outgoing_.next("client/registerCapability", registration_params()));
  }

  ServerState &state_;
  lsp_transport::Connection &conn_;
  Router &router_;
  OutgoingRequests outgoing_;
  bool dynamic_symbols_ = false;
  bool registered_ = false;
};

} // namespace

// Takes the router by value and adds the core methods to it, then serves the connection until the
// conversation ends. The callbacks and the log gate set up here refer to the connection and are
// undone before returning.
Result<void> ServerState::run(lsp_transport::Connection &connection, Router router) {
  log::info(kServerLogTarget, "Starting LSP Server...");
  register_core_methods(router, settings_.capabilities);
  cancel_requested = [&connection](const RequestId &id) { return connection.cancel_requested(id); };
  // The result of send is dropped, so a notification to a stopped writer is lost without an error;
  // the loop notices the stop at its own next send.
  notify_client = [&connection](Notification n) { connection.send(std::move(n)); };
  // Log records go to the client from a thread of their own once the handshake is done;
  // the gate closes before the connection can go.
  std::shared_ptr<OutgoingGate> log_gate;
  // Moving from an optional leaves it engaged with a moved-from value, hence the reset on the next
  // line.
  auto log_records = std::move(settings_.log_records);
  settings_.log_records.reset();
  Loop loop(*this, connection, router);
  // Forwarding waits for the handshake so that no log notification reaches the client ahead of it.
  // If the handshake fails, the thread is not started and log_gate stays null.
  loop.after_handshake = [&] {
    if (!log_records)
      return;
    log_gate = std::make_shared<OutgoingGate>(connection);
    start_log_forwarding(std::move(*log_records), log_gate);
    log_records.reset();
  };
  // The result is kept and not returned at once, so that failed runs pass through the same cleanup
  // as successful ones.
  auto result = loop.run();
  if (log_gate)
    log_gate->close();
  cancel_requested = nullptr; // the connection may not outlive this call
  notify_client = nullptr;
  return result;
}

} // namespace kestrine::server
