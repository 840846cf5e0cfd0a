/*
 * Checks the symbol records: how names of special methods are stored and shown, what a SymKind
 * answers about itself, and when two records count as equal. stored_name turns a declared name
 * into the table name and display_name turns it back for the reader. A SymKind is a tag with extra
 * fields, and its accessors consult the tag first, so a field that does not belong to the tag is
 * ignored. Record equality is stricter than numeric equality, and ids are made from indexes with a
 * checked upper limit.
 */
#include "kestrine/types/sym.h"

#include <gtest/gtest.h>

namespace kestrine::types {
namespace {

using Tag = SymKind::Tag;

TEST(SymNames, StoredNamesOfSpecialMethods) {
  // The "@" suffix keeps a class constructor Create apart from an ordinary constructor Create,
  // which would otherwise have the same stored name.
  EXPECT_EQ(stored_name(special_method(MethodKind::ClassConstructor), "Create"), "Create@");
  EXPECT_EQ(stored_name(special_method(MethodKind::ClassDestructor), "Destroy"), "Destroy@");
  EXPECT_EQ(stored_name(special_method(MethodKind::Constructor), "Create"), "Create");
  EXPECT_EQ(stored_name(special_method(MethodKind::ClassOperator), "add"), "&op_Addition");
  // An operator name that is not known has no stored form, so callers must handle an empty result.
  EXPECT_EQ(stored_name(special_method(MethodKind::ClassOperator), "Foo"), std::nullopt);
}

TEST(SymNames, DisplayNames) {
  EXPECT_EQ(display_name(SymKind::method(MethodKind::ClassConstructor), "Create@"), "Create");
  EXPECT_EQ(display_name(SymKind::method(MethodKind::Constructor), "Create"), "Create");
  EXPECT_EQ(display_name(SymKind::method(MethodKind::ClassOperator), "&op_Addition"), "Add");
  // The internal name is matched without regard to case, and the answer is the declared spelling
  // "Add". A name that matches no operator comes back unchanged, as "Weird" does.
  EXPECT_EQ(display_name(SymKind::method(MethodKind::ClassOperator), "&OP_ADDITION"), "Add");
  EXPECT_EQ(display_name(SymKind::method(MethodKind::ClassOperator), "Weird"), "Weird");
  EXPECT_EQ(display_name(SymKind::simple(Tag::Var), "x@"), "x@"); // only special methods
}

TEST(SymKinds, Predicates) {
  EXPECT_TRUE(SymKind::simple(Tag::Namespace).is_type_like());
  EXPECT_TRUE(SymKind::type_param(0).is_type_like());
  EXPECT_FALSE(SymKind::simple(Tag::Var).is_type_like());
  EXPECT_TRUE(SymKind::method(MethodKind::Constructor).is_constructor());
  EXPECT_FALSE(SymKind::method(MethodKind::ClassConstructor).is_constructor());
  EXPECT_TRUE(SymKind::field(true).is_class_member());
  EXPECT_FALSE(SymKind::field(false).is_class_member());
  EXPECT_TRUE(SymKind::method(MethodKind::ClassProcedure).is_class_member());
  // Class operators count as class members even though nothing in the call says so; the method
  // kind alone decides.
  EXPECT_TRUE(SymKind::method(MethodKind::ClassOperator).is_class_member());
  EXPECT_FALSE(SymKind::method(MethodKind::Destructor).is_class_member());
  EXPECT_TRUE(SymKind::property(true).is_class_member());
  EXPECT_EQ(SymKind::property(false, SymId::from_u32(4)).overload_next(), SymId::from_u32(4));
  SymKind var = SymKind::simple(Tag::Var);
  var.next_overload = SymId::from_u32(9); // ignored outside methods and properties
  EXPECT_TRUE(var.overload_next().is_null());
}

TEST(SymKinds, ConstValues) {
  EXPECT_EQ(*SymKind::constant(ConstValue::integer(3)).const_value(), ConstValue::integer(3));
  EXPECT_EQ(*SymKind::resource_string(ConstValue::string("s")).const_value(),
            ConstValue::string("s"));
  EXPECT_EQ(*SymKind::param(ParamModifier::Const, ConstValue::integer(1)).const_value(),
            ConstValue::integer(1));
  // A parameter without a default gives a null pointer, so the result must be tested before it is
  // dereferenced.
  EXPECT_EQ(SymKind::param(ParamModifier::Var).const_value(), nullptr);
  SymKind var = SymKind::simple(Tag::Var);
  // The value is set by hand on a Var to show that the tag, not the presence of a value, decides
  // what const_value() returns.
  var.value = std::optional(ConstValue::integer(1));
  EXPECT_EQ(var.const_value(), nullptr);
}

TEST(SymKinds, RecordEqualityTellsValuesApart) {
  // Numerically equal values of other variants are other symbols: a re-created record
  // must not keep the old value.
  EXPECT_NE(SymKind::constant(ConstValue::integer(1)),
            SymKind::constant(ConstValue::extended(1.0)));
  EXPECT_NE(SymKind::constant(ConstValue::integer(1)), SymKind::constant(ConstValue::int64(1)));
  // 0.0 and -0.0 compare equal as doubles, so equality of constants cannot rest on == for
  // floating-point values.
  EXPECT_NE(SymKind::constant(ConstValue::extended(0.0)),
            SymKind::constant(ConstValue::extended(-0.0)));
  EXPECT_EQ(SymKind::constant(ConstValue::string("a")), SymKind::constant(ConstValue::string("a")));
  // Having no default differs from having the default 0.
  EXPECT_NE(SymKind::param(ParamModifier::None),
            SymKind::param(ParamModifier::None, ConstValue::integer(0)));
  SymKind copy = SymKind::constant(ConstValue::string("deep"));
  SymKind other = copy;
  EXPECT_EQ(other, copy);
  // The copy owns its own value: the pointers differ while the contents match, so equality must
  // compare what they point to.
  EXPECT_NE(other.value.get(), copy.value.get());
}

TEST(SymKinds, DebugNames) {
  EXPECT_EQ(fmt::format("{}", Visibility::StrictProtected), "StrictProtected");
  EXPECT_EQ(sym_kind_name(Tag::ResourceString), "ResourceString");
  EXPECT_EQ(fmt::format("{}", SymId::from_index(11)), "Sym(Id { value: 12 })");
  EXPECT_LT(Visibility::StrictProtected, Visibility::Protected);
}

TEST(SymIdsDeathTest, IndexBeyondLimitStops) {
  // An id is its index plus one: index 11 gives 12. The largest accepted index, 0xFFFFFEFF, gives
  // 0xFFFFFF00, and the next one must abort. The death check runs in a child process, so the line
  // after it still executes.
  EXPECT_DEATH(SymId::from_index(0xFFFFFF00u), "assertion failed: x < Self::MAX_U32");
  EXPECT_EQ(SymId::from_index(0xFFFFFEFFu).as_u32(), 0xFFFFFF00u);
}

} // namespace
} // namespace kestrine::types
