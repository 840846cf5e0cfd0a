// How the decoders' errors name one input byte: printable ASCII quoted, anything else
// as its hexadecimal value ("'%'", "byte 0x0a").
#pragma once

#include <string>

#include <fmt/format.h>

namespace codec::detail {

inline std::string describe_char(unsigned char c) {
  if (c >= 0x20 && c < 0x7f)
    return fmt::format("'{}'", static_cast<char>(c));
  return fmt::format("byte 0x{:02x}", c);
}

} // namespace codec::detail
