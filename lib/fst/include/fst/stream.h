// Ordered iteration over the keys of an FST map that an automaton accepts.
//
//   fst::IgnoreCaseSubsequence a("lb");
//   fst::Stream s = map.search(a);
//   while (s.next()) use(s.key(), s.value());   // "label" 3, "listbox" 9, ...
//
// Keys come in ascending byte order. The walk is depth first with an explicit stack, so
// it needs no recursion and its memory grows only with the longest key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fst {

class Automaton;
class Map;

namespace detail {

/// A node as decoded from the map's bytes: where its fields are (internal).
struct Node {
  uint64_t address;
  uint64_t low; // lowest byte of the node
  uint64_t final_output;
  uint64_t inputs; // address of input 0; input i is at inputs - i
  uint64_t data;   // address of arc 0's first byte; arc i starts at data - i * stride
  uint32_t arcs;
  uint8_t output_width;
  uint8_t target_width;
  bool final;
  bool compact;
};

} // namespace detail

class Stream {
public:
  /// Walks `map` with `automaton`. The stream shares the map's bytes; `automaton` must
  /// outlive it.
  Stream(const Map &map, const Automaton &automaton);

  /// Moves to the next accepted key; false at the end (and from then on).
  bool next();
  /// The current key; valid until the next call of `next`.
  std::string_view key() const { return std::string_view(key_.data(), key_len_); }
  uint64_t value() const { return value_; }

private:
  struct Frame {
    detail::Node node;
    uint64_t state;
    uint64_t output; // sum of the outputs from the root to this node
    uint32_t arc;    // next arc to follow
    bool visited;    // finality already checked
  };

  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  const Automaton *automaton_;
  std::vector<Frame> stack_;
  std::string key_;
  size_t key_len_ = 0;
  uint64_t value_ = 0;
};

} // namespace fst
