/*
 * Checks how type data is classified and how the small type enums convert, print and compare.
 * shallow_ty_kind derives a TyKind from the type's own data without following the type ids inside
 * it; object types need object_ty_kind, which works from the ObjectKind. The remaining tests cover
 * boolean layouts, the mapping between OrdRepr and ids, set printing, and equality of method
 * resolutions.
 */
#include "kestrine/types/ty.h"

#include <gtest/gtest.h>

namespace kestrine::types {
namespace {

TyId T(uint32_t v) { return TyId::from_u32(v); }

TEST(Types, ShallowKinds) {
  // For integers the representation decides, not the range: Int64 with range 0 to 1 is still Long.
  // A WChar ordinal is WChar although it is stored as UInt16. The UInt64 row passes -1 as its
  // upper bound, whose 64 bits read unsigned are the largest value. An array with an empty index
  // is dynamic; with an index type it is a fixed Array.
  struct Case {
    TyData data;
    TyKind kind;
  } cases[] = {
      {TyData::ordinal(OrdRepr::UInt32, 0, 4294967295, OrdKind::Integer), TyKind::Int},
      {TyData::ordinal(OrdRepr::Int64, 0, 1, OrdKind::Integer), TyKind::Long},
      {TyData::ordinal(OrdRepr::UInt64, 0, -1, OrdKind::Integer), TyKind::Long},
      {TyData::ordinal(OrdRepr::UInt16, 0, 65535, OrdKind::WChar), TyKind::WChar},
      {TyData::boolean(BoolKind::LongBool), TyKind::Bool},
      {TyData{TyData::Array{.index = {}, .element = T(1)}}, TyKind::DynArray},
      {TyData{TyData::Array{.index = T(2), .element = T(1)}}, TyKind::Array},
      {TyData{TyData::String{StringKind::ShortString, 255}}, TyKind::String},
      {TyData{TyData::String{StringKind::AnsiString, 0}}, TyKind::LString},
      {TyData{TyData::String{StringKind::WideString, 0}}, TyKind::WString},
      {TyData{TyData::String{StringKind::UnicodeString, 0}}, TyKind::UString},
      {TyData{TyData::Float{FloatKind::Currency}}, TyKind::Real},
      {TyData{TyData::TypeParam{1}}, TyKind::GenParam},
      {TyData{TyData::Placeholder{}}, TyKind::Void},
      {TyData{TyData::Scope{}}, TyKind::Void},
  };
  for (const auto &c : cases)
    EXPECT_EQ(shallow_ty_kind(c.data), c.kind) << static_cast<int>(c.data.tag());
  // Object data alone gives no kind, so callers have to handle the empty result.
  EXPECT_EQ(shallow_ty_kind(TyData{TyData::Object{}}), std::nullopt);
  EXPECT_EQ(object_ty_kind(ObjectKind::DispInterface), TyKind::Interface);
  EXPECT_EQ(object_ty_kind(ObjectKind::RecordHelper), TyKind::Helper);
  EXPECT_EQ(object_ty_kind(ObjectKind::Class), TyKind::Instance);
}

TEST(Types, BooleanTypes) {
  TyData word_bool = TyData::boolean(BoolKind::WordBool),
         long_bool = TyData::boolean(BoolKind::LongBool);
  const auto &wb = *word_bool.get<TyData::Ordinal>();
  EXPECT_EQ(wb.repr, OrdRepr::UInt16);
  // The upper bound follows from the unsigned storage: 16 bits give 65535, and LongBool's 32 bits
  // give 4294967295.
  EXPECT_EQ(wb.high, 65535);
  EXPECT_EQ(wb.sub, 2);
  const auto &lb = *long_bool.get<TyData::Ordinal>();
  EXPECT_EQ(lb.repr, OrdRepr::UInt32);
  EXPECT_EQ(lb.high, 4294967295);
}

TEST(Types, OrdReprIdsAndSizes) {
  // Needs one entry per OrdRepr in enum order, since the loop indexes it up to kOrdReprCount.
  constexpr uint32_t kSizes[] = {1, 2, 4, 8, 1, 2, 4, 8};
  for (uint8_t i = 0; i < kOrdReprCount; ++i) {
    auto r = static_cast<OrdRepr>(i);
    EXPECT_EQ(ord_repr_size(r), kSizes[i]);
    // Ids start at one, so the eight representations use 1 to 8, and 9 in the death test is the
    // first id past them.
    EXPECT_EQ(ord_repr_to_id(r).as_u32(), i + 1u);
    EXPECT_EQ(ord_repr_from_id(ord_repr_to_id(r)), r);
  }
}

TEST(TypesDeathTest, InvalidOrdReprId) {
  EXPECT_DEATH(ord_repr_from_id(incr::Id::from_u32(9)), "Invalid OrdRepr id");
}

TEST(Types, KindsAndObjectKinds) {
  // Members print in enum order, not in the order given: Int was listed first but Char comes out
  // first.
  EXPECT_EQ(fmt::format("{}", TyKindSet{TyKind::Int, TyKind::Char}), "EnumSet(Char | Int)");
  EXPECT_EQ(fmt::format("{}", TyKindSet{}), "EnumSet()");
  // A member's bit is its enum value, so inserting a TyKind before GenInst would shift it away
  // from bit 27 and change what stored bits mean.
  EXPECT_EQ(fmt::format("{}", TyKindSet::from_bits(1u << 27)), "EnumSet(GenInst)");
  EXPECT_EQ(fmt::format("{}", ObjectKind::RecordHelper), "RecordHelper");
  EXPECT_TRUE(is_interface(ObjectKind::DispInterface));
  EXPECT_TRUE(is_helper(ObjectKind::ClassHelper));
  EXPECT_EQ(implicit_base(ObjectKind::ClassHelper), HeritageKind::ClassHelper);
  EXPECT_EQ(implicit_base(ObjectKind::Record), std::nullopt);
  EXPECT_EQ(implicit_base(ObjectKind::RecordHelper), std::nullopt);
  EXPECT_EQ(special_type_name(SpecialType::TCustomAttribute), "TCustomAttribute");
  EXPECT_EQ(string_char_type_slot(StringKind::AnsiString), 0);
  EXPECT_EQ(string_char_type_slot(StringKind::WideString), 1);
}

TEST(Types, MethodResolutionsCompareNamesCaseBlind) {
  // a and b differ in case alone and are equal; c has a's names but another type id, so the id
  // takes part in the comparison.
  MethodResolution a{T(1), "Foo", "Bar"}, b{T(1), "FOO", "bar"}, c{T(2), "Foo", "Bar"};
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

} // namespace
} // namespace kestrine::types
