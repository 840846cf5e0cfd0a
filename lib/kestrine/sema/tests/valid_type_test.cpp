/*
 * Runs one table of rows through `ValidType::accepts`, covering its four ways of being built: any
 * type, a set of type kinds, one exact type, and whatever a given type can be assigned to.
 */
#include "kestrine/sema/valid_type.h"

#include "expr_fixture.h"

namespace kestrine::sema::testing {
namespace {

using types::TyKind;

TEST_F(ExprTest, ValidTypesAcceptWhatTheyName) {
  TyId integer = t(kBuiltinInteger), dbl = t(kBuiltinDouble), chr = t(kBuiltinChar);
  TyId cls = object("TShape"), rec = object("TPoint", {}, {}, ObjectKind::Record);
  TyId intf = object("IShape", {}, {}, ObjectKind::Interface);
  // Sets one low bit for each kind: with three kinds, (1 << 3) - 1 is 7, or binary 111. The shift
  // needs a kind count below 32.
  auto all_kinds = types::TyKindSet::from_bits((uint32_t{1} << types::kTyKindCount) - 1);
  // For `assignable`, the type given to `valid` is the source and `ty` the target, so Integer is
  // accepted for Double but not for Char.
  struct Row {
    const char *what;
    ValidType valid;
    TyId ty;
    bool accepted;
  } rows[] = {
      {"anything", ValidType::any(), rec, true},
      {"no kind at all", ValidType::forms({}), integer, false},
      {"no kind at all, a class", ValidType::forms({}), cls, false},
      {"every kind", ValidType::forms(all_kinds), rec, true},
      {"every kind, an interface", ValidType::forms(all_kinds), intf, true},
      {"classes, a class", ValidType::forms({TyKind::Instance}), cls, true},
      {"classes, a record", ValidType::forms({TyKind::Instance}), rec, false},
      {"classes and interfaces", ValidType::forms({TyKind::Instance, TyKind::Interface}), intf,
       true},
      {"the type itself", ValidType::type(cls), cls, true},
      {"another type", ValidType::type(cls), rec, false},
      {"an Integer into Double", ValidType::assignable(integer), dbl, true},
      {"an Integer into Integer", ValidType::assignable(integer), integer, true},
      {"an Integer into Char", ValidType::assignable(integer), chr, false},
      {"a record into a class", ValidType::assignable(rec), cls, false},
  };
  for (const Row &r : rows)
    EXPECT_EQ(r.valid.accepts(db, r.ty), r.accepted) << r.what;
}

} // namespace
} // namespace kestrine::sema::testing
