// Types as the analysis sees them: the `TyData` variant of a type record, the bodies of
// structured types (`ObjectDef`, `ProcDef`, `EnumDef`), interned type-argument lists and
// generic instances, and the flat classification `TyKind`.
//
// A type record is {data, declaring symbol, enclosing scope type}; a class is an `Object`
// type whose `ObjectDef` holds the members:
//
//   TyData::boolean(BoolKind::WordBool)          // Ordinal 0..65535, repr UInt16
//   TyData::ordinal(OrdRepr::UInt32, 0, 4294967295, OrdKind::Integer)   // Cardinal: Int
//   TyData{TyData::Array{.index = {}, .element = integer}}              // DynArray
//   fmt::format("{}", TyKindSet{TyKind::Char, TyKind::Int}) == "EnumSet(Char | Int)"
//
// Accessors that follow ids into other records are the database's (`kestrine/db/model.h`).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

#include "kestrine/incr/id.h"
#include "kestrine/types/ids.h"
#include "kestrine/types/sym.h"
#include "kestrine/types/sym_table.h"

namespace kestrine::types {

enum class OrdKind : uint8_t { Boolean = 0, Char = 1, WChar = 2, Integer = 3, Enum = 4 };

/// The storage of an ordinal; the key of the query `open_index_type`.
enum class OrdRepr : uint8_t { Int8 = 0, Int16, Int32, Int64, UInt8, UInt16, UInt32, UInt64 };
inline constexpr uint8_t kOrdReprCount = 8;
/// Size in bytes: 1, 2, 4, 8, 1, 2, 4, 8.
constexpr uint32_t ord_repr_size(OrdRepr r) { return 1u << (static_cast<uint8_t>(r) & 3); }
/// The key id of `r` (its ordinal + 1).
constexpr incr::Id ord_repr_to_id(OrdRepr r) {
  return incr::Id::from_u32(static_cast<uint32_t>(r) + 1);
}
/// The representation of a key id; stops with "Invalid OrdRepr id" past the eighth.
OrdRepr ord_repr_from_id(incr::Id id);

/// The four built-in Boolean types (the `sub` byte of an Ordinal of kind Boolean).
enum class BoolKind : uint8_t { Boolean = 0, ByteBool = 1, WordBool = 2, LongBool = 3 };
enum class FloatKind : uint8_t {
  Single = 0,
  Double = 1,
  Extended = 2,
  Currency = 3,
  Real48 = 4,
  Comp = 5
};
enum class StringKind : uint8_t {
  ShortString = 0,
  AnsiString = 1,
  WideString = 2,
  UnicodeString = 3
};
/// The index in the System unit's built-in types record of a string kind's element type:
/// one entry serves ShortString and AnsiString, the next WideString and UnicodeString.
constexpr uint8_t string_char_type_slot(StringKind k) {
  return static_cast<uint8_t>(k) < 2 ? 0 : 1;
}

/// A flat classification of types, used as bit positions of a `TyKindSet`.
enum class TyKind : uint8_t {
  Void,
  Bool,
  Char,
  WChar,
  Enum,
  Int,
  Pointer,
  DynArray,
  Instance,
  ClassRef,
  Procedure,
  Long,
  Real,
  Set,
  String,
  LString,
  WString,
  UString,
  Interface,
  Array,
  Record,
  Object,
  Variant,
  File,
  Text,
  Helper,
  GenParam,
  GenInst,
};
inline constexpr uint8_t kTyKindCount = 28;
std::string_view ty_kind_name(TyKind k);

/// A set of `TyKind`s as 32 bits.
class TyKindSet {
public:
  constexpr TyKindSet() = default;
  constexpr TyKindSet(std::initializer_list<TyKind> kinds) {
    for (TyKind k : kinds)
      bits_ |= bit(k);
  }
  static constexpr TyKindSet from_bits(uint32_t bits) {
    TyKindSet s;
    s.bits_ = bits;
    return s;
  }
  constexpr bool contains(TyKind k) const { return (bits_ & bit(k)) != 0; }
  constexpr TyKindSet &insert(TyKind k) {
    bits_ |= bit(k);
    return *this;
  }
  constexpr uint32_t bits() const { return bits_; }
  friend constexpr bool operator==(TyKindSet, TyKindSet) = default;

private:
  static constexpr uint32_t bit(TyKind k) { return uint32_t{1} << static_cast<uint8_t>(k); }
  uint32_t bits_ = 0;
};

enum class ObjectKind : uint8_t {
  Class = 0,
  Object = 1,
  Record = 2,
  Interface = 3,
  DispInterface = 4,
  ClassHelper = 5,
  RecordHelper = 6,
};
std::string_view object_kind_name(ObjectKind k);
constexpr bool is_interface(ObjectKind k) {
  return k == ObjectKind::Interface || k == ObjectKind::DispInterface;
}
constexpr bool is_helper(ObjectKind k) {
  return k == ObjectKind::ClassHelper || k == ObjectKind::RecordHelper;
}

/// The implicit ancestors of types written without a heritage list.
enum class HeritageKind : uint8_t { Class = 0, Object = 1, Interface = 2, ClassHelper = 3 };
std::optional<HeritageKind> implicit_base(ObjectKind k);

/// The types of the System unit the analysis finds by name.
enum class SpecialType : uint8_t {
  TGUID = 0,
  TMethod,
  TVarRec,
  TVarData,
  TObject,
  IInterface,
  IDispatch,
  TClassHelperBase,
  TCustomAttribute,
};
inline constexpr uint8_t kSpecialTypeCount = 9;
std::string_view special_type_name(SpecialType t);

/// An interned list of type arguments.
struct TypeArgs {
  absl::InlinedVector<TyId, 2> types;
  friend bool operator==(const TypeArgs &, const TypeArgs &) = default;
  template <class H> friend H AbslHashValue(H h, const TypeArgs &a) {
    return H::combine(std::move(h), a.types);
  }
};

/// An interned (type, arguments) pair: the key of `GenericInstance_resolve`.
struct GenericInstance {
  TyId generic;
  TypeArgsId args;
  friend bool operator==(const GenericInstance &, const GenericInstance &) = default;
  template <class H> friend H AbslHashValue(H h, const GenericInstance &g) {
    return H::combine(std::move(h), g.generic, g.args);
  }
};

/// The variant of a type record; the index of `payload` is the tag (0 to 17).
struct TyData {
  struct Ordinal {
    int64_t low = 0; ///< read as unsigned for UInt64
    int64_t high = 0;
    EnumDefId enum_def;
    OrdRepr repr = OrdRepr::Int32;
    OrdKind kind = OrdKind::Integer;
    uint8_t sub =
        0; ///< Boolean: its BoolKind; Enum: 1 for the enumeration itself, 0 for a subrange
    friend bool operator==(const Ordinal &, const Ordinal &) = default;
  };
  struct Float {
    FloatKind kind = FloatKind::Double;
    friend bool operator==(const Float &, const Float &) = default;
  };
  struct Set {
    TyId element;
    friend bool operator==(const Set &, const Set &) = default;
  };
  struct Array {
    TyId index; ///< null for a dynamic array
    TyId element;
    friend bool operator==(const Array &, const Array &) = default;
  };
  struct String {
    StringKind kind = StringKind::UnicodeString;
    uint16_t extra = 0; ///< ShortString: maximum length; AnsiString: code page (0 default)
    friend bool operator==(const String &, const String &) = default;
  };
  struct Object {
    TypeArgsId args; ///< null when not generic
    ObjectDefId def;
    friend bool operator==(const Object &, const Object &) = default;
  };
  struct ClassRef {
    TyId class_ty;
    friend bool operator==(const ClassRef &, const ClassRef &) = default;
  };
  struct Pointer {
    TyId target;
    friend bool operator==(const Pointer &, const Pointer &) = default;
  };
  struct Proc {
    TypeArgsId args;
    ProcDefId def;
    friend bool operator==(const Proc &, const Proc &) = default;
  };
  struct File {
    TyId element; ///< the error type for an untyped file
    friend bool operator==(const File &, const File &) = default;
  };
  struct Text {
    friend bool operator==(const Text &, const Text &) = default;
  };
  struct Variant {
    friend bool operator==(const Variant &, const Variant &) = default;
  };
  struct TypeParam {
    /// The keyword constraints, as bits of `keywords`.
    enum Keyword : uint8_t {
      kClass = 1u << 0,
      kRecord = 1u << 1,
      kInterface = 1u << 2,
      kUnmanaged = 1u << 3,
      kNonNull = 1u << 4,
      kConstructor = 1u << 5,
    };
    uint8_t ordinal = 0;
    /// The constraint types in order; null when none. Shared by copies, compared by value.
    std::shared_ptr<const std::vector<TyId>> constraints = {};
    uint8_t keywords = 0; ///< the keyword constraints written (`class`, `constructor`, ...)
    friend bool operator==(const TypeParam &a, const TypeParam &b) {
      return a.ordinal == b.ordinal && a.keywords == b.keywords &&
             (a.constraints && b.constraints ? *a.constraints == *b.constraints
                                             : a.constraints == b.constraints);
    }
  };
  /// A further (name, arguments) pair written with a generic instance's name.
  struct Qualifier {
    SymNameId name;
    TypeArgsId args;
    friend bool operator==(const Qualifier &, const Qualifier &) = default;
  };
  struct GenericInstance {
    SymNameId name;
    TypeArgsId args;
    /// Null when none; shared by copies, compared pair by pair.
    std::shared_ptr<const std::vector<Qualifier>> qualifiers;
    friend bool operator==(const GenericInstance &a, const GenericInstance &b) {
      return a.name == b.name && a.args == b.args &&
             (a.qualifiers && b.qualifiers ? *a.qualifiers == *b.qualifiers
                                           : a.qualifiers == b.qualifiers);
    }
  };
  struct Error {
    friend bool operator==(const Error &, const Error &) = default;
  };
  struct Placeholder {
    friend bool operator==(const Placeholder &, const Placeholder &) = default;
  };
  struct Unit {
    UnitId unit;
    friend bool operator==(const Unit &, const Unit &) = default;
  };
  /// A scope (namespace) type with a member table of its own, shared by its copies.
  struct Scope {
    std::shared_ptr<SymTable> table;
    UnitInfoId unit = {}; ///< a namespace node: the unit whose full name ends here; null when none
    friend bool operator==(const Scope &, const Scope &) = default;
  };

