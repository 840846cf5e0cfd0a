/*
 * Converts a parsed JSON document into a template value, calling itself for array items and object
 * members, so the recursion goes as deep as the nesting. Object members are handed over in
 * document order.
 */
#include "template_jinja/json_value.h"

namespace template_jinja {

Value from_json(const nlohmann::ordered_json &json) {
  switch (json.type()) {
  case nlohmann::json::value_t::null: return Value::none();
  case nlohmann::json::value_t::boolean: return Value(json.get<bool>());
  case nlohmann::json::value_t::number_integer: return Value(json.get<int64_t>());
  case nlohmann::json::value_t::number_unsigned: {
    const uint64_t u = json.get<uint64_t>();
    // An unsigned number above INT64_MAX would not fit the signed integer, so it becomes a double
    // and may lose its last digits: 9223372036854775809 turns into 9223372036854775808.
    return u <= uint64_t(INT64_MAX) ? Value(int64_t(u)) : Value(double(u));
  }
  case nlohmann::json::value_t::number_float: return Value(json.get<double>());
  case nlohmann::json::value_t::string: return Value(json.get<std::string>());
  case nlohmann::json::value_t::array: {
    ValueList items;
    items.reserve(json.size());
    for (const auto &item : json)
      items.push_back(from_json(item));
    return Value::list(std::move(items));
  }
  case nlohmann::json::value_t::object: {
    std::vector<ValueMap::Entry> entries;
    entries.reserve(json.size());
    for (const auto &[k, v] : json.items())
      entries.emplace_back(k, from_json(v));
    return Value::map(std::move(entries));
  }
  default: return Value();
  }
}

} // namespace template_jinja
