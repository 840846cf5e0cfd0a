/*
 * Looks up kind names in a table filled at compile time from the same list that defines the enum.
 */
#include "kestrine/syntax/node_kind.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

namespace kestrine {

namespace {
constexpr std::array<std::string_view, kMaxNodeKind + 1> kNames = [] {
  std::array<std::string_view, kMaxNodeKind + 1> names{};
#define NODE_KIND(Name, Value) names[Value] = #Name;
#include "kestrine/syntax/node_kinds.def"
  return names;
}();
} // namespace

std::string node_kind_name(NodeKind kind) {
  auto v = static_cast<uint8_t>(kind);
  // The bound must be tested before the table is read; an empty name marks a value the list does
  // not define.
  if (v <= kMaxNodeKind && !kNames[v].empty())
    return std::string(kNames[v]);
  return fmt::format("NodeKind({})", v);
}

} // namespace kestrine