  enum class Tag : uint8_t {
    Ordinal,
    Float,
    Set,
    Array,
    String,
    Object,
    ClassRef,
    Pointer,
    Proc,
    File,
    Text,
    Variant,
    TypeParam,
    GenericInstance,
    Error,
    Placeholder,
    Unit,
    Scope,
  };

  std::variant<Ordinal, Float, Set, Array, String, Object, ClassRef, Pointer, Proc, File, Text,
               Variant, TypeParam, GenericInstance, Error, Placeholder, Unit, Scope>
      payload{Error{}};

  Tag tag() const { return static_cast<Tag>(payload.index()); }
  template <class P> const P *get() const { return std::get_if<P>(&payload); }

  static TyData ordinal(OrdRepr repr, int64_t low, int64_t high, OrdKind kind, uint8_t sub = 0,
                        EnumDefId def = {}) {
    return TyData{Ordinal{low, high, def, repr, kind, sub}};
  }
  /// One of the four built-in Boolean types.
  static TyData boolean(BoolKind k);
  static TyData error() { return TyData{Error{}}; }

  friend bool operator==(const TyData &, const TyData &) = default;
};

/// The tracked record of one type.
struct Ty {
  TyData data;
  SymId sym;  ///< the declaring symbol; null for an anonymous type
  TyId scope; ///< the type of the scope the type was written in (the chain ends at a Unit type)
  friend bool operator==(const Ty &, const Ty &) = default;
};

/// The kind of a type with the given data, where it does not depend on other records:
/// none for Object and GenericInstance types (see `object_ty_kind` and the database).
std::optional<TyKind> shallow_ty_kind(const TyData &data);
TyKind object_ty_kind(ObjectKind k);

/// A method resolution clause of a class body.
struct MethodResolution {
  TyId interface;
  compact_text::CompactText interface_method;
  compact_text::CompactText implementing_method;
  /// Same interface, both names equal without regard to ASCII case.
  friend bool operator==(const MethodResolution &a, const MethodResolution &b) {
    return a.interface == b.interface && ascii_iequals(a.interface_method, b.interface_method) &&
           ascii_iequals(a.implementing_method, b.implementing_method);
  }
};

/// The body of a class, object, record, interface, dispinterface or helper. Every field
/// after `kind` is filled while the body is parsed.
struct ObjectDef {
  static constexpr uint8_t kAbstract = 1u << 0;
  static constexpr uint8_t kSealed = 1u << 1;
  static constexpr uint8_t kMethodReference = 1u << 2; ///< the interface of a `reference to` type

