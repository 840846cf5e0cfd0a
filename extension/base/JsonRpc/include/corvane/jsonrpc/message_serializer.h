// The codec between message objects and JSON: what goes on the wire for a message, and
// which message a parsed JSON object is.
//
//   TJsonRpcMessageSerializer codec(methods);
//   codec.AddSentRequest("1", "initialize");
//   codec.Read(&ParseJson(R"({"jsonrpc":"2.0","id":1,"result":{}})"))
//     // a TResponseMessage with Id "1" and the result read as initialize's result type
//
// An object without "id" is a notification, one with "id" and "method" a request, any
// other a response, matched to its request through the sent-request table. Parameters
// and results are read with the types the method table gives; for a method not in the
// table they stay empty.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "corvane/json/serializer.h"
#include "corvane/jsonrpc/messages.h"
#include "corvane/jsonrpc/method_map.h"
#include "corvane/jsonrpc/protocols.h"

namespace corvane::jsonrpc {

using TMethodTable = TMethodMap<TRequestOrNotificationClass>;

/// The text of the reply to a body that is not JSON or is a batch (83 bytes).
inline constexpr std::string_view kParseErrorReply =
    R"({"jsonrpc": "2.0", "error": {"code": -32700, "message": "Parse error"}, "id": null})";

class TJsonRpcMessageSerializer {
public:
  /// Over the connection's method table, which it reads and does not own.
  explicit TJsonRpcMessageSerializer(const TMethodTable &methods);

  /// The message's JSON text (UTF-8). Errors of the serializer pass through.
  std::string Write(const TJsonRpcMessage &message);

  /// A new message read from `obj`; null raises `EArgumentNilException` "obj". A response
  /// whose id was not sent raises `EJsonRpcException` "No method for the request Id \"%s\"."
  /// and one that is decoded leaves the sent-request table. Errors reading parameters or
  /// results are the serializer's (`EJsonSerializationException`).
  std::unique_ptr<TJsonRpcMessage> Read(const nlohmann::ordered_json *obj);

  /// Records the method of a request about to be sent, so its response can be read. Safe
  /// from any thread.
  void AddSentRequest(const TRequestId &id, std::string method);
  /// Forgets a sent request whose response will not be read.
  void RemoveSentRequest(const TRequestId &id);

  /// The text of a response's "id" when it is a string or an integer; none otherwise.
  static std::optional<TRequestId> UsableId(const nlohmann::ordered_json &id);

private:
  Value ReadTyped(const nlohmann::ordered_json &json, const TypeInfo *type);

  const TMethodTable &methods_;
  json::serialization::TJsonSerializer serializer_;
  std::mutex sent_mu_;
  std::unordered_map<TRequestId, std::string> sent_; // id -> method, until the response is read
};

} // namespace corvane::jsonrpc
