// The product as the IDE loads it, on Spring4D's Delphi 11 group: Check Documentation of
// the current file from the menu lists its findings under the product's message group.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "../data_home.h"
#include "fennick/testing/fake_ide.h"
#include "group_tables.h"
#include "quillstone/bootstrap.h"

namespace quillstone::bootstrap {
namespace {

namespace fs = std::filesystem;

const fs::path kSpring = fs::path(QS_CORPUS_DIR) / "spring4d";

TEST(BootstrapOnSpring4D, CheckOfTheCurrentFileListsItsMismatchedTags) {
  // The corpus is optional: without this file the test is skipped instead of failing.
  const fs::path group_file = kSpring / "Packages" / "Delphi11" / "Spring4D.groupproj";
  if (!fs::exists(group_file))
    GTEST_SKIP() << "no corpus at " << kSpring;
  // Declared before the IDE and the loader, so the private data folder outlives both.
  quillstone::testing::ScopedDataHome home;
  fennick::testing::FakeIde ide;
  std::vector<std::string> problems;
  ide.open_project_group(quillstone::testing::DescribeGroup(group_file.string(), problems));
  // The streamed part is evaluated only when the assertion fails, so problems[0] is not read from
  // an empty list. The exceptions check below relies on the same.
  ASSERT_TRUE(problems.empty()) << problems[0];
  const fs::path unit = kSpring / "Source" / "Base" / "Spring.ValueConverters.pas";
  auto *buffer = ide.open_file(unit.string(), quillstone::testing::ReadFile(unit));
  // The command checks the current file, so the unit has to be in the top view.
  ide.set_top_view(&buffer->view());

  auto loader = fennick::extension::ExtensionClassOf<TBootstrapper>().CreateLoader();
  loader->Execute();
  auto &boot = *static_cast<TBootstrapper *>(
      static_cast<fennick::extension::TExtensionLoader &>(*loader).Instance());
  ASSERT_TRUE(boot.Tools().Find("actCheckDoc")->execute());
  EXPECT_TRUE(ide.exceptions.empty()) << ide.exceptions[0];

  const auto &group = ide.message_groups["Quillstone - Tessaly"];
  EXPECT_TRUE(group.shown);
  ASSERT_EQ(group.messages.size(), 1u);
  // The count in the node's text and the number of children must agree.
  EXPECT_TRUE(group.messages[0].text.ends_with(" [2]")) << group.messages[0].text;
  ASSERT_EQ(group.messages[0].children.size(), 2u);
  // Searching backwards from position 0 can match at the start alone, so this tests the prefix.
  for (const auto &item : group.messages[0].children)
    EXPECT_EQ(item.text.rfind("Spring.ValueConverters.pas(", 0), 0u) << item.text;
  // The expected finding may be either of the two, so their order is left open.
  bool byte_tag = false;
  for (const auto &item : group.messages[0].children)
    byte_tag |= item.text == "Spring.ValueConverters.pas(733): Mismatched end tag: expected "
                             "</Byte>, found </summary>";
  EXPECT_TRUE(byte_tag);
  // Unloads the product while the fake IDE and the data folder still exist.
  loader.reset();
}

} // namespace
} // namespace quillstone::bootstrap
