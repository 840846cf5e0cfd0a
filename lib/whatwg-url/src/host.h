// Host parsing of the URL Standard: IPv6 literals, IPv4 addresses in every radix the
// standard allows, lower-cased ASCII domains, and the opaque hosts of non-special URLs.
//
//   parse_host("0x7F.1", true)     -> "127.0.0.1"
//   parse_host("[::FFFF:1.2.3.4]") -> "[::ffff:102:304]"
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "whatwg_url/url.h"

namespace whatwg_url::detail {

/// The serialized host of `input` (the text between "//" and the port or path).
std::expected<std::string, UrlError> parse_host(std::string_view input, bool special);

/// Percent-encoding sets of the standard, as predicates over one byte.
enum class EncodeSet : uint8_t { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };
bool in_encode_set(unsigned char c, EncodeSet set);
/// Appends `c`, percent-encoded ("%XX", upper-case hex) when it is in `set`.
void append_encoded(std::string &out, unsigned char c, EncodeSet set);
/// Decodes "%XX" sequences; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

} // namespace whatwg_url::detail
