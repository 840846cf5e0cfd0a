/*
 * Converts between described C++ values and JSON. Writing goes from Serialize through WriteObject
 * and WriteValue, which call each other for nested data and send the text to one TJsonWriter.
 * Reading starts with ParseJson, which gives a tree that Deserialize copies into a new default
 * value through ReadValue and ReadObject. Both directions take member names and addresses from the
 * resolver's contracts. Read errors gain a path on their way out and reach the caller as the inner
 * exception of "Deserialize error.".
 */
#include "corvane/json/serializer.h"

#include <limits>

#include <fmt/format.h>

#include "lsp_transport/connection.h"

namespace corvane::json::serialization {
namespace {

using json = nlohmann::ordered_json;

constexpr size_t kMaxNesting = 256;

// What reading found wrong, with the members on the way to it.
class EJsonReadError : public Exception {
public:
  using Exception::Exception;
};

// Being noreturn, it lets callers go straight on to the typed access after the check.
[[noreturn]] void Mismatch(const json &value, const TypeInfo &type) {
  throw EJsonReadError(fmt::format("a JSON {} cannot be read as {}", value.type_name(), type.Name));
}

// Null means no value or an empty array; elsewhere it leaves the field as it was.
bool NullKeepsValue(const TypeInfo &type) {
  // This also lets null pass for class and dynamic members, although other JSON for those kinds
  // raises in ReadValue.
  return type.Kind != TypeKind::Nullable && type.Kind != TypeKind::DynArray;
}

bool IsFieldless(const TypeInfo &type) {
  return type.Kind == TypeKind::Record &&
         static_cast<const RecordTypeInfo &>(type).Fields().empty();
}

} // namespace

// The inner text follows on a line of its own, so the caller sees both the general message and the
// path to the faulty member.
std::string EJsonSerializationException::ToString() const {
  std::string text = Exception::ToString();
  if (inner_) {
    text += "\r\n";
    text += ExceptionText(inner_);
  }
  return text;
}

json ParseJson(std::string_view text) {
  // The depth is checked on the raw text, before the parser builds a tree, and so also limits how
  // deep ReadValue can recurse into it.
  if (!lsp_transport::nesting_within(text, kMaxNesting))
    throw EJsonSerializationException(
        "Deserialize error.",
        std::make_exception_ptr(Exception(fmt::format("JSON nested deeper than {}", kMaxNesting))));
  try {
    return json::parse(text);
  } catch (const json::exception &e) {
    // The parser's exception is rewrapped as the library's own type, so callers handle one kind of
    // failure for bad text.
    throw EJsonSerializationException("Deserialize error.",
                                      std::make_exception_ptr(Exception(e.what())));
  }
}

// The address must point to a live value of exactly the given type, because each case casts it
// without a check. The writer must be at a place where a value is allowed.
void TJsonSerializer::WriteValue(TJsonWriter &writer, const TypeInfo &type, const void *data) {
  switch (type.Kind) {
  case TypeKind::Integer: {
    // Get widens to 64 bits, so 4000000000 from an unsigned field fails the signed 32-bit test and
    // goes to WriteInt64 instead of turning negative.
    int64_t v = static_cast<const IntegerTypeInfo &>(type).Get(data);
    // An unsigned 32-bit value above the signed range keeps its value.
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
      writer.WriteInteger(static_cast<int32_t>(v));
    else
      writer.WriteInt64(v);
    return;
  }
  case TypeKind::Int64:
  case TypeKind::Enumeration:
    // An enumeration is written as its ordinal; names appear only through a converter.
    writer.WriteInt64(static_cast<const IntegerTypeInfo &>(type).Get(data));
    return;
  case TypeKind::String: writer.WriteString(*static_cast<const std::string *>(data)); return;
  case TypeKind::Boolean: writer.WriteBoolean(*static_cast<const bool *>(data)); return;
  case TypeKind::Float:
    writer.WriteDouble(static_cast<const FloatTypeInfo &>(type).Get(data));
    return;
  case TypeKind::Class: {
    // Here the address is that of the reference, not of the object; Instance follows it and gives
    // null for an empty one.
    const void *instance = static_cast<const ClassTypeInfo &>(type).Instance(data);
    if (!instance)
      writer.WriteNull();
    else
      WriteObject(writer, type, instance);
    return;
  }
  case TypeKind::DynArray:
  case TypeKind::StaticArray: {
    const auto &array = static_cast<const ArrayTypeInfo &>(type);
    // Tested before the bracket is written, so even an empty array of dynamic values raises and
    // the writer is left as it was.
    if (array.Element.Kind == TypeKind::Value)
      throw EAssertionFailed("TValue is not allowed in WriteValue.");
    writer.WriteStartArray();
    for (size_t i = 0, n = array.Length(data); i < n; ++i)
      WriteValue(writer, array.Element, array.At(data, i));
    writer.WriteEndArray();
    return;
  }
  case TypeKind::Nullable: {
    const auto &nullable = static_cast<const NullableTypeInfo &>(type);
    if (const void *value = nullable.ValueOf(data))
      WriteValue(writer, nullable.Inner, value);
    else
      writer.WriteNull();
    return;
  }
  case TypeKind::Record: WriteObject(writer, type, data); return;
  case TypeKind::Value: throw EAssertionFailed("TValue is not allowed in WriteValue.");
  }
  throw EJsonSerializationException(fmt::format("Unsupported type {}", KindName(type.Kind)));
}

void TJsonSerializer::WriteObject(TJsonWriter &writer, const TypeInfo &type, const void *instance) {
  if (!instance) {
    writer.WriteNull();
    return;
  }
  // The contract belongs to the resolver's cache and is only borrowed here.
  const TJsonObjectContract &contract = resolver_.ResolveContract(type);
  writer.WriteStartObject();
  for (const auto &member : contract.Members) {
    const void *address = member->ValueAccessor->Address(instance);
    const TypeInfo *value_type = member->ValueType;
    if (value_type->Kind == TypeKind::Value) {
      // A dynamic member is written as what it holds; empty, it is left out unless required.
      const Value &held = *static_cast<const Value *>(address);
      // A dynamic value that itself holds a dynamic value is skipped before its name is written,
      // even if the member is required.
      if (held.Type() && held.Type()->Kind == TypeKind::Value)
        continue;
      if (held.IsEmpty()) {
        if (!member->IsRequired)
          continue;
        writer.WritePropertyName(member->Name);
        writer.WriteNull();
        continue;
      }
      // From here on the held type decides the form, so a TPosition in a dynamic member is written
      // like a plain TPosition.
      value_type = held.Type();
      address = held.Data();
    }
    // The name must come first: the writer accepts a member's value only in the PropertyName
    // state. A converter must then write exactly one value.
    writer.WritePropertyName(member->Name);
    if (member->Converter)
      member->Converter->WriteJson(writer, Value::Ref(*value_type, address));
    else
      WriteValue(writer, *value_type, address);
  }
  writer.WriteEndObject();
}

std::string TJsonSerializer::Serialize(const Value &value) {
  // The text is returned directly because TJsonWriter refuses a bare value at the top level.
  if (value.IsEmpty())
    return "null";
  const TypeInfo &type = *value.Type();
  if (type.Kind != TypeKind::Record && type.Kind != TypeKind::Class)
    throw EJsonSerializationException("Cannot resolve JSON contract for the type.");
  TJsonWriter writer;
  // For a class, Data() is the address of the reference, which WriteValue has to follow; for a
  // record it is already the instance.
  if (type.Kind == TypeKind::Class)
    WriteValue(writer, type, value.Data());
  else
    WriteObject(writer, type, value.Data());
  return writer.ToString();
}

// Stores into a value that already exists at the address. A failure can leave it partly changed,
// which does not show because Deserialize discards its working copy.
void TJsonSerializer::ReadValue(const json &value, const TypeInfo &type, void *data) {
  if (value.is_null() && NullKeepsValue(type))
    return;
  switch (type.Kind) {
  case TypeKind::Integer:
  case TypeKind::Int64:
  case TypeKind::Enumeration: {
    const auto &integer = static_cast<const IntegerTypeInfo &>(type);
    // The test looks at how the number was parsed, so 4.5 is refused rather than truncated.
    if (!value.is_number_integer())
      Mismatch(value, type);
    // An unsigned number above the signed 64-bit range would wrap on conversion:
    // 18446744073709551615 would become -1. It is caught here first, and the 0 below is never
    // stored.
    bool too_big = value.is_number_unsigned() &&
                   value.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max());
    int64_t n = too_big ? 0 : value.get<int64_t>();
    // Min and Max come from the field's type, so 3000000000 fits an unsigned 32-bit field but not
    // a signed one.
    if (too_big || n < integer.Min || n > integer.Max) {
      if (type.Kind == TypeKind::Enumeration)
        throw EJsonReadError(fmt::format("{} is not a value of {}", value.dump(), type.Name));
      throw EJsonReadError(fmt::format("{} is out of the range of {}", value.dump(), type.Name));
    }
    integer.Set(data, n);
    return;
  }
  case TypeKind::Boolean:
    if (!value.is_boolean())
      Mismatch(value, type);
    *static_cast<bool *>(data) = value.get<bool>();
    return;
  case TypeKind::String:
    if (!value.is_string())
      Mismatch(value, type);
    *static_cast<std::string *>(data) = value.get_ref<const std::string &>();
    return;
  case TypeKind::Float:
    if (!value.is_number())
      Mismatch(value, type);
    // Whole numbers are accepted too and converted to double.
    static_cast<const FloatTypeInfo &>(type).Set(data, value.get<double>());
    return;
  case TypeKind::StaticArray: return; // the default value; the JSON is not read
  case TypeKind::Nullable: {
    const auto &nullable = static_cast<const NullableTypeInfo &>(type);
    if (value.is_null()) {
      nullable.Reset(data);
      return;
    }
    // The inner value is created first, so that there is an address to read into.
    ReadValue(value, nullable.Inner, nullable.Emplace(data));
    return;
  }
  case TypeKind::Record: {
    if (!value.is_object())
      Mismatch(value, type);
    // Any object is accepted for a record without fields, and its members are ignored.
    if (IsFieldless(type))
      return;
    // The record is reset to its defaults first, so members missing from the JSON do not keep
    // older values. The temporary lives until the end of the statement, long enough for the copy.
    type.Assign(data, type.Make().get());
    ReadObject(value, resolver_.ResolveContract(type), data);
    return;
  }
  case TypeKind::DynArray: {
    const auto &array = static_cast<const ArrayTypeInfo &>(type);
    // Emptying the array first drops the old elements, so the later resize creates new ones; null
    // simply stops at the empty array.
    array.Resize(data, 0);
    if (value.is_null())
      return;
    if (!value.is_array())
      Mismatch(value, type);
    array.Resize(data, value.size());
    for (size_t i = 0; i < value.size(); ++i) {
      try {
        ReadValue(value[i], array.Element, array.At(data, i));
      } catch (const EJsonReadError &e) {
        // Each level puts its own step in front while the exception travels outwards, giving for
        // instance "[1]: [0]: ..." for a bad number in the second inner array.
        throw EJsonReadError(fmt::format("[{}]: {}", i, e.Message()));
      }
    }
    return;
  }
  case TypeKind::Class:
  case TypeKind::Value: break;
  }
  throw ENotSupportedException(fmt::format("Unsupported type kind: {}", KindName(type.Kind)));
}

