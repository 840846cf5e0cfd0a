// The metadata of one documented element: its names, declaration, kind, tags and
// visibility, parameters, result and value type, enclosing types, unit and package,
// relations, overloads and members, each related element given as a link. The relation
// maps are filled beforehand by the declaration walks (db/unit_walks.h).
//
//   MetadataOptions options(doc_options, types, members, /*extended=*/true);
//   SymbolMetadata m = MetadataBuilder::symbol_metadata(options, db, tshape, kAllMetadataBits);
//   m.title == "TShape Class";  m.relations.derived_types[0].full_name == "Shapes.TCircle"
//
// Records own all their data: they outlive the snapshot they were built from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kestrine/analysis/doc_render_options.h"
#include "kestrine/db/database.h"
#include "kestrine/db/unit_walks.h"

namespace kestrine::analysis {

/// One byte, 0 ProjectGroup .. 30 Label.
using MetadataItemKind = uint8_t;
/// "Class", "Resource String", ...; "Type" for a value out of range.
std::string_view metadata_item_kind_name(MetadataItemKind kind);

/// The options word: which parts the builder makes.
namespace metadata_bits {
inline constexpr uint16_t kRelations = 1u << 1;
inline constexpr uint16_t kMembers = 1u << 2;
inline constexpr uint16_t kInherited = 1u << 3;
inline constexpr uint16_t kPrivate = 1u << 4;
inline constexpr uint16_t kProtected = 1u << 5;
inline constexpr uint16_t kImplementation = 1u << 6;
inline constexpr uint16_t kInheritedDoc = 1u << 7;
inline constexpr uint16_t kOverrides = 1u << 8;
inline constexpr uint16_t kOverloads = 1u << 9;
/// Bits 0 to 9, what every documentation build asks for.
inline constexpr uint16_t kAll = 0x3ff;
/// A property's declaration shows the specifiers it wrote ("read GetValue write SetValue")
/// and the default-array-property marker; not in `kAll`, a project asks for it with its
/// ShowPropertyAccessors setting.
inline constexpr uint16_t kPropertyAccessors = 1u << 10;
} // namespace metadata_bits

struct MetadataOptions {
  /// Borrows all three; the maps must stay unchanged while records are built.
  MetadataOptions(const DocRenderOptions &doc_options, const db::MemberMap &type_relations,
                  const db::MemberMap &member_relations, bool extended);
  const DocRenderOptions &doc_options;
  const db::MemberMap &type_relations;
  const db::MemberMap &member_relations;
  bool extended = false;
  ImplementedMap implemented; ///< member_relations as the class member -> interface members map
};

struct MetadataLink {
  std::string id;        ///< documentation ID with kind prefix, or "!" + text
  std::string name;      ///< with type parameters
  std::string full_name; ///< unit, containers, name, type parameters
  friend bool operator==(const MetadataLink &, const MetadataLink &) = default;
};

struct MetadataType;
struct MetadataTypeRef {
  MetadataLink link;
  std::vector<MetadataType> type_args;
  friend bool operator==(const MetadataTypeRef &, const MetadataTypeRef &);
};
struct MetadataType {
  struct Text {
    std::string text;
    friend bool operator==(const Text &, const Text &) = default;
  };
  std::variant<MetadataTypeRef, Text> value; ///< Linked or Text
  friend bool operator==(const MetadataType &, const MetadataType &) = default;
};
inline bool operator==(const MetadataTypeRef &a, const MetadataTypeRef &b) {
  return a.link == b.link && a.type_args == b.type_args;
}

enum class ParamModifierKind : uint8_t { Const, Var, Out };

struct ParameterMetadata {
  std::string name;
  std::optional<std::string> default_value;
  std::optional<MetadataType> type;
  std::optional<ParamModifierKind> modifier;
};

struct ItemMetadata {
  std::string documentation_id;
  std::string name;
  std::string qualified_name;
  std::string full_name;
  std::vector<ParameterMetadata> parameters;
  std::string declaration; ///< as a page shows it: attributes, constraints, interfaces, hints
  std::optional<std::vector<std::string>> type_parameters;
  std::optional<MetadataTypeRef> returns;
  std::optional<std::string> documentation;
  std::optional<MetadataType> value_type;
  uint8_t visibility = 4; ///< 0 StrictPrivate .. 5 Published/Automated
  MetadataItemKind kind = 0;
  uint8_t tags =
      0; ///< bits: deprecated, experimental, platform, library, overload, override, static
  std::optional<std::string> deprecation_message; ///< the text of `deprecated 'text'`
};

struct MetadataRelations {
  std::vector<MetadataLink> ancestors;
  std::vector<MetadataLink> derived_types;
  std::vector<MetadataLink> interfaces;
  std::vector<MetadataLink> implements;
  std::vector<MetadataLink> implemented_by;
  std::optional<MetadataLink> overrides;
};

struct OverloadMetadata {
  ItemMetadata item;
  MetadataRelations relations;
};

struct MemberMetadata {
  ItemMetadata item;
  std::optional<std::string> summary;
  std::optional<MetadataLink> inherited_from;
  std::optional<MetadataLink> overrides;
};

struct MetadataRef {
  std::string id; ///< "N:" + name
  std::string name;
};

struct SymbolMetadata {
  std::string title;
  ItemMetadata item;
  std::vector<MetadataLink> containers;
  MetadataRelations relations;
  std::vector<OverloadMetadata> overloads;
  std::optional<MetadataRef> unit;
  std::optional<MetadataRef> package;
  std::vector<MemberMetadata> members;
};

namespace metadata {
MetadataLink symbol_link(db::Database &db, types::SymId sym);
MetadataLink text_link(std::string_view text);
std::optional<MetadataTypeRef> type_ref(const MetadataOptions &o, db::Database &db, types::TyId ty);
MetadataType value_type(const MetadataOptions &o, db::Database &db, types::TyId ty);
/// `type_ref` and `value_type` of the type `ty` that the declaration of `sym` wrote (a
/// function's result, a property's or field's type): an alias it was written as is kept
/// and linked.
std::optional<MetadataTypeRef> declared_type_ref(const MetadataOptions &o, db::Database &db,
                                                 types::SymId sym, types::TyId ty);
MetadataType declared_value_type(const MetadataOptions &o, db::Database &db, types::SymId sym,
                                 types::TyId ty);
MetadataLink type_link(const MetadataOptions &o, db::Database &db, types::TyId ty);
/// Base type, its base and so on, nearest first; a chain that comes back stops.
std::vector<MetadataLink> ancestors(const MetadataOptions &o, db::Database &db, types::TyId ty);
/// Stops the program for a symbol that is not a parameter.
ParameterMetadata parameter(const MetadataOptions &o, db::Database &db, types::SymId param);
MetadataItemKind item_kind(db::Database &db, types::SymId sym);
/// "TList-1", "Add(Integer)": "<" and ">" made "(" and ")", spaces removed.
std::string signature_name(db::Database &db, types::SymId sym);
} // namespace metadata

namespace MetadataBuilder {
ItemMetadata item(const MetadataOptions &o, db::Database &db, types::SymId sym, uint16_t word);
MetadataRelations relations(const MetadataOptions &o, db::Database &db, types::SymId sym,
                            uint16_t word);
/// None when the member is filtered out by visibility or exclusion.
std::optional<MemberMetadata> member(const MetadataOptions &o, db::Database &db, types::SymId sym,
                                     uint16_t word, bool inherited);
SymbolMetadata symbol_metadata(const MetadataOptions &o, db::Database &db, types::SymId sym,
                               uint16_t word);
/// The index page: one member per project of the open group, in group order.
SymbolMetadata index_metadata(const MetadataOptions &o, db::Database &db, std::string_view title,
                              uint16_t word);
} // namespace MetadataBuilder

} // namespace kestrine::analysis
