// Readers of member values for the update service's records, with the one-line errors
// that the records promise ("invalid type: map, expected a string", ...), and the
// bookkeeping of which members came: `FieldSet` refuses a repeat and names a missing
// required member.
//
//   FieldSet fields({"app_id", "channel"});
//   auto i = fields.take("channel");   // 1; a second take is "duplicate field `channel`"
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_node.h"
#include "support/error.h"

namespace quillstone::update::detail {

/// Returns `std::unexpected` of a failed `Result` from the enclosing function.
#define QS_UPDATE_TRY(var, expr)                                                                   \
  auto var##_result = (expr);                                                                      \
  if (!var##_result)                                                                               \
    return std::unexpected(var##_result.error());                                                  \
  auto &var = *var##_result

std::unexpected<kestrine::Error> invalid_type(const JsonNode &node, std::string_view expected);

class FieldSet {
public:
  FieldSet(std::initializer_list<std::string_view> names)
      : names_(names), seen_(names.size(), false) {}
  /// The index of `name`, or -1 for a member this record does not know; an error when
  /// the member came before.
  kestrine::Result<int> take(std::string_view name);
  bool seen(int index) const { return seen_[index]; }
  /// "missing field `x`" for the first of `required` (indexes) that did not come.
  kestrine::Result<void> require(std::initializer_list<int> required) const;

private:
  std::vector<std::string_view> names_;
  std::vector<bool> seen_;
};

kestrine::Result<std::string> read_string(const JsonNode &node);
kestrine::Result<uint64_t> read_u64(const JsonNode &node);
kestrine::Result<bool> read_bool(const JsonNode &node);

/// An enumeration value: a string, or an object of one member named by the value whose
/// value is null. `texts` lists the values' texts in number order.
kestrine::Result<size_t> read_variant(const JsonNode &node,
                                      std::initializer_list<std::string_view> texts);

} // namespace quillstone::update::detail