  ObjectKind kind = ObjectKind::Class;
  uint8_t flags = 0;
  TyId base;
  TyId helper_for;
  std::vector<TyId> interfaces;
  SymTable members;
  SymId default_property;
  std::vector<MethodResolution> method_resolutions;
  uint8_t outer_arg_count = 0; ///< leading type arguments that belong to enclosing generic types

  bool is_method_reference() const { return (flags & kMethodReference) != 0; }
  friend bool operator==(const ObjectDef &, const ObjectDef &) = default;
};

/// How many arguments a call may pass: [start, end], plus an exhausted flag.
struct ArgCount {
  uint8_t start = 0;
  uint8_t end = 0;
  bool exhausted = false;
  friend bool operator==(const ArgCount &, const ArgCount &) = default;
};

/// A routine signature or procedural type.
struct ProcDef {
  static constexpr uint16_t kOfObject = 1u << 0;
  static constexpr uint16_t kIndexedProperty = 1u << 8;

  MethodKind kind = MethodKind::Procedure;
  std::vector<SymId> params;
  TyId result; ///< null for a procedure
  uint8_t call = 0;
  uint16_t flags = 0;
  uint8_t outer_arg_count = 0;
  ArgCount arg_count;
  friend bool operator==(const ProcDef &, const ProcDef &) = default;
};

/// An enumeration: its values (Constant symbols typed by the enumeration) in order.
struct EnumDef {
  SymTable members;
  std::optional<bool> scoped; ///< unset is its own state
  friend bool operator==(const EnumDef &, const EnumDef &) = default;
};

} // namespace kestrine::types

