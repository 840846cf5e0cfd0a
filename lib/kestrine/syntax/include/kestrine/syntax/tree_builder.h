// Builds a `SyntaxTree` from the parser's start, token and finish calls.
//
// The grammar opens and closes nodes as it goes and may wrap what it has already built
// in a new node (`start_node_at`), as an operator loop does for `a + b + c`:
//
//   auto c = builder.checkpoint();
//   ... build operand a ...
//   builder.start_node_at(c, NodeKind::BinaryExpr);   // wraps a, then takes `+` and b
//   ... operator, operand b ...
//   builder.finish_node();
//
// Wrapping costs O(1): the builder records events and lays the preorder list out once,
// in `finish`, so every wrapped entry (not just the first) gets its new parent and a
// chain of n wraps costs O(n). The indices the builder hands out are handles for its
// own calls, not positions in the finished tree.
#pragma once

#include <cstdint>
#include <vector>

#include "kestrine/syntax/syntax_tree.h"

namespace kestrine {

class TreeBuilder {
public:
  TreeBuilder() = default;

  /// The handle the next entry will get.
  uint32_t checkpoint() const { return static_cast<uint32_t>(events_.size()); }
  /// Opens a node under the innermost open node.
  void start_node(NodeKind kind);
  /// Appends a token (or trivia) entry under the innermost open node.
  void token(uint8_t kind, uint8_t sub_kind, uint32_t start, uint32_t len);
  /// Closes the innermost open node; fatal when none is open.
  void finish_node();
  /// Opens a node that wraps every entry from checkpoint `index` on. The entry there must
  /// exist, and the innermost open node must have started before it (fatal otherwise).
  void start_node_at(uint32_t index, NodeKind kind);
  /// Gives a node started as `NodeKind::None` its kind; fatal for any other entry.
  void set_node_kind(uint32_t index, NodeKind kind);
  /// Closes the innermost open node so that it ends before checkpoint `end`; the entries
  /// from there on belong to the enclosing node.
  void finish_node_at(uint32_t end);
  /// Room for about `events` calls, so that building a large tree does not regrow.
  void reserve(size_t events) { events_.reserve(events); }
  /// Lays out the finished tree; fatal while a node is open.
  SyntaxTree finish() &&;

private:
  enum class EventTag : uint8_t { Start, Token, Finish, WrapStart };
  struct Event {
    EventTag tag;
    uint8_t kind;
    uint8_t sub_kind;
    uint32_t a = 0;              ///< token start
    uint32_t b = 0;              ///< token length
    uint32_t forward_parent = 0; ///< a WrapStart event that wraps this one (0 = none)
    uint32_t outermost = 0;      ///< for a wrapped event: the last wrap added at it
  };
  struct OpenNode {
    uint32_t event;         ///< its Start or WrapStart event
    uint32_t logical_start; ///< the event its subtree begins at
  };

  uint32_t resolve(uint32_t index) const;

  std::vector<Event> events_;
  std::vector<OpenNode> parents_;
  std::vector<uint32_t> finish_before_; ///< events before which an early finish lands
};

} // namespace kestrine