void TJsonSerializer::ReadObject(const json &object, const TJsonObjectContract &contract,
                                 void *instance) {
  // The JSON drives the loop: names without a contract member are skipped, and fields that are not
  // mentioned stay as they were.
  for (const auto &[name, value] : object.items()) {
    auto found = contract.MemberLookup.find(name);
    if (found == contract.MemberLookup.end())
      continue;
    const TJsonProperty &member = *found->second;
    void *address = member.ValueAccessor->Address(instance);
    try {
      if (member.Converter) {
        // A converter also receives null, since it bypasses the null rule in ReadValue. An empty
        // result leaves the field unchanged.
        Value read = member.Converter->ReadJson(value, *member.ValueType);
        if (!read.IsEmpty() && !IsFieldless(*member.ValueType))
          member.ValueAccessor->SetValue(instance, read);
      } else {
        ReadValue(value, *member.ValueType, address);
      }
    } catch (const EJsonReadError &e) {
      throw EJsonReadError(fmt::format("member \"{}\": {}", name, e.Message()));
    } catch (const EInvalidOpException &e) {
      // A converter's refusal becomes a read error, so outer levels can add their part of the path
      // too.
      throw EJsonReadError(fmt::format("member \"{}\": {}", name, e.Message()));
    }
  }
}

Value TJsonSerializer::Deserialize(const json &value, const TypeInfo &type) {
  // Refused before reading, because a null JSON value would otherwise pass ReadValue without an
  // error.
  if (type.Kind == TypeKind::Class || type.Kind == TypeKind::Value)
    throw ENotSupportedException(fmt::format("Unsupported type kind: {}", KindName(type.Kind)));
  std::shared_ptr<void> data = type.Make();
  try {
    ReadValue(value, type, data.get());
  } catch (const EJsonReadError &) {
    // The read error is kept as the inner exception, which ToString prints after the general
    // message.
    throw EJsonSerializationException("Deserialize error.", std::current_exception());
  } catch (const nlohmann::ordered_json::exception &) {
    throw EJsonSerializationException("Deserialize error.", std::current_exception());
  }
  return Value::Owned(type, std::move(data));
}

} // namespace corvane::json::serialization
