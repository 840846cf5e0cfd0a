// What a record's description says about a field, beside its name and type.
//
//   Field("fCharIndex", &TPosition::fCharIndex, JsonProperty("character")),
//   Field("Params", &TRequest::Params, JsonRequired()),
//   Field("Env", &TLaunch::Env, JsonConverter<TMapConverter>()),
//
// `Optional` tells readers of the type that a member may be absent; the serializer gives
// it no meaning.
#pragma once

#include <string>

namespace corvane::json::serialization {
class TJsonConverter;
}

namespace corvane::json::attributes {

/// The member's JSON name; an empty name keeps the declared one (after the naming mode).
struct JsonPropertyAttribute {
  std::string Name;
};
/// The member is not part of the contract.
struct JsonIgnoreAttribute {};
/// The member is written even when it is an empty dynamic value.
struct JsonRequiredAttribute {};
struct OptionalAttribute {};
/// The converter that writes and reads the member.
struct JsonConverterAttribute {
  const serialization::TJsonConverter *Converter = nullptr;
};

/// Every attribute a field may carry.
struct FieldAttributes {
  std::string Name;
  bool Ignore = false;
  bool Required = false;
  bool Optional = false;
  const serialization::TJsonConverter *Converter = nullptr;

  void Add(const JsonPropertyAttribute &a) { Name = a.Name; }
  void Add(const JsonIgnoreAttribute &) { Ignore = true; }
  void Add(const JsonRequiredAttribute &) { Required = true; }
  void Add(const OptionalAttribute &) { Optional = true; }
  void Add(const JsonConverterAttribute &a) { Converter = a.Converter; }
};

inline JsonPropertyAttribute JsonProperty(std::string name = {}) { return {std::move(name)}; }
inline JsonIgnoreAttribute JsonIgnore() { return {}; }
inline JsonRequiredAttribute JsonRequired() { return {}; }
inline OptionalAttribute Optional() { return {}; }
/// The attribute naming converter class `C`; one instance of `C` serves every use.
template <class C> JsonConverterAttribute JsonConverter() {
  static const C converter;
  return {&converter};
}

} // namespace corvane::json::attributes
