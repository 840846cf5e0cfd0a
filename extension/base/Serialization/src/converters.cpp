/*
 * Holds the converters that replace the standard mapping of a member. The base methods raise, so a
 * converter overrides just the directions it supports: the map converter writes name/value pairs
 * as one object, and the enumeration converter reads names.
 */
#include "corvane/json/converters.h"

#include <fmt/format.h>

namespace corvane::json::serialization {

void TJsonConverter::WriteJson(TJsonWriter &, const Value &) const { throw EAbstractError(); }

Value TJsonConverter::ReadJson(const nlohmann::ordered_json &, const TypeInfo &) const {
  throw EAbstractError();
}

void TMapConverter::WriteJson(TJsonWriter &writer, const Value &value) const {
  const auto &pairs = value.As<std::vector<TNameValue>>();
  writer.WriteStartObject();
  for (const auto &[name, text] : pairs) {
    writer.WritePropertyName(name);
    writer.WriteString(text);
  }
  writer.WriteEndObject();
}

// The exceptions raised here are EInvalidOpException, which ReadObject catches to add the member's
// name.
Value TEnumStringConverter::ReadJson(const nlohmann::ordered_json &json,
                                     const TypeInfo &type) const {
  if (type.Kind != TypeKind::Enumeration)
    throw EInvalidOpException(fmt::format("{} is not an enumeration", type.Name));
  if (!json.is_string())
    throw EInvalidOpException(fmt::format("a name of {} must be a string", type.Name));
  const auto &e = static_cast<const EnumTypeInfo &>(type);
  const std::string &name = json.get_ref<const std::string &>();
  for (size_t i = 0; i < e.Names.size(); ++i)
    if (e.Names[i] == name) {
      auto data = e.Make();
      // The position in Names is stored as the ordinal: with kOne, kTwo, kThree, the text "kThree"
      // stores 2.
      e.Set(data.get(), static_cast<int64_t>(i));
      return Value::Owned(e, std::move(data));
    }
  throw EInvalidOpException(fmt::format("\"{}\" is not a value of {}", name, type.Name));
}

} // namespace corvane::json::serialization
