/*
 * Compresses a byte stream with LZX, cut into reset intervals that depend on nothing before them.
 * Because of that, several threads can each take the next free interval and compress it into its
 * own buffer; the buffers are then joined in order, so the result is the same for any number of
 * threads. Within an interval the repeated offsets, the match history and the previous code
 * lengths carry over from frame to frame. Each frame is parsed into symbols first and written
 * second, since its Huffman codes need the counts of the whole frame.
 */
#include "quillstone/render/chm/lzx_encoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <thread>

#include "huffman.h"

namespace quillstone::render::chm {
namespace {

constexpr int kMinMatch = 2;
constexpr int kMaxMatch = 257;
constexpr int kNumChars = 256;
constexpr int kPositionSlots = 32; // for a window of 2^16
constexpr int kMainSymbols = kNumChars + kPositionSlots * 8;
constexpr int kLengthSymbols = 249;
constexpr int kPretreeSymbols = 20;
constexpr int kMaxCodeBits = 16;
constexpr int kMaxPretreeBits = 15;
// A new offset is coded as offset + 2, so the largest becomes 65535, which still falls in the last
// of the 32 position slots.
constexpr uint32_t kMaxOffset = kLzxWindowSize - 3;
constexpr uint32_t kIntervalSize = kLzxFrameSize * kLzxFramesPerReset;
constexpr int kBlockVerbatim = 1;

constexpr int kHashBits = 15;
// Caps the candidates tried at one position, which bounds the time spent on repetitive input.
constexpr int kChainDepth = 24;
constexpr int kNiceLength = 64;

// Bits packed into 16-bit little-endian words, the first bit the highest of its word.
class BitWriter {
public:
  explicit BitWriter(std::string &out) : out_(out) {}
  void put(uint32_t value, int bits) {
    if (bits == 0)
      return;
    // Fewer than 16 bits stay pending between calls, so the 64-bit accumulator has ample room;
    // bits already written simply shift out at the top.
    acc_ = (acc_ << bits) | (value & ((uint64_t{1} << bits) - 1));
    pending_ += bits;
    while (pending_ >= 16) {
      pending_ -= 16;
      uint32_t word = static_cast<uint32_t>(acc_ >> pending_) & 0xFFFF;
      out_.push_back(static_cast<char>(word & 0xFF));
      out_.push_back(static_cast<char>(word >> 8));
    }
  }
  // Fills the open word with zero bits. With nothing pending it adds nothing.
  void align() {
    if (pending_ > 0)
      put(0, 16 - pending_);
  }

private:
  std::string &out_;
  uint64_t acc_ = 0;
  int pending_ = 0;
};

// The three repeated offsets of the coder; the decoder keeps the same three.
struct RepeatedOffsets {
  uint32_t r[3] = {1, 1, 1};
  // The formatted offset of a match `offset` back, updating the three as the decoder will.
  uint32_t format(uint32_t offset) {
    if (offset == r[0])
      return 0;
    if (offset == r[1]) {
      std::swap(r[0], r[1]);
      return 1;
    }
    // A hit on the third offset swaps it with the first and leaves the second in place. A new
    // offset pushes the others back and yields at least 3, so it cannot be taken for one of the
    // repeat codes 0 to 2.
    if (offset == r[2]) {
      std::swap(r[0], r[2]);
      return 2;
    }
    r[2] = r[1], r[1] = r[0], r[0] = offset;
    return offset + 2;
  }
};

// A slot names a range of formatted offsets and the footer the place in it. For 100 the highest
// bit is 6 and the next one is set, giving slot 13; its base is 96 with 5 footer bits, so the
// footer is 4.
int position_slot(uint32_t formatted) {
  if (formatted < 4)
    return static_cast<int>(formatted);
  int log = 31 - __builtin_clz(formatted);
  return 2 * log + static_cast<int>((formatted >> (log - 1)) & 1);
}
int footer_bits(int slot) { return slot < 4 ? 0 : slot / 2 - 1; }
uint32_t position_base(int slot) {
  return slot < 4 ? static_cast<uint32_t>(slot) : (2u | (slot & 1)) << (slot / 2 - 1);
}

struct Symbol {
  uint16_t main;
  uint16_t length; // kNoLength when the main symbol says it all
  uint8_t footer_bits;
  uint32_t footer;
};
constexpr uint16_t kNoLength = 0xFFFF;

struct Codes {
  std::array<uint8_t, kMainSymbols> main_len{};
  std::array<uint8_t, kLengthSymbols> length_len{};
};

// The code lengths of `lens[first, last)` as the decoder reads them: a pretree of 20
// four-bit lengths, then each length as its change from `prev` (or a run of zeros).
void write_lengths(BitWriter &bits, const uint8_t *lens, const uint8_t *prev, int count) {
  std::vector<std::pair<uint8_t, uint8_t>> items; // pretree symbol, its extra value
  items.reserve(count);
  for (int i = 0; i < count;) {
    if (lens[i] == 0) {
      int run = 1;
      // The run stops at 51 because symbol 18 has five extra bits: 20 + 31. Runs of 4 to 19 take
      // symbol 17. Sixty zeros become a run of 51 and one of 9; fewer than 4 are sent as single
      // changes.
      while (i + run < count && lens[i + run] == 0 && run < 51)
        ++run;
      if (run >= 20) {
        items.emplace_back(18, static_cast<uint8_t>(run - 20));
        i += run;
        continue;
      }
      if (run >= 4) {
        items.emplace_back(17, static_cast<uint8_t>(run - 4));
        i += run;
        continue;
      }
    }
    // The change is taken modulo 17, as lengths run from 0 to 16: from 8 to 7 gives 1, from 0 to 5
    // gives 12.
    items.emplace_back(static_cast<uint8_t>((prev[i] + 17 - lens[i]) % 17), 0);
    ++i;
  }
  std::array<uint32_t, kPretreeSymbols> freq{};
  for (auto [sym, extra] : items)
    ++freq[sym];
  std::array<uint8_t, kPretreeSymbols> plen{};
  std::array<uint16_t, kPretreeSymbols> pcode{};
  huffman_lengths(freq.data(), kPretreeSymbols, kMaxPretreeBits, plen.data());
  canonical_codes(plen.data(), kPretreeSymbols, pcode.data());
  for (uint8_t l : plen)
    bits.put(l, 4);
  for (auto [sym, extra] : items) {
    bits.put(pcode[sym], plen[sym]);
    if (sym == 17)
      bits.put(extra, 4);
    else if (sym == 18)
      bits.put(extra, 5);
  }
}

// One reset interval: up to two frames, compressed with a fresh coder state.
class IntervalCoder {
public:
  IntervalCoder(const uint8_t *data, uint32_t size, std::string &out)
      : data_(data), size_(size), out_(out), bits_(out) {
    head_.fill(-1);
    prev_.assign(size, -1);
  }

