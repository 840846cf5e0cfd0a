#include "kestrine/analysis/item_group.h"

#include <array>

namespace kestrine::analysis::metadata {

namespace {

using G = MetadataItemGroup;

// Indexed by MetadataItemKind, 0 ProjectGroup .. 30 Label.
constexpr std::array<G, 31> kGroupOfKind = {
    G::Packages,     G::Packages,     G::Packages,
    G::Packages,                                    // ProjectGroup, Package, Application, Library
    G::Units,                                       // Unit
    G::Classes,      G::Records,      G::Classes,   // Class, Record, Object
    G::Interfaces,   G::Interfaces,                 // Interface, DispInterface
    G::Helpers,      G::Helpers,                    // class and record helpers
    G::Enumerations, G::Delegates,    G::Types,     // Enumeration, Delegate, Type
    G::Variables,    G::Constants,    G::Constants, // Variable, Constant, Resource String
    G::Routines,     G::Constants,    G::Fields,    // Method (standalone), EnumMember, Field
    G::Constructors, G::Constructors, G::Constructors,
    G::Constructors,                                // (class) constructors and destructors
    G::Methods,      G::Operators,    G::Operators, // Method (member), Operator, Operator
    G::Properties,   G::Events,       G::Labels,    // Property, Event, Label
};

constexpr std::array<std::string_view, kMetadataItemGroupCount> kGroupTitles = {
    "Packages",   "Units",   "Members",     "Classes",   "Records",   "Interfaces", "Enumerations",
    "Delegates",  "Types",   "Helpers",     "Variables", "Constants", "Routines",   "Constructors",
    "Properties", "Methods", "Conversions", "Operators", "Events",    "Fields",     "Labels",
};

} // namespace

MetadataItemGroup item_group(MetadataItemKind kind) {
  return kind < kGroupOfKind.size() ? kGroupOfKind[kind] : G::Types;
}

std::string_view item_group_title(MetadataItemGroup group) {
  auto index = static_cast<uint8_t>(group);
  return index < kGroupTitles.size() ? kGroupTitles[index] : "Types";
}

} // namespace kestrine::analysis::metadata
