// The method router: two tables from method name to handler, one for requests and one
// for notifications, and the frames through which every method is served.
//
//   const MethodEntry kMethods[] = {
//       {"quillStone/structure", "", request_handler<read_structure_params, structure,
//       write_nodes>},
//   };
//   router.insert(kMethods, capabilities);
//   Response r = router.handle_request(state, std::move(request));
//     // unknown method: {code -32601, "Method not found: <method>"}
//     // params that do not read: {code -32602, "Invalid params. <reader text>"}
//
// Names compare exactly (case-sensitive). A later insert of a name replaces the earlier
// handler. Handlers are plain functions; the tables hold the names of the program's
// literals, never copies.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include <absl/container/flat_hash_map.h>

#include "kestrine/incr/unwind.h"
#include "kestrine/server/result_to_response.h"
#include "support/log.h"
#include "lsp_transport/message.h"

namespace kestrine::server {

class ServerState;

inline constexpr std::string_view kRoutingLogTarget = "kestrine_server::routing";

using RequestHandler = lsp_transport::Response (*)(ServerState &, lsp_transport::Request &&);
using NotificationHandler = void (*)(ServerState &, lsp_transport::Notification &&);

template <class Handler> class HandlerMap {
public:
  /// Adds the entry; gives back the handler registered before under `name`, if any.
  /// `name` must outlive the map (a literal).
  std::optional<Handler> insert(std::string_view name, Handler handler) {
    auto [it, added] = map_.try_emplace(name, handler);
    if (added)
      return std::nullopt;
    Handler old = it->second;
    it->second = handler;
    return old;
  }
  /// The handler of `name`, or null. One hash lookup.
  const Handler *find(std::string_view name) const {
    auto it = map_.find(name);
    return it == map_.end() ? nullptr : &it->second;
  }
  size_t size() const { return map_.size(); }

private:
  absl::flat_hash_map<std::string_view, Handler> map_;
};

/// One line of a table of methods: a request or a notification handler (the other one
/// null), served only when the server announces `capability` (empty: always).
struct MethodEntry {
  std::string_view name; ///< a literal
  std::string_view capability;
  RequestHandler request = nullptr;
  NotificationHandler notification = nullptr;
};

struct Router {
  HandlerMap<RequestHandler> requests;
  HandlerMap<NotificationHandler> notifications;

  /// Inserts every entry of `table` whose capability is empty or a member of
  /// `capabilities` (the server's capabilities object), in table order.
  void insert(std::span<const MethodEntry> table, const lsp_transport::json &capabilities = {});

  /// Always a response with the request's id; never fails.
  lsp_transport::Response handle_request(ServerState &state, lsp_transport::Request request) const;
  /// Runs the handler, or drops the notification silently when there is none.
  void handle_notification(ServerState &state, lsp_transport::Notification notification) const;
};

/// Answers "Invalid params. <text>" with -32602.
lsp_transport::Response invalid_params(lsp_transport::RequestId id, std::string_view text);

namespace detail {
/// The error of the exception being handled: "internal error: " and `what()` of a
/// std::exception, else "exception of type <its type>". Called only inside a catch block.
Error current_exception_error();

/// Runs `op`, turning the engine's unwinds and any other exception into errors: the
/// boundary of a request, so that nothing a request raises ends the server. Another
/// exception answers "internal error: " and its text (`what()`, else its type's name).
template <class Op> auto guarded(Op &&op) -> decltype(op()) {
  try {
    return op();
  } catch (const incr::Cancelled &) {
    return std::unexpected(canceled_error());
  } catch (const incr::Cycle &) {
    return std::unexpected(Error("the request ran into a dependency cycle"));
  } catch (...) {
    return std::unexpected(current_exception_error());
  }
}
} // namespace detail

/// The request frame: read the params with `Read`, run `Operation` (ServerState&, params)
/// -> Result<T>, and answer with `Write` (T) -> JSON.
template <auto Read, auto Operation, auto Write>
lsp_transport::Response request_handler(ServerState &state, lsp_transport::Request &&request) {
  auto params = Read(request.params);
  if (!params)
    return invalid_params(std::move(request.id), params.error());
  auto outcome = detail::guarded([&] { return Operation(state, std::move(*params)); });
  return to_response(std::move(request.id), result_to_response(std::move(outcome), Write));
}

/// The notification frame: read the params with `Read` and run `Operation`
/// (ServerState&, params); bad params are one error event and, when `Refused` is given,
/// its call (ServerState&, the reader's text) to tell the user. Whatever the operation
/// raises is one error event too.
template <auto Read, auto Operation, auto Refused = nullptr>
void notification_handler(ServerState &state, lsp_transport::Notification &&notification) {
  auto params = Read(notification.params);
  if (!params) {
    log::error(kRoutingLogTarget, "Invalid params for method {}. {}", notification.method,
               params.error());
    if constexpr (!std::is_same_v<decltype(Refused), std::nullptr_t>)
      Refused(state, params.error());
    return;
  }
  try {
    Operation(state, std::move(*params));
  } catch (const incr::Cancelled &) {
    log::warn(kRoutingLogTarget, "{} was canceled", notification.method);
  } catch (...) {
    log::error(kRoutingLogTarget, "{} failed: {}", notification.method,
               detail::current_exception_error());
  }
}

} // namespace kestrine::server
