/*
 * Keeps the tables that map method names to handlers and passes incoming messages to the handler
 * found there. insert fills the tables from entry lists and has to run before messages arrive,
 * since the handle methods only look names up.
 */
#include "kestrine/server/router.h"

#include "channel/scope.h"

namespace kestrine::server {

using lsp_transport::Response;
namespace code = lsp_transport::error_code;

Response invalid_params(lsp_transport::RequestId id, std::string_view text) {
  return Response::failure(std::move(id), code::kInvalidParams,
                           "Invalid params. " + std::string(text));
}

void Router::insert(std::span<const MethodEntry> table, const lsp_transport::json &capabilities) {
  for (const MethodEntry &m : table) {
    // Only the presence of the key counts: a capability listed as false still admits its entries.
    // A request entry skipped here is later answered with "Method not found".
    if (!m.capability.empty() && !capabilities.contains(m.capability))
      continue;
    if (m.request)
      requests.insert(m.name, m.request);
    else
      notifications.insert(m.name, m.notification);
  }
}

Response Router::handle_request(ServerState &state, lsp_transport::Request request) const {
  const RequestHandler *handler = requests.find(request.method);
  if (!handler)
    return Response::failure(std::move(request.id), code::kMethodNotFound,
                             "Method not found: " + request.method);
  return (*handler)(state, std::move(request));
}

void Router::handle_notification(ServerState &state,
                                 lsp_transport::Notification notification) const {
  // A notification has no response to carry an error, so an unknown method is dropped silently.
  if (const NotificationHandler *handler = notifications.find(notification.method))
    (*handler)(state, std::move(notification));
}

Error detail::current_exception_error() {
  return Error::format("internal error: {}", channel::detail::current_exception_text());
}

} // namespace kestrine::server
