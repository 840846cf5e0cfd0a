// The versions table, the product information, menu lookups and folding through the
// editor control support.
#include <gtest/gtest.h>

#include <filesystem>

#include "fennick/editor_control_support.h"
#include "fennick/ide.h"
#include "fennick/testing/fake_ide.h"
#include "fennick/versions.h"

namespace fennick {
namespace {

using versions::TIdeVersion;

// Checks what the kit reports about the IDE and finds inside it: version table rows, product
// details, menus, folding and module paths. Tests that need a host build a FakeIde, which counts
// as the installed IDE from then on, and change its fields to take features away. The common rule
// is that a missing host, feature or control gives a usable default rather than a failure.
TEST(Versions, TableRows) {
  struct Row {
    TIdeVersion version;
    const char *id, *name, *package;
  } rows[] = {
      {TIdeVersion::Delphi7, "Delphi7", "Delphi 7", "coreide70.bpl"},
      {TIdeVersion::Delphi2005, "Delphi2005", "Delphi 2005", "coreide90.bpl"},
      {TIdeVersion::Delphi2006, "Delphi2006", "Delphi 2006", "coreide100.bpl"},
      {TIdeVersion::Delphi2007, "Delphi2007", "Delphi 2007", "coreide100.bpl"},
      {TIdeVersion::Delphi2009, "Delphi2009", "Delphi 2009", "coreide120.bpl"},
      {TIdeVersion::DelphiXE, "DelphiXE", "Delphi XE", "coreide150.bpl"},
      {TIdeVersion::DelphiXE8, "DelphiXE8", "Delphi XE8", "coreide220.bpl"},
      {TIdeVersion::Delphi10, "Delphi10", "Delphi 10", "coreide230.bpl"},
      {TIdeVersion::Delphi101, "Delphi101", "Delphi 10.1", "coreide240.bpl"},
      {TIdeVersion::Delphi104, "Delphi104", "Delphi 10.4", "coreide270.bpl"},
      {TIdeVersion::Delphi12, "Delphi12", "Delphi 12", "coreide290.bpl"},
      {TIdeVersion::Delphi13, "Delphi13", "Delphi 13", "coreide370.bpl"},
  };
  for (const auto &r : rows) {
    EXPECT_EQ(versions::IdeVersionId(r.version), r.id);
    EXPECT_EQ(versions::IdeVersionName(r.version), r.name);
    EXPECT_EQ(versions::IdeCorePackage(r.version), r.package);
  }
  // The rows above are a selection of 12. A version added to the table changes this number.
  EXPECT_EQ(versions::kIdeVersionCount, 22u);
  // No fake IDE exists in this test, so this is the default package, that of Delphi 12.
  EXPECT_EQ(ide::CorePackageName(), "coreide290.bpl");
}

TEST(ProductInfo, ComesFromTheIdeAndDegradesWithoutIt) {
  // Must stand before the fake is constructed, because it checks the answer given without a host.
  EXPECT_EQ(ide::GetIdeProductInfo().Version, "Delphi 12"); // no IDE installed
  testing::FakeIde fake;
  auto info = ide::GetIdeProductInfo();
  EXPECT_EQ(info.Version, "Delphi 12");
  EXPECT_EQ(info.Language, "EN");
  EXPECT_EQ(info.App, "Delphi");
  // With these two unset, the matching fields become empty strings while the version stays.
  fake.language.reset();
  fake.application.reset();
  info = ide::GetIdeProductInfo();
  EXPECT_EQ(info.Version, "Delphi 12");
  EXPECT_EQ(info.Language, "");
  EXPECT_EQ(info.App, "");
  fake.offers.product_info = false;
  EXPECT_EQ(ide::GetIdeProductInfo().Version, "Delphi 12");
}

TEST(MenuLookup, IgnoresLetterCase) {
  testing::FakeIde fake({"FileMenu", "TOOLSMENU", "ToolsMenu"});
  // Both entries 1 and 2 match when letter case is ignored. The first one wins, even though the
  // second may look like the closer spelling.
  EXPECT_EQ(ide::FindToolsMenu(*fake.main_menu()), std::optional<size_t>(1));
  host::MenuItem root("Root");
  root.add(std::make_shared<host::MenuItem>("actCheck"));
  root.add(std::make_shared<host::MenuItem>("actFormat"));
  ASSERT_NE(ide::FindMenuItem(root, "ACTFORMAT"), nullptr);
  EXPECT_EQ(ide::FindMenuItem(root, "ACTFORMAT")->name, "actFormat");
  // A name that shares just its beginning with an item is no match.
  EXPECT_EQ(ide::FindMenuItem(root, "actFold"), nullptr);
  testing::FakeIde none({"FileMenu"});
  EXPECT_FALSE(ide::FindToolsMenu(*none.main_menu()).has_value());
}

TEST(EditControlSupport, FoldsWhereTheHostCanAndIsSafeWhereItCannot) {
  testing::FakeIde fake;
  auto &support = editor::TEditControlSupport::Instance();
  auto *foldable = fake.open_file("/p/A.pas", "unit A;");
  auto &control = foldable->view().control();
  control.foldable = {{3, 6}};
  EXPECT_FALSE(support.BlockIsElided(&control, 3));
  EXPECT_TRUE(support.Elide(&control, 3));
  EXPECT_TRUE(support.BlockIsElided(&control, 3));
  EXPECT_EQ(support.GetPreviousUnElidedLine(&control, 5), 3);
  EXPECT_TRUE(support.Unelide(&control, 3));
  EXPECT_EQ(support.GetPreviousUnElidedLine(&control, 5), 5);

  auto *plain = fake.open_file("/p/B.pas", "unit B;", /*can_fold=*/false);
  auto &no_folding = plain->view().control();
  // The block is there, so the refusals below come from the host's lack of folding and not from a
  // lack of anything to fold.
  no_folding.foldable = {{3, 6}};
  EXPECT_FALSE(support.Elide(&no_folding, 3));
  EXPECT_FALSE(support.BlockIsElided(&no_folding, 3));
  EXPECT_TRUE(no_folding.folded.empty());
  EXPECT_FALSE(support.Unelide(&no_folding, 3));
  EXPECT_EQ(support.GetPreviousUnElidedLine(&no_folding, 5), 5);
  // A null control is accepted: folding reports false and the line comes back unchanged.
  EXPECT_FALSE(support.Elide(nullptr, 3));
  EXPECT_EQ(support.GetPreviousUnElidedLine(nullptr, 9), 9);
}

// Its address lies in the test program itself, which gives ModulePathOf a module whose file name
// is known.
void LocalFunction() {}

TEST(ModulePath, NamesTheAbsoluteFileOfTheModule) {
  std::string here = ide::ModulePathOf(reinterpret_cast<const void *>(&LocalFunction));
  EXPECT_TRUE(here.starts_with("/")) << here;
  // Tied to the name of the test program, so renaming that target breaks this check.
  EXPECT_TRUE(here.ends_with("/fennick_kit_tests")) << here;
  std::string kit = ide::ExtensionModulePath();
  EXPECT_TRUE(kit.starts_with("/")) << kit;
  EXPECT_TRUE(std::filesystem::exists(kit)) << kit;
  int data = 0;
  EXPECT_EQ(ide::ModulePathOf(&data), ""); // a stack address is in no module
}

} // namespace
} // namespace fennick
