// The JSON-RPC 2.0 messages the extension sends and receives, and the exceptions of the
// message layer.
//
//   TRequestMessage r;  r.Id = "1";  r.Method = "initialize";  r.Params = Value::From(p);
//   // written as {"jsonrpc":"2.0","id":"1","method":"initialize","params":{...}}
//   TResponseMessage e = CreateErrorResponse("7", -32601, "no such method");
//   // {"jsonrpc":"2.0","id":"7","error":{"code":-32601,"message":"no such method"}}
//
// Each message owns what it holds. Empty `Params` and `Result` are left out when written,
// an unset `Error` is null, a response without `Id` has "id": null.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/exceptions.h"
#include "corvane/json/type_info.h"

namespace corvane::jsonrpc {

using json::serialization::Value;

/// A request identifier: the decimal text of a counter for requests we send; whatever
/// the peer sent (a number as its decimal text) for requests we receive.
using TRequestId = std::string;

/// The protocol version every message carries.
inline constexpr std::string_view kJsonRpcVersion = "2.0";

/// The parameters or result of methods that carry none; written as {}.
struct TVoid {};
inline json::serialization::RecordFields DescribeJson(TVoid *) { return {}; }

struct TResponseError {
  TResponseError() = default;
  TResponseError(int32_t code, std::string message, Value data = {})
      : Code(code), Message(std::move(message)), Data(std::move(data)) {}
  int32_t Code = 0;
  std::string Message;
  Value Data; // empty when the error carries none
};

class TJsonRpcMessage {
public:
  virtual ~TJsonRpcMessage() = default;
  /// The message's class name, as the log shows it ("TRequestMessage").
  virtual std::string_view ClassName() const = 0;
  std::string JsonRpc{kJsonRpcVersion};
};

class TRequestMessage final : public TJsonRpcMessage {
public:
  std::string_view ClassName() const override { return "TRequestMessage"; }
  TRequestId Id;
  std::string Method;
  Value Params;
};

class TNotificationMessage final : public TJsonRpcMessage {
public:
  std::string_view ClassName() const override { return "TNotificationMessage"; }
  std::string Method;
  Value Params;
};

class TResponseMessage final : public TJsonRpcMessage {
public:
  std::string_view ClassName() const override { return "TResponseMessage"; }
  std::optional<TRequestId> Id;
  Value Result;
  std::shared_ptr<TResponseError> Error; // null: no error
};

json::serialization::RecordFields DescribeJson(TResponseError *);
json::serialization::RecordFields DescribeJson(TRequestMessage *);
json::serialization::RecordFields DescribeJson(TNotificationMessage *);
json::serialization::RecordFields DescribeJson(TResponseMessage *);

/// A response of "2.0" and `id` carrying a new error of `code`, `message` and `data`.
TResponseMessage CreateErrorResponse(std::optional<TRequestId> id, int32_t code,
                                     std::string message, Value data = {});

/// The base of the layer's exceptions ("Pipe closed.", "No method for the request Id ...").
class EJsonRpcException : public Exception {
public:
  using Exception::Exception;
};

/// An error response of the peer: its message, code and data.
class EJsonRpcResponseError : public EJsonRpcException {
public:
  EJsonRpcResponseError(std::string message, int32_t error_code, Value data = {})
      : EJsonRpcException(std::move(message)), error_code_(error_code), data_(std::move(data)) {}
  int32_t ErrorCode() const { return error_code_; }
  const Value &Data() const { return data_; }

private:
  int32_t error_code_;
  Value data_;
};

/// The error codes this layer gives meaning to.
inline constexpr int32_t kParseErrorCode = -32700;
inline constexpr int32_t kMethodNotFoundCode = -32601;
inline constexpr int32_t kInternalErrorCode = -32603;
inline constexpr int32_t kRequestCancelledCode = -32800;

/// The exception a response error stands for: -32800 is `EOperationCanceled`
/// "Operation Canceled", any other code `EJsonRpcResponseError`.
std::exception_ptr ResponseErrorToException(const TResponseError &error);

} // namespace corvane::jsonrpc
