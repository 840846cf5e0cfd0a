/*
 * Reads single arcs out of a node that `decode` has already filled in. Input bytes and arc records
 * have fixed sizes within a node, so arc i is found by arithmetic on `inputs` and `data`, with no
 * scan. The readers do no bounds checks of their own: they rely on the extent that `decode`
 * measured and on i being below `arcs`.
 */
#include "format.h"

namespace fst::format {

namespace {

// Reads `width` bytes from `top` downwards, least significant first.
uint64_t read_down(std::span<const uint8_t> bytes, uint64_t top, int width) {
  uint64_t v = 0;
  for (int k = 0; k < width; ++k)
    v |= uint64_t(bytes[top - k]) << (8 * k);
  return v;
}

uint64_t arc_delta(std::span<const uint8_t> bytes, const Node &n, uint32_t i) {
  if (n.compact)
    return 2;
  const uint64_t stride = uint64_t(n.target_width) + n.output_width;
  return read_down(bytes, n.data - i * stride, n.target_width);
}

} // namespace

Arc arc(std::span<const uint8_t> bytes, const Node &n, uint32_t i) {
  if (n.compact)
    return {n.address - 2, 0};
  const uint64_t stride = uint64_t(n.target_width) + n.output_width;
  // With target width 1 and output width 2 the stride is 3, so arc 2 has its delta at data - 6 and
  // its output at data - 7 and data - 8.
  const uint64_t top = n.data - i * stride;
  return {n.address - read_down(bytes, top, n.target_width),
          read_down(bytes, top - n.target_width, n.output_width)};
}

bool find(std::span<const uint8_t> bytes, const Node &n, uint8_t byte, Arc &out) {
  uint32_t lo = 0, hi = n.arcs;
  while (lo < hi) {
    // The search needs strictly ascending inputs, which `check_arcs` establishes; `out` stays
    // untouched on a miss.
    const uint32_t mid = lo + (hi - lo) / 2;
    const uint8_t b = input(bytes, n, mid);
    if (b == byte) {
      out = arc(bytes, n, mid);
      return true;
    }
    if (b < byte)
      lo = mid + 1;
    else
      hi = mid;
  }
  return false;
}

bool check_arcs(std::span<const uint8_t> bytes, const Node &n, uint64_t floor) {
  for (uint32_t i = 0; i < n.arcs; ++i) {
    if (i > 0 && input(bytes, n, i) <= input(bytes, n, i - 1))
      return false;
    // A delta of 0 gives the node's own address, which is not below `low`, so a self-loop fails
    // here.
    const uint64_t delta = arc_delta(bytes, n, i);
    // The target lies below the node (address - delta < low) and inside the node area.
    if (delta > n.address || n.address - delta >= n.low || n.address - delta < floor)
      return false;
  }
  return true;
}

uint32_t fnv1a(std::span<const uint8_t> bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes)
    h = (h ^ b) * 16777619u;
  return h;
}

} // namespace fst::format
