// Reading the server's protocol records out of JSON values, with one-line failure texts
// in the words the client's log shows:
//
//   read_struct(json(5), "ProjectInfo", fields)  -> "invalid type: integer `5`, expected struct
//   ProjectInfo" a ProjectInfo array of 10 values            -> "invalid length 10, expected struct
//   ProjectInfo with 11 elements"
//   {"uri": 1}                                  -> "invalid type: integer `1`, expected a string
//   representing an URL"
//   {} for a record that needs "uri"            -> "missing field `uri`"
//
// Rules every record follows: members in any order, unknown members skipped unread,
// the first faulty value (in message order) ends the read, then the first missing
// required member in declaration order; an optional member may be null; a member with a
// default may be missing but not null; the positional form (an array of the values in
// declaration order) stands in for the object unless the record forbids it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "whatwg_url/url.h"

namespace kestrine::server::json_read {

using json = nlohmann::ordered_json;
template <class T> using ReadResult = std::expected<T, std::string>;

/// The found form of a value in error texts: "null", "boolean `true`", "integer `5`",
/// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string found(const json &value);
/// "invalid type: <found>, expected <what>".
std::string invalid_type(const json &value, std::string_view what);

ReadResult<std::string> text(const json &value);    // "a string"
ReadResult<bool> flag(const json &value);           // "a boolean"
ReadResult<uint32_t> u32(const json &value);        // "u32"
ReadResult<int32_t> i32(const json &value);         // "i32"
ReadResult<uint64_t> usize(const json &value);      // "usize"
ReadResult<whatwg_url::Url> url(const json &value); // "a string representing an URL"
/// `url`, the empty string read as no URL.
ReadResult<std::optional<whatwg_url::Url>> url_or_none(const json &value);
/// A JSON object whose member values are strings, in message order. The empty array
/// stands for the empty map (clients that cannot tell an empty table from an empty list
/// send one); any other array fails.
ReadResult<std::vector<std::pair<std::string, std::string>>> text_map(const json &value);

/// A JSON array read element by element; the first bad element fails the list.
template <class Read>
auto list(const json &value, Read &&read)
    -> ReadResult<std::vector<typename decltype(read(value))::value_type>> {
  using T = typename decltype(read(value))::value_type;
  if (!value.is_array())
    return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<T> out;
  out.reserve(value.size());
  for (const auto &element : value) {
    auto item = read(element);
    if (!item)
      return std::unexpected(std::move(item.error()));
    out.push_back(std::move(*item));
  }
  return out;
}

enum class Presence : uint8_t {
  Required, ///< must be there; null is read as a value (and usually fails)
  Optional, ///< may be missing or null: both leave the member absent
  Default,  ///< may be missing (the member keeps its default); null is read as a value
};

/// One member of a record: its JSON name, presence and the reader that stores the value
/// (called for every value except the null of an optional member).
struct Field {
  std::string_view name;
  Presence presence;
  std::function<std::optional<std::string>(const json &)> read;
};

/// Stores the value read by `read` (returning a ReadResult<T>) into `target`.
template <class T, class Read>
Field field(std::string_view name, Presence presence, T &target, Read read) {
  return Field{name, presence, [&target, read](const json &v) -> std::optional<std::string> {
                 auto r = read(v);
                 if (!r)
                   return std::move(r.error());
                 target = std::move(*r);
                 return std::nullopt;
               }};
}

enum class Forms : uint8_t { ObjectOrArray, ObjectOnly };

/// Reads `value` as the record `record` with `fields` in declaration order. None on
/// success, else the failure text.
std::optional<std::string> read_struct(const json &value, std::string_view record,
                                       std::span<const Field> fields,
                                       Forms forms = Forms::ObjectOrArray);

/// Reads `value` as the record `record` into `out`, whose members `make_fields(out)` binds
/// (a container of Field that `read_struct` takes), and returns it; the failure text of
/// `read_struct` else.
///
///   return read_record(v, "Position", Position{}, [](Position& r) {
///     return std::vector<Field>{field("line", Presence::Required, r.line, u32), ...};
///   });
template <class T, class MakeFields>
ReadResult<T> read_record(const json &value, std::string_view record, T out, MakeFields make_fields,
                          Forms forms = Forms::ObjectOrArray) {
  auto fields = make_fields(out);
  if (auto err = read_struct(value, record, fields, forms))
    return std::unexpected(std::move(*err));
  return out;
}

/// "file:///": the URL a record holding a required URL member starts from; a successful
/// read always replaces it.
const whatwg_url::Url &placeholder_url();

/// A file system path given as a string ("path string"); any text is taken as it is.
ReadResult<std::string> path_text(const json &value);

/// Reads an enumeration given as its text or as {"<text>": null}; `expected` is the tail
/// of the unknown-variant text ("`delphi` or `fpc`").
ReadResult<size_t> variant(const json &value, std::span<const std::string_view> names,
                           std::string_view expected);

/// `variant` as the enumerator of `E` whose value is the index of its name in `names`.
template <class E>
ReadResult<E> enumerator(const json &value, std::span<const std::string_view> names,
                         std::string_view expected) {
  auto index = variant(value, names, expected);
  if (!index)
    return std::unexpected(std::move(index.error()));
  return static_cast<E>(*index);
}

} // namespace kestrine::server::json_read
