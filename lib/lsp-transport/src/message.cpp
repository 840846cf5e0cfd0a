/*
 * Turns parsed JSON into requests, notifications and responses, turns those back into JSON, and
 * gives them a short text form for diagnostics. The kind follows from the members present:
 * "method" with "id" is a request, "method" alone a notification, "id" alone a response. Parsing
 * and the rvalue `to_json` move params and results instead of copying them, as these can be large.
 */
#include "lsp_transport/message.h"

#include <fmt/format.h>

namespace lsp_transport {
namespace {

/// Longest parameter text a diagnostic form shows.
constexpr size_t kDescribedParamsBytes = 200;

std::string short_json(const json &value) {
  // Invalid UTF-8 is replaced here; the library's default handler would throw, and a diagnostic
  // has to work for odd input too.
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() > kDescribedParamsBytes) {
    text.resize(kDescribedParamsBytes);
    text += "...";
  }
  return text;
}

// Null is refused here as well; `parse_message` lets it through for responses by testing for it
// before the call.
std::expected<RequestId, std::string> read_id(const json &id) {
  if (id.is_number_integer())
    return RequestId(id.get<int64_t>());
  if (id.is_string())
    return RequestId(id.get<std::string>());
  return std::unexpected(std::string("\"id\" is neither an integer nor a string"));
}

} // namespace

json RequestId::to_json() const {
  if (auto *n = std::get_if<int64_t>(&value_))
    return *n;
  return std::get<std::string>(value_);
}

std::string RequestId::describe() const {
  if (auto *n = std::get_if<int64_t>(&value_))
    return std::to_string(*n);
  return json(std::get<std::string>(value_)).dump();
}

std::expected<Message, std::string> parse_message(json value) {
  if (!value.is_object())
    return std::unexpected(std::string("message is not a JSON object"));
  auto method = value.find("method");
  auto id = value.find("id");
  if (method != value.end()) {
    if (!method->is_string())
      return std::unexpected(std::string("\"method\" is not a string"));
    // Missing params and an explicit null end up the same, and `message_json` writes neither.
    json params = nullptr;
    if (auto p = value.find("params"); p != value.end())
      params = std::move(*p);
    std::string name = method->get<std::string>();
    if (id == value.end())
      return Notification{std::move(name), std::move(params)};
    auto rid = read_id(*id);
    if (!rid)
      return std::unexpected(rid.error());
    return Request{std::move(*rid), std::move(name), std::move(params)};
  }
  if (id == value.end())
    return std::unexpected(std::string("message has neither \"method\" nor \"id\""));
  Response response;
  // A response may carry a null id, for instance when the request could not be read; `response.id`
  // then stays empty.
  if (!id->is_null()) {
    auto rid = read_id(*id);
    if (!rid)
      return std::unexpected(rid.error());
    response.id = std::move(*rid);
  }
  // An "error" of null counts as absent, so a peer that sends both members with a null error still
  // gets its result read.
  if (auto e = value.find("error"); e != value.end() && !e->is_null()) {
    if (!e->is_object() || !e->contains("code") || !(*e)["code"].is_number_integer())
      return std::unexpected(std::string("\"error\" is not a JSON-RPC error object"));
    ResponseError err;
    err.code = (*e)["code"].get<int32_t>();
    // Only the code is required; a missing or non-string message leaves the field at its default.
    if (auto m = e->find("message"); m != e->end() && m->is_string())
      err.message = m->get<std::string>();
    if (auto d = e->find("data"); d != e->end())
      err.data = *d;
    response.error = std::move(err);
  } else if (auto r = value.find("result"); r != value.end()) {
    response.result = std::move(*r);
  } else {
    // With neither member present the response counts as a success with a null result.
    response.result = nullptr;
  }
  return response;
}

namespace {

// The JSON of `message`, copying its params and result out of it, or moving them when
// `Move` (an answer's result can be the bulk of a large response).
template <bool Move>
json message_json(std::conditional_t<Move, Message &, const Message &> message) {
  // Gives an rvalue or a const reference, so the same assignments below either move or copy. The
  // explicit `decltype(auto)` keeps the reference; plain `auto` would return a copy.
  auto pass = [](auto &value) -> decltype(auto) {
    if constexpr (Move)
      return std::move(value);
    else
      return static_cast<const std::remove_reference_t<decltype(value)> &>(value);
  };
  // Members appear in the output in the order they are assigned here, which the tests compare as
  // text.
  json out = json::object();
  out["jsonrpc"] = "2.0";
  if (auto *r = std::get_if<Request>(&message)) {
    out["id"] = r->id.to_json();
    out["method"] = r->method;
    if (!r->params.is_null())
      out["params"] = pass(r->params);
  } else if (auto *n = std::get_if<Notification>(&message)) {
    out["method"] = n->method;
    if (!n->params.is_null())
      out["params"] = pass(n->params);
  } else {
    auto &resp = std::get<Response>(message);
    out["id"] = resp.id ? resp.id->to_json() : json(nullptr);
    // An error wins over a result, so the two are never written together.
    if (resp.error) {
      json e = json::object();
      e["code"] = resp.error->code;
      e["message"] = resp.error->message;
      if (resp.error->data)
        e["data"] = *resp.error->data;
      out["error"] = std::move(e);
    } else if (resp.result) {
      out["result"] = pass(*resp.result);
    } else {
      out["result"] = nullptr;
    }
  }
  return out;
}

} // namespace

json to_json(const Message &message) { return message_json<false>(message); }
// Afterwards the caller's message has lost its params or result; the id, method and error are
// copied and stay usable.
json to_json(Message &&message) { return message_json<true>(message); }

std::string describe(const Message &message) {
  if (auto *r = std::get_if<Request>(&message))
    return fmt::format("Request {{ id: {}, method: {}, params: {} }}", r->id.describe(),
                       json(r->method).dump(), short_json(r->params));
  if (auto *n = std::get_if<Notification>(&message))
    return fmt::format("Notification {{ method: {}, params: {} }}", json(n->method).dump(),
                       short_json(n->params));
  const auto &resp = std::get<Response>(message);
  std::string id = resp.id ? resp.id->describe() : "null";
  if (resp.error)
    return fmt::format("Response {{ id: {}, error: {{ code: {}, message: {} }} }}", id,
                       resp.error->code, json(resp.error->message).dump());
  return fmt::format("Response {{ id: {}, result: {} }}", id,
                     short_json(resp.result.value_or(nullptr)));
}

} // namespace lsp_transport
