// LZX compression as HTML Help files hold it: the stream of the "MSCompressed" section,
// cut into frames of 32 KiB that each end on a 16-bit boundary, with the state of the
// coder (the repeated offsets, the previous code lengths, the translation flag) reset
// at the start of every reset interval of two frames, so that a reader can start at
// any interval.
//
//   LzxStream s = lzx_compress(bytes, 4);
//   s.data            -> the compressed stream ("Content")
//   s.frame_offsets   -> where each frame starts in s.data (the reset table)
//   s.uncompressed    -> bytes.size() rounded up to whole frames (the tail is zeros)
//
// Each frame is one verbatim block whose matches reach neither before the start of its
// interval nor past the end of its frame, with a window of 64 KiB. The intervals are
// independent, so they are compressed on up to `threads` threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillstone::render::chm {

inline constexpr uint32_t kLzxFrameSize = 0x8000;
inline constexpr uint32_t kLzxWindowBits = 16;
inline constexpr uint32_t kLzxWindowSize = 1u << kLzxWindowBits;
/// Frames per reset interval.
inline constexpr uint32_t kLzxFramesPerReset = 2;

struct LzxStream {
  std::string data;
  std::vector<uint64_t> frame_offsets;
  uint64_t uncompressed = 0;
};

LzxStream lzx_compress(std::string_view bytes, unsigned threads);

} // namespace quillstone::render::chm
