// The kinds of syntax-tree nodes.
//
// `NodeKind` is one byte with fixed numbers (the tree stores them), listed once in
// `node_kinds.def`. `NodeKind::None` marks a node whose kind is given later:
//
//   node_kind_name(NodeKind::BinaryExpr) == "BinaryExpr"
//   node_kind_name(NodeKind(7))          == "NodeKind(7)"   // a reserved value
#pragma once

#include <cstdint>
#include <string>

namespace kestrine {

enum class NodeKind : uint8_t {
#define NODE_KIND(Name, Value) Name = Value,
#include "kestrine/syntax/node_kinds.def"
};

/// The highest value any grammar rule opens.
inline constexpr uint8_t kMaxNodeKind = 181;

/// The kind's name; "NodeKind(n)" for a reserved value.
std::string node_kind_name(NodeKind kind);

} // namespace kestrine
