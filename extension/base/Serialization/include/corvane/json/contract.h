// How a record or class is written and read: its members with their JSON names.
//
//   TDefaultJsonContractResolver resolver(TJsonNamingMode::LowerFirstLetter);
//   const auto& c = resolver.ResolveContract(TypeOf<TPosition>());
//   c.Members[0]->Name;               // "line"
//   c.MemberLookup.at("character");   // the member reading fills
//
// A contract is built once per type, under the resolver's lock, and then only read, so
// any number of threads resolve and use contracts at once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "corvane/json/type_info.h"

namespace corvane::json::serialization {

enum class TJsonNamingMode : uint8_t { AsDeclared = 0, LowerFirstLetter = 1, UpperFirstLetter = 2 };

/// `name` with its first character's case changed as `mode` says.
std::string ApplyNamingMode(std::string_view name, TJsonNamingMode mode);

class ENotSupportedException : public Exception {
public:
  using Exception::Exception;
};

/// Access to one member of an instance.
class TValueAccessor {
public:
  virtual ~TValueAccessor() = default;
  /// The member's place inside `instance`.
  virtual void *Address(void *instance) const = 0;
  const void *Address(const void *instance) const { return Address(const_cast<void *>(instance)); }
  /// A value over the member (sharing the instance's storage while it lives).
  virtual Value GetValue(const void *instance) const = 0;
  /// Stores `value`, of the member's type, into the member.
  virtual void SetValue(void *instance, const Value &value) const = 0;
};

class TFieldAccessor final : public TValueAccessor {
public:
  explicit TFieldAccessor(const FieldInfo &field) : field_(field) {}
  void *Address(void *instance) const override { return field_.Address(instance); }
  Value GetValue(const void *instance) const override {
    return Value::Ref(*field_.Type, field_.Address(const_cast<void *>(instance)));
  }
  void SetValue(void *instance, const Value &value) const override {
    field_.Type->Assign(field_.Address(instance), value.Data());
  }

private:
  const FieldInfo &field_;
};

class TJsonProperty {
public:
  std::string Name;
  const TJsonConverter *Converter = nullptr;
  const TypeInfo *ValueType = nullptr;
  std::unique_ptr<TValueAccessor> ValueAccessor;
  bool IsRequired = false;
};

class TJsonContract {
public:
  virtual ~TJsonContract() = default;
  const TypeInfo *UnderlyingType = nullptr;
  /// A converter for the whole type; none in the contracts the default resolver builds.
  const TJsonConverter *Converter = nullptr;
};

class TJsonContainerContract : public TJsonContract {};

class TJsonObjectContract final : public TJsonContainerContract {
public:
  /// In declaration order.
  std::vector<std::unique_ptr<TJsonProperty>> Members;
  /// JSON name -> member, exact case; of duplicate names the first.
  std::unordered_map<std::string, const TJsonProperty *> MemberLookup;
};

class IJsonContractResolver {
public:
  virtual ~IJsonContractResolver() = default;
  /// The contract of a record or class type (`ENotSupportedException` "Error Message"
  /// for any other kind); the resolver keeps it.
  virtual const TJsonObjectContract &ResolveContract(const TypeInfo &type) = 0;
};

class TDefaultJsonContractResolver final : public IJsonContractResolver {
public:
  explicit TDefaultJsonContractResolver(TJsonNamingMode mode) : mode_(mode) {}
  const TJsonObjectContract &ResolveContract(const TypeInfo &type) override;

private:
  TJsonNamingMode mode_;
  std::mutex mu_;
  std::unordered_map<const TypeInfo *, std::unique_ptr<TJsonObjectContract>> cache_;
};

} // namespace corvane::json::serialization
