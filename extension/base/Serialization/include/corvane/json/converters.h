// Converters: members whose JSON form is not the one their type would give.
//
//   struct TLaunch { std::vector<TNameValue> Env; };   // Field(...,
//   JsonConverter<TMapConverter>())
//   -> "env":{"A":"1","B":"2"}
//
// A converter implements the directions it supports; asking for the other raises
// `EAbstractError` "Abstract Error".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "corvane/json/type_info.h"
#include "corvane/json/writer.h"

namespace corvane::json::serialization {

class EAbstractError : public Exception {
public:
  EAbstractError() : Exception("Abstract Error") {}
};

class TJsonConverter {
public:
  virtual ~TJsonConverter() = default;
  virtual void WriteJson(TJsonWriter &writer, const Value &value) const;
  virtual Value ReadJson(const nlohmann::ordered_json &json, const TypeInfo &type) const;
};

/// A name and a value, as a map member holds them.
using TNameValue = std::pair<std::string, std::string>;

/// Writes a `std::vector<TNameValue>` as one object of string members, in order.
class TMapConverter final : public TJsonConverter {
public:
  void WriteJson(TJsonWriter &writer, const Value &value) const override;
};

/// Reads a JSON string as the enumeration value of that declared name.
class TEnumStringConverter final : public TJsonConverter {
public:
  Value ReadJson(const nlohmann::ordered_json &json, const TypeInfo &type) const override;
};

} // namespace corvane::json::serialization
