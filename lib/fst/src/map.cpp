/*
 * Turns a byte buffer into a map once its whole structure has been checked, and looks keys up by
 * walking from the root. `open` tests size, magic and checksum before it decodes nodes, then
 * compares root and key count with what the nodes yield, and assigns `out` only when all of that
 * holds. `get` follows one arc per key byte and adds up the outputs on the way.
 */
#include "fst/map.h"

#include <algorithm>
#include <cstring>

#include "fst/builder.h"
#include "format.h"

namespace fst {

namespace {

uint64_t load_le(const uint8_t *p, int width) {
  uint64_t v = 0;
  for (int k = 0; k < width; ++k)
    v |= uint64_t(p[k]) << (8 * k);
  return v;
}

// Built on first use and then shared by default-constructed maps.
const std::shared_ptr<const std::vector<uint8_t>> &empty_bytes() {
  static const auto bytes = std::make_shared<const std::vector<uint8_t>>(Builder(0).finish());
  return bytes;
}

// Shared nodes can multiply the key count at each level, so a plain sum could wrap round to a
// small stored count and pass as equal.
uint64_t saturating_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The position of `address` among nodes[0, end), or `end` when it is not there.
// Targets usually lie close below their node, so the search gallops back from `end`.
size_t find_below(const std::vector<uint64_t> &nodes, size_t end, uint64_t address) {
  // With end = 10 the probes are 9, 7 and 3 while those nodes lie above the address; step 8 then
  // exceeds hi = 3, and the binary search covers [0, 3).
  size_t step = 1, hi = end;
  while (step <= hi && nodes[hi - step] > address) {
    hi -= step;
    step *= 2;
  }
  const size_t lo = step <= hi ? hi - step : 0;
  const auto it = std::lower_bound(nodes.begin() + lo, nodes.begin() + hi, address);
  return it != nodes.begin() + hi && *it == address ? size_t(it - nodes.begin()) : end;
}

} // namespace

const AlwaysMatch Map::always_;

Map::Map() : bytes_(empty_bytes()) {
  const std::vector<uint8_t> &b = *bytes_;
  root_ = load_le(b.data() + b.size() - format::kTrailerSize, 8);
  size_ = 0;
}

Status Map::open(std::vector<uint8_t> bytes, Map &out) {
  using namespace format;
  const uint64_t size = bytes.size();
  // The smallest accepted size is 8 + 20 + 1 = 29 bytes, which also keeps the subtractions below
  // from wrapping.
  if (size < kHeaderSize + kTrailerSize + 1)
    return Status::truncated;
  if (std::memcmp(bytes.data(), kMagic, kHeaderSize) != 0)
    return Status::bad_magic;
  const uint8_t *trailer = bytes.data() + size - kTrailerSize;
  if (fnv1a(std::span(bytes).first(size - 4)) != uint32_t(load_le(trailer + 16, 4)))
    return Status::bad_checksum;
  const uint64_t root = load_le(trailer, 8);
  const uint64_t count = load_le(trailer + 8, 8);
  const std::span<const uint8_t> area(bytes.data(), size - kTrailerSize);

  // The nodes tile the area: each one ends right below the one above it.
  std::vector<uint64_t> nodes;
  // `decode` never takes bytes below the header, so a successful scan ends with `top` exactly at
  // kHeaderSize and no byte left over.
  for (uint64_t top = area.size(); top > kHeaderSize;) {
    Node n;
    if (!decode(area, top - 1, kHeaderSize, n))
      return Status::bad_node;
    nodes.push_back(n.address);
    top = n.low;
  }
  // Ascending order is what the binary searches need, and it puts children before their parents.
  std::reverse(nodes.begin(), nodes.end());

  // Arcs point at nodes below their own; counting keys bottom up also proves the
  // graph acyclic.
  std::vector<uint64_t> keys(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    Node n;
    // The result can be ignored because the same address was decoded in the scan above.
    decode(area, nodes[i], kHeaderSize, n);
    if (!check_arcs(area, n, kHeaderSize))
      return Status::bad_node;
    uint64_t total = n.final ? 1 : 0;
    for (uint32_t a = 0; a < n.arcs; ++a) {
      // `check_arcs` only bounds the target; this lookup also refuses one that falls inside
      // another node. A hit has t < i, so keys[t] is already final.
      const size_t t = find_below(nodes, i, arc(area, n, a).target);
      if (t == i)
        return Status::bad_node;
      total = saturating_add(total, keys[t]);
    }
    keys[i] = total;
  }
  const auto it = std::lower_bound(nodes.begin(), nodes.end(), root);
  if (it == nodes.end() || *it != root)
    return Status::bad_root;
  if (keys[it - nodes.begin()] != count)
    return Status::bad_count;

  out = Map(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), root, count);
  return Status::ok;
}

std::optional<uint64_t> Map::get(std::string_view key) const {
  const std::span<const uint8_t> b = *bytes_;
  uint64_t node = root_;
  uint64_t value = 0;
  format::Node n;
  for (const char c : key) {
    if (!format::decode(b, node, format::kHeaderSize, n))
      return std::nullopt;
    format::Arc a;
    if (!format::find(b, n, uint8_t(c), a))
      return std::nullopt;
    value += a.output;
    node = a.target;
  }
  // An empty key skips the loop and comes straight here, where it is present only if the root is
  // final.
  if (!format::decode(b, node, format::kHeaderSize, n) || !n.final)
    return std::nullopt;
  return value + n.final_output;
}

} // namespace fst
