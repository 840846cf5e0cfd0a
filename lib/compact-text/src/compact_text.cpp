/*
 * Manages the storage behind CompactText: it picks the form by length and counts references to
 * heap buffers. Copying duplicates the 24 bytes and adds a reference, moving duplicates them and
 * empties the source, so each heap-tagged value owns exactly one reference.
 */
#include "compact_text/compact_text.h"

#include <cstdlib>
#include <new>

namespace compact_text {

CompactText::CompactText(std::string_view text) {
  if (text.size() <= kInlineCapacity) {
    if (!text.empty()) // an empty view may hold a null pointer, which memcpy must not get
      std::memcpy(bytes_, text.data(), text.size());
    set_inline_length(text.size());
    return;
  }
  // Room for the counter and the characters only; no terminating zero is stored.
  void *raw = std::malloc(offsetof(HeapBuffer, chars) + text.size());
  if (!raw)
    throw std::bad_alloc();
  auto *buf = static_cast<HeapBuffer *>(raw);
  new (&buf->refs) std::atomic<uint32_t>(1);
  std::memcpy(buf->chars, text.data(), text.size());
  set_external(buf->chars, text.size(), kHeapTag);
}

CompactText CompactText::from_static(std::string_view text) noexcept {
  CompactText t;
  if (text.size() <= kInlineCapacity) {
    if (!text.empty())
      std::memcpy(t.bytes_, text.data(), text.size());
    t.set_inline_length(text.size());
  } else {
    t.set_external(text.data(), text.size(), kStaticTag);
  }
  return t;
}

void CompactText::set_external(const char *p, size_t n, unsigned char tag) noexcept {
  std::memcpy(bytes_, &p, sizeof p);
  std::memcpy(bytes_ + 8, &n, sizeof n);
  bytes_[23] = static_cast<char>(tag);
}

void CompactText::retain() const noexcept {
  if (is_heap())
    heap()->refs.fetch_add(1, std::memory_order_relaxed);
}

void CompactText::release() noexcept {
  if (!is_heap())
    return;
  HeapBuffer *buf = heap();
  // fetch_sub returns the count before the decrement, so 1 means this was the last owner.
  // Acquire-release ordering makes other owners' earlier use of the buffer happen before it is
  // freed.
  if (buf->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    buf->refs.~atomic();
    std::free(buf);
  }
}

CompactText::CompactText(const CompactText &other) noexcept {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  retain();
}

CompactText::CompactText(CompactText &&other) noexcept {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  // Dropping the heap tag keeps the source's destructor from releasing the reference that moved
  // here.
  other.set_inline_length(0);
}

CompactText &CompactText::operator=(const CompactText &other) noexcept {
  if (this != &other) {
    other.retain();
    release();
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  }
  return *this;
}

CompactText &CompactText::operator=(CompactText &&other) noexcept {
  // Without this test a self-move would release the buffer and end up empty.
  if (this != &other) {
    release();
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.set_inline_length(0);
  }
  return *this;
}

} // namespace compact_text
