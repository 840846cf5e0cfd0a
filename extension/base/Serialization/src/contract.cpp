/*
 * Turns a type's field descriptions into the contract the serializer walks, and supplies the type
 * names used in its messages. A contract lists the members in declared order for writing and maps
 * JSON names to them for reading. Names and attributes are settled while it is built; later calls
 * for the same type return the cached contract.
 */
#include "corvane/json/contract.h"

#include <cxxabi.h>

#include <cstdlib>

#include <utf8proc.h>

namespace corvane::json::serialization {

namespace detail {
// The demangler allocates its result with malloc, so it is copied and then freed. If demangling
// fails, the mangled name is returned.
std::string ReadableTypeName(const std::type_info &type) {
  int status = 0;
  char *name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string text = status == 0 && name ? name : type.name();
  std::free(name);
  return text;
}
} // namespace detail

std::string_view KindName(TypeKind kind) {
  switch (kind) {
  case TypeKind::Integer: return "tkInteger";
  case TypeKind::Int64: return "tkInt64";
  case TypeKind::String: return "tkUString";
  case TypeKind::Boolean:
  case TypeKind::Enumeration: return "tkEnumeration";
  case TypeKind::Float: return "tkFloat";
  case TypeKind::Record:
  case TypeKind::Nullable:
  case TypeKind::Value: return "tkRecord";
  case TypeKind::Class: return "tkClass";
  case TypeKind::DynArray: return "tkDynArray";
  case TypeKind::StaticArray: return "tkArray";
  }
  return "tkUnknown";
}

std::string ApplyNamingMode(std::string_view name, TJsonNamingMode mode) {
  std::string out(name);
  if (mode == TJsonNamingMode::AsDeclared || name.empty())
    return out;
  utf8proc_int32_t first = 0;
  auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t *>(name.data()),
                                 static_cast<utf8proc_ssize_t>(name.size()), &first);
  // A zero or negative length means the first bytes are not valid UTF-8; the name is then kept as
  // it is.
  if (length <= 0 || first > 0xFFFF) // one UTF-16 code unit only
    return out;
  utf8proc_int32_t changed =
      mode == TJsonNamingMode::LowerFirstLetter ? utf8proc_tolower(first) : utf8proc_toupper(first);
  if (changed == first || changed > 0xFFFF)
    return out;
  utf8proc_uint8_t bytes[4];
  auto written = utf8proc_encode_char(changed, bytes);
  // The new letter may take a different number of bytes, so the old sequence is replaced rather
  // than overwritten.
  out.replace(0, static_cast<size_t>(length), reinterpret_cast<const char *>(bytes),
              static_cast<size_t>(written));
  return out;
}

const TJsonObjectContract &TDefaultJsonContractResolver::ResolveContract(const TypeInfo &type) {
  const RecordTypeInfo *record = nullptr;
  if (type.Kind == TypeKind::Record)
    record = static_cast<const RecordTypeInfo *>(&type);
  else if (type.Kind == TypeKind::Class)
    record = &static_cast<const ClassTypeInfo &>(type).Record;
  else
    throw ENotSupportedException("Error Message");
  // Built under the lock, so each contract is built once; building resolves nothing else.
  std::lock_guard lock(mu_);
  // The key is the address of the type description, so a class and its record have separate
  // entries. If building throws, the slot stays null and the next call builds again.
  auto &slot = cache_[&type];
  if (slot)
    return *slot;
  auto contract = std::make_unique<TJsonObjectContract>();
  contract->UnderlyingType = &type;
  for (const FieldInfo &field : record->Fields()) {
    if (!field.Type || field.Attributes.Ignore || field.DeclaredName.empty())
      continue;
    auto member = std::make_unique<TJsonProperty>();
    // A name given by attribute is used as written; the naming mode applies to declared names
    // only.
    member->Name = field.Attributes.Name.empty() ? ApplyNamingMode(field.DeclaredName, mode_)
                                                 : field.Attributes.Name;
    member->Converter = field.Attributes.Converter;
    member->ValueType = field.Type;
    member->ValueAccessor = std::make_unique<TFieldAccessor>(field);
    member->IsRequired = field.Attributes.Required;
    contract->MemberLookup.emplace(member->Name, member.get()); // the first of a name stays
    contract->Members.push_back(std::move(member));
  }
  slot = std::move(contract);
  return *slot;
}

} // namespace corvane::json::serialization