// Debug forms of the enumerations and of kind sets.
template <> struct fmt::formatter<kestrine::types::TyKind> : fmt::formatter<std::string_view> {
  auto format(kestrine::types::TyKind k, fmt::format_context &ctx) const {
    return fmt::formatter<std::string_view>::format(kestrine::types::ty_kind_name(k), ctx);
  }
};
template <> struct fmt::formatter<kestrine::types::ObjectKind> : fmt::formatter<std::string_view> {
  auto format(kestrine::types::ObjectKind k, fmt::format_context &ctx) const {
    return fmt::formatter<std::string_view>::format(kestrine::types::object_kind_name(k), ctx);
  }
};
template <> struct fmt::formatter<kestrine::types::TyKindSet> : fmt::formatter<std::string_view> {
  auto format(kestrine::types::TyKindSet s, fmt::format_context &ctx) const {
    auto out = fmt::format_to(ctx.out(), "EnumSet(");
    bool first = true;
    for (uint8_t i = 0; i < kestrine::types::kTyKindCount; ++i) {
      auto k = static_cast<kestrine::types::TyKind>(i);
      if (!s.contains(k))
        continue;
      out = fmt::format_to(out, "{}{}", first ? "" : " | ", k);
      first = false;
    }
    return fmt::format_to(out, ")");
  }
};
