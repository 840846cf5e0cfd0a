// The standard reason phrase of an HTTP status code, and the status as people write it.
//
//   status_reason(404)  -> "Not Found"
//   status_text(404)    -> "404 Not Found"
//   status_text(599)    -> "599 <unknown status code>"
#pragma once

#include <string>
#include <string_view>

namespace https_client {

/// The registered reason phrase (RFC 9110 and the IANA registry), or "" for a code
/// without one.
std::string_view status_reason(int status);

/// The code in decimal, a blank and its reason phrase; "<unknown status code>" stands
/// for a missing phrase.
std::string status_text(int status);

} // namespace https_client
