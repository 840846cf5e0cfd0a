/*
 * Converts JsonNode values to plain C++ types, turning a mismatch into a record error, and tracks
 * which members of a record have come. FieldSet::require sees only what earlier take calls marked,
 * so it belongs after the last member.
 */
#include "record_reader.h"

#include <fmt/format.h>

#include "support/record_errors.h"

namespace quillstone::update::detail {

std::unexpected<kestrine::Error> invalid_type(const JsonNode &node, std::string_view expected) {
  return std::unexpected(
      kestrine::Error(kestrine::record_errors::invalid_type(describe(node), expected)));
}

// An unknown name is not recorded, so its repeat gives -1 again and no error.
kestrine::Result<int> FieldSet::take(std::string_view name) {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] != name)
      continue;
    if (seen_[i])
      return std::unexpected(kestrine::Error(kestrine::record_errors::duplicate_field(name)));
    seen_[i] = true;
    return static_cast<int>(i);
  }
  return -1;
}

kestrine::Result<void> FieldSet::require(std::initializer_list<int> required) const {
  // The indexes follow the order of the names given to the constructor and are not range-checked.
  for (int i : required)
    if (!seen_[i])
      return std::unexpected(kestrine::Error(kestrine::record_errors::missing_field(names_[i])));
  return {};
}

kestrine::Result<std::string> read_string(const JsonNode &node) {
  if (node.kind != JsonNode::Kind::String)
    return invalid_type(node, "a string");
  return node.text;
}

kestrine::Result<uint64_t> read_u64(const JsonNode &node) {
  if (node.kind == JsonNode::Kind::Unsigned)
    return node.unsigned_;
  // The parser reports "-0" as an Integer of value 0, which is accepted here.
  if (node.kind == JsonNode::Kind::Integer && node.integer >= 0)
    return static_cast<uint64_t>(node.integer);
  // A negative number has the right type but a wrong value, hence a different error from the one
  // below.
  if (node.kind == JsonNode::Kind::Integer)
    return std::unexpected(kestrine::Error(
        kestrine::record_errors::invalid_value(fmt::format("integer `{}`", node.integer), "u64")));
  return invalid_type(node, "u64");
}

kestrine::Result<bool> read_bool(const JsonNode &node) {
  if (node.kind != JsonNode::Kind::Bool)
    return invalid_type(node, "a boolean");
  return node.boolean;
}

// The result is the position in `texts`, so reordering that list changes what callers get. Both
// "b" and {"b": null} give 1 for the texts a, b.
kestrine::Result<size_t> read_variant(const JsonNode &node,
                                      std::initializer_list<std::string_view> texts) {
  const std::string *name = nullptr;
  if (node.kind == JsonNode::Kind::String) {
    name = &node.text;
  } else if (node.kind == JsonNode::Kind::Object && node.members.size() == 1) {
    name = &node.members[0].name;
    const JsonNode &value = node.members[0].value;
    if (value.kind != JsonNode::Kind::Null)
      return invalid_type(value, "unit variant");
  } else {
    return invalid_type(node, "variant identifier");
  }
  size_t i = 0;
  for (std::string_view t : texts) {
    if (t == *name)
      return i;
    ++i;
  }
  std::string expected;
  i = 0;
  for (std::string_view t : texts) {
    // Two texts read "`a` or `b`"; three read "one of `a`, `b`, `c`".
    if (i > 0)
      expected += i + 1 == texts.size() ? (texts.size() == 2 ? " or " : ", ") : ", ";
    expected += fmt::format("`{}`", t);
    ++i;
  }
  if (texts.size() > 2)
    expected.insert(0, "one of ");
  // The name comes from the input, so it is cut and escaped before it is quoted.
  return std::unexpected(
      kestrine::Error(kestrine::record_errors::unknown_variant(quoted_cut(*name), expected)));
}

} // namespace quillstone::update::detail
