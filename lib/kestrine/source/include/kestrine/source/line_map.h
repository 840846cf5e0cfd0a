// Line starts of one text: byte offsets to 0-based lines and columns.
//
// "\r\n", "\r" and "\n" each end a line; columns count bytes from the line start, not
// characters. A text ending in a line break has a last, empty line.
//
//   LineMap map("a\r\nb\rc\nd");   // line starts 0, 3, 5, 7
//   map.line_col(4)   == LineCol{1, 1}
//   map.line_start(4) == std::nullopt
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kestrine {

struct LineCol {
  uint32_t line = 0;
  uint32_t column = 0; ///< bytes from the line start
  friend constexpr bool operator==(LineCol, LineCol) = default;
};

struct LineColRange {
  LineCol start;
  LineCol end;
  friend constexpr bool operator==(LineColRange, LineColRange) = default;
};

class LineMap {
public:
  /// Scans `text` (at most 4 GiB - 1 bytes; offsets are 32-bit) for line breaks.
  explicit LineMap(std::string_view text);

  /// Start offset of a 0-based line; none when the text has no such line.
  std::optional<uint32_t> line_start(uint32_t line) const;
  /// Start of the line plus the column, unchecked against the line's length; none when
  /// the text has no such line. Sums past 32 bits are none as well.
  std::optional<uint32_t> offset(uint32_t line, uint32_t column) const;
  /// The last line starting at or before `offset`; offsets past the end of the text fall
  /// in the last line.
  LineCol line_col(uint32_t offset) const;
  /// `line_col` of `offset` and of `offset + length` (the end saturates at 2^32 - 1).
  LineColRange range_line_cols(uint32_t offset, uint32_t length) const;

  /// Number of lines; at least 1.
  uint32_t line_count() const { return static_cast<uint32_t>(starts_.size()); }
  /// The ascending line starts; the first is 0.
  std::span<const uint32_t> line_starts() const { return starts_; }

private:
  std::vector<uint32_t> starts_;
};

} // namespace kestrine