  // Appends the interval to `out`, and the offset (within `out`) of each frame's start.
  void run(std::vector<uint64_t> &frame_starts) {
    // Both frames share one coder, so the second may refer back into the first.
    for (uint32_t start = 0; start < size_; start += kLzxFrameSize) {
      frame_starts.push_back(out_.size());
      if (start == 0)
        bits_.put(0, 1); // no call translation
      encode_frame(start, std::min(size_, start + kLzxFrameSize));
    }
  }

private:
  uint32_t hash_at(uint32_t p) const {
    uint32_t v = uint32_t{data_[p]} << 16 | uint32_t{data_[p + 1]} << 8 | data_[p + 2];
    return (v * 2654435761u) >> (32 - kHashBits);
  }
  void insert(uint32_t p, uint32_t end) {
    // The hash reads three bytes, so the last two positions of a frame are not entered.
    if (p + 3 > end)
      return;
    uint32_t h = hash_at(p);
    prev_[p] = head_[h];
    head_[h] = static_cast<int32_t>(p);
  }
  uint32_t match_length(uint32_t a, uint32_t b, uint32_t limit) const {
    uint32_t n = 0;
    while (n + 8 <= limit) {
      uint64_t x, y;
      std::memcpy(&x, data_ + a + n, 8);
      std::memcpy(&y, data_ + b + n, 8);
      // The first differing byte is the lowest set byte of the XOR, which holds on a little-endian
      // machine.
      if (x != y)
        return n + static_cast<uint32_t>(__builtin_ctzll(x ^ y) / 8);
      n += 8;
    }
    while (n < limit && data_[a + n] == data_[b + n])
      ++n;
    return n;
  }
  // The longest match at `p` that ends by `end`: its length (0 when none) and offset.
  std::pair<uint32_t, uint32_t> best_match(uint32_t p, uint32_t end,
                                           const RepeatedOffsets &rep) const {
    // A match may start in an earlier frame of the interval but must not run past the end of this
    // one, since a frame is a block of its own.
    uint32_t limit = std::min<uint32_t>(kMaxMatch, end - p);
    if (limit < kMinMatch)
      return {0, 0};
    uint32_t best = 0, best_offset = 0;
    // Near the start of the interval the repeated offset may point before its data.
    if (rep.r[0] <= p) {
      uint32_t n = match_length(p - rep.r[0], p, limit);
      if (n >= kMinMatch)
        best = n, best_offset = rep.r[0];
    }
    if (limit >= 3 && best < kNiceLength) {
      int32_t q = head_[hash_at(p)];
      for (int depth = 0; q >= 0 && depth < kChainDepth; ++depth, q = prev_[q]) {
        uint32_t offset = p - static_cast<uint32_t>(q);
        if (offset > kMaxOffset)
          break;
        // A longer match must also agree at index `best`, so one comparison rejects many
        // candidates. When the repeated match already fills the limit, this reads the byte at
        // `end`, hence the slack bytes in lzx_compress.
        if (data_[q + best] != data_[p + best])
          continue;
        uint32_t n = match_length(static_cast<uint32_t>(q), p, limit);
        // A new offset costs more bits than the repeated one: it must be longer.
        if (n > best + (best_offset == rep.r[0] && best ? 1 : 0)) {
          best = n, best_offset = offset;
          if (n >= kNiceLength || n == limit)
            break;
        }
      }
    }
    // Two bytes are worth a match only at the repeated offset.
    if (best < 3 && best_offset != rep.r[0])
      return {0, 0};
    return {best, best_offset};
  }

