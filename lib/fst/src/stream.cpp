#include "fst/stream.h"

#include "fst/automaton.h"
#include "fst/map.h"
#include "format.h"

namespace fst {

Stream::Stream(const Map& map, const Automaton& automaton) : map_(&map), automaton_(&automaton) {
  const uint64_t start = automaton.start();
  if (automaton.can_match(start)) stack_.push_back({map.root_, start, 0, 0, false});
}

bool Stream::next() {
  const std::span<const uint8_t> bytes = *map_->bytes_;
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    format::Node n;
    // Nodes were checked when the map was opened; a failure here ends the walk.
    if (!format::decode(bytes, f.node, format::kHeaderSize, n)) {
      stack_.clear();
      return false;
    }
    if (!f.visited) {
      f.visited = true;
      if (n.final && automaton_->is_match(f.state)) {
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
    if (!automaton_->can_match(state)) continue;
    const format::Arc a = format::arc(bytes, n, i);
    const size_t depth = stack_.size();
    if (key_.size() < depth) key_.resize(depth);
    key_[depth - 1] = char(byte);
    const uint64_t output = f.output + a.output;
    stack_.push_back({a.target, state, output, 0, false}); // invalidates f
  }
  return false;
}

} // namespace fst
