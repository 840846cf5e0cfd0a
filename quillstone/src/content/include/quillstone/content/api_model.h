// The API documentation model: the records in which a reference page describes one
// documented element (its identity, metadata lines, declarations, relations,
// documentation, overloads and member groups). The topic transform fills them; page
// templates read them by member name in the written form of model_json.h:
//
//   api::Symbol{.uid = "T:Shapes.TShape", .slug = "TShape", .name = "TShape",
//               .full_name = "Shapes.TShape", .tags = TagSet().with(SymbolTag::Deprecated)}
//   -> {"uid": "T:Shapes.TShape", "slug": "TShape", "name": "TShape",
//       "full_name": "Shapes.TShape", "tags": ["deprecated"]}
//
// All records are values built once per page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillstone/content/doc_content.h"
#include "quillstone/content/rich_content.h"

namespace quillstone::api {

/// A symbol's or page's identifier: its documentation ID (with or without kind prefix).
using Uid = std::string;

/// The value is the tag's bit in a `TagSet`.
enum class SymbolTag : uint8_t {
  Deprecated,
  Experimental,
  Overload,
  Abstract,
  Virtual,
  Override,
  Final,
  ReadOnly,
  Inherited,
};
inline constexpr uint8_t kSymbolTagCount = 9;
/// "deprecated", ..., "read_only", "inherited".
std::string_view symbol_tag_name(SymbolTag tag);

class TagSet {
public:
  constexpr TagSet() = default;
  constexpr TagSet with(SymbolTag t) const { return TagSet(uint16_t(bits_ | (1u << uint8_t(t)))); }
  constexpr bool has(SymbolTag t) const { return bits_ & (1u << uint8_t(t)); }
  constexpr bool empty() const { return bits_ == 0; }

private:
  constexpr explicit TagSet(uint16_t bits) : bits_(bits) {}
  uint16_t bits_ = 0;
};

/// One line of a page's metadata block ("Unit", "Package").
struct Meta {
  std::string name;
  render::Inlines value;
};

struct Declaration {
  std::string language; ///< "Delphi"
  std::string code;
};

struct Symbol {
  Uid uid;
  std::string slug; ///< page slug, or the anchor of a member row or overload
  std::string name;
  std::string full_name;
  TagSet tags;
  std::vector<TypeRef> attributes; ///< custom attributes applied to the symbol
};

struct Relationships {
  std::optional<TypeRef> containing_type;
  std::vector<TypeRef> base_types;
  std::vector<TypeRef> derived_types;
  std::vector<TypeRef> implements;
  std::vector<TypeRef> implemented_by;
  std::optional<TypeRef> overrides;
  std::vector<TypeRef> overridden_by;
};

/// The full description of a page's subject or of one overload.
struct MemberDetails {
  Symbol symbol;
  std::vector<Meta> metadata;
  std::vector<Declaration> declarations;
  Relationships relationships;
  std::optional<render::DocContent> documentation;
};

/// One row of a member table.
struct MemberSummary {
  Symbol symbol;
  std::optional<TypeRef> inherited_type; ///< the ancestor that declares an inherited member
  std::optional<render::DocSection> summary;
};

struct MemberGroup {
  std::string id;    ///< the title in lower case
  std::string title; ///< "Properties"
  std::variant<std::vector<MemberDetails>, std::vector<MemberSummary>>
      members; ///< "full" or "summary"
};

/// The content of a reference page.
struct Reference {
  MemberDetails details;
  std::vector<MemberDetails> overloads;
  std::vector<MemberGroup> member_groups;
};

} // namespace quillstone::api
