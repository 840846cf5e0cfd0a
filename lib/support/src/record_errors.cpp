/*
 * Words the messages for data that does not match the expected shape, one function per kind of
 * mismatch. The functions only format and return text; raising the error is left to the caller.
 * Field and variant names are put in backquotes here, while `found` and `expected` go in exactly
 * as given.
 */
#include "support/record_errors.h"

#include <fmt/format.h>

namespace kestrine::record_errors {

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", name); }

std::string duplicate_field(std::string_view name) {
  return fmt::format("duplicate field `{}`", name);
}

std::string unknown_field(std::string_view name, std::string_view expected) {
  return fmt::format("unknown field `{}`, expected {}", name, expected);
}

std::string unknown_variant(std::string_view name, std::string_view expected) {
  return fmt::format("unknown variant `{}`, expected {}", name, expected);
}

} // namespace kestrine::record_errors
