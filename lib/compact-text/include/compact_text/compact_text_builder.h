// Building a CompactText by appending, and formatting straight into one.
//
// The builder keeps up to 23 bytes without allocating and moves to a heap string only
// when the text grows past that, so formatting a short name costs no allocation:
//
//   CompactText id = format_compact("{}", 42);          // "42", inline
//   CompactText t = from_str_display("T");              // same as CompactText("T")
#pragma once

#include <iterator>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "compact_text/compact_text.h"

namespace compact_text {

class CompactTextBuilder {
public:
  using value_type = char;

  void append(std::string_view s);
  void push_back(char c);
  /// Appends the UTF-8 encoding of `c` (invalid code points as U+FFFD).
  void push_char(char32_t c);

  std::string_view view() const {
    return heap_ ? std::string_view(spill_) : std::string_view(buf_, len_);
  }
  /// The text built so far: inline when it fits.
  CompactText finish() const { return CompactText(view()); }

private:
  char buf_[CompactText::kInlineCapacity];
  size_t len_ = 0;
  bool heap_ = false;
  std::string spill_;
};

namespace detail {
[[noreturn]] void format_failed(const char *what);
}

/// Formats `args` by `f` into a CompactText. A failing display routine is a programming
/// error and stops the program.
template <class... Args> CompactText format_compact(fmt::format_string<Args...> f, Args &&...args) {
  CompactTextBuilder b;
  try {
    fmt::format_to(std::back_inserter(b), f, std::forward<Args>(args)...);
  } catch (const fmt::format_error &e) {
    detail::format_failed(e.what());
  }
  return b.finish();
}

} // namespace compact_text
