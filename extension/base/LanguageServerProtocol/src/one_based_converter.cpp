/*
 * Shifts line numbers between the IDE's 1-based count and the wire's 0-based one, refusing values
 * that would not fit after the shift.
 */
#include "language_server_protocol/one_based_converter.h"

#include <cstdint>
#include <limits>

#include <fmt/format.h>

namespace language_server_protocol {

using corvane::EInvalidOpException;
using corvane::json::serialization::TJsonWriter;
using corvane::json::serialization::TypeInfo;
using corvane::json::serialization::Value;

void TOneBasedConverter::WriteJson(TJsonWriter &writer, const Value &value) const {
  // Widened before subtracting, so even the smallest int32_t cannot overflow.
  writer.WriteInt64(int64_t{value.As<int32_t>()} - 1);
}

Value TOneBasedConverter::ReadJson(const nlohmann::ordered_json &json, const TypeInfo &) const {
  if (json.is_null())
    return Value(); // the member keeps its value
  // A float such as 4.0 is refused too, as it is not stored as an integer.
  if (!json.is_number_integer())
    throw EInvalidOpException(
        fmt::format("a JSON {} cannot be read as a line number", json.type_name()));
  // The last wire line is 2147483646, which becomes 2147483647 after adding 1.
  constexpr int64_t kLast = int64_t{std::numeric_limits<int32_t>::max()} - 1;
  // Large unsigned numbers are tested before conversion: 18446744073709551615 would otherwise turn
  // into -1 and pass the range check.
  bool fits = !json.is_number_unsigned() || json.get<uint64_t>() <= uint64_t(kLast);
  int64_t line = fits ? json.get<int64_t>() : 0;
  if (!fits || line > kLast || line < int64_t{std::numeric_limits<int32_t>::min()})
    throw EInvalidOpException(fmt::format("{} is out of the range of a line number", json.dump()));
  return Value::From(static_cast<int32_t>(line + 1));
}

} // namespace language_server_protocol