  void add_match(uint32_t length, uint32_t offset) {
    uint32_t formatted = rep_.format(offset);
    int slot = position_slot(formatted);
    // Lengths 2 to 8 fit in the main symbol. Length 10 gives header 7 and length symbol 1; the
    // longest, 257, gives 248, the last length symbol.
    uint32_t header = std::min<uint32_t>(length - kMinMatch, 7);
    Symbol s{};
    s.main = static_cast<uint16_t>(kNumChars + (slot << 3) + header);
    s.length = header == 7 ? static_cast<uint16_t>(length - kMinMatch - 7) : kNoLength;
    s.footer_bits = slot >= 3 ? static_cast<uint8_t>(footer_bits(slot)) : 0;
    s.footer = formatted - position_base(slot);
    symbols_.push_back(s);
  }

  void parse(uint32_t start, uint32_t end) {
    symbols_.clear();
    uint32_t p = start;
    while (p < end) {
      auto [length, offset] = best_match(p, end, rep_);
      if (length >= 3 && p + 1 < end && length < kNiceLength) {
        // One step of lazy matching: a longer match one byte on wins over this one.
        insert(p, end);
        auto [next_length, next_offset] = best_match(p + 1, end, rep_);
        // The literal sent first costs bits as well, so the later match has to gain at least two
        // bytes.
        if (next_length > length + 1) {
          symbols_.push_back(Symbol{data_[p], kNoLength, 0, 0});
          ++p;
          length = next_length, offset = next_offset;
          insert(p, end);
        }
        add_match(length, offset);
        // Starts after `p`, which is already entered on both paths above; entering it twice would
        // link it to itself.
        for (uint32_t i = p + 1; i < p + length; ++i)
          insert(i, end);
        p += length;
        continue;
      }
      if (length >= kMinMatch) {
        add_match(length, offset);
        // Here `p` has not been entered yet, so the loop includes it.
        for (uint32_t i = p; i < p + length; ++i)
          insert(i, end);
        p += length;
        continue;
      }
      symbols_.push_back(Symbol{data_[p], kNoLength, 0, 0});
      insert(p, end);
      ++p;
    }
  }

