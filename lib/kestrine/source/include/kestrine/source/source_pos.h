// Positions in a unit's source text.
//
// A unit is its main file plus the files its include directives pull in. Every position
// the parser records is one unsigned 32-bit `SourcePos` in the unit's position space:
// 1 to 0x80000000 are the main file (byte offset + 1), positions from 0x80000001 on lie
// in included-file regions (see `SourceMap`), 0 is never valid.
//
//   SourcePos p = main_file_pos(0);          // 1: the first byte of the main file
//   TextSpan{p, 4}.to_range() == SourceRange{1, 5}
#pragma once

#include <compare>
#include <cstdint>

namespace kestrine {

using SourcePos = uint32_t;

/// The last position of the main file; its largest offset is one less.
inline constexpr SourcePos kMainFileLastPos = 0x80000000u;
/// The first position of the first included-file region.
inline constexpr SourcePos kFirstIncludePos = 0x80000001u;
/// Largest main file: the position just past its last byte must still be a main-file
/// position.
inline constexpr uint32_t kMaxMainFileLength = kMainFileLastPos - 1;

/// The position of a byte of the main file.
constexpr SourcePos main_file_pos(uint32_t offset) { return offset + 1; }

/// The database's interned id of one source file.
struct SourceFile {
  uint32_t id = 0;
  friend constexpr auto operator<=>(SourceFile, SourceFile) = default;
};

/// A byte offset in one file.
struct FileOffset {
  SourceFile file;
  uint32_t offset = 0;
  friend constexpr bool operator==(FileOffset, FileOffset) = default;
};

/// A half-open range of positions.
struct SourceRange {
  SourcePos start = 0;
  SourcePos end = 0;
  friend constexpr bool operator==(SourceRange, SourceRange) = default;
};

/// A start position and a length in bytes.
struct TextSpan {
  SourcePos start = 0; ///< 0 for a span across files, which is never resolved
  uint32_t length = 0;

  constexpr SourceRange to_range() const { return {start, start + length}; }
  friend constexpr bool operator==(TextSpan, TextSpan) = default;
};

/// A byte range of one file.
struct FileLoc {
  SourceFile file;
  uint32_t start = 0;
  uint32_t length = 0;
  friend constexpr bool operator==(FileLoc, FileLoc) = default;
};

} // namespace kestrine
