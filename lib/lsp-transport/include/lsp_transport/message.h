// JSON-RPC 2.0 messages of the Language Server Protocol: requests, notifications and
// responses, read from and written to JSON.
//
//   auto m = parse_message(json::parse(R"({"jsonrpc":"2.0","id":1,"method":"shutdown"})"));
//   std::get<Request>(*m).method              -> "shutdown"
//   describe(*m)                              -> R"(Request { id: 1, method: "shutdown", params:
//   null })" to_json(Response::error(RequestId(1), -32601, "Method not found: x"))
//     -> {"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Method not found: x"}}
//
// A message without "params" carries null. Ids are numbers or strings and come back as
// they came.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace lsp_transport {

using json = nlohmann::ordered_json;

/// The id of a request: an integer or a text.
class RequestId {
public:
  explicit RequestId(int64_t number) : value_(number) {}
  explicit RequestId(std::string text) : value_(std::move(text)) {}
  bool is_number() const { return std::holds_alternative<int64_t>(value_); }
  json to_json() const;
  /// 7 or "seven" (with the quotes).
  std::string describe() const;
  friend bool operator==(const RequestId &, const RequestId &) = default;

private:
  std::variant<int64_t, std::string> value_;
};

struct ResponseError {
  int32_t code = 0;
  std::string message;
  std::optional<json> data;
};

struct Request {
  RequestId id;
  std::string method;
  json params; ///< null when the message had none
};

struct Notification {
  std::string method;
  json params;
};

struct Response {
  /// Null only for the answer to a message whose id could not be read.
  std::optional<RequestId> id;
  std::optional<json> result;
  std::optional<ResponseError> error;

  static Response ok(RequestId id, json result) {
    return Response{std::move(id), std::move(result), std::nullopt};
  }
  static Response failure(std::optional<RequestId> id, int32_t code, std::string message) {
    return Response{std::move(id), std::nullopt,
                    ResponseError{code, std::move(message), std::nullopt}};
  }
};

using Message = std::variant<Request, Notification, Response>;

/// JSON-RPC error codes used by the transport and the server.
namespace error_code {
inline constexpr int32_t kParseError = -32700;
inline constexpr int32_t kInvalidRequest = -32600;
inline constexpr int32_t kMethodNotFound = -32601;
inline constexpr int32_t kInvalidParams = -32602;
inline constexpr int32_t kInternalError = -32603;
inline constexpr int32_t kServerNotInitialized = -32002;
inline constexpr int32_t kRequestCancelled = -32800;
} // namespace error_code

/// Reads one message from a parsed JSON value. The error is one line naming the fault
/// ("message is not a JSON object", "\"method\" is not a string").
std::expected<Message, std::string> parse_message(json value);

/// The message with "jsonrpc": "2.0" first; a response carries "result" or "error".
json to_json(const Message &message);
/// The same, moving the params or the result out of `message` instead of copying them.
json to_json(Message &&message);

/// One-line diagnostic form for logs and error texts; parameters are cut after a few
/// hundred bytes.
std::string describe(const Message &message);

} // namespace lsp_transport
