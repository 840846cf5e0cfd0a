/*
 * Turns parsed JSON into typed values and reports a mismatch as message text instead of throwing.
 * Small readers handle one value each, while read_struct walks a record's list of fields and hands
 * each member to that field's own reader, which stores the result. The first error ends the read
 * and is passed up unchanged, so a caller must not use a partly filled record. Both the object
 * form and, where permitted, the positional array form of a record are understood.
 */
#include "kestrine/server/json_read.h"

#include <cmath>

#include <fmt/format.h>

#include "support/record_errors.h"

namespace kestrine::server::json_read {

// Describes the value for the "found" half of a type error. Scalars show their content, while
// arrays and objects show just their kind, which keeps messages short for large input.
std::string found(const json &v) {
  switch (v.type()) {
  case json::value_t::null: return "null";
  case json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>());
  case json::value_t::number_integer: return fmt::format("integer `{}`", v.get<int64_t>());
  case json::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<uint64_t>());
  case json::value_t::number_float: {
    double d = v.get<double>();
    // Whole numbers below 1e16 are printed with one decimal, so 3.0 appears as `3.0` and cannot be
    // mistaken for the integer 3 in the message. Larger ones use the default format and avoid a
    // long run of digits.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e16)
      return fmt::format("floating point `{:.1f}`", d);
    return fmt::format("floating point `{}`", d);
  }
  case json::value_t::string:
    // dump adds the quotes and escapes. The replace handler matters because the default one throws
    // on invalid UTF-8, and building an error message must not fail in that way.
    return "string " +
           json(v.get<std::string>()).dump(-1, ' ', false, json::error_handler_t::replace);
  case json::value_t::array: return "sequence";
  case json::value_t::object: return "map";
  default: return "value";
  }
}

// For the number 5 where text is wanted, the two halves are "integer `5`" and "a string".
std::string invalid_type(const json &v, std::string_view what) {
  return kestrine::record_errors::invalid_type(found(v), what);
}

ReadResult<std::string> text(const json &v) {
  if (!v.is_string())
    return std::unexpected(invalid_type(v, "a string"));
  return v.get<std::string>();
}

ReadResult<bool> flag(const json &v) {
  if (!v.is_boolean())
    return std::unexpected(invalid_type(v, "a boolean"));
  return v.get<bool>();
}

