/*
 * Builds a JsonNode tree from nlohmann's parser events and renders nodes and raw text for error
 * messages. parse_json_nodes hands a NodeBuilder to the parser: scalar events become leaf nodes,
 * start events open a container and end events close it. A callback that returns false stops the
 * parse, and the reason, if one was recorded, is in error_.
 */
#include "json_node.h"

#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/unicode.h"

namespace quillstone::update::detail {
namespace {

constexpr size_t kMaxQuotedBytes = 60;
using json = nlohmann::json;

/// A short ASCII rendering of raw token bytes: bytes from 0x80 as "\xNN".
std::string ascii_cut(std::string_view token) {
  // The cut may fall inside a UTF-8 sequence, which does no harm as bytes from 0x80 are escaped
  // one by one: c3 a9 becomes "\xc3\xa9".
  std::string out;
  for (unsigned char c : token.substr(0, kMaxQuotedBytes)) {
    if (c >= 0x80)
      out += fmt::format("\\x{:02x}", c);
    else
      out += static_cast<char>(c);
  }
  if (token.size() > kMaxQuotedBytes)
    out += "...";
  return out;
}

// The event handler for json::sax_parse, which calls these methods by name. stack_ holds pointers
// into root_, outermost container first, so the builder must stay where it is during the parse,
// and root_ may be moved out only afterwards.
class NodeBuilder {
public:
  explicit NodeBuilder(size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return put(JsonNode{}); }
  bool boolean(bool b) {
    JsonNode n;
    n.kind = JsonNode::Kind::Bool;
    n.boolean = b;
    return put(std::move(n));
  }
  bool number_integer(json::number_integer_t v) {
    JsonNode n;
    n.kind = JsonNode::Kind::Integer;
    n.integer = v;
    return put(std::move(n));
  }
  bool number_unsigned(json::number_unsigned_t v) {
    JsonNode n;
    n.kind = JsonNode::Kind::Unsigned;
    n.unsigned_ = v;
    return put(std::move(n));
  }
  // Keeps the written text, not the double, so an error can quote 1.50 exactly as it was sent.
  bool number_float(json::number_float_t, const json::string_t &written) {
    JsonNode n;
    n.kind = JsonNode::Kind::Float;
    n.text = written;
    return put(std::move(n));
  }
  bool string(json::string_t &s) {
    JsonNode n;
    n.kind = JsonNode::Kind::String;
    n.text = std::move(s);
    return put(std::move(n));
  }
  // JSON text has no binary values; the method is here because the parser's handler interface
  // demands it.
  bool binary(json::binary_t &) { return false; }
  bool start_object(std::size_t) { return open(JsonNode::Kind::Object); }
  // The name waits here until its value arrives and place() joins the two.
  bool key(json::string_t &k) {
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(JsonNode::Kind::Array); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e) {
    std::string_view text = e.what();
    if (auto close = text.find("] "); close != std::string_view::npos)
      text.remove_prefix(close + 2);
    // The parser quotes the token it stopped in raw: it may be long or not UTF-8.
    constexpr std::string_view kLastRead = "; last read: '";
    if (auto at = text.find(kLastRead); at != std::string_view::npos) {
      std::string_view token = text.substr(at + kLastRead.size());
      // A closing quote at the very end is taken off before the cut and put back by the format, so
      // a shortened token is still quoted on both sides.
      if (!token.empty() && token.back() == '\'')
        token.remove_suffix(1);
      error_ = fmt::format("{}{}{}'", text.substr(0, at), kLastRead, ascii_cut(token));
    } else {
      error_ = std::string(text);
    }
    return false;
  }

  std::optional<std::string> error_;
  JsonNode root_;

private:
  /// Places `n` in the innermost open container (or as the root); returns where it went.
  JsonNode *place(JsonNode n) {
    // With no container open, the value is the whole document.
    if (stack_.empty()) {
      root_ = std::move(n);
      return &root_;
    }
    JsonNode *parent = stack_.back();
    if (parent->kind == JsonNode::Kind::Array) {
      parent->items.push_back(std::move(n));
      return &parent->items.back();
    }
    // The member is appended without a search for its name, which is what keeps repeats.
    parent->members.push_back(JsonMember{std::move(pending_key_), std::move(n)});
    pending_key_.clear();
    return &parent->members.back().value;
  }
  bool put(JsonNode n) {
    place(std::move(n));
    return true;
  }
  bool open(JsonNode::Kind kind) {
    // Checked before the container is placed. With a limit of 2, "[[1]]" is accepted and the third
    // bracket of "[[[" fails; scalars do not count as a level.
    if (stack_.size() >= max_depth_) {
      error_ = fmt::format("JSON nested deeper than {} levels", max_depth_);
      return false;
    }
    JsonNode n;
    n.kind = kind;
    // Only the last element of each open container is on the stack, and only the
    // innermost container grows, so the pointers stay valid.
    stack_.push_back(place(std::move(n)));
    return true;
  }

  size_t max_depth_;
  std::vector<JsonNode *> stack_;
  std::string pending_key_;
};

} // namespace

std::string quoted_cut(std::string_view text) {
  auto [shown, cut] = kestrine::platform::utf8_prefix(text, kMaxQuotedBytes);
  std::string out;
  for (char c : shown) {
    if (static_cast<unsigned char>(c) < 0x20)
      out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
    else if (c == '"' || c == '\\')
      (out += '\\') += c;
    else
      out += c;
  }
  if (cut)
    out += "...";
  return out;
}

kestrine::Result<JsonNode> parse_json_nodes(std::string_view text, size_t max_depth) {
  NodeBuilder builder(max_depth);
  // The last argument is the strict flag: anything but white space after the value is an error.
  bool ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
  // The fallback text serves a stop that recorded no reason.
  if (!ok || builder.error_)
    return kestrine::fail("{}", builder.error_.value_or("invalid JSON"));
  return std::move(builder.root_);
}

std::string describe(const JsonNode &node) {
  switch (node.kind) {
  case JsonNode::Kind::Null: return "null";
  case JsonNode::Kind::Bool: return fmt::format("boolean `{}`", node.boolean);
  case JsonNode::Kind::Integer: return fmt::format("integer `{}`", node.integer);
  case JsonNode::Kind::Unsigned: return fmt::format("integer `{}`", node.unsigned_);
  case JsonNode::Kind::Float: return fmt::format("floating point `{}`", node.text);
  case JsonNode::Kind::String: return fmt::format("string \"{}\"", quoted_cut(node.text));
  case JsonNode::Kind::Array: return "sequence";
  case JsonNode::Kind::Object: return "map";
  }
  return "value";
}

} // namespace quillstone::update::detail
