/*
 * Finds the line starts of a text in one forward pass and answers every later query from that
 * ascending table. Going from line to offset is an index lookup; going from offset to line is a
 * binary search.
 */
#include "kestrine/source/line_map.h"

#include <algorithm>
#include <cstring>

#include "support/fatal.h"

namespace kestrine {
namespace {
// Only a starting reservation; longer texts grow the vector.
constexpr size_t kInitialLineCapacity = 256;
}

LineMap::LineMap(std::string_view text) {
  KESTRINE_ASSERT(text.size() <= UINT32_MAX, "line map text longer than 32-bit offsets");
  starts_.reserve(kInitialLineCapacity);
  starts_.push_back(0);
  const char *const begin = text.data();
  const char *const end = begin + text.size();
  const char *p = begin;
  while (p < end) {
    // The next "\n" bounds the search for an earlier "\r".
    const char *lf = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    // Without this bound, a text with no "\r" would be searched to its end again for each line.
    const char *stop = lf ? lf : end;
    const char *cr = static_cast<const char *>(std::memchr(p, '\r', static_cast<size_t>(stop - p)));
    if (cr) {
      // In "\r\n" the "\r" is found first, and skipping the "\n" keeps the pair one break.
      p = cr + 1;
      if (p < end && *p == '\n')
        ++p;
    } else if (lf) {
      p = lf + 1;
    } else {
      break;
    }
    // Also runs when p has reached the end, which gives "a\r" its empty last line at 2.
    starts_.push_back(static_cast<uint32_t>(p - begin));
  }
}

std::optional<uint32_t> LineMap::line_start(uint32_t line) const {
  if (line >= starts_.size())
    return std::nullopt;
  return starts_[line];
}

std::optional<uint32_t> LineMap::offset(uint32_t line, uint32_t column) const {
  if (line >= starts_.size())
    return std::nullopt;
  uint64_t sum = uint64_t{starts_[line]} + column;
  if (sum > UINT32_MAX)
    return std::nullopt;
  return static_cast<uint32_t>(sum);
}

LineCol LineMap::line_col(uint32_t offset) const {
  // First start greater than the offset; the line is the one before it.
  auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  // The first start is 0, so the search never returns begin() and the subtraction cannot
  // underflow.
  auto line = static_cast<uint32_t>(it - starts_.begin() - 1);
  return {line, offset - starts_[line]};
}

LineColRange LineMap::range_line_cols(uint32_t offset, uint32_t length) const {
  uint64_t end = uint64_t{offset} + length;
  return {line_col(offset), line_col(static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX)))};
}

} // namespace kestrine
