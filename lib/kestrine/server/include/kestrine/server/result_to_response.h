// The one conversion of a request's outcome into the payload of its response.
//
//   result_to_response(Result<Hover>(hover), write)      -> the JSON of the hover
//   result_to_response(Result<Hover>(fail("no unit")))   -> {code -32603, "no unit"}
//   result_to_response(Result<Hover>(canceled_error()))  -> {code -32800, "Request canceled"}
//
// Only the outermost text of an error is answered; its causes are not appended. The
// payloads made here never carry "data".
#pragma once

#include <string_view>
#include <utility>
#include <variant>

#include "support/error.h"
#include "lsp_transport/message.h"

namespace kestrine::server {

using Payload = std::variant<lsp_transport::json, lsp_transport::ResponseError>;

/// The display text of a cancelled request's error.
inline constexpr std::string_view kCanceledMessage = "The operation was canceled";
inline constexpr std::string_view kRequestCanceledMessage = "Request canceled";

/// The error a handler returns when its queries stopped with the engine's cancellation.
Error canceled_error();
/// `error` is a cancellation, or directly wraps one.
bool is_canceled(const Error &error);

/// The payload of an error outcome.
Payload error_payload(const Error &error);

/// The payload of `outcome`: its JSON through `write`, or the error object.
template <class T, class Write> Payload result_to_response(Result<T> outcome, Write &&write) {
  if (!outcome)
    return error_payload(outcome.error());
  return lsp_transport::json(write(std::move(*outcome)));
}

/// The response of `id` with `payload`.
lsp_transport::Response to_response(lsp_transport::RequestId id, Payload payload);

} // namespace kestrine::server
