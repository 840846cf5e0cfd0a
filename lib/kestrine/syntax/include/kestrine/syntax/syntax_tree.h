// The concrete syntax tree of one unit: a flat preorder list of fixed-size entries.
//
// Entry 0 is the root node; every node entry is followed by the entries of its whole
// subtree. Node entries carry their kind and subtree length, token entries (trivia
// included) their token kind, payload byte, unit position and length. Both carry the
// distance back to their parent (0 for the root):
//
//   unit U; ...       UnitFile            parent_offset 0, subtree_len 42
//                       UnitHeading       parent_offset 1
//                         Unit 'unit'     parent_offset 1, start 1, len 4
//
// Consumers walk children by skipping `subtree_len` entries and find parents through
// `parent_offset`. `verify_syntax_tree` checks both against the preorder structure.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/syntax/node_kind.h"

namespace kestrine {

/// One tree entry: a node or a token. 16 bytes.
struct SyntaxEntry {
  enum class Tag : uint8_t { Node = 0, Token = 1 };

  Tag tag = Tag::Node;
  uint8_t kind = 0;           ///< `NodeKind` for a node, `TokenKind` for a token
  uint8_t sub_kind = 0;       ///< token payload byte; 0 for nodes
  uint32_t parent_offset = 0; ///< this index minus the parent's index; 0 for the root
  uint32_t a = 0;             ///< node: subtree length (0 while open); token: start position
  uint32_t b = 0;             ///< token: length in bytes

  bool is_node() const { return tag == Tag::Node; }
  bool is_token() const { return tag == Tag::Token; }
  NodeKind node_kind() const { return static_cast<NodeKind>(kind); }
  uint32_t subtree_len() const { return is_node() ? a : 1; }
  uint32_t start() const { return a; }
  uint32_t len() const { return b; }

  static SyntaxEntry node(NodeKind kind, uint32_t parent_offset, uint32_t subtree_len) {
    return {Tag::Node, static_cast<uint8_t>(kind), 0, parent_offset, subtree_len, 0};
  }
  static SyntaxEntry token(uint8_t kind, uint8_t sub_kind, uint32_t parent_offset, uint32_t start,
                           uint32_t len) {
    return {Tag::Token, kind, sub_kind, parent_offset, start, len};
  }
  friend bool operator==(const SyntaxEntry &, const SyntaxEntry &) = default;
};
static_assert(sizeof(SyntaxEntry) == 16);

struct SyntaxTree {
  std::vector<SyntaxEntry> entries;

  size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }
};

/// Checks that the entries form one well-nested preorder tree: the root spans all
/// entries, every subtree lies inside its parent's, and every parent offset points at
/// the innermost node enclosing the entry. Returns the first fault found as one line
/// ("entry 7: parent offset 2, expected 5"), none when the tree is sound. Linear.
std::optional<std::string> verify_syntax_tree(const SyntaxTree &tree);

/// Source text of a token range, for `dump_syntax_tree`.
using TokenTextFn = std::function<std::string_view(uint32_t start, uint32_t len)>;

struct DumpOptions {
  bool trivia = true; ///< include whitespace, line ends, comments and directives
};

/// An indented listing, one entry a line: nodes by kind name, tokens as
/// `Kind 'text'` (payload in parentheses when it has one). For golden tests and the
/// probe's --tree output.
std::string dump_syntax_tree(const SyntaxTree &tree, const TokenTextFn &text,
                             DumpOptions options = {});

} // namespace kestrine
