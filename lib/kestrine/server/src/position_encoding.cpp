#include "kestrine/server/position_encoding.h"

namespace kestrine::server {
namespace {

// The length in bytes of the UTF-8 sequence that starts with `lead` (1 for a stray
// continuation byte, so that bad text still advances).
uint32_t sequence_length(unsigned char lead) {
  if (lead < 0xC0)
    return 1;
  if (lead < 0xE0)
    return 2;
  if (lead < 0xF0)
    return 3;
  return 4;
}

} // namespace

std::string_view encoding_text(PositionEncoding encoding) {
  return encoding == PositionEncoding::Utf8 ? "utf-8" : "utf-16";
}

uint32_t to_byte_column(std::string_view line, uint32_t character, PositionEncoding encoding) {
  if (encoding == PositionEncoding::Utf8)
    return character;
  uint32_t units = 0, byte = 0;
  while (byte < line.size() && units < character) {
    uint32_t len = sequence_length(static_cast<unsigned char>(line[byte]));
    uint32_t width = len == 4 ? 2 : 1;
    if (units + width > character)
      break; // inside a surrogate pair: its start
    units += width;
    byte += len;
  }
  if (byte > line.size())
    byte = static_cast<uint32_t>(line.size());
  return byte + (character - units) * (byte >= line.size() ? 1 : 0);
}

uint32_t from_byte_column(std::string_view line, uint32_t byte_column, PositionEncoding encoding) {
  if (encoding == PositionEncoding::Utf8)
    return byte_column;
  uint32_t units = 0, byte = 0;
  while (byte < line.size() && byte < byte_column) {
    uint32_t len = sequence_length(static_cast<unsigned char>(line[byte]));
    if (byte + len > byte_column)
      break;
    units += len == 4 ? 2 : 1;
    byte += len;
  }
  if (byte_column > line.size())
    units += byte_column - static_cast<uint32_t>(line.size());
  return units;
}

} // namespace kestrine::server
