/*
 * Describes how the message types map to JSON members and converts errors in both directions: a
 * code and text into an error response, and a received error into the exception a caller gets. The
 * serializer uses the field lists for writing and reading.
 */
#include "corvane/jsonrpc/messages.h"

#include "corvane/threading/task_exceptions.h"

namespace corvane::jsonrpc {

using json::attributes::JsonProperty;
using json::serialization::Field;
using json::serialization::RecordFields;

RecordFields DescribeJson(TResponseError *) {
  return {Field("Code", &TResponseError::Code), Field("Message", &TResponseError::Message),
          Field("Data", &TResponseError::Data)};
}

RecordFields DescribeJson(TRequestMessage *) {
  // The name is given outright because lowering the first letter would turn JsonRpc into
  // "jsonRpc", while the protocol's member is "jsonrpc".
  return {Field("JsonRpc", &TRequestMessage::JsonRpc, JsonProperty("jsonrpc")),
          Field("Id", &TRequestMessage::Id), Field("Method", &TRequestMessage::Method),
          Field("Params", &TRequestMessage::Params)};
}

RecordFields DescribeJson(TNotificationMessage *) {
  return {Field("JsonRpc", &TNotificationMessage::JsonRpc, JsonProperty("jsonrpc")),
          Field("Method", &TNotificationMessage::Method),
          Field("Params", &TNotificationMessage::Params)};
}

RecordFields DescribeJson(TResponseMessage *) {
  return {Field("JsonRpc", &TResponseMessage::JsonRpc, JsonProperty("jsonrpc")),
          Field("Id", &TResponseMessage::Id), Field("Result", &TResponseMessage::Result),
          Field("Error", &TResponseMessage::Error)};
}

// Leaves Result empty. An id without a value is written as null, for a request whose id could not
// be read.
TResponseMessage CreateErrorResponse(std::optional<TRequestId> id, int32_t code,
                                     std::string message, Value data) {
  TResponseMessage response;
  response.Id = std::move(id);
  response.Error = std::make_shared<TResponseError>(code, std::move(message), std::move(data));
  return response;
}

std::exception_ptr ResponseErrorToException(const TResponseError &error) {
  // Cancellation gets its own exception type, so callers can tell it from a failure; the peer's
  // text and data are dropped in this case.
  if (error.Code == kRequestCancelledCode)
    return std::make_exception_ptr(threading::EOperationCanceled("Operation Canceled"));
  return std::make_exception_ptr(EJsonRpcResponseError(error.Message, error.Code, error.Data));
}

} // namespace corvane::jsonrpc
