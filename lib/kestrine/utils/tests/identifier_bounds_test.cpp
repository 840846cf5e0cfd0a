#include "kestrine/utils/identifier_bounds.h"

#include <gtest/gtest.h>

namespace kestrine::utils {
namespace {

TEST(IdentifierBounds, StartAndEndAroundAnOffset) {
  constexpr std::string_view kText = "x := Shape.Dra; Größe_2 ";
  struct Row {
    uint32_t offset, start, end;
  } rows[] = {
      {14, 11, 14}, // after "Dra"
      {12, 11, 14}, // inside "Dra"
      {11, 11, 14}, // at its first byte: nothing ends there
      {10, 5, 10},  // after "Shape", before the dot
      {4, 4, 4},    // between ":=" and a space: no identifier
      {0, 0, 1},    // at the text's start
      {18, 16, 25}, // inside a UTF-8 name: every byte counts
      {26, 26, 26}, // at the text's end
      {99, 26, 26}, // past it: clamped
  };
  for (const Row &r : rows) {
    EXPECT_EQ(identifier_start(kText, r.offset), r.start) << r.offset;
    EXPECT_EQ(identifier_end(kText, r.offset), r.end) << r.offset;
  }
}

} // namespace
} // namespace kestrine::utils
