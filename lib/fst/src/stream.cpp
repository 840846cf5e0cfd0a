/*
 * Walks the map depth first on an explicit stack, running the automaton alongside, and stops at
 * each accepted key. A node is reported before its arcs are followed, and arcs go in ascending
 * input order, so keys come out sorted bytewise. The automaton is kept by address and has to
 * outlive the stream.
 */
#include "fst/stream.h"

#include "fst/automaton.h"
#include "fst/map.h"
#include "format.h"

namespace fst {

Stream::Stream(const Map &map, const Automaton &automaton)
    : bytes_(map.bytes_), automaton_(&automaton) {
  const uint64_t start = automaton.start();
  format::Node root;
  // The root was checked when the map was opened.
  if (automaton.can_match(start) && format::decode(*bytes_, map.root_, format::kHeaderSize, root))
    stack_.push_back({root, start, 0, 0, false});
}

bool Stream::next() {
  const std::span<const uint8_t> bytes = *bytes_;
  while (!stack_.empty()) {
    Frame &f = stack_.back();
    const format::Node &n = f.node;
    if (!f.visited) {
      // The flag lets the next call resume at this same frame without reporting the key again.
      f.visited = true;
      if (n.final && automaton_->is_match(f.state)) {
        // The root frame stands for the empty key, so the length is one less than the stack depth.
        key_len_ = stack_.size() - 1;
        value_ = f.output + n.final_output;
        return true;
      }
    }
    if (f.arc == n.arcs) {
      stack_.pop_back();
      continue;
    }
    const uint32_t i = f.arc++;
    const uint8_t byte = format::input(bytes, n, i);
    const uint64_t state = automaton_->next(f.state, byte);
    if (!automaton_->can_match(state))
      continue;
    const format::Arc a = format::arc(bytes, n, i);
    format::Node child;
    // Nodes were checked when the map was opened; a failure here ends the walk.
    if (!format::decode(bytes, a.target, format::kHeaderSize, child)) {
      stack_.clear();
      return false;
    }
    const size_t depth = stack_.size();
    if (key_.size() < depth)
      key_.resize(depth);
    // Earlier bytes stay valid for the shared prefix: going from "abc" to "abd" rewrites only
    // index 2.
    key_[depth - 1] = char(byte);
    const uint64_t output = f.output + a.output;
    stack_.push_back({child, state, output, 0, false}); // invalidates f
  }
  return false;
}

} // namespace fst
