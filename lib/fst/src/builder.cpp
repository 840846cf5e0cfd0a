/*
 * Turns sorted keys into map bytes from the leaves up. Only the path of the previous key stays
 * open; when a new key leaves it, the nodes past the shared prefix are compiled deepest first,
 * because a parent stores its children's addresses. Compiling reuses an equal node from the
 * registry or appends a new one. A node's address is the position of its last byte, and it is read
 * from there downwards. Finishing closes the path, appends the trailer and resets all state for
 * the next map.
 */
#include "fst/builder.h"

#include <algorithm>
#include <cstring>

#include "format.h"

namespace fst {

namespace {

constexpr size_t kInitialRegistrySlots = 1024;

// Zero needs no bytes, 255 one and 256 two; a node whose outputs are all zero therefore stores
// none.
int bytes_for(uint64_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 8;
  }
  return n;
}

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xBF58476D1CE4E5B9ull;
}

// memcmp compares unsigned bytes, and a key sorts before its own extensions. The test of n keeps a
// null pointer of an empty view away from memcmp.
int compare_bytes(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  if (const int c = n ? std::memcmp(a.data(), b.data(), n) : 0)
    return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void put_le(std::vector<uint8_t> &out, uint64_t v, int width) {
  for (int k = 0; k < width; ++k)
    out.push_back(uint8_t(v >> (8 * k)));
}

} // namespace

Builder::Builder(size_t initial_capacity) : initial_capacity_(initial_capacity) { reset(); }
Builder::~Builder() = default;
Builder::Builder(Builder &&) noexcept = default;
Builder &Builder::operator=(Builder &&) noexcept = default;

void Builder::reset() {
  out_.clear();
  out_.reserve(std::max<size_t>(initial_capacity_, format::kHeaderSize + format::kTrailerSize));
  out_.insert(out_.end(), std::begin(format::kMagic), std::end(format::kMagic));
  // stack_[0] is the root and must exist even before the first key.
  if (stack_.empty())
    stack_.resize(1);
  for (Pending &p : stack_) {
    p.final = false;
    p.final_output = 0;
    p.arcs.clear();
  }
  last_.clear();
  has_last_ = false;
  count_ = 0;
  last_written_ = 0;
  // Old slots hold addresses in the previous buffer, so they must go. The slot count has to stay a
  // power of two, because probing masks the hash.
  registry_.assign(kInitialRegistrySlots, Slot{});
  registry_used_ = 0;
}

Status Builder::insert(std::string_view key, uint64_t value) {
  if (has_last_) {
    const int c = compare_bytes(key, last_);
    if (c == 0)
      return Status::duplicate_key;
    if (c < 0)
      return Status::key_out_of_order;
  }
  size_t prefix = 0;
  while (prefix < key.size() && prefix < last_.size() && key[prefix] == last_[prefix])
    ++prefix;
  // Sorted keys can add no arcs below the shared prefix. The loop that follows moves outputs no
  // deeper than stack_[prefix], so a frozen node never has to change.
  freeze_below(prefix);

  // Along the shared prefix each arc keeps the part of its output that the new value
  // also has; the rest moves one node down, onto every arc and the final output there.
  for (size_t d = 0; d < prefix; ++d) {
    Arc &a = stack_[d].arcs.back();
    // With "ab" = 5 stored, inserting "ac" = 3 leaves 3 on the arc 'a' and moves 2 down to 'b';
    // the new arc 'c' gets 0. The sums are still 5 and 3.
    const uint64_t common = std::min(a.output, value);
    const uint64_t rest = a.output - common;
    if (rest) {
      Pending &child = stack_[d + 1];
      for (Arc &c : child.arcs)
        c.output += rest;
      if (child.final)
        child.final_output += rest;
    }
    a.output = common;
    value -= common;
  }

  if (stack_.size() < key.size() + 1)
    stack_.resize(key.size() + 1);
  if (prefix == key.size()) {
    // Only the empty key as the first key ends at an existing node.
    stack_[prefix].final = true;
    stack_[prefix].final_output = value;
  } else {
    // The first new arc carries all that is left of the value; the arcs after it add 0.
    stack_[prefix].arcs.push_back({uint8_t(key[prefix]), value, 0});
    for (size_t d = prefix + 1; d < key.size(); ++d)
      stack_[d].arcs.push_back({uint8_t(key[d]), 0, 0});
    stack_[key.size()].final = true;
    stack_[key.size()].final_output = 0;
  }
  last_.assign(key);
  has_last_ = true;
  ++count_;
  return Status::ok;
}

void Builder::freeze_below(size_t depth) {
  if (!has_last_)
    return;
  for (size_t d = last_.size(); d > depth; --d) {
    const uint64_t address = compile(stack_[d]);
    // The last arc is the one the previous key followed, so it is the only one still without a
    // target.
    stack_[d - 1].arcs.back().target = address;
    Pending &p = stack_[d];
    p.final = false;
    p.final_output = 0;
    p.arcs.clear();
  }
}

std::vector<uint8_t> Builder::finish() {
  freeze_below(0);
  // The root goes last, when its arcs have their targets; without keys it is a node with no arcs.
  const uint64_t root = compile(stack_[0]);
  put_le(out_, root, 8);
  put_le(out_, count_, 8);
  // The hash is computed before its own bytes are appended, so it covers everything up to and
  // including the key count.
  put_le(out_, format::fnv1a(out_), 4);
  std::vector<uint8_t> bytes = std::move(out_);
  out_ = {};
  reset();
  return bytes;
}

