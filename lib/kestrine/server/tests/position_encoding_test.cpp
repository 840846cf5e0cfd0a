// Columns between UTF-16 units and UTF-8 bytes.
#include "kestrine/server/position_encoding.h"

#include <gtest/gtest.h>

using namespace kestrine::server;

namespace {

TEST(PositionEncoding, Utf16ColumnsAndByteColumns) {
  const std::string line = "a\xC3\xA4\xF0\x9D\x84\x9E"
                           "b"; // a ä 𝄞 b: 1, 2, 4, 1 bytes
  struct Case {
    uint32_t utf16, bytes;
  } both_ways[] = {{0, 0}, {1, 1}, {2, 3}, {4, 7}, {5, 8}, {7, 10}};
  for (auto c : both_ways) {
    EXPECT_EQ(to_byte_column(line, c.utf16, PositionEncoding::Utf16), c.bytes) << c.utf16;
    EXPECT_EQ(from_byte_column(line, c.bytes, PositionEncoding::Utf16), c.utf16) << c.bytes;
  }
  EXPECT_EQ(to_byte_column(line, 3, PositionEncoding::Utf16), 3u);   // inside the pair: its start
  EXPECT_EQ(from_byte_column(line, 2, PositionEncoding::Utf16), 1u); // inside ä: its start
  EXPECT_EQ(to_byte_column(line, 9, PositionEncoding::Utf8), 9u);
  EXPECT_EQ(from_byte_column(line, 9, PositionEncoding::Utf8), 9u);
}

} // namespace
