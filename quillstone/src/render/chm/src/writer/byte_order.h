// Little-endian numbers, and the directory's variable-length numbers, appended to (or
// set in) the bytes of a help file.
#pragma once

#include <cstdint>
#include <string>

namespace quillstone::render::chm::bytes {

inline void put_u16(std::string &out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put_u32(std::string &out, uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}
inline void put_u64(std::string &out, uint64_t v) {
  put_u32(out, static_cast<uint32_t>(v));
  put_u32(out, static_cast<uint32_t>(v >> 32));
}
inline void set_u16(std::string &out, size_t at, uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// A number in 7-bit groups, the highest first, each but the last with its top bit set.
inline void put_encint(std::string &out, uint64_t v) {
  char groups[10];
  int n = 0;
  do {
    groups[n++] = static_cast<char>(v & 0x7F);
    v >>= 7;
  } while (v);
  for (int i = n - 1; i >= 0; --i)
    out.push_back(static_cast<char>(groups[i] | (i ? 0x80 : 0)));
}

} // namespace quillstone::render::chm::bytes