// Children are compiled first and equal ones share an address, so comparing the targets compares
// whole subtrees and one level is enough.
uint64_t Builder::compile(const Pending &node) {
  uint64_t h = mix(node.final ? 1 : 2, node.final_output);
  for (const Arc &a : node.arcs)
    h = mix(mix(mix(h, a.input), a.output), a.target);
  h ^= h >> 31; // the slot index takes the low bits
  const size_t mask = registry_.size() - 1;
  size_t i = h & mask;
  // Linear probing ends because at least half of the slots are empty between calls.
  while (registry_[i].address != 0) {
    if (registry_[i].hash == h && equals_written(node, registry_[i].address))
      return registry_[i].address;
    i = (i + 1) & mask;
  }
  const uint64_t address = write(node);
  registry_[i] = {address, h};
  // With 1024 slots the 513th node triggers the doubling.
  if (++registry_used_ * 2 > registry_.size())
    grow_registry();
  return address;
}

void Builder::grow_registry() {
  std::vector<Slot> old = std::move(registry_);
  registry_.assign(old.size() * 2, Slot{});
  const size_t mask = registry_.size() - 1;
  // The old entries are distinct nodes, so they are placed by hash without comparing content, and
  // the used count stays the same.
  for (const Slot &s : old) {
    if (s.address == 0)
      continue;
    size_t i = s.hash & mask;
    while (registry_[i].address != 0)
      i = (i + 1) & mask;
    registry_[i] = s;
  }
}

bool Builder::equals_written(const Pending &node, uint64_t address) const {
  format::Node n;
  if (!format::decode(out_, address, format::kHeaderSize, n))
    return false;
  if (n.final != node.final || n.final_output != (node.final ? node.final_output : 0) ||
      n.arcs != node.arcs.size())
    return false;
  for (uint32_t i = 0; i < n.arcs; ++i) {
    const format::Arc a = format::arc(out_, n, i);
    const Arc &b = node.arcs[i];
    if (format::input(out_, n, i) != b.input || a.target != b.target || a.output != b.output)
      return false;
  }
  return true;
}

uint64_t Builder::write(const Pending &node) {
  const uint64_t base = out_.size();
  const uint64_t final_output = node.final ? node.final_output : 0;
  // When the only child ends right before this node and there are no outputs, the target is
  // implied and two bytes are enough.
  if (node.arcs.size() == 1 && node.arcs[0].output == 0 && final_output == 0 &&
      last_written_ != 0 && node.arcs[0].target == last_written_ && base == last_written_ + 1) {
    // Compact form: memory order is the reverse of reading order.
    out_.push_back(node.arcs[0].input);
    out_.push_back(format::kCompact | (node.final ? format::kCompactFinal : 0));
    last_written_ = out_.size() - 1;
    return last_written_;
  }

  // The general form, built in reading order, then appended reversed.
  scratch_.clear();
  const size_t arcs = node.arcs.size();
  uint64_t max_output = 0;
  uint64_t min_target = UINT64_MAX;
  for (const Arc &a : node.arcs) {
    max_output = std::max(max_output, a.output);
    // The lowest target is the farthest away and decides the width of all deltas.
    min_target = std::min(min_target, a.target);
  }
  const int output_width = bytes_for(max_output);
  uint8_t header = uint8_t(output_width << format::kOutputWidthShift);
  if (node.final)
    header |= format::kFinal;
  if (final_output)
    header |= format::kFinalOutput;
  if (arcs)
    header |= format::kHasArcs;

  std::vector<uint8_t> &s = scratch_;
  s.push_back(header);
  size_t width_at = 0;
  if (arcs) {
    // Stored less one, so that 256 arcs still fit in a byte.
    s.push_back(uint8_t(arcs - 1));
    width_at = s.size();
    s.push_back(0); // target width, below
  }
  if (final_output) {
    // Seven bits per byte, low bits first, with the high bit set while more follow: 300 becomes
    // 0xAC 0x02.
    uint64_t v = final_output;
    do {
      uint8_t b = v & 0x7F;
      v >>= 7;
      if (v)
        b |= 0x80;
      s.push_back(b);
    } while (v);
  }
  for (const Arc &a : node.arcs)
    s.push_back(a.input);
  const size_t fixed = s.size() + arcs * output_width;
  int target_width = 0;
  if (arcs) {
    // The widest delta depends on the node's size, which depends on the width.
    for (target_width = 1; target_width < 8; ++target_width) {
      // With base 300, fixed 4, one arc and target 40, width 1 gives address 304 and delta 264,
      // which needs two bytes; width 2 gives 305 and 265, which fits.
      const uint64_t address = base + fixed + arcs * target_width - 1;
      if (bytes_for(address - min_target) <= target_width)
        break;
    }
    s[width_at] = uint8_t(target_width);
  }
  const uint64_t address = base + fixed + arcs * target_width - 1;
  for (const Arc &a : node.arcs) {
    // Children are written before their parent, so the delta back to them is always positive.
    put_le(s, address - a.target, target_width);
    put_le(s, a.output, output_width);
  }
  // Reversing puts the header at the highest position, which is the node's address.
  out_.insert(out_.end(), s.rbegin(), s.rend());
  last_written_ = address;
  return address;
}

} // namespace fst
