/*
 * Checks small helpers that turn text into enumeration values or answers about unit names, and a
 * string map. Letter case makes no difference in any of them.
 */
#include "kestrine/db/entities.h"

#include <gtest/gtest.h>

namespace kestrine::db {
namespace {

TEST(Entities, FrameworkTypeParse) {
  EXPECT_EQ(framework_type_parse("VCL"), FrameworkType::Vcl);
  EXPECT_EQ(framework_type_parse("dOtNeT"), FrameworkType::DotNet);
  EXPECT_EQ(framework_type_parse("none"), FrameworkType::None);
  // A near miss and an empty string are both NotRecognised, which is distinct from None, the
  // result for the word "none".
  EXPECT_EQ(framework_type_parse("fmxx"), FrameworkType::NotRecognised);
  EXPECT_EQ(framework_type_parse(""), FrameworkType::NotRecognised);
}

TEST(Entities, MainSourceKinds) {
  EXPECT_EQ(main_source_kind("C:\\p\\Demo.DPR"), MainSourceKind::Program);
  EXPECT_EQ(main_source_kind("Pkg.dpk"), MainSourceKind::Package);
  EXPECT_EQ(main_source_kind("Pkg.dpkw"), MainSourceKind::Package);
  EXPECT_EQ(main_source_kind("Unit1.pas"), MainSourceKind::Unit);
  // Without an extension the kind falls back to Unit.
  EXPECT_EQ(main_source_kind("noext"), MainSourceKind::Unit);
  EXPECT_EQ(main_source_kind_text(MainSourceKind::Library), "library");
  EXPECT_TRUE(is_program_or_library(MainSourceKind::Library));
  EXPECT_FALSE(is_package(MainSourceKind::Program));
}

TEST(Entities, SystemUnitNames) {
  EXPECT_TRUE(is_system_unit_name("SYSTEM"));
  EXPECT_FALSE(is_system_unit_name("Systems"));
  EXPECT_TRUE(is_sysinit_unit_name("sysinit"));
  EXPECT_FALSE(is_sysinit_unit_name("System"));
}

TEST(Entities, StrMapIsCaseBlind) {
  StrMap m;
  m.insert_or_assign("BDS", "C:\\Studio");
  m.insert_or_assign("bds", "D:\\Studio"); // replaces
  EXPECT_EQ(m.size(), 1u);
  // The second insert took over the entry despite its different case, so one entry remains, with
  // the newer value.
  EXPECT_EQ(m.find("Bds")->second.view(), "D:\\Studio");
  EXPECT_EQ(m.find("BDSX"), m.end());
}

} // namespace
} // namespace kestrine::db
