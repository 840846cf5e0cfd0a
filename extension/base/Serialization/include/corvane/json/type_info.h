// What the serializer knows of a C++ type: its kind, and for records their fields.
//
// A record is described beside its declaration, fields in declaration order:
//
//   struct TPosition { int32_t fLine; int32_t fCharIndex; };
//   inline RecordFields DescribeJson(TPosition*) {
//     return {Field("fLine", &TPosition::fLine, JsonProperty("line")),
//             Field("fCharIndex", &TPosition::fCharIndex, JsonProperty("character"))};
//   }
//
// `TypeOf<T>()` gives the one description of `T`: integers (32- and 64-bit), `bool`,
// enumerations described by `DescribeJsonEnum` (their names, ordinals from 0),
// floating point, `std::string`, `std::optional` (an optional value), `std::vector` and
// `std::array`, `std::shared_ptr` of a record (a class instance, null for nil), records,
// and `Value`. Any other type fails to compile.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "corvane/exceptions.h"
#include "corvane/json/attributes.h"

namespace corvane::json::serialization {

// The kind tells which subclass a `TypeInfo` may be cast to. Integer, Int64 and Enumeration are
// all `IntegerTypeInfo`, and DynArray and StaticArray are both `ArrayTypeInfo`; the other kinds
// have a class each.
enum class TypeKind : uint8_t {
  Integer,
  Int64,
  String,
  Boolean,
  Enumeration,
  Float,
  Record,
  Class,
  DynArray,
  StaticArray,
  Nullable,
  Value
};

/// The platform's name of a kind, as messages show it ("tkInteger", "tkClass").
std::string_view KindName(TypeKind kind);

// Operations on a value known only by its address. The `void *` arguments are cast without a
// check, so each must point to a live object of exactly the described type. `TypeOf` keeps one
// object per type, and its address serves as the type's identity.
class TypeInfo {
public:
  TypeInfo(TypeKind kind, std::string name) : Kind(kind), Name(std::move(name)) {}
  virtual ~TypeInfo() = default;
  const TypeKind Kind;
  const std::string Name;
  /// A default-constructed value of the type.
  virtual std::shared_ptr<void> Make() const = 0;
  // Copies by the type's own assignment, so `to` must already hold a constructed object; raw
  // memory will not do.
  virtual void Assign(void *to, const void *from) const = 0;
};

class IntegerTypeInfo : public TypeInfo {
public:
  using TypeInfo::TypeInfo;
  // Every integer and ordinal passes through `int64_t`, so a caller needs no knowledge of the real
  // width.
  virtual int64_t Get(const void *data) const = 0;
  // Converts with a plain cast and checks nothing: the caller compares `value` with `Min` and
  // `Max` first.
  virtual void Set(void *data, int64_t value) const = 0;
  int64_t Min = 0, Max = 0;
};

/// An enumeration: ordinals 0 to `Names.size() - 1`.
class EnumTypeInfo : public IntegerTypeInfo {
public:
  using IntegerTypeInfo::IntegerTypeInfo;
  // Indexed by ordinal. These are views, so the characters must outlive the description, as string
  // literals do.
  std::vector<std::string_view> Names;
};

class BoolTypeInfo final : public TypeInfo {
public:
  BoolTypeInfo() : TypeInfo(TypeKind::Boolean, "Boolean") {}
  std::shared_ptr<void> Make() const override { return std::make_shared<bool>(false); }
  void Assign(void *to, const void *from) const override {
    *static_cast<bool *>(to) = *static_cast<const bool *>(from);
  }
};

// `float` and `double` members are both handled as `double` through this interface.
class FloatTypeInfo : public TypeInfo {
public:
  using TypeInfo::TypeInfo;
  virtual double Get(const void *data) const = 0;
  virtual void Set(void *data, double value) const = 0;
};

class StringTypeInfo final : public TypeInfo {
public:
  StringTypeInfo() : TypeInfo(TypeKind::String, "string") {}
  std::shared_ptr<void> Make() const override { return std::make_shared<std::string>(); }
  void Assign(void *to, const void *from) const override {
    *static_cast<std::string *>(to) = *static_cast<const std::string *>(from);
  }
};

/// One field of a record: its declared name, type, place and attributes.
struct FieldInfo {
  std::string DeclaredName;
  const TypeInfo *Type = nullptr;
  // Takes the address of the whole record, of the type the field was declared for, and returns the
  // address of the field in it. Nothing is copied, so a write through the result changes the
  // record.
  std::function<void *(void *)> Address; // the field inside an instance of the record
  attributes::FieldAttributes Attributes;
};
using RecordFields = std::vector<FieldInfo>;

class RecordTypeInfo : public TypeInfo {
public:
  using TypeInfo::TypeInfo;
  /// The fields in declaration order; built on first use, then only read.
  virtual const RecordFields &Fields() const = 0;
};

/// A class instance held by `std::shared_ptr`: null is nil.
class ClassTypeInfo : public TypeInfo {
public:
  ClassTypeInfo(std::string name, const RecordTypeInfo &record)
      : TypeInfo(TypeKind::Class, std::move(name)), Record(record) {}
  // The description of the pointed-to record, used with the address `Instance` gives, not with the
  // address of the pointer itself.
  const RecordTypeInfo &Record;
  /// The instance the pointer at `data` holds, or null.
  virtual const void *Instance(const void *data) const = 0;
};

class ArrayTypeInfo : public TypeInfo {
public:
  ArrayTypeInfo(TypeKind kind, std::string name, const TypeInfo &element)
      : TypeInfo(kind, std::move(name)), Element(element) {}
  // Refers to the static object in `TypeOf`, so it needs no owner.
  const TypeInfo &Element;
  virtual size_t Length(const void *data) const = 0;
  virtual const void *At(const void *data, size_t i) const = 0;
  // The index is not checked against `Length`. For a dynamic array the address holds only until
  // the next `Resize`, which may move the elements.
  virtual void *At(void *data, size_t i) const = 0;
  /// Dynamic arrays only.
  virtual void Resize(void *data, size_t n) const = 0;
};

class NullableTypeInfo : public TypeInfo {
public:
  NullableTypeInfo(std::string name, const TypeInfo &inner)
      : TypeInfo(TypeKind::Nullable, std::move(name)), Inner(inner) {}
  const TypeInfo &Inner;
  /// The value, or null when there is none.
  virtual const void *ValueOf(const void *data) const = 0;
  /// Gives the optional a default value and returns it.
  virtual void *Emplace(void *data) const = 0;
  virtual void Reset(void *data) const = 0;
};

/// A value of any described type, or empty (no type at all). Copies share the data.
class Value {
public:
  Value() = default;
  template <class T> static Value From(T value);
  /// A value over data that the caller keeps alive (a field of a record being written).
  static Value Ref(const TypeInfo &type, const void *data) {
    // The aliasing constructor with an empty owner gives a pointer that counts no references and
    // frees nothing. The `const_cast` lets borrowed and owned data share one member type. Copies
    // of such a value borrow too, so none may be used after the data is gone.
    return Value(&type, std::shared_ptr<void>(std::shared_ptr<void>(), const_cast<void *>(data)));
  }
  // `data` must hold an object of `type`, such as the result of `type.Make()`; the pairing is not
  // checked here, and `As` later relies on it.
  static Value Owned(const TypeInfo &type, std::shared_ptr<void> data) {
    return Value(&type, std::move(data));
  }

