/*
 * Compares two names byte by byte through a pair of readers that fold case as they go. Each reader
 * steps through its segments in order, so names that are split differently but spell the same
 * sequence compare equal.
 */
#include "compact_text/qualified_name.h"

namespace compact_text {
namespace {

// Reads the folded bytes of one qualified name: qualifier, ".", name.
class FoldedReader {
public:
  explicit FoldedReader(const QualifiedNameChars &n) : n_(n) {
    if (n.qualifier) {
      seg_ = *n.qualifier;
      stage_ = 0;
    } else {
      seg_ = n.name;
      stage_ = 2;
    }
  }

  // Next folded byte, or -1 at the end.
  int next() noexcept {
    // Loops because a segment may be empty: an empty qualifier falls straight through to the ".".
    for (;;) {
      if (pos_ < seg_.size()) {
        unsigned char c = static_cast<unsigned char>(seg_[pos_++]);
        return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
      }
      if (stage_ == 0) {
        stage_ = 1;
        seg_ = ".";
      } else if (stage_ == 1) {
        stage_ = 2;
        seg_ = n_.name;
      } else {
        return -1;
      }
      pos_ = 0;
    }
  }

private:
  // Held by reference, so the name must outlive the reader.
  const QualifiedNameChars &n_;
  std::string_view seg_;
  size_t pos_ = 0;
  int stage_;
};

} // namespace

std::strong_ordering QualifiedNameChars::cmp(const QualifiedNameChars &a,
                                             const QualifiedNameChars &b) noexcept {
  FoldedReader ra(a), rb(b);
  for (;;) {
    int ca = ra.next();
    int cb = rb.next();
    // The sequence that ends first sorts first: "a" comes before "a.b".
    if (ca < 0)
      return cb < 0 ? std::strong_ordering::equal : std::strong_ordering::less;
    if (cb < 0)
      return std::strong_ordering::greater;
    if (ca != cb)
      return ca < cb ? std::strong_ordering::less : std::strong_ordering::greater;
  }
}

} // namespace compact_text
