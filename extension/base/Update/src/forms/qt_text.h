// The window texts, which are UTF-8 views, as Qt strings.
#pragma once

#include <string_view>

#include <QString>

namespace corvane::update {

inline QString QText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace corvane::update
