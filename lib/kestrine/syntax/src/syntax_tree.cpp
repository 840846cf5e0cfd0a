/*
 * Checks and prints the flat preorder list, both in one forward pass with a stack of the nodes
 * still open. A node's end is its index plus its subtree length; nodes whose end has been reached
 * are popped before the next entry is handled, so the top of the stack is that entry's parent. The
 * check stops at the first fault, while the dump takes the lengths as they stand.
 */
#include "kestrine/syntax/syntax_tree.h"

#include <algorithm>

#include <fmt/format.h>

#include "kestrine/lexer/token_kind.h"

namespace kestrine {

std::optional<std::string> verify_syntax_tree(const SyntaxTree &tree) {
  const auto &e = tree.entries;
  if (e.empty())
    return std::nullopt;
  if (!e[0].is_node())
    return "entry 0: the root is not a node";
  if (e[0].parent_offset != 0)
    return fmt::format("entry 0: root parent offset {}", e[0].parent_offset);
  if (e[0].subtree_len() != e.size())
    return fmt::format("entry 0: root spans {} of {} entries", e[0].subtree_len(), e.size());
  // Open nodes with the index one past their subtree.
  struct Open {
    size_t index;
    size_t end;
  };
  std::vector<Open> stack{{0, e.size()}};
  for (size_t i = 1; i < e.size(); ++i) {
    // One entry can follow the end of several nested nodes, hence a loop.
    while (!stack.empty() && stack.back().end <= i)
      stack.pop_back();
    if (stack.empty())
      return fmt::format("entry {}: outside the root", i);
    size_t expected = i - stack.back().index;
    if (e[i].parent_offset != expected)
      return fmt::format("entry {}: parent offset {}, expected {}", i, e[i].parent_offset,
                         expected);
    if (e[i].is_node()) {
      size_t len = e[i].subtree_len();
      // Zero is the length a node has until it is closed.
      if (len == 0)
        return fmt::format("entry {}: node left open", i);
      // Ending exactly where the parent ends is fine: that is a last child. With a parent end of
      // 10, a node at 7 may span 3 entries but not 4.
      if (i + len > stack.back().end)
        return fmt::format("entry {}: subtree of {} entries overruns its parent", i, len);
      stack.push_back({i, i + len});
    }
  }
  return std::nullopt;
}

namespace {
void append_escaped(std::string &out, std::string_view text) {
  for (char c : text) {
    switch (c) {
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default: out += c;
    }
  }
}
} // namespace

std::string dump_syntax_tree(const SyntaxTree &tree, const TokenTextFn &text, DumpOptions options) {
  std::string out;
  std::vector<size_t> ends;
  const auto &e = tree.entries;
  for (size_t i = 0; i < e.size(); ++i) {
    while (!ends.empty() && ends.back() <= i)
      ends.pop_back();
    const SyntaxEntry &entry = e[i];
    // Skipped trivia still counts in `i`, because subtree lengths include it; the indentation of
    // later entries stays right.
    if (entry.is_token() && !options.trivia && is_trivia(static_cast<TokenKind>(entry.kind)))
      continue;
    out.append(ends.size() * 2, ' ');
    if (entry.is_node()) {
      out += node_kind_name(entry.node_kind());
      ends.push_back(i + std::max<uint32_t>(entry.subtree_len(), 1));
    } else {
      auto kind = static_cast<TokenKind>(entry.kind);
      out += token_kind_name(kind);
      std::string payload = payload_name(kind, entry.sub_kind);
      if (!payload.empty())
        out += fmt::format("({})", payload);
      out += " '";
      append_escaped(out, text(entry.start(), entry.len()));
      out += "'";
    }
    out += '\n';
  }
  return out;
}

} // namespace kestrine
