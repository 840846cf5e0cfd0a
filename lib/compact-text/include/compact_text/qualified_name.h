// Case-folded order of qualified names.
//
// A qualified name is an optional qualifier and a name; its folded byte sequence is
// "qualifier.name" (or "name") with A-Z read as a-z and every other byte unchanged. The
// sequence is compared lazily, never built:
//
//   cmp({"System", "SysUtils"}, {nullopt, "system.sysutils"}) == equal
//   cmp({nullopt, "A_B"}, {nullopt, "AB"}) == less   ('_' 0x5F < 'b' 0x62)
#pragma once

#include <compare>
#include <optional>
#include <string_view>

#include "compact_text/compact_text.h"

namespace compact_text {

struct QualifiedNameChars {
  /// Present (possibly empty) when the name is qualified; an empty qualifier still
  /// contributes its ".".
  std::optional<std::string_view> qualifier;
  std::string_view name;

  QualifiedNameChars(std::optional<std::string_view> q, std::string_view n)
      : qualifier(q), name(n) {}
  QualifiedNameChars(const CompactText *q, const CompactText &n)
      : qualifier(q ? std::optional<std::string_view>(q->view()) : std::nullopt), name(n.view()) {}

  /// Orders two names by their folded byte sequences; allocates nothing.
  static std::strong_ordering cmp(const QualifiedNameChars &a,
                                  const QualifiedNameChars &b) noexcept;
};

} // namespace compact_text