namespace {
// Separates two failures: a number of the wrong kind, such as 1.5 or "7", is an invalid type,
// while an integer outside the range of T is an invalid value. For u32, 4294967295 passes and
// 4294967296 is refused.
template <class T> ReadResult<T> integer(const json &v, std::string_view word) {
  // This test has to come first, because is_number_integer is also true for unsigned values and
  // reading one above the int64 maximum as signed would turn it negative.
  if (v.is_number_unsigned()) {
    uint64_t n = v.get<uint64_t>();
    if (n > static_cast<uint64_t>(std::numeric_limits<T>::max()))
      return std::unexpected(
          kestrine::record_errors::invalid_value(fmt::format("integer `{}`", n), word));
    return static_cast<T>(n);
  }
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    // The n > 0 guard keeps a negative number from being cast to a huge unsigned one and failing
    // the upper bound. For i32, -5 passes both tests; for u32, -1 already fails the lower bound of
    // 0.
    if (n < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        (n > 0 && static_cast<uint64_t>(n) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
      return std::unexpected(
          kestrine::record_errors::invalid_value(fmt::format("integer `{}`", n), word));
    return static_cast<T>(n);
  }
  return std::unexpected(invalid_type(v, word));
}
} // namespace

ReadResult<uint32_t> u32(const json &v) { return integer<uint32_t>(v, "u32"); }
ReadResult<int32_t> i32(const json &v) { return integer<int32_t>(v, "i32"); }
ReadResult<int64_t> i64(const json &v) { return integer<int64_t>(v, "i64"); }
ReadResult<uint64_t> usize(const json &v) { return integer<uint64_t>(v, "usize"); }

// A value that is not a string gives a type error; a string that does not parse gives the parser's
// message followed by the quoted text.
ReadResult<whatwg_url::Url> url(const json &v) {
  if (!v.is_string())
    return std::unexpected(invalid_type(v, "a string representing an URL"));
  const auto &s = v.get_ref<const std::string &>();
  auto parsed = whatwg_url::Url::parse(s);
  if (!parsed)
    return std::unexpected(
        fmt::format("{}: {}", whatwg_url::message(parsed.error()),
                    json(s).dump(-1, ' ', false, json::error_handler_t::replace)));
  return std::move(*parsed);
}

// An empty string means no URL, while null is still an error because it falls through to url.
ReadResult<std::optional<whatwg_url::Url>> url_or_none(const json &v) {
  if (v.is_string() && v.get_ref<const std::string &>().empty())
    return std::nullopt;
  return url(v);
}

// Accepts [] as an empty map besides the object form; an array with elements is refused. Pairs
// keep the iteration order of the object, and one value that is not a string fails the whole map.
ReadResult<std::vector<std::pair<std::string, std::string>>> text_map(const json &v) {
  std::vector<std::pair<std::string, std::string>> out;
  if (v.is_array() && v.empty())
    return out;
  if (!v.is_object())
    return std::unexpected(invalid_type(v, "a map"));
  out.reserve(v.size());
  for (auto it = v.begin(); it != v.end(); ++it) {
    auto value = text(it.value());
    if (!value)
      return std::unexpected(std::move(value.error()));
    out.emplace_back(it.key(), std::move(*value));
  }
  return out;
}

// Returns the error text, or nullopt on success. Values reach the record through the readers in
// fields, so members that are absent keep whatever the record held before.
std::optional<std::string> read_struct(const json &value, std::string_view record,
                                       std::span<const Field> fields, Forms forms) {
  const size_t k = fields.size();
  auto described = [&] {
    return fmt::format("struct {} with {} element{}", record, k, k == 1 ? "" : "s");
  };
  if (value.is_array() && forms == Forms::ObjectOrArray) {
    for (size_t i = 0; i < k; ++i) {
      if (i >= value.size()) {
        // In the array form just Default members may be missing at the end. An Optional one must
        // be present, if need be as null, although the object form lets it be left out.
        if (fields[i].presence == Presence::Default)
          continue;
        // The position of the first absent required member, not the array's length.
        return kestrine::record_errors::invalid_length(i, described());
      }
      const json &element = value[i];
      if (fields[i].presence == Presence::Optional && element.is_null())
        continue;
      if (auto err = fields[i].read(element))
        return err;
    }
    // Surplus elements are checked after the members are read, so a bad member is reported before
    // a wrong length. Three elements for two fields give the length 3.
    if (value.size() > k)
      return kestrine::record_errors::invalid_length(value.size(), "fewer elements in array");
    return std::nullopt;
  }
  if (!value.is_object())
    return invalid_type(value, fmt::format("struct {}", record));
  // Tracks which fields have turned up, to catch a repeated key and to find missing ones
  // afterwards. Keys that match no field are skipped without an error.
  std::vector<bool> seen(k, false);
  for (auto it = value.begin(); it != value.end(); ++it) {
    for (size_t i = 0; i < k; ++i) {
      if (fields[i].name != it.key())
        continue;
      if (seen[i])
        return kestrine::record_errors::duplicate_field(fields[i].name);
      seen[i] = true;
      // A null counts as present but leaves the member untouched. For Required and Default members
      // the null goes to the reader, which decides.
      if (fields[i].presence == Presence::Optional && it.value().is_null())
        break;
      if (auto err = fields[i].read(it.value()))
        return err;
      break;
    }
  }
  // Runs last, so an invalid member that is present is reported ahead of a required one that is
  // absent.
  for (size_t i = 0; i < k; ++i)
    if (!seen[i] && fields[i].presence == Presence::Required)
      return kestrine::record_errors::missing_field(fields[i].name);
  return std::nullopt;
}

// Gives records with a URL member something to start from before reading. Their uri fields are
// Required, so a successful read replaces it.
const whatwg_url::Url &placeholder_url() {
  static const whatwg_url::Url url = *whatwg_url::Url::parse("file:///");
  return url;
}

ReadResult<std::string> path_text(const json &v) {
  if (!v.is_string())
    return std::unexpected(invalid_type(v, "path string"));
  return v.get<std::string>();
}

// Yields the position in names. With the names "a" and "b", both "b" and {"b": null} give 1.
ReadResult<size_t> variant(const json &value, std::span<const std::string_view> names,
                           std::string_view expected) {
  auto by_name = [&](const std::string &t) -> ReadResult<size_t> {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == t)
        return i;
    return std::unexpected(kestrine::record_errors::unknown_variant(t, expected));
  };
  if (value.is_string())
    return by_name(value.get<std::string>());
  if (value.is_object()) {
    if (value.size() != 1)
      return std::unexpected(
          kestrine::record_errors::invalid_value("map", "map with a single key"));
    // The name is checked before its value, so an unknown name is reported even when the value is
    // wrong as well.
    auto index = by_name(value.begin().key());
    if (!index)
      return index;
    if (!value.begin().value().is_null())
      return std::unexpected(invalid_type(value.begin().value(), "unit"));
    return index;
  }
  return std::unexpected(invalid_type(value, "string or map"));
}

} // namespace kestrine::server::json_read
