// An immutable string of 24 bytes that stores up to 23 bytes inline.
//
// `CompactText` is the text of every name in the language model. Short texts (at most
// `kInlineCapacity` bytes) live inside the value; longer ones in a shared, reference-
// counted heap buffer, or point at static storage. Copies never copy long text. Equality,
// ordering and hashing go by content whatever the form, so
//
//   CompactText("TShape") == CompactText(std::string("TShape"))
//
// and a CompactText hashes like the `std::string_view` of its bytes.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace compact_text {

class CompactText {
public:
  static constexpr size_t kInlineCapacity = 23;

  /// The empty text; does not allocate.
  CompactText() noexcept { set_inline_length(0); }
  /// Copies `text`; allocates only when it is longer than 23 bytes.
  CompactText(std::string_view text);
  CompactText(const char *text) : CompactText(std::string_view(text)) {}
  CompactText(const std::string &text) : CompactText(std::string_view(text)) {}
  /// Refers to `text` without copying; `text` must outlive every copy (a literal).
  static CompactText from_static(std::string_view text) noexcept;

  CompactText(const CompactText &other) noexcept;
  CompactText(CompactText &&other) noexcept;
  CompactText &operator=(const CompactText &other) noexcept;
  CompactText &operator=(CompactText &&other) noexcept;
  ~CompactText() { release(); }

  /// Borrows the bytes; valid while this value (or a copy of a heap text) lives.
  std::string_view view() const noexcept {
    if (is_inline())
      return {bytes_, inline_length()};
    return {ptr(), ext_length()};
  }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }
  const char *data() const noexcept { return view().data(); }
  size_t size() const noexcept { return is_inline() ? inline_length() : ext_length(); }
  bool empty() const noexcept { return size() == 0; }

  /// True when the text is stored inside the value.
  bool is_inline() const noexcept { return tag() <= kInlineCapacity; }
  /// True when the text lives in a shared heap buffer.
  bool is_heap() const noexcept { return tag() == kHeapTag; }

  size_t hash() const noexcept { return std::hash<std::string_view>{}(view()); }

  friend bool operator==(const CompactText &a, const CompactText &b) noexcept {
    return a.view() == b.view();
  }
  friend bool operator==(const CompactText &a, std::string_view b) noexcept {
    return a.view() == b;
  }
  friend std::strong_ordering operator<=>(const CompactText &a, const CompactText &b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const CompactText &a, std::string_view b) noexcept {
    return a.view() <=> b;
  }
  friend bool operator==(const CompactText &a, const char *b) noexcept { return a.view() == b; }
  friend bool operator==(const CompactText &a, const std::string &b) noexcept {
    return a.view() == b;
  }
  friend std::strong_ordering operator<=>(const CompactText &a, const char *b) noexcept {
    return a.view() <=> std::string_view(b);
  }

  template <class H> friend H AbslHashValue(H h, const CompactText &t) {
    return H::combine(std::move(h), t.view());
  }

private:
  // Byte 23 is the tag: for inline texts it holds (23 - length), so a full inline text
  // ends with a zero byte; kHeapTag and kStaticTag mark the other forms, whose pointer
  // and length sit in the first 16 bytes.
  static constexpr unsigned char kHeapTag = 0xFF;
  static constexpr unsigned char kStaticTag = 0xFE;

  struct HeapBuffer {
    std::atomic<uint32_t> refs;
    char chars[1];
  };

  unsigned char tag() const noexcept { return static_cast<unsigned char>(bytes_[23]); }
  size_t inline_length() const noexcept { return kInlineCapacity - tag(); }
  void set_inline_length(size_t n) noexcept { bytes_[23] = static_cast<char>(kInlineCapacity - n); }
  const char *ptr() const noexcept {
    const char *p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  size_t ext_length() const noexcept {
    size_t n;
    std::memcpy(&n, bytes_ + 8, sizeof n);
    return n;
  }
  HeapBuffer *heap() const noexcept {
    return reinterpret_cast<HeapBuffer *>(const_cast<char *>(ptr()) - offsetof(HeapBuffer, chars));
  }
  void set_external(const char *p, size_t n, unsigned char tag) noexcept;
  void retain() const noexcept;
  void release() noexcept;

  alignas(8) char bytes_[24];
};

static_assert(sizeof(CompactText) == 24);

} // namespace compact_text

template <> struct std::hash<compact_text::CompactText> {
  size_t operator()(const compact_text::CompactText &t) const noexcept { return t.hash(); }
};

template <> struct fmt::formatter<compact_text::CompactText> : fmt::formatter<std::string_view> {
  auto format(const compact_text::CompactText &t, fmt::format_context &ctx) const {
    return fmt::formatter<std::string_view>::format(t.view(), ctx);
  }
};
