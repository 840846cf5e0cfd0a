/*
 * Checks how the installation root is worked out from a program's path and that the running
 * program can find its own file. The root comes from dropping the last two components, so
 * /opt/quillstone/bin/quillstone gives /opt/quillstone.
 */
#include "kestrine/platform/program_location.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace kestrine::platform {
namespace {

TEST(ProgramLocation, TheRootIsTheParentOfTheProgramsFolder) {
  // Doubled slashes count as one separator and don't appear in the root. A program directly under
  // "/" has a folder but nothing above it, which is an error.
  struct Case {
    const char *program;
    const char *root; // nullptr: an error
  } cases[] = {
      {"/opt/quillstone/bin/quillstone", "/opt/quillstone"},
      {"/work/main/build/bin/quillstone", "/work/main/build"},
      {"/bin/quillstone", "/"},
      {"/opt//bin//quillstone", "/opt"},
      {"bin/quillstone", ""},
      {"/quillstone", nullptr},
      {"quillstone", nullptr},
      {"", nullptr},
  };
  for (const auto &c : cases) {
    auto root = installation_root(c.program);
    if (c.root) {
      ASSERT_TRUE(root) << c.program << ": " << root.error().display();
      EXPECT_EQ(*root, c.root) << c.program;
    } else {
      ASSERT_FALSE(root) << c.program << " -> " << *root;
      EXPECT_EQ(root.error().display(),
                std::string("The program file ") + c.program + " has no grandparent folder");
    }
  }
}

TEST(ProgramLocation, TheRunningProgramIsFound) {
  auto path = program_path();
  ASSERT_TRUE(path) << path.error().display_chain();
  EXPECT_TRUE(std::filesystem::path(*path).is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(*path)) << *path;
}

} // namespace
} // namespace kestrine::platform
