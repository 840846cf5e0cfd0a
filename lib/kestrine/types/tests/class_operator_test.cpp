/*
 * Pins the class operator table: the numeric code of each operator, its source name and its stored
 * name, with lookups in both directions. It also checks that lookups ignore ASCII case, that
 * unknown names give the None value, and that only the conversions are classed as such. The codes
 * are compared as plain numbers, so reordering the enum fails here even if the names still match.
 */
#include "kestrine/types/class_operator.h"

#include <gtest/gtest.h>

namespace kestrine::types {
namespace {

TEST(ClassOperator, TableMatchesEveryCode) {
  // The row number is the expected code: Implicit is 0, Add is 16 and Assign is 35.
  static constexpr std::pair<std::string_view, std::string_view> kTable[] = {
      {"Implicit", "&op_Implicit"},
      {"Explicit", "&op_Explicit"},
      {"Negative", "&op_UnaryNegation"},
      {"Positive", "&op_UnaryPlus"},
      {"Inc", "&op_Increment"},
      {"Dec", "&op_Decrement"},
      {"LogicalNot", "&op_LogicalNot"},
      {"Trunc", "&op_Trunc"},
      {"Round", "&op_Round"},
      {"In", "&op_In"},
      {"Equal", "&op_Equality"},
      {"NotEqual", "&op_Inequality"},
      {"GreaterThan", "&op_GreaterThan"},
      {"GreaterThanOrEqual", "&op_GreaterThanOrEqual"},
      {"LessThan", "&op_LessThan"},
      {"LessThanOrEqual", "&op_LessThanOrEqual"},
      {"Add", "&op_Addition"},
      {"Subtract", "&op_Subtraction"},
      {"Multiply", "&op_Multiply"},
      {"Divide", "&op_Division"},
      {"IntDivide", "&op_IntDivide"},
      {"Modulus", "&op_Modulus"},
      {"LeftShift", "&op_LeftShift"},
      {"RightShift", "&op_RightShift"},
      {"LogicalAnd", "&op_LogicalAnd"},
      {"LogicalOr", "&op_LogicalOr"},
      {"LogicalXor", "&op_ExclusiveOr"},
      {"BitwiseAnd", "&op_BitwiseAnd"},
      {"BitwiseOr", "&op_BitwiseOr"},
      {"BitwiseXor", "&op_BitwiseXor"},
      {"True", "&op_True"},
      {"False", "&op_False"},
      {"OnesComplement", "&op_OnesComplement"},
      {"Initialize", "&op_Initialize"},
      {"Finalize", "&op_Finalize"},
      {"Assign", "&op_Assign"},
  };
  // Fails the build when an operator is added without a row, and keeps the loop below inside the
  // table.
  static_assert(std::size(kTable) == kClassOperatorCount);
  for (uint8_t code = 0; code < kClassOperatorCount; ++code) {
    auto op = static_cast<ClassOperator>(code);
    // The four checks make a round trip, from code to both names and from each name back to the
    // same code, so a name shared by two operators would fail for one of them.
    EXPECT_EQ(class_operator_source_name(op), kTable[code].first);
    EXPECT_EQ(class_operator_stored_name(op), kTable[code].second);
    EXPECT_EQ(class_operator_from_source_name(kTable[code].first), op);
    EXPECT_EQ(class_operator_from_stored_name(kTable[code].second), op);
  }
}

TEST(ClassOperator, LookupIgnoresAsciiCase) {
  EXPECT_EQ(static_cast<int>(class_operator_from_source_name("implicit")), 0);
  EXPECT_EQ(static_cast<int>(class_operator_from_source_name("IMPLICIT")), 0);
  // Add is the seventeenth row, hence code 16; the lower-case "a" shows that stored names are
  // matched without regard to case too.
  EXPECT_EQ(static_cast<int>(class_operator_from_stored_name("&op_addition")), 16);
  // 36 is one past the last operator, the code that stands for no match.
  EXPECT_EQ(static_cast<int>(class_operator_from_source_name("Foo")), 36);
  EXPECT_EQ(static_cast<int>(class_operator_from_stored_name("Foo")), 36);
  // The leading & is part of the stored name, so the name without it is not found.
  EXPECT_EQ(static_cast<int>(class_operator_from_stored_name("op_Addition")), 36);
  // None has a stored name that can be asked for, and it is empty.
  EXPECT_EQ(class_operator_stored_name(ClassOperator::None), "");
}

TEST(ClassOperator, Conversions) {
  EXPECT_TRUE(class_operator_is_conversion(ClassOperator::Implicit));
  EXPECT_TRUE(class_operator_is_conversion(ClassOperator::Explicit));
  EXPECT_FALSE(class_operator_is_conversion(ClassOperator::Add));
  EXPECT_EQ(class_operator_conversion_kind(ClassOperator::Implicit), 0);
  EXPECT_EQ(class_operator_conversion_kind(ClassOperator::Explicit), 1);
  // Implicit and Explicit take 0 and 1; 2 is the answer for everything else, including None in the
  // next check.
  EXPECT_EQ(class_operator_conversion_kind(ClassOperator::Add), 2);
  EXPECT_EQ(class_operator_conversion_kind(ClassOperator::None), 2);
}

} // namespace
} // namespace kestrine::types
