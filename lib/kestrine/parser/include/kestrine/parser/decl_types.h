// Records of the declaration and type grammars: what precedes a declaration, and the
// context a type expression is parsed in.
//
//   [Test] /// doc       -> DeclPrelude{list: [Test], first_bracket: pos of '[', marker}
//   var P: ^TNode;       -> the target is read in TypeRefContext::pointer(sym of P)
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "kestrine/parser/checkpoint.h"
#include "kestrine/sema/declarations.h"
#include "kestrine/sema/kibitz.h"

namespace kestrine {

/// Attributes and documentation comment before a declaration, with the tree position of
/// the first `[` (`marker`), where the declaration that follows opens its node so that
/// the node covers its attributes (`Parser::node_at_marker`).
struct DeclPrelude : DeclAttributes {
  std::optional<Checkpoint> marker;

  /// Moves the marker out, leaving none.
  std::optional<Checkpoint> take_marker() {
    std::optional<Checkpoint> out;
    if (marker) {
      out.emplace(std::move(*marker));
      marker.reset();
    }
    return out;
  }
  /// Moves the attributes and the documentation comment out, leaving them empty.
  DeclAttributes take_attributes() {
    DeclAttributes out{std::move(list), doc_start, doc_length, first_bracket};
    list.clear();
    doc_start = 0;
    doc_length = 0;
    first_bracket = 0;
    return out;
  }
};

constexpr DeclContext member_decl(ObjectKind kind) { return static_cast<DeclContext>(kind); }
constexpr bool is_member_decl(DeclContext c) { return static_cast<uint8_t>(c) <= 6; }
/// The routine bodies of these contexts are implementations.
constexpr bool is_implementation_context(DeclContext c) {
  return c == DeclContext::ProgramBlock || c == DeclContext::Implementation ||
         c == DeclContext::LocalDecl;
}

enum class BaseKind : uint8_t { Class = 0, Object = 1, Interface = 2, ClassHelper = 3 };

struct TypeRefContext {
  enum class Tag : uint8_t {
    Unspecified = 0,
    Pointer = 1,
    ClassRef = 2,
    BaseType = 3,
    Class = 4,
    Interface = 5,
    Attribute = 6,
    TypeConstraint = 7,
    Exception = 8,
    Record = 9,
  };
  Tag tag = Tag::Unspecified;
  uint32_t payload = 0; ///< Pointer, ClassRef: the symbol; BaseType: the `BaseKind`

  static TypeRefContext of(Tag tag, uint32_t payload = 0) { return {tag, payload}; }
  bool is_attribute() const { return tag == Tag::Attribute; }
};

struct TypeCompletion {
  enum class Tag : uint8_t {
    TypeDecl = 0,
    Type = 1,
    OrdinalType = 2,
    TypeArg = 3,
    ParamType = 4,
    TypeRef = 5
  };
  Tag tag = Tag::Type;
  DeclContext context = DeclContext::Interface; ///< TypeDecl
  Sym sym = 0;                                  ///< TypeDecl: the type being declared
  TypeRefContext ref;                           ///< TypeRef

  static TypeCompletion type_decl(DeclContext context, Sym sym) {
    return {Tag::TypeDecl, context, sym, {}};
  }
  static TypeCompletion of(Tag tag) { return {tag, DeclContext::Interface, 0, {}}; }
  static TypeCompletion type_ref(TypeRefContext ref) {
    return {Tag::TypeRef, DeclContext::Interface, 0, ref};
  }
  bool is_type_decl() const { return tag == Tag::TypeDecl; }
  Sym decl_sym() const { return tag == Tag::TypeDecl ? sym : 0; }
};

} // namespace kestrine
