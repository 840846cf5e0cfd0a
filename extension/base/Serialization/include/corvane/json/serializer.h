// Records to JSON text and JSON values back to records, driven by their descriptions.
//
//   TJsonSerializer s(TJsonNamingMode::LowerFirstLetter);
//   s.Serialize(TPosition{3, 7});                      // {"line":3,"character":7}
//   auto p = s.Deserialize<TPosition>(ParseJson(R"({"line":1})"));  // character keeps 0
//
// Writing: an enumeration is its ordinal, an optional without value is null, a nil class
// member is null, an empty `Value` member is left out unless required, a record without
// fields is {}. Reading: names match exactly; unknown members are ignored and absent ones
// keep their values; JSON null keeps a field's default except where null means something
// (an optional: no value; an array: empty); a value of the wrong JSON type or an
// enumeration ordinal out of range is "Deserialize error." with the member named in its
// cause.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "corvane/json/contract.h"
#include "corvane/json/converters.h"
#include "corvane/json/type_info.h"

namespace corvane::json::serialization {

/// "Cannot resolve JSON contract for the type.", "Serialization error.", "Deserialize
/// error."; the inner exception, when there is one, says what went wrong.
class EJsonSerializationException : public Exception {
public:
  explicit EJsonSerializationException(std::string message, std::exception_ptr inner = nullptr)
      : Exception(std::move(message)), inner_(std::move(inner)) {}
  const std::exception_ptr &InnerException() const { return inner_; }
  /// The message and, after "\r\n", the inner exception's text.
  std::string ToString() const override;

private:
  std::exception_ptr inner_;
};

/// JSON text parsed, nesting at most 256 arrays and objects deep; text that is not JSON
/// raises "Deserialize error." with the parser's reason.
nlohmann::ordered_json ParseJson(std::string_view text);

class TJsonSerializer {
public:
  explicit TJsonSerializer(TJsonNamingMode mode) : resolver_(mode) {}

  /// The JSON text of a record or class value.
  std::string Serialize(const Value &value);
  template <class T> std::string Serialize(const T &value) {
    return Serialize(Value::Ref(TypeOf<T>(), &value));
  }

  /// A value of `type` read from `json`.
  Value Deserialize(const nlohmann::ordered_json &json, const TypeInfo &type);
  template <class T> T Deserialize(const nlohmann::ordered_json &json) {
    return Deserialize(json, TypeOf<T>()).template As<T>();
  }

  /// Writes `value` of `type` at `data` as the value-writing rules say (for converters
  /// and the message layer).
  void WriteValue(TJsonWriter &writer, const TypeInfo &type, const void *data);
  /// Reads `json` into the value of `type` at `data`.
  void ReadValue(const nlohmann::ordered_json &json, const TypeInfo &type, void *data);

  IJsonContractResolver &Resolver() { return resolver_; }

private:
  void WriteObject(TJsonWriter &writer, const TypeInfo &type, const void *instance);
  void ReadObject(const nlohmann::ordered_json &json, const TJsonObjectContract &contract,
                  void *instance);

  TDefaultJsonContractResolver resolver_;
};

} // namespace corvane::json::serialization
