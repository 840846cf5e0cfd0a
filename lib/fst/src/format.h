// The byte format of an FST map (internal).
//
//   header   "qfst" 0x01 0x00 0x00 0x00
//   nodes    children before parents; a node's address is its last byte (its header
//            byte) and it is read towards lower addresses
//   trailer  root address (u64 LE), key count (u64 LE), FNV-1a of all bytes before
//            the checksum (u32 LE)
//
// Node, in reading order:
//   compact  header 0b1F00'0000 (F = final with output 0), input byte; one arc without
//            output to the node directly below (address - 2)
//   general  header bits: 0 final, 1 final output present, 2-5 output width (0..8),
//            6 has arcs; [arc count - 1] [target width 1..8] [final output, LEB128]
//            inputs (ascending), then per arc: target delta (address - target, target
//            width bytes), output (output width bytes); multi-byte fields least
//            significant byte first.
#pragma once

#include <cstdint>
#include <span>

#include "fst/stream.h"

namespace fst::format {

inline constexpr uint8_t kMagic[8] = {'q', 'f', 's', 't', 1, 0, 0, 0};
inline constexpr uint64_t kHeaderSize = 8;
inline constexpr uint64_t kTrailerSize = 20;

inline constexpr uint8_t kCompact = 0x80;
inline constexpr uint8_t kCompactFinal = 0x40;
inline constexpr uint8_t kFinal = 0x01;
inline constexpr uint8_t kFinalOutput = 0x02;
inline constexpr uint8_t kHasArcs = 0x40;
inline constexpr int kOutputWidthShift = 2;
inline constexpr uint8_t kOutputWidthMask = 0x0F;

using Node = detail::Node;

struct Arc {
  uint64_t target;
  uint64_t output;
};

/// Decodes the node at `address`, reading no byte below `floor` nor past the end of
/// `bytes`. False when the header or the node's extent is malformed. Constant time: the
/// arcs themselves are checked by `check_arcs`.
inline bool decode(std::span<const uint8_t> bytes, uint64_t address, uint64_t floor, Node &n) {
  if (address >= bytes.size() || address < floor)
    return false;
  // Bytes readable from `pos` downwards.
  uint64_t avail = address + 1 - floor;
  uint64_t pos = address;
  auto take = [&](uint64_t count) {
    if (count > avail)
      return false;
    avail -= count;
    pos -= count;
    return true;
  };
  const uint8_t h = bytes[pos];
  take(1);
  n.address = address;
  if (h & kCompact) {
    if (h & ~(kCompact | kCompactFinal))
      return false;
    // The input byte, then the target (the node directly below) must exist.
    if (avail < 2)
      return false;
    n.final = (h & kCompactFinal) != 0;
    n.final_output = 0;
    n.arcs = 1;
    n.output_width = 0;
    n.target_width = 0;
    n.compact = true;
    n.inputs = pos;
    n.data = pos;
    n.low = pos;
    return true;
  }
  n.compact = false;
  n.final = (h & kFinal) != 0;
  n.output_width = (h >> kOutputWidthShift) & kOutputWidthMask;
  if (n.output_width > 8)
    return false;
  if ((h & kFinalOutput) && !n.final)
    return false;
  n.arcs = 0;
  n.target_width = 0;
  if (h & kHasArcs) {
    if (avail < 2)
      return false;
    n.arcs = uint32_t(bytes[pos]) + 1;
    n.target_width = bytes[pos - 1];
    take(2);
    if (n.target_width < 1 || n.target_width > 8)
      return false;
  } else if (n.output_width != 0) {
    return false;
  }
  n.final_output = 0;
  if (h & kFinalOutput) {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      if (avail == 0 || shift > 63)
        return false;
      const uint8_t b = bytes[pos];
      take(1);
      if (shift == 63 && b > 1)
        return false;
      v |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80))
        break;
    }
    n.final_output = v;
  }
  n.inputs = pos;
  if (!take(n.arcs))
    return false;
  n.data = pos;
  const uint64_t stride = uint64_t(n.target_width) + n.output_width;
  if (!take(n.arcs * stride))
    return false;
  n.low = pos + 1;
  return true;
}

/// Whether the inputs of `n` ascend strictly and every target lies below the node and
/// not below `floor`. Linear in the arcs.
bool check_arcs(std::span<const uint8_t> bytes, const Node &n, uint64_t floor);

inline uint8_t input(std::span<const uint8_t> bytes, const Node &n, uint32_t i) {
  return bytes[n.inputs - i];
}

Arc arc(std::span<const uint8_t> bytes, const Node &n, uint32_t i);

/// The arc of `n` with input `byte`, by binary search; false when there is none.
bool find(std::span<const uint8_t> bytes, const Node &n, uint8_t byte, Arc &out);

uint32_t fnv1a(std::span<const uint8_t> bytes);

} // namespace fst::format
