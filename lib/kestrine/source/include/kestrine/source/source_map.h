// Where the positions of a unit lie: the main file or one of its included files.
//
// Each include directive the parser meets adds a region of positions for the included
// text; positions in that text are the region's start plus the offset. Regions hold
// length + 1 positions (the last one is just past the included file's last byte) and
// follow one another in the order the includes are met:
//
//   SourceMap map(main);
//   SourcePos base = *map.add_region(inc, 100, dir_pos, dir_len);  // 0x80000001
//   map.resolve_offset(base + 100) == FileOffset{inc, 100}
//   map.resolve_offset(1)          == FileOffset{main, 0}
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kestrine/source/source_pos.h"
#include "support/error.h"

namespace kestrine {

/// One include: the directive that pulled a file in and the positions its text got.
struct IncludeRegion {
  SourcePos directive_pos = 0; ///< the including directive, in the including file's space
  uint32_t directive_length = 0;
  uint64_t length = 0; ///< the included text's length in bytes
  SourceFile file;
  SourcePos start = 0; ///< the first position of the region
  SourcePos end = 0;   ///< start + length: the position just past the text
  uint8_t flags = 0;   ///< kEndExcluded or 0 (as added)

  /// With this flag the region's end position does not belong to it.
  static constexpr uint8_t kEndExcluded = 1;

  bool contains(SourcePos pos) const {
    return pos >= start && ((flags & kEndExcluded) ? pos < end : pos <= end);
  }
};

class SourceMap {
public:
  /// No regions yet; the next free position is `kFirstIncludePos`.
  explicit SourceMap(SourceFile main_file) : main_file_(main_file) {}

  SourceFile main_file() const { return main_file_; }

  /// Gives the included text `length` + 1 positions and returns the first. Fails when
  /// they would not fit in the 32-bit position space (about 2 GiB of included text per
  /// unit); the map is then unchanged.
  Result<SourcePos> add_region(SourceFile file, uint64_t length, SourcePos directive_pos,
                               uint32_t directive_length);

  /// The file and byte offset of a position. `pos` must be one this unit's parse
  /// produced: 0, or a position outside every region, stops the program.
  FileOffset resolve_offset(SourcePos pos) const;
  /// The file and offset of `pos`, with `length` unchanged.
  FileLoc resolve_range(SourcePos pos, uint32_t length) const;
  FileLoc resolve_span(TextSpan span) const { return resolve_range(span.start, span.length); }
  /// The range as a start and a length; the start is 0 when the two ends lie in
  /// different files (the length is their offset difference either way).
  TextSpan range_to_span(SourceRange range) const;

  std::span<const IncludeRegion> regions() const { return regions_; }
  /// The lengths of all regions together. Does not walk the regions.
  uint64_t included_bytes() const { return next_free_ - kFirstIncludePos - regions_.size(); }

private:
  SourceFile main_file_;
  std::vector<IncludeRegion> regions_;
  uint64_t next_free_ = kFirstIncludePos; // 64 bits: it may pass the last position
};

} // namespace kestrine
