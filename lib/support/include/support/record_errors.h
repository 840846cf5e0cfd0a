// The texts of the errors that the record readers give (protocol parameters, template
// arguments, update responses, documentation project files), one form for every
// reader whatever it reads:
//
//   invalid_type("string \"x\"", "a boolean")  -> "invalid type: string \"x\", expected a boolean"
//   missing_field("uri")                       -> "missing field `uri`"
//   unknown_variant("Big", "`Legacy` or `Learn`")
//     -> "unknown variant `Big`, expected `Legacy` or `Learn`"
//
// `found` describes what the input held, in the reader's own words ("map", "integer
// `3`"); names and variants are written between backquotes as given, so a caller that
// quotes user text cuts it first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrine::record_errors {

/// "invalid type: <found>, expected <expected>"
std::string invalid_type(std::string_view found, std::string_view expected);
/// "invalid value: <found>, expected <expected>"
std::string invalid_value(std::string_view found, std::string_view expected);
/// "invalid length <length>, expected <expected>"
std::string invalid_length(size_t length, std::string_view expected);
/// "missing field `<name>`"
std::string missing_field(std::string_view name);
/// "duplicate field `<name>`"
std::string duplicate_field(std::string_view name);
/// "unknown field `<name>`, expected <expected>"
std::string unknown_field(std::string_view name, std::string_view expected);
/// "unknown variant `<name>`, expected <expected>"
std::string unknown_variant(std::string_view name, std::string_view expected);

} // namespace kestrine::record_errors
