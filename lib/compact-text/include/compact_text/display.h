// The display helpers: the "{}" display text of one value as a CompactText.
#pragma once

#include <string>
#include <string_view>

#include "compact_text/compact_text_builder.h"

namespace compact_text {

inline CompactText from_text_display(const CompactText &t) { return format_compact("{}", t); }
inline CompactText from_string_display(const std::string &s) { return format_compact("{}", s); }
inline CompactText from_str_display(std::string_view s) { return format_compact("{}", s); }

} // namespace compact_text
