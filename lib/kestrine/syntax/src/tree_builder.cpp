/*
 * Records parser calls as events and turns them into a preorder tree in one pass at the end.
 * Opening a node pushes it on a stack of open nodes, and closing one adds a finish event or, for
 * an earlier end, notes the position on a side list. A wrap is appended as an event too, but
 * linked from the entry it begins at, so nothing already recorded has to move. The final pass
 * follows these links to open wrappers ahead of that entry and fills in each length on closing.
 */
#include "kestrine/syntax/tree_builder.h"

#include <algorithm>

#include "support/fatal.h"

namespace kestrine {

void TreeBuilder::start_node(NodeKind kind) {
  uint32_t index = checkpoint();
  events_.push_back({EventTag::Start, static_cast<uint8_t>(kind), 0});
  parents_.push_back({index, index});
}

void TreeBuilder::token(uint8_t kind, uint8_t sub_kind, uint32_t start, uint32_t len) {
  events_.push_back({EventTag::Token, kind, sub_kind, start, len});
}

void TreeBuilder::finish_node() {
  if (parents_.empty())
    fatal("finish_node called without start_node");
  parents_.pop_back();
  events_.push_back({EventTag::Finish, 0, 0});
}

uint32_t TreeBuilder::resolve(uint32_t index) const {
  // Finish and WrapStart events put no entry of their own at this place, so a wrap has to attach
  // to the next Start or Token.
  for (uint32_t i = index; i < events_.size(); ++i)
    if (events_[i].tag == EventTag::Start || events_[i].tag == EventTag::Token)
      return i;
  fatal("start_node_at: no entry at the checkpoint");
}

void TreeBuilder::start_node_at(uint32_t index, NodeKind kind) {
  uint32_t target = resolve(index);
  // A wrap that began at or before the innermost open node's start would cross that node instead
  // of lying inside it.
  if (!parents_.empty() && parents_.back().logical_start >= target)
    fatal("assertion failed: last < index");
  uint32_t wrap = checkpoint();
  // Appended before the reference below is taken, since growing the vector could leave it
  // dangling.
  events_.push_back({EventTag::WrapStart, static_cast<uint8_t>(kind), 0});
  // The new node encloses every wrapper already at this entry: link it to the outermost.
  Event &at = events_[target];
  // Wraps at one entry form a chain from inner to outer. For `a + b + c` with `a` at event 0 and
  // wraps at 1 and 5, event 0 links to 1 and 1 to 5. Zero can mean "none" because a wrap always
  // has an earlier event as its target.
  uint32_t outer = at.outermost != 0 ? at.outermost : target;
  events_[outer].forward_parent = wrap;
  events_[target].outermost = wrap;
  parents_.push_back({wrap, target});
}

void TreeBuilder::set_node_kind(uint32_t index, NodeKind kind) {
  if (index >= events_.size())
    fatal("assertion failed: *kind == NodeKind::None");
  Event &e = events_[index];
  if ((e.tag != EventTag::Start && e.tag != EventTag::WrapStart) ||
      e.kind != static_cast<uint8_t>(NodeKind::None))
    fatal("assertion failed: *kind == NodeKind::None");
  e.kind = static_cast<uint8_t>(kind);
}

void TreeBuilder::finish_node_at(uint32_t end) {
  if (parents_.empty())
    fatal("finish_node called without start_node");
  OpenNode node = parents_.back();
  if (end <= node.logical_start || end > events_.size())
    fatal("assertion failed: finish_offset.is_none()");
  parents_.pop_back();
  // A position past the last event is visited by the layout loop only if more events follow, so a
  // close at the very end is recorded as an event.
  if (end == events_.size())
    events_.push_back({EventTag::Finish, 0, 0});
  else
    finish_before_.push_back(end);
}

SyntaxTree TreeBuilder::finish() && {
  if (!parents_.empty())
    fatal("assertion failed: self.parents.is_empty()");
  // Early ends may be noted out of order, but the layout loop walks them with a single forward
  // index.
  std::sort(finish_before_.begin(), finish_before_.end());

  SyntaxTree tree;
  auto &out = tree.entries;
  out.reserve(events_.size());
  std::vector<uint32_t> stack;
  std::vector<uint32_t> chain;
  auto parent_offset = [&] {
    return stack.empty() ? 0u : static_cast<uint32_t>(out.size()) - stack.back();
  };
  auto open = [&](uint8_t kind) {
    out.push_back(SyntaxEntry::node(static_cast<NodeKind>(kind), parent_offset(), 0));
    stack.push_back(static_cast<uint32_t>(out.size() - 1));
  };
  auto close = [&] {
    KESTRINE_ASSERT(!stack.empty(), "tree builder: unbalanced finish");
    uint32_t i = stack.back();
    stack.pop_back();
    out[i].a = static_cast<uint32_t>(out.size()) - i;
  };

  size_t early = 0;
  for (uint32_t k = 0; k < events_.size(); ++k) {
    // Closes come before the event at `k`, so that entry and its wrappers fall to the enclosing
    // node. Equal positions close several nodes.
    while (early < finish_before_.size() && finish_before_[early] == k) {
      close();
      ++early;
    }
    const Event &e = events_[k];
    switch (e.tag) {
    case EventTag::Finish: close(); break;
    case EventTag::WrapStart: break; // opened where the entry it wraps begins
    case EventTag::Start:
    case EventTag::Token: {
      chain.clear();
      for (uint32_t w = e.forward_parent; w != 0; w = events_[w].forward_parent)
        chain.push_back(w);
      // The chain runs from inner to outer, while preorder needs the outer node first: for chain
      // 1, 5 the node of event 5 is opened, then that of event 1, then the entry itself.
      for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        open(events_[*it].kind);
      if (e.tag == EventTag::Start)
        open(e.kind);
      else
        out.push_back(SyntaxEntry::token(e.kind, e.sub_kind, parent_offset(), e.a, e.b));
      break;
    }
    }
  }
  KESTRINE_ASSERT(stack.empty() && early == finish_before_.size(), "tree builder: unbalanced tree");
  return tree;
}

} // namespace kestrine
