// The member groups that tables of contents and reference pages sort members into, one
// per kind of documented item, and the predicates over item kinds that go with them.
//
//   metadata::item_group(21 /*Constructor*/)        == MetadataItemGroup::Constructors
//   metadata::item_group_title(MetadataItemGroup::Constructors) == "Constructors"
//   metadata::is_enumeration(12)                    == true
//
// Groups are ordered: a page lists its non-empty groups by ascending value.
#pragma once

#include <cstdint>
#include <string_view>

#include "kestrine/analysis/symbol_metadata.h"

namespace kestrine::analysis {

/// The kind of a member group, 0 Packages .. 20 Labels.
enum class MetadataItemGroup : uint8_t {
  Packages = 0,
  Units = 1,
  Members = 2,
  Classes = 3,
  Records = 4,
  Interfaces = 5,
  Enumerations = 6,
  Delegates = 7,
  Types = 8,
  Helpers = 9,
  Variables = 10,
  Constants = 11,
  Routines = 12,
  Constructors = 13,
  Properties = 14,
  Methods = 15,
  Conversions = 16,
  Operators = 17,
  Events = 18,
  Fields = 19,
  Labels = 20,
};
inline constexpr uint8_t kMetadataItemGroupCount = 21;

namespace metadata {
/// The group of an item kind; never Members or Conversions. A kind out of range is a Type.
MetadataItemGroup item_group(MetadataItemKind kind);
/// "Packages" .. "Labels": the group's name.
std::string_view item_group_title(MetadataItemGroup group);
/// Kind 12: an enumeration type, whose members are listed in declared order, ungrouped.
constexpr bool is_enumeration(MetadataItemKind kind) { return kind == 12; }
} // namespace metadata

} // namespace kestrine::analysis
