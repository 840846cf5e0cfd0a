// Symbols: every named entity the language model knows (a variable, constant, field,
// routine, property, type, parameter, type parameter, label, unit or namespace).
//
// A symbol is a tracked record of the project database; this header holds its fields and
// the pure rules over them. Special methods are stored under a marked name:
//
//   stored_name(SpecialMethod::ClassConstructor, "Create") == "Create@"
//   stored_name(SpecialMethod::ClassOperator, "add")       == "&op_Addition"
//   display_name(MethodKind::ClassOperator, "&op_Addition") == "Add"
//
// Field reads that record dependencies (and the walks that need other records) are the
// database's (`kestrine/db/model.h`).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kestrine/incr/tracked.h"
#include "kestrine/types/const_value.h"
#include "kestrine/types/ids.h"

namespace kestrine::types {

enum class MethodKind : uint8_t {
  Procedure = 0,
  Function = 1,
  Constructor = 2,
  Destructor = 3,
  ClassProcedure = 4,
  ClassFunction = 5,
  ClassConstructor = 6,
  ClassDestructor = 7,
  ClassOperator = 8,
};

/// The method kinds whose stored name differs from the declared one.
enum class SpecialMethod : uint8_t { None = 0, ClassConstructor, ClassDestructor, ClassOperator };
constexpr SpecialMethod special_method(MethodKind k) {
  switch (k) {
  case MethodKind::ClassConstructor: return SpecialMethod::ClassConstructor;
  case MethodKind::ClassDestructor: return SpecialMethod::ClassDestructor;
  case MethodKind::ClassOperator: return SpecialMethod::ClassOperator;
  default: return SpecialMethod::None;
  }
}

enum class ParamModifier : uint8_t { None = 0, Const = 1, Var = 2, Out = 3 };

/// In ascending order; comparisons use it.
enum class Visibility : uint8_t {
  StrictPrivate = 0,
  Private = 1,
  StrictProtected = 2,
  Protected = 3,
  Public = 4,
  Published = 5,
  Automated = 6,
};
std::string_view visibility_name(Visibility v);

/// The 16-bit flag set of a symbol; bits other than these belong to declarations.
using SymFlags = uint16_t;
/// A symbol that the interface-part parse of its unit declared.
inline constexpr SymFlags kSymDeclaredByInterfaceParse = 1u << 0;
inline constexpr SymFlags kSymOverload = 1u << 1;
inline constexpr SymFlags kSymOverride = 1u << 2;
/// The hint directive `deprecated` (with or without a message).
inline constexpr SymFlags kSymDeprecated = 1u << 3;
/// The copy of an unscoped enumeration element in its unit's symbol table.
inline constexpr SymFlags kSymUnitEnumCopy = 1u << 9;

/// An optional constant value held out of line, so that symbols without one stay small.
/// Copies are deep; equality is `identical`.
class BoxedConstValue {
public:
  BoxedConstValue() = default;
  BoxedConstValue(std::optional<ConstValue> v) // NOLINT: implicit by design
      : p_(v ? std::make_unique<ConstValue>(std::move(*v)) : nullptr) {}
  BoxedConstValue(const BoxedConstValue &o)
      : p_(o.p_ ? std::make_unique<ConstValue>(*o.p_) : nullptr) {}
  BoxedConstValue(BoxedConstValue &&) noexcept = default;
  BoxedConstValue &operator=(const BoxedConstValue &o) {
    p_ = o.p_ ? std::make_unique<ConstValue>(*o.p_) : nullptr;
    return *this;
  }
  BoxedConstValue &operator=(BoxedConstValue &&) noexcept = default;

  bool has_value() const { return p_ != nullptr; }
  /// The value, or null.
  const ConstValue *get() const { return p_.get(); }
  friend bool operator==(const BoxedConstValue &a, const BoxedConstValue &b) {
    return a.p_ && b.p_ ? identical(*a.p_, *b.p_) : a.p_ == b.p_;
  }

private:
  std::unique_ptr<ConstValue> p_;
};

/// The kind of a symbol with its payload. Flat: which payload fields mean something
/// depends on the tag (see each factory).
struct SymKind {
  enum class Tag : uint8_t {
    Var = 0,
    Constant = 1,
    TypedConstant = 2,
    Field = 3,
    Method = 4,
    Property = 5,
    Type = 6,
    Param = 7,
    TypeParam = 8,
    ThreadVar = 9,
    ResourceString = 10,
    Label = 11,
    Unit = 12,
    Namespace = 13,
    Error = 14,
  };
  static constexpr uint8_t kCount = 15;

