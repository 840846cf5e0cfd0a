#include "kestrine/analysis/item_group.h"

#include <gtest/gtest.h>

namespace kestrine::analysis {
namespace {

TEST(ItemGroup, EveryKindHasItsGroup) {
  struct Case {
    MetadataItemKind kind;
    MetadataItemGroup group;
  };
  using G = MetadataItemGroup;
  const Case cases[] = {
      {0, G::Packages},      {3, G::Packages},   {4, G::Units},         {5, G::Classes},
      {6, G::Records},       {7, G::Classes},    {8, G::Interfaces},    {9, G::Interfaces},
      {10, G::Helpers},      {11, G::Helpers},   {12, G::Enumerations}, {13, G::Delegates},
      {14, G::Types},        {15, G::Variables}, {16, G::Constants},    {17, G::Constants},
      {18, G::Routines},     {19, G::Constants}, {20, G::Fields},       {21, G::Constructors},
      {24, G::Constructors}, {25, G::Methods},   {26, G::Operators},    {27, G::Operators},
      {28, G::Properties},   {29, G::Events},    {30, G::Labels},       {31, G::Types},
  };
  for (const Case &c : cases)
    EXPECT_EQ(metadata::item_group(c.kind), c.group) << "kind " << int(c.kind);
}

TEST(ItemGroup, TitlesAreTheGroupNamesInOrder) {
  EXPECT_EQ(metadata::item_group_title(MetadataItemGroup::Packages), "Packages");
  EXPECT_EQ(metadata::item_group_title(MetadataItemGroup::Conversions), "Conversions");
  EXPECT_EQ(metadata::item_group_title(MetadataItemGroup::Labels), "Labels");
  // Members and Conversions are titles without kinds.
  for (MetadataItemKind k = 0; k <= 30; ++k) {
    EXPECT_NE(metadata::item_group(k), MetadataItemGroup::Members);
    EXPECT_NE(metadata::item_group(k), MetadataItemGroup::Conversions);
  }
  EXPECT_TRUE(metadata::is_enumeration(12));
  EXPECT_FALSE(metadata::is_enumeration(19));
}

} // namespace
} // namespace kestrine::analysis
