// The records the declaration grammar hands to semantic analysis: declaration kinds,
// attributes, formal parameters, routine signatures and generic type parameters.
//
//   procedure P(const A: Integer = 0); overload; stdcall;
//   -> RoutineSignature{params: [ParamDecl{A, Const, Integer, default 0}],
//                       proc_flags: 1 << 1, call_conv: 3}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestrine/sema/expr_value.h"
#include "kestrine/sema/names.h"
#include "kestrine/sema/parse_ids.h"
#include "kestrine/source/source_pos.h"

namespace kestrine {

/// The declaration kind passed to `Sema::declare`.
enum class DeclKind : uint8_t {
  Var = 0,
  ThreadVar = 1,
  Const = 2,
  TypedConst = 3,
  ResourceString = 4,
  Type = 5,
  EnumMember = 6,
  Field = 7,
  Method = 8,
  Property = 9,
  Param = 10,
  TypeParam = 11,
  Label = 12,
};

/// The kind of a structured type's definition.
enum class ObjectKind : uint8_t {
  Class = 0,
  Object = 1,
  Record = 2,
  Interface = 3,
  DispInterface = 4,
  ClassHelper = 5,
  RecordHelper = 6,
};
constexpr bool is_interface(ObjectKind k) {
  return k == ObjectKind::Interface || k == ObjectKind::DispInterface;
}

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
/// ClassConstructor, ClassDestructor and ClassOperator are stored under other names.
constexpr bool is_special(MethodKind k) { return k >= MethodKind::ClassConstructor; }
constexpr bool is_function(MethodKind k) {
  return k == MethodKind::Function || k == MethodKind::ClassFunction ||
         k == MethodKind::ClassOperator;
}

enum class Visibility : uint8_t {
  StrictPrivate = 0,
  Private = 1,
  StrictProtected = 2,
  Protected = 3,
  Public = 4,
  Published = 5,
  Automated = 6,
};

enum class ParamModifier : uint8_t { None = 0, Const = 1, Var = 2, Out = 3 };

/// One argument of an attribute: its constant value (or none) and its type.
struct AttributeArg {
  std::optional<ConstValue> value;
  Ty ty = 0;
};

struct AttributeValue {
  Ty ty = 0;
  std::vector<AttributeArg> args;
};

/// What precedes a declaration and goes with each of its symbols: attributes and the
/// documentation comment.
struct DeclAttributes {
  std::vector<AttributeValue> list;
  SourcePos doc_start = 0;
  uint32_t doc_length = 0;
  SourcePos first_bracket = 0; ///< 0 = no attribute list
  /// The documentation comment's start, else the first `[`, else 0.
  SourcePos start() const { return doc_start != 0 ? doc_start : first_bracket; }
};

struct ParamDecl {
  std::vector<AttributeValue> attributes;
  std::optional<sema::ExprValue> default_value;
  std::string default_text; ///< the default as written, comments dropped; empty without one
  ParsedIdent name;
  Ty ty = 0;
  Sym type_name = 0; ///< the type symbol the type was written as, when it was one name
  ParamModifier modifier = ParamModifier::None;
};

struct RoutineSignature {
  std::optional<std::vector<ParamDecl>> params; ///< none when no `(` was written
  Ty result = 0;
  Sym result_type_name = 0; ///< the type symbol the result was written as, when it was one name
  uint16_t proc_flags = 0;  ///< bit 0 of object, 1 overload, 2 virtual, 3 dynamic/message, 4
                            ///< varargs, 5 abstract, 6 final, 7 override, 10 noreturn
  uint16_t hint_flags = 0;
  uint8_t call_conv = 0;   ///< 0 register, 1 cdecl, 2 pascal, 3 stdcall, 4 safecall
  uint8_t parse_flags = 0; ///< bit 0 no body follows, bit 1 a directive came after a `;`
};

/// Positions of the constraint keywords of one group (0 = not written) and its types.
struct GenericConstraintSet {
  std::vector<Ty> types;
  SourcePos class_pos = 0, constructor_pos = 0, record_pos = 0, interface_pos = 0,
            unmanaged_pos = 0, nonnull_pos = 0;
};

struct GenericParamDecl {
  DeclAttributes prelude;
  ParsedIdent name;
};

struct GenericParamGroupDecl {
  std::vector<GenericParamDecl> params;
  std::optional<GenericConstraintSet> constraints;
};

/// The number of parameter names of all groups.
inline uint32_t generic_arity(const std::vector<GenericParamGroupDecl> &groups) {
  uint32_t n = 0;
  for (const auto &g : groups)
    n += static_cast<uint32_t>(g.params.size());
  return n;
}

} // namespace kestrine