  void encode_frame(uint32_t start, uint32_t end) {
    parse(start, end);
    std::array<uint32_t, kMainSymbols> main_freq{};
    std::array<uint32_t, kLengthSymbols> length_freq{};
    for (const Symbol &s : symbols_) {
      ++main_freq[s.main];
      if (s.length != kNoLength)
        ++length_freq[s.length];
    }
    Codes codes;
    huffman_lengths(main_freq.data(), kMainSymbols, kMaxCodeBits, codes.main_len.data());
    huffman_lengths(length_freq.data(), kLengthSymbols, kMaxCodeBits, codes.length_len.data());
    std::array<uint16_t, kMainSymbols> main_code{};
    std::array<uint16_t, kLengthSymbols> length_code{};
    canonical_codes(codes.main_len.data(), kMainSymbols, main_code.data());
    canonical_codes(codes.length_len.data(), kLengthSymbols, length_code.data());

    bits_.put(kBlockVerbatim, 3);
    uint32_t size = end - start;
    // The block size takes 24 bits, the upper 16 first: a full frame of 32768 bytes is sent as
    // 0x80, then 0.
    bits_.put(size >> 8, 16);
    bits_.put(size & 0xFF, 8);
    // Literals and matches are sent as two runs, each with a pretree of its own, though they share
    // one code.
    write_lengths(bits_, codes.main_len.data(), previous_.main_len.data(), kNumChars);
    write_lengths(bits_, codes.main_len.data() + kNumChars, previous_.main_len.data() + kNumChars,
                  kMainSymbols - kNumChars);
    write_lengths(bits_, codes.length_len.data(), previous_.length_len.data(), kLengthSymbols);
    // The next frame of the interval sends its lengths as changes from these; the first one starts
    // from zeros.
    previous_ = codes;

    for (const Symbol &s : symbols_) {
      bits_.put(main_code[s.main], codes.main_len[s.main]);
      if (s.length != kNoLength)
        bits_.put(length_code[s.length], codes.length_len[s.length]);
      bits_.put(s.footer, s.footer_bits);
    }
    // Ending on a whole word lets the next frame begin at a byte offset that the reset table can
    // hold.
    bits_.align();
  }

  const uint8_t *data_;
  uint32_t size_;
  std::string &out_;
  BitWriter bits_;
  std::array<int32_t, 1 << kHashBits> head_;
  std::vector<int32_t> prev_;
  RepeatedOffsets rep_;
  Codes previous_;
  std::vector<Symbol> symbols_;
};

} // namespace

// The size is rounded up to whole frames, and the padding counts as uncompressed data. 70000 bytes
// give 3 frames, so 98304 bytes in 2 intervals: the first is read in place, the other comes from a
// tail of 32776 bytes, slack included.
LzxStream lzx_compress(std::string_view bytes, unsigned threads) {
  LzxStream stream;
  uint64_t frames = (bytes.size() + kLzxFrameSize - 1) / kLzxFrameSize;
  stream.uncompressed = frames * kLzxFrameSize;
  // The intervals are read in place but for the last, which is copied with zeros up to
  // whole frames and some slack: a match is looked for one byte past a frame's end.
  uint64_t whole = bytes.size() / kIntervalSize * kIntervalSize;
  // Also for an exact multiple the last interval is copied, as reading past it would leave the
  // caller's buffer.
  if (whole == bytes.size() && whole > 0)
    whole -= kIntervalSize;
  std::string tail(bytes.substr(whole));
  tail.resize(stream.uncompressed - whole + 8, '\0');
  size_t intervals = (frames + kLzxFramesPerReset - 1) / kLzxFramesPerReset;
  std::vector<std::string> outs(intervals);
  std::vector<std::vector<uint64_t>> starts(intervals);
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The counter hands out each interval once, and a worker writes only to the slots of its own
    // interval, so no lock is needed.
    for (size_t i; (i = next.fetch_add(1)) < intervals;) {
      uint64_t at = i * uint64_t{kIntervalSize};
      uint32_t size =
          static_cast<uint32_t>(std::min<uint64_t>(kIntervalSize, stream.uncompressed - at));
      const char *data = at < whole ? bytes.data() + at : tail.data() + (at - whole);
      IntervalCoder coder(reinterpret_cast<const uint8_t *>(data), size, outs[i]);
      coder.run(starts[i]);
    }
  };
  unsigned n = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(intervals)));
  {
    // Leaving this scope joins the threads, so the buffers are complete before they are read
    // below.
    std::vector<std::jthread> pool;
    for (unsigned t = 1; t < n; ++t)
      pool.emplace_back(work);
    work();
  }
  size_t total = 0;
  for (const std::string &o : outs)
    total += o.size();
  stream.data.reserve(total);
  for (size_t i = 0; i < intervals; ++i) {
    // The starts count from the interval's own buffer; the data joined so far turns them into
    // offsets in the whole stream.
    for (uint64_t s : starts[i])
      stream.frame_offsets.push_back(stream.data.size() + s);
    stream.data += outs[i];
  }
  return stream;
}

} // namespace quillstone::render::chm
