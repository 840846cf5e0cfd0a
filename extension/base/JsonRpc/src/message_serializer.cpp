/*
 * Turns message objects into JSON text and parsed JSON back into requests, notifications or
 * responses. Parameters are typed through the method table, by the method name in the message. A
 * response carries no method, so AddSentRequest has to record the method under the request's id
 * before the response is read; Read takes that entry out again. The table of sent requests has its
 * own mutex, which is not held while values are deserialized.
 */
#include "corvane/jsonrpc/message_serializer.h"

#include <fmt/format.h>

namespace corvane::jsonrpc {

using json::serialization::TJsonNamingMode;
using ordered_json = nlohmann::ordered_json;

namespace {

// A member's text, or empty when it is absent or not a string.
std::string StringMember(const ordered_json &obj, const char *name) {
  auto found = obj.find(name);
  return found != obj.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

TJsonRpcMessageSerializer::TJsonRpcMessageSerializer(const TMethodTable &methods)
    : methods_(methods), serializer_(TJsonNamingMode::LowerFirstLetter) {}

std::string TJsonRpcMessageSerializer::Write(const TJsonRpcMessage &message) {
  if (auto *request = dynamic_cast<const TRequestMessage *>(&message))
    return serializer_.Serialize(*request);
  if (auto *notification = dynamic_cast<const TNotificationMessage *>(&message))
    return serializer_.Serialize(*notification);
  // The cast is to a reference, so a message of a fourth kind would raise std::bad_cast rather
  // than yield null.
  return serializer_.Serialize(dynamic_cast<const TResponseMessage &>(message));
}

// Gives the id as text so that both spellings match the same sent request: 5 and "5" become "5".
// Null, fractions, booleans, arrays and objects give nothing.
std::optional<TRequestId> TJsonRpcMessageSerializer::UsableId(const ordered_json &id) {
  if (id.is_string())
    return id.get<std::string>();
  // Unsigned is asked first because is_number_integer is true for unsigned numbers too, and values
  // above the int64 range would not survive the signed conversion.
  if (id.is_number_unsigned())
    return std::to_string(id.get<uint64_t>());
  if (id.is_number_integer())
    return std::to_string(id.get<int64_t>());
  return std::nullopt;
}

Value TJsonRpcMessageSerializer::ReadTyped(const ordered_json &json, const TypeInfo *type) {
  return serializer_.Deserialize(json, *type);
}

void TJsonRpcMessageSerializer::AddSentRequest(const TRequestId &id, std::string method) {
  std::lock_guard lock(sent_mu_);
  sent_[id] = std::move(method);
}

// For a request that no longer awaits a response; erasing an unknown id does nothing.
void TJsonRpcMessageSerializer::RemoveSentRequest(const TRequestId &id) {
  std::lock_guard lock(sent_mu_);
  sent_.erase(id);
}

std::unique_ptr<TJsonRpcMessage> TJsonRpcMessageSerializer::Read(const ordered_json *obj) {
  if (!obj || !obj->is_object())
    throw EArgumentNilException("obj");
  auto id = obj->find("id");
  auto params = obj->find("params");
  // Either a missing id or a present method rules out a response. An object with neither therefore
  // becomes a notification with an empty method.
  if (id == obj->end() || obj->contains("method")) {
    std::string method = StringMember(*obj, "method");
    const TRequestOrNotificationClass *type = methods_.Find(method);
    Value read;
    // Params of an unknown method, or of one without a parameter type, stay empty; the message
    // itself is still returned.
    if (params != obj->end() && type && (*type)->ParamsType())
      read = ReadTyped(*params, (*type)->ParamsType());
    if (id == obj->end()) {
      auto message = std::make_unique<TNotificationMessage>();
      message->JsonRpc = StringMember(*obj, "jsonrpc");
      message->Method = std::move(method);
      message->Params = std::move(read);
      return message;
    }
    auto message = std::make_unique<TRequestMessage>();
    message->JsonRpc = StringMember(*obj, "jsonrpc");
    // An id of an unusual kind is kept as its JSON text, for example null as "null", since a
    // request message needs some id.
    message->Id = id->is_string() ? id->get<std::string>() : UsableId(*id).value_or(id->dump());
    message->Method = std::move(method);
    message->Params = std::move(read);
    return message;
  }

  std::optional<TRequestId> usable = UsableId(*id);
  // Stays null for a response without a usable id. Such a response is still returned, but its
  // result and error data are not read, as their types are unknown.
  TRequestOrNotificationClass type = nullptr;
  if (usable) {
    std::string method;
    {
      std::lock_guard lock(sent_mu_);
      auto sent = sent_.find(*usable);
      if (sent != sent_.end()) {
        method = std::move(sent->second);
        sent_.erase(sent); // one response per request: a second one is not ours to read
      }
    }
    const TRequestOrNotificationClass *found = method.empty() ? nullptr : methods_.Find(method);
    // An id that was not sent, was removed or was already answered ends here, and so does one
    // recorded with a notification's method.
    if (!found || !(*found)->IsRequest())
      throw EJsonRpcException(fmt::format("No method for the request Id \"{}\".", *usable));
    type = *found;
  }
  auto message = std::make_unique<TResponseMessage>();
  message->JsonRpc = StringMember(*obj, "jsonrpc");
  message->Id = usable;
  auto result = obj->find("result");
  auto error = obj->find("error");
  // A result whose type is known takes precedence, and an error beside it is ignored. With neither
  // member both fields stay unset.
  if (type && result != obj->end() && type->ResponseType()) {
    message->Result = ReadTyped(*result, type->ResponseType());
  } else if (error != obj->end()) {
    auto made = std::make_shared<TResponseError>();
    if (error->is_object()) {
      auto code = error->find("code");
      // A missing or non-integer code leaves the default of TResponseError in place.
      if (code != error->end() && code->is_number_integer())
        made->Code = static_cast<int32_t>(code->get<int64_t>());
      made->Message = StringMember(*error, "message");
      auto data = error->find("data");
      if (type && data != error->end() && type->ResponseErrorDataType())
        made->Data = ReadTyped(*data, type->ResponseErrorDataType());
    }
    message->Error = std::move(made);
  }
  return message;
}

} // namespace corvane::jsonrpc
