#include "quillstone/render/template_values.h"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <type_traits>

#include "quillstone/content/model_writer.h"
#include "quillstone/content/model_json.h"

namespace quillstone::render {

using template_jinja::Value;

namespace {

// The written form built straight into template values: what `ModelWriter` writes into
// an ordered_json, with the same kinds and presence rules, but without a JSON tree in
// between. A map or list is filled in place and becomes a `Value` when it is stored into
// its parent (or taken at the top).
class ValueTree {
public:
  // One member of a braced {key, value} list.
  struct Member {
    Member(std::string_view key, ValueTree value) : key(key), value(std::move(value).take()) {}
    std::string_view key;
    Value value;
  };

  // An entry of a map being filled: `tree[key] = value`.
  class Slot {
  public:
    Slot(ValueTree &tree, std::string_view key) : tree_(tree), key_(key) {}
    void operator=(ValueTree value) {
      tree_.entries_.emplace_back(std::string(key_), std::move(value).take());
    }

  private:
    ValueTree &tree_;
    std::string_view key_;
  };

  ValueTree() : value_(Value::none()) {}
  ValueTree(bool b) : value_(b) {}
  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) ValueTree(T v) {
    // As the JSON form reads back: integers stay integers, an unsigned beyond int64 a float.
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t))
      value_ =
          v <= uint64_t(std::numeric_limits<int64_t>::max()) ? Value(int64_t(v)) : Value(double(v));
    else
      value_ = Value(int64_t(v));
  }
  template <class T>
  requires std::is_floating_point_v<T> ValueTree(T v) : value_(double(v)) {}
  ValueTree(const char *s) : value_(std::string(s)) {}
  ValueTree(std::string_view s) : value_(std::string(s)) {}
  ValueTree(const std::string &s) : value_(s) {}
  ValueTree(std::string &&s) : value_(std::move(s)) {}
  ValueTree(const std::vector<std::string> &texts) : shape_(Shape::List) {
    items_.reserve(texts.size());
    for (const std::string &text : texts)
      items_.emplace_back(text);
  }
  ValueTree(const nlohmann::ordered_json &json) : value_(template_value_of_json(json)) {}
  ValueTree(std::initializer_list<Member> members) : shape_(Shape::Map) {
    entries_.reserve(members.size());
    for (const Member &m : members)
      entries_.emplace_back(std::string(m.key), m.value);
  }

  static ValueTree object() {
    ValueTree t;
    t.shape_ = Shape::Map;
    return t;
  }
  static ValueTree array() {
    ValueTree t;
    t.shape_ = Shape::List;
    return t;
  }

  Slot operator[](std::string_view key) {
    shape_ = Shape::Map; // as a JSON null becomes an object when a member is set
    return Slot(*this, key);
  }
  void push_back(ValueTree item) {
    shape_ = Shape::List;
    items_.push_back(std::move(item).take());
  }

  // The finished value; of two entries with one key the later wins, as in a JSON object.
  Value take() && {
    switch (shape_) {
    case Shape::Map: return Value::map(std::move(entries_));
    case Shape::List: return Value::list(std::move(items_));
    case Shape::Scalar: break;
    }
    return std::move(value_);
  }

private:
  enum class Shape : uint8_t { Scalar, Map, List };
  Shape shape_ = Shape::Scalar;
  Value value_;
  std::vector<template_jinja::ValueMap::Entry> entries_;
  template_jinja::ValueList items_;
};

using Tree = detail::ModelWriter<ValueTree>;

} // namespace

Value template_value_of_json(const nlohmann::ordered_json &json) {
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
  case Type::string: return Value(json.get_ref<const std::string &>());
  case Type::array: {
    template_jinja::ValueList items;
    items.reserve(json.size());
    for (const auto &item : json)
      items.push_back(template_value_of_json(item));
    return Value::list(std::move(items));
  }
  case Type::object: {
    std::vector<template_jinja::ValueMap::Entry> entries;
    entries.reserve(json.size());
    for (const auto &[key, item] : json.items())
      entries.emplace_back(key, template_value_of_json(item));
    return Value::map(std::move(entries));
  }
  default: return Value::none(); // binary and discarded values do not occur in the model
  }
}

Value to_template_value(const PageContext &context) { return Tree::json_of(context).take(); }
Value to_template_value(const Page &page) { return Tree::json_of(page).take(); }
Value to_template_value(const TocScriptContext &context) { return Tree::json_of(context).take(); }
Value to_template_value(const Block &block) { return Tree::json_of(block).take(); }
Value to_template_value(const Inline &inline_) { return Tree::json_of(inline_).take(); }
Value to_template_value(const LinkTarget &target) { return Tree::json_of(target).take(); }
Value to_template_value(const DocContent &doc) { return Tree::json_of(doc).take(); }
Value to_template_value(const api::TypeRef &ref) { return Tree::json_of(ref).take(); }
Value to_template_value(const api::Reference &reference) { return Tree::json_of(reference).take(); }
Value to_template_value(const api::MemberGroup &group) { return Tree::json_of(group).take(); }

} // namespace quillstone::render