  // Emptiness is judged by the missing type, not by the data pointer.
  bool IsEmpty() const { return type_ == nullptr; }
  const TypeInfo *Type() const { return type_; }
  const void *Data() const { return data_.get(); }
  void *Data() { return data_.get(); }
  /// The data as `T`; `EInvalidOpException` "Invalid class typecast" for another type.
  template <class T> const T &As() const;
  // Changes made through the result show in every copy of the value, and for `Ref` in the caller's
  // own object.
  template <class T> T &As();

private:
  Value(const TypeInfo *type, std::shared_ptr<void> data) : type_(type), data_(std::move(data)) {}
  const TypeInfo *type_ = nullptr;
  std::shared_ptr<void> data_;
};

class ValueTypeInfo final : public TypeInfo {
public:
  ValueTypeInfo() : TypeInfo(TypeKind::Value, "TValue") {}
  std::shared_ptr<void> Make() const override { return std::make_shared<Value>(); }
  // Assigning one `Value` to another takes over its type and shares its data; the data itself is
  // not cloned.
  void Assign(void *to, const void *from) const override {
    *static_cast<Value *>(to) = *static_cast<const Value *>(from);
  }
};

// Declared ahead because the classes below call it in their constructors, while its definition has
// to name those same classes.
template <class T> const TypeInfo &TypeOf();

namespace detail {

std::string ReadableTypeName(const std::type_info &type);

// These traits match the plain type only: a const-qualified one, or a vector with its own
// allocator, falls to the false case.
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsArray : std::false_type {};
template <class T, size_t N> struct IsArray<std::array<T, N>> : std::true_type {};
template <class T> struct IsPair : std::false_type {};
template <class K, class V> struct IsPair<std::pair<K, V>> : std::true_type {};
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type {};

// `DescribeJson` is found through the namespace of `T`, so it belongs beside the record, and must
// be declared before `TypeOf<T>` is first used.
template <class T>
concept DescribedRecord = requires(T *p) {
  { DescribeJson(p) } -> std::convertible_to<RecordFields>;
};
template <class T>
concept DescribedEnum = std::is_enum_v<T> && requires(T *p) {
  DescribeJsonEnum(p);
};

template <class T> class Integer final : public IntegerTypeInfo {
public:
  // Only the size decides the name: a 16-bit or 32-bit type is "Integer", an 8-byte one "Int64",
  // signed or not.
  explicit Integer(TypeKind kind) : IntegerTypeInfo(kind, sizeof(T) == 8 ? "Int64" : "Integer") {
    Min = static_cast<int64_t>(std::numeric_limits<T>::min());
    // `Max` must fit `int64_t`. For `uint64_t` the limit 18446744073709551615 is larger, so `Max`
    // becomes 9223372036854775807; for `uint32_t` 4294967295 fits and is kept. The comparison is
    // made unsigned so that the large limit is not turned negative.
    Max = std::numeric_limits<T>::max() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
              ? std::numeric_limits<int64_t>::max()
              : static_cast<int64_t>(std::numeric_limits<T>::max());
  }
  std::shared_ptr<void> Make() const override { return std::make_shared<T>(); }
  void Assign(void *to, const void *from) const override {
    *static_cast<T *>(to) = *static_cast<const T *>(from);
  }
  int64_t Get(const void *data) const override {
    return static_cast<int64_t>(*static_cast<const T *>(data));
  }
  void Set(void *data, int64_t value) const override {
    *static_cast<T *>(data) = static_cast<T>(value);
  }
};

template <class E> class Enum final : public EnumTypeInfo {
public:
  explicit Enum(std::string name) : EnumTypeInfo(TypeKind::Enumeration, std::move(name)) {
    // The null pointer only selects the overload and is never read.
    for (std::string_view n : DescribeJsonEnum(static_cast<E *>(nullptr)))
      Names.push_back(n);
    Min = 0;
    // Two names give the range 0 to 1. An empty list gives -1, below `Min`, so no ordinal is in
    // range. This holds only while the enumerators run from 0 without gaps.
    Max = static_cast<int64_t>(Names.size()) - 1;
  }
  std::shared_ptr<void> Make() const override { return std::make_shared<E>(); }
  void Assign(void *to, const void *from) const override {
    *static_cast<E *>(to) = *static_cast<const E *>(from);
  }
  int64_t Get(const void *data) const override {
    return static_cast<int64_t>(*static_cast<const E *>(data));
  }
  void Set(void *data, int64_t value) const override {
    *static_cast<E *>(data) = static_cast<E>(value);
  }
};

template <class T> class Float final : public FloatTypeInfo {
public:
  Float() : FloatTypeInfo(TypeKind::Float, "Double") {}
  std::shared_ptr<void> Make() const override { return std::make_shared<T>(); }
  void Assign(void *to, const void *from) const override {
    *static_cast<T *>(to) = *static_cast<const T *>(from);
  }
  double Get(const void *data) const override {
    return static_cast<double>(*static_cast<const T *>(data));
  }
  // Storing into a `float` rounds: 0.1 set here is read back by `Get` as about 0.100000001.
  void Set(void *data, double value) const override {
    *static_cast<T *>(data) = static_cast<T>(value);
  }
};

template <class R> class Record final : public RecordTypeInfo {
public:
  Record() : RecordTypeInfo(TypeKind::Record, ReadableTypeName(typeid(R))) {}
  std::shared_ptr<void> Make() const override { return std::make_shared<R>(); }
  void Assign(void *to, const void *from) const override {
    *static_cast<R *>(to) = *static_cast<const R *>(from);
  }
  const RecordFields &Fields() const override {
    // The fields are described on first use, not in the constructor, so that a record may contain
    // itself, as in a vector of its own type. `TypeOf` for the record has then finished before
    // `DescribeJson` asks for it again; doing this in the constructor would re-enter a static
    // still being initialised. `call_once` makes concurrent first calls wait for the finished
    // list.
    std::call_once(once_, [this] { fields_ = DescribeJson(static_cast<R *>(nullptr)); });
    return fields_;
  }

private:
  // Mutable because `TypeOf` hands out const objects and `Fields` is const, yet the first call has
  // to fill the list.
  mutable std::once_flag once_;
  mutable RecordFields fields_;
};

// A pair is the record {Key, Value}.
template <class P> class Pair final : public RecordTypeInfo {
public:
  Pair() : RecordTypeInfo(TypeKind::Record, "TPair") {}
  std::shared_ptr<void> Make() const override { return std::make_shared<P>(); }
  void Assign(void *to, const void *from) const override {
    *static_cast<P *>(to) = *static_cast<const P *>(from);
  }
  const RecordFields &Fields() const override {
    std::call_once(once_, [this] {
      // Built by hand because `std::pair` has no `DescribeJson`. The initialisers follow the
      // member order of `FieldInfo`; the last, empty one means no attributes, so the naming mode
      // applies to "Key" and "Value" as to other fields.
      fields_.push_back({"Key",
                         &TypeOf<typename P::first_type>(),
                         [](void *p) -> void * { return &static_cast<P *>(p)->first; },
                         {}});
      fields_.push_back({"Value",
                         &TypeOf<typename P::second_type>(),
                         [](void *p) -> void * { return &static_cast<P *>(p)->second; },
                         {}});
    });
    return fields_;
  }

private:
  mutable std::once_flag once_;
  mutable RecordFields fields_;
};

template <class R> class Class final : public ClassTypeInfo {
public:
  // The downcast holds because `TypeOf` asserts that `R` has a `DescribeJson` before it creates
  // this object.
  Class()
      : ClassTypeInfo(ReadableTypeName(typeid(R)),
                      static_cast<const RecordTypeInfo &>(TypeOf<R>())) {}
  // Makes a null pointer, that is nil, and not an instance of `R`; the instance itself comes from
  // `Record.Make()`.
  std::shared_ptr<void> Make() const override { return std::make_shared<std::shared_ptr<R>>(); }
  // Copies the pointer, so both sides then share one instance.
  void Assign(void *to, const void *from) const override {
    *static_cast<std::shared_ptr<R> *>(to) = *static_cast<const std::shared_ptr<R> *>(from);
  }
  const void *Instance(const void *data) const override {
    return static_cast<const std::shared_ptr<R> *>(data)->get();
  }
};

template <class A, class E> class Array final : public ArrayTypeInfo {
public:
  // The element's description is completed first: for a vector of vectors of strings, the string's
  // comes first, then the inner vector's, then this one.
  explicit Array(TypeKind kind) : ArrayTypeInfo(kind, "array", TypeOf<E>()) {}
  std::shared_ptr<void> Make() const override { return std::make_shared<A>(); }
  void Assign(void *to, const void *from) const override {
    *static_cast<A *>(to) = *static_cast<const A *>(from);
  }
  size_t Length(const void *data) const override { return static_cast<const A *>(data)->size(); }
  const void *At(const void *data, size_t i) const override {
    return &(*static_cast<const A *>(data))[i];
  }
  void *At(void *data, size_t i) const override { return &(*static_cast<A *>(data))[i]; }
  void Resize(void *data, size_t n) const override {
    // `std::array` has no `resize`, so the call must be compiled out for it and does nothing; its
    // length stays the one in its type. A vector keeps its first `n` elements, and added ones are
    // value-initialised, so numbers start at 0.
    if constexpr (IsVector<A>::value)
      static_cast<A *>(data)->resize(n);
  }
};

template <class T> class Nullable final : public NullableTypeInfo {
public:
  Nullable() : NullableTypeInfo("Nullable", TypeOf<T>()) {}
  std::shared_ptr<void> Make() const override { return std::make_shared<std::optional<T>>(); }
  void Assign(void *to, const void *from) const override {
    *static_cast<std::optional<T> *>(to) = *static_cast<const std::optional<T> *>(from);
  }
  const void *ValueOf(const void *data) const override {
    const auto &o = *static_cast<const std::optional<T> *>(data);
    // Points into the optional itself, so the address is valid only until `Reset`, `Emplace` or an
    // assignment.
    return o ? &*o : nullptr;
  }
  void *Emplace(void *data) const override {
    // A value already present is destroyed first: an optional holding 5 holds 0 afterwards.
    return &static_cast<std::optional<T> *>(data)->emplace();
  }
  void Reset(void *data) const override { static_cast<std::optional<T> *>(data)->reset(); }
};

// Depends on `T`, so the assertion that uses it fails only when `TypeOf` is instantiated for an
// unsupported type, not whenever the header is compiled.
template <class T> struct AlwaysFalse : std::false_type {};

} // namespace detail

// Picks the description at compile time by the first branch that matches. Each branch holds a
// function-local static, which is created once even when threads race and whose address stays the
// same; `Value::As` and the contract cache compare those addresses, so a second description of one
// type would break them.
template <class T> const TypeInfo &TypeOf() {
  using namespace detail;
  // Must come before the integral branch, since `bool` is an integral type too and would be
  // described as an integer.
  if constexpr (std::is_same_v<T, bool>) {
    static const BoolTypeInfo info;
    return info;
  } else if constexpr (std::is_enum_v<T>) {
    static_assert(DescribedEnum<T>, "an enumeration needs DescribeJsonEnum (its names in order)");
    static const Enum<T> info(ReadableTypeName(typeid(T)));
    return info;
  } else if constexpr (std::is_integral_v<T>) {
    static const Integer<T> info(sizeof(T) == 8 ? TypeKind::Int64 : TypeKind::Integer);
    return info;
  } else if constexpr (std::is_floating_point_v<T>) {
    static const Float<T> info;
    return info;
  } else if constexpr (std::is_same_v<T, std::string>) {
    static const StringTypeInfo info;
    return info;
  } else if constexpr (std::is_same_v<T, Value>) {
    static const ValueTypeInfo info;
    return info;
  } else if constexpr (IsOptional<T>::value) {
    static const Nullable<typename T::value_type> info;
    return info;
  } else if constexpr (IsVector<T>::value) {
    static const Array<T, typename T::value_type> info(TypeKind::DynArray);
    return info;
  } else if constexpr (IsArray<T>::value) {
    static const Array<T, typename T::value_type> info(TypeKind::StaticArray);
    return info;
  } else if constexpr (IsPair<T>::value) {
    static const Pair<T> info;
    return info;
  } else if constexpr (IsShared<T>::value) {
    static_assert(DescribedRecord<typename T::element_type>, "a class needs DescribeJson");
    static const Class<typename T::element_type> info;
    return info;
  } else if constexpr (DescribedRecord<T>) {
    static const Record<T> info;
    return info;
  } else {
    static_assert(AlwaysFalse<T>::value, "this type has no JSON form");
  }
}

/// The description of one field; the attributes in any order.
template <class R, class M, class... A>
FieldInfo Field(std::string declared_name, M R::*member, A &&...attributes) {
  // `R` and `M` are deduced from the member pointer, so the recorded type cannot disagree with the
  // declaration. The closure keeps the member pointer and applies it to whichever instance it is
  // given. Attributes are then added from left to right, so of two `JsonProperty` names the later
  // one stays.
  FieldInfo field{std::move(declared_name),
                  &TypeOf<M>(),
                  [member](void *record) -> void * { return &(static_cast<R *>(record)->*member); },
                  {}};
  (field.Attributes.Add(attributes), ...);
  return field;
}

template <class T> Value Value::From(T value) {
  // The argument is moved into storage that the value and its copies own together. `T` is deduced,
  // so a string literal must be wrapped in `std::string` first: a `const char *` has no
  // description.
  return Value(&TypeOf<T>(), std::make_shared<T>(std::move(value)));
}

template <class T> const T &Value::As() const {
  // The match is exact, with no conversion: a value made from an `int32_t` cannot be read as
  // `int64_t`. An empty value has no type, so it raises here too, before its null data is
  // dereferenced.
  if (type_ != &TypeOf<T>())
    throw EInvalidOpException("Invalid class typecast");
  return *static_cast<const T *>(data_.get());
}

template <class T> T &Value::As() {
  if (type_ != &TypeOf<T>())
    throw EInvalidOpException("Invalid class typecast");
  return *static_cast<T *>(data_.get());
}

} // namespace corvane::json::serialization
