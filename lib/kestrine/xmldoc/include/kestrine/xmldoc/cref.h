// A parsed cref: an optional unit qualifier, a dotted path of names with optional
// generic parameter lists, and an optional signature.
//
//   Cref::parse("System.Classes|TList<T>.Add(const T; array of const)~Integer")
//
// fails (';' is no token), while "System.Classes|TList<T>.IndexOf(T)~Integer" gives
// unit_qualifier "System.Classes", path [TList<T>, IndexOf], and the signature
// (Type(T)) ~ Integer. Nothing here looks symbols up. Every record owns its texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compact_text/compact_text.h"
#include "support/error.h"

namespace kestrine::xmldoc {

using compact_text::CompactText;

enum class TypeParamStyle : uint8_t { Angle = 0, Brace = 1 };

struct TypeParamList {
  TypeParamStyle style = TypeParamStyle::Angle;
  std::vector<CompactText> type_params; // one or more; their count is the generic arity
  friend bool operator==(const TypeParamList &, const TypeParamList &) = default;
};

struct SimpleName {
  CompactText ident;
  std::optional<TypeParamList> type_param_list;
  friend bool operator==(const SimpleName &, const SimpleName &) = default;
};

/// One name, or two or more dotted names.
struct CrefName {
  struct Simple {
    SimpleName name;
    friend bool operator==(const Simple &, const Simple &) = default;
  };
  struct Qualified {
    std::vector<SimpleName> names;
    friend bool operator==(const Qualified &, const Qualified &) = default;
  };
  std::variant<Simple, Qualified> value;
  friend bool operator==(const CrefName &, const CrefName &) = default;
};

struct CrefParamType {
  struct Void {
    friend bool operator==(const Void &, const Void &) = default;
  };
  struct Variant { // array of const
    friend bool operator==(const Variant &, const Variant &) = default;
  };
  struct OpenArray { // array of T
    CrefName element;
    friend bool operator==(const OpenArray &, const OpenArray &) = default;
  };
  struct Type {
    CrefName name;
    friend bool operator==(const Type &, const Type &) = default;
  };
  std::variant<Void, Variant, OpenArray, Type> value;
  friend bool operator==(const CrefParamType &, const CrefParamType &) = default;
};

struct Signature {
  std::vector<CrefParamType> param_types;
  std::optional<CrefName> result_type;
  friend bool operator==(const Signature &, const Signature &) = default;
};

struct Cref {
  std::optional<std::string> unit_qualifier; // identifiers joined by "."
  std::vector<SimpleName> path;              // containers first, the named element last
  std::optional<Signature> signature;

  /// Tokenizes and parses `text`; the message of the first fault on failure.
  static Result<Cref> parse(std::string_view text);

  friend bool operator==(const Cref &, const Cref &) = default;
};

/// Debug display, e.g. Cref { path: [SimpleName { ident: "TObject", type_param_list:
/// None }] }; `unit_qualifier` and `signature` are left out when absent.
std::string display(const Cref &cref);
std::string display(const SimpleName &name);
std::string display(const TypeParamList &list);
std::string display(const CrefName &name);
std::string display(const CrefParamType &type);
std::string display(const Signature &signature);

} // namespace kestrine::xmldoc
