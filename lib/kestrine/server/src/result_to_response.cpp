/*
 * Turns the outcome of a request, a JSON result or an Error, into the response for the client,
 * with an error code of its own for cancellation.
 */
#include "kestrine/server/result_to_response.h"

namespace kestrine::server {

using lsp_transport::ResponseError;
namespace code = lsp_transport::error_code;

Error canceled_error() { return Error(std::string(kCanceledMessage)); }

// Cancellation is recognised by its message text, on the error itself or on its direct cause.
// Deeper causes are not searched, so a second layer of wrapping hides it.
bool is_canceled(const Error &error) {
  if (error.display() == kCanceledMessage)
    return true;
  return error.cause() && error.cause()->display() == kCanceledMessage;
}

Payload error_payload(const Error &error) {
  if (is_canceled(error))
    return ResponseError{code::kRequestCancelled, std::string(kRequestCanceledMessage),
                         std::nullopt};
  return ResponseError{code::kInternalError, error.display(), std::nullopt};
}

lsp_transport::Response to_response(lsp_transport::RequestId id, Payload payload) {
  if (auto *e = std::get_if<ResponseError>(&payload)) {
    lsp_transport::Response r;
    r.id = std::move(id);
    r.error = std::move(*e);
    return r;
  }
  return lsp_transport::Response::ok(std::move(id),
                                     std::move(std::get<lsp_transport::json>(payload)));
}

} // namespace kestrine::server
