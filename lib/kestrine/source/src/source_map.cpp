/*
 * Hands out position ranges to included texts and maps positions back to a file and offset.
 * Regions are only appended, at rising starts, and the lookup's binary search relies on that
 * order.
 */
#include "kestrine/source/source_map.h"

#include <algorithm>

#include "support/fatal.h"

namespace kestrine {

// Length is tested on its own first, so the 64-bit sum after it cannot wrap.
Result<SourcePos> SourceMap::add_region(SourceFile file, uint64_t length, SourcePos directive_pos,
                                        uint32_t directive_length) {
  // The region's end, start + length, must still be a 32-bit position.
  if (length > UINT32_MAX || next_free_ + length > UINT32_MAX)
    return fail("included text of {} bytes does not fit in the unit's position space", length);
  auto start = static_cast<SourcePos>(next_free_);
  auto end = static_cast<SourcePos>(next_free_ + length);
  regions_.push_back({directive_pos, directive_length, length, file, start, end, 0});
  // The extra position keeps one region's end apart from the next one's start.
  next_free_ += length + 1;
  return start;
}

FileOffset SourceMap::resolve_offset(SourcePos pos) const {
  // Position 0 wraps to -1 and include positions turn negative, so one test passes exactly 1 to
  // 0x80000000. Position 0 then finds no region and stops below.
  if (static_cast<int32_t>(pos - 1) >= 0)
    return {main_file_, pos - 1};
  // Regions ascend by start; the candidate is the last one starting at or before pos.
  auto it = std::upper_bound(regions_.begin(), regions_.end(), pos,
                             [](SourcePos p, const IncludeRegion &r) { return p < r.start; });
  if (it == regions_.begin() || !std::prev(it)->contains(pos))
    fatal("source position outside the unit's source map");
  const IncludeRegion &region = *std::prev(it);
  return {region.file, pos - region.start};
}

FileLoc SourceMap::resolve_range(SourcePos pos, uint32_t length) const {
  FileOffset at = resolve_offset(pos);
  return {at.file, at.offset, length};
}

TextSpan SourceMap::range_to_span(SourceRange range) const {
  FileOffset start = resolve_offset(range.start);
  FileOffset end = resolve_offset(range.end);
  // For {11, base + 30} this gives start 0 and length 30 - 10 = 20.
  return {start.file == end.file ? range.start : 0, end.offset - start.offset};
}

} // namespace kestrine
