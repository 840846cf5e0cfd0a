// A JSON document as read, members kept in arrival order with their repeats, so the
// record readers can refuse a member that comes twice. Built from nlohmann's event
// parser with a bound on nesting depth.
//
//   parse_json_nodes(R"({"a":1,"a":2})")  -> object with two members named "a"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error.h"

namespace quillstone::update::detail {

struct JsonMember;

struct JsonNode {
  enum class Kind : uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  int64_t integer = 0;    // Integer: a negative whole number
  uint64_t unsigned_ = 0; // Unsigned: a whole number from 0
  std::string text;       // String: the value; Float: the number as written
  std::vector<JsonNode> items;
  std::vector<JsonMember> members; // Object: in arrival order, repeats kept
};

struct JsonMember {
  std::string name;
  JsonNode value;
};

/// One JSON value with optional white space around it, at most `max_depth` deep.
kestrine::Result<JsonNode> parse_json_nodes(std::string_view text, size_t max_depth);

/// How an unexpected value is named in errors: "null", "boolean `true`", "integer `5`",
/// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe(const JsonNode &node);

/// `text` cut to a short prefix (at a UTF-8 boundary, "..." after it) with control
/// characters, quotes and backslashes escaped, so that an error quoting it stays one line.
std::string quoted_cut(std::string_view text);

} // namespace quillstone::update::detail
