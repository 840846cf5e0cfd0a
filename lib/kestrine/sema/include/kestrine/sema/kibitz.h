// What a code-completion or navigation request ("kibitz" request) asks the parser for.
//
// The parser stops at the request's cursor and leaves behind, in the `KibitzContext`,
// what the cursor position expects, e.g. `CompletionKind::unit_ref(UsesKind::Interface)`
// right after `uses ` in an interface section.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kestrine/sema/names.h"
#include "kestrine/sema/parse_ids.h"
#include "kestrine/sema/valid_type.h"

namespace kestrine {

enum class KibitzMode : uint8_t {
  Hover = 0,
  Definition = 1,
  TypeDefinition = 2,
  Implementation = 3,
  TypeHierarchy = 4,
  Completion = 5,
  Signature = 6,
  None = 7,
};

/// Where a declaration stands; the `ObjectKind` values 0..6 are member declarations.
enum class DeclContext : uint8_t {
  ProgramBlock = 7,
  Interface = 8,
  Implementation = 9,
  LocalDecl = 11
};
enum class ExprContext : uint8_t { Normal = 0, Constant = 1, Conditional = 2 };
/// Keyword classes offered at a position.
enum class TokenClass : uint8_t {
  MainFile,
  ProgramOrLibrary,
  PackageBody,
  HintDirective,
  WarningCode,
  WarningLevel,
  PrivateOrProtected,
  ParamModifier,
  ProcedureDirective,
  ClassFamily,
  ClassMember,
  ClassMethod,
  ProcedureOrFunction,
  PropertySpecifier,
  BinOp,
};
/// A keyword the parser met at the cursor: `inherited` or a method directive.
enum class KibitzKeyword : uint8_t {
  Inherited,
  Override,
  Virtual,
  Dynamic,
  Message,
  Abstract,
  Overload
};
/// What a member completion names: the payload of `CompletionKind::Tag::Member`.
enum class MemberCompletion : uint8_t {
  Expr = 0,
  Type = 1,
  Accessor = 2,
  FieldName = 3,
  MethodName = 4
};
/// The kind of a list of unit references.
enum class UsesKind : uint8_t { Interface = 0, Implementation = 1, Program = 2, Contains = 3 };

struct CompletionKind {
  enum class Tag : uint8_t {
    None,
    Token,
    TokenClass,
    UnitName,
    Decl,
    Type,
    Member,
    Argument,
    Expr,
    Statement,
    TypeParamConstraint,
    UnitRef,
    PackageRef,
    Label,
    StringLiteral,
    DocComment,
    CompilerDirective,
    ConditionalSymbol,
  };
  Tag tag = Tag::None;
  uint8_t a = 0; ///< Token: kind; TokenClass, Decl, Expr, UnitRef: the payload; Argument: index
  uint8_t b = 0; ///< Token: sub-kind
  Sym sym = 0;   ///< Member(Accessor): the property; Type(TypeDecl): the declared type

  static CompletionKind of(Tag tag, uint8_t a = 0, uint8_t b = 0, Sym sym = 0) {
    return {tag, a, b, sym};
  }
  static CompletionKind expr(ExprContext c) { return of(Tag::Expr, static_cast<uint8_t>(c)); }
  static CompletionKind unit_ref(UsesKind k) { return of(Tag::UnitRef, static_cast<uint8_t>(k)); }
  /// `Member`; `property` names the property of an `Accessor`.
  static CompletionKind member(MemberCompletion m, Sym property = 0) {
    return of(Tag::Member, static_cast<uint8_t>(m), 0, property);
  }
  bool is_member(MemberCompletion m) const {
    return tag == Tag::Member && a == static_cast<uint8_t>(m);
  }
  static CompletionKind token_class(TokenClass c) {
    return of(Tag::TokenClass, static_cast<uint8_t>(c));
  }
  friend bool operator==(const CompletionKind &, const CompletionKind &) = default;
};

struct KibitzContext {
  CompletionKind completion_kind;
  std::string qualified_ident_prefix;
  Sym sym = 0;
  Ty expr_ty = 0;
  Ty container = 0;
  Ty declaring_type = 0;
  std::optional<KibitzKeyword> keyword;
  bool in_method_impl = false;
  ValidType valid_type; ///< which types an acceptable value or type may have
  std::optional<QualifiedIdent> main_used_unit;
};

} // namespace kestrine