  Tag tag = Tag::Error;
  bool is_class = false;                          ///< Field, Property: `class var`, class property
  MethodKind method_kind = MethodKind::Procedure; ///< Method
  ParamModifier modifier = ParamModifier::None;   ///< Param
  uint8_t ordinal = 0;                            ///< TypeParam: position in its list
  SymId next_overload;                            ///< Method, Property: 0 at the chain's end
  BoxedConstValue value;                          ///< Constant, ResourceString; Param default

  static SymKind simple(Tag t) {
    SymKind k;
    k.tag = t;
    return k;
  }
  static SymKind constant(ConstValue v) { return with_value(Tag::Constant, std::move(v)); }
  static SymKind resource_string(ConstValue v) {
    return with_value(Tag::ResourceString, std::move(v));
  }
  static SymKind field(bool is_class) {
    SymKind k = simple(Tag::Field);
    k.is_class = is_class;
    return k;
  }
  static SymKind method(MethodKind m, SymId next = {}) {
    SymKind k = simple(Tag::Method);
    k.method_kind = m;
    k.next_overload = next;
    return k;
  }
  static SymKind property(bool is_class, SymId next = {}) {
    SymKind k = simple(Tag::Property);
    k.is_class = is_class;
    k.next_overload = next;
    return k;
  }
  static SymKind param(ParamModifier m, std::optional<ConstValue> default_value = std::nullopt) {
    SymKind k = simple(Tag::Param);
    k.modifier = m;
    k.value = std::move(default_value);
    return k;
  }
  static SymKind type_param(uint8_t ordinal) {
    SymKind k = simple(Tag::TypeParam);
    k.ordinal = ordinal;
    return k;
  }

  bool is_unit() const { return tag == Tag::Unit; }
  bool is_type() const { return tag == Tag::Type; }
  bool is_method() const { return tag == Tag::Method; }
  /// Type, TypeParam, Unit or Namespace: what may stand where only a type name may.
  bool is_type_like() const {
    return tag == Tag::Type || tag == Tag::TypeParam || tag == Tag::Unit || tag == Tag::Namespace;
  }
  bool is_constructor() const {
    return tag == Tag::Method && method_kind == MethodKind::Constructor;
  }
  /// The next overload of a Method or Property; null otherwise.
  SymId overload_next() const {
    return tag == Tag::Method || tag == Tag::Property ? next_overload : SymId();
  }
  /// A class var, a class method (ClassProcedure .. ClassOperator) or a class property.
  bool is_class_member() const {
    return (tag == Tag::Field && is_class) || (tag == Tag::Property && is_class) ||
           (tag == Tag::Method && method_kind >= MethodKind::ClassProcedure);
  }
  /// The value of a Constant or ResourceString, the default of a Param; null otherwise.
  const ConstValue *const_value() const {
    return tag == Tag::Constant || tag == Tag::ResourceString || tag == Tag::Param ? value.get()
                                                                                   : nullptr;
  }

  friend bool operator==(const SymKind &, const SymKind &) = default;

private:
  static SymKind with_value(Tag t, ConstValue v) {
    SymKind k = simple(t);
    k.value = BoxedConstValue(std::optional<ConstValue>(std::move(v)));
    return k;
  }
};
std::string_view sym_kind_name(SymKind::Tag t);

/// The tracked record of one symbol. `ty` is set once after creation (a declaration
/// creates the symbol before its type exists).
struct Sym {
  SymNameId name;
  SymKind kind;
  Visibility visibility = Visibility::Public;
  SymFlags flags = 0;
  incr::LateField<TyId> ty;
  SymId parent; ///< the declaring class, record, routine, unit or namespace; 0 at the top

  bool is_overload() const { return (flags & kSymOverload) != 0; }
  friend bool operator==(const Sym &, const Sym &) = default;
};

/// The stored name of a method of kind `special` declared as `declared`: "Create@" for a
/// class constructor or destructor, the operator's stored name for a class operator (none
/// when the operator is unknown), the declared name otherwise.
std::optional<std::string> stored_name(SpecialMethod special, std::string_view declared);
/// The name shown for a symbol stored as `stored`: one trailing "@" dropped for class
/// constructors and destructors, a class operator's source name; otherwise as stored.
std::string display_name(const SymKind &kind, std::string_view stored);

} // namespace kestrine::types

template <> struct fmt::formatter<kestrine::types::Visibility> : fmt::formatter<std::string_view> {
  auto format(kestrine::types::Visibility v, fmt::format_context &ctx) const {
    return fmt::formatter<std::string_view>::format(kestrine::types::visibility_name(v), ctx);
  }
};
