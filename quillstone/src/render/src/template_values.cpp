#include "quillstone/render/template_values.h"

#include "quillstone/render/model_json.h"

namespace quillstone::render {

using template_jinja::Value;

Value template_value_of_json(const nlohmann::ordered_json& json) {
  using Type = nlohmann::ordered_json::value_t;
  switch (json.type()) {
  case Type::null: return Value::none();
  case Type::boolean: return Value(json.get<bool>());
  case Type::number_integer: return Value(json.get<int64_t>());
  case Type::number_unsigned: {
    uint64_t u = json.get<uint64_t>();
    return u <= uint64_t(INT64_MAX) ? Value(int64_t(u)) : Value(double(u));
  }
  case Type::number_float: return Value(json.get<double>());
  case Type::string: return Value(json.get_ref<const std::string&>());
  case Type::array: {
    template_jinja::ValueList items;
    items.reserve(json.size());
    for (const auto& item : json)
      items.push_back(template_value_of_json(item));
    return Value::list(std::move(items));
  }
  case Type::object: {
    std::vector<template_jinja::ValueMap::Entry> entries;
    entries.reserve(json.size());
    for (const auto& [key, item] : json.items())
      entries.emplace_back(key, template_value_of_json(item));
    return Value::map(std::move(entries));
  }
  default: return Value::none(); // binary and discarded values do not occur in the model
  }
}

Value to_template_value(const PageContext& context) { return template_value_of_json(json_of(context)); }
Value to_template_value(const Page& page) { return template_value_of_json(json_of(page)); }
Value to_template_value(const TocScriptContext& context) { return template_value_of_json(json_of(context)); }
Value to_template_value(const Block& block) { return template_value_of_json(json_of(block)); }
Value to_template_value(const Inline& inline_) { return template_value_of_json(json_of(inline_)); }
Value to_template_value(const LinkTarget& target) { return template_value_of_json(json_of(target)); }
Value to_template_value(const DocContent& doc) { return template_value_of_json(json_of(doc)); }
Value to_template_value(const api::TypeRef& ref) { return template_value_of_json(api::json_of(ref)); }
Value to_template_value(const api::Reference& reference) { return template_value_of_json(api::json_of(reference)); }
Value to_template_value(const api::MemberGroup& group) { return template_value_of_json(api::json_of(group)); }

} // namespace quillstone::render
