// Where the help compiler is found: the variable before the registry, the registry
// before our compiler below the installation root, and the not-found error.
#include "quillstone/render/chm/help_compiler.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "kestrine/platform/memory_registry.h"

namespace quillstone::render::chm {
namespace {

namespace fs = std::filesystem;
using kestrine::platform::MemoryRegistry;
using kestrine::platform::RegRoot;

// Every test starts with an empty folder of its own as the installation root. The bundled compiler
// exists there only after a test calls with_bundled, so a test that skips the call covers the case
// where the file is missing.
class HelpCompilerLookup : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart, and the test name keeps the tests within
    // one process apart.
    root_ = fs::temp_directory_path() /
            ("qs_hhc_lookup_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_);
  }
  // Runs after a failed ASSERT too, so the folder and anything with_bundled put into it do not
  // pile up.
  void TearDown() override { fs::remove_all(root_); }
  // An installation root holding our compiler.
  std::string with_bundled() {
    fs::create_directories(root_ / "libexec/quillstone");
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // root is returned. The tests only compare paths and never run the script.
    std::ofstream(root_ / "libexec/quillstone/hhc") << "#!/bin/sh\nexit 1\n";
    return root_.string();
  }
  fs::path root_;
};

TEST_F(HelpCompilerLookup, TheRegistryNamesHelpWorkshopsFolder) {
  MemoryRegistry registry;
  registry.set_string(RegRoot::CurrentUser, "Software\\Microsoft\\HTML Help Workshop", "InstallDir",
                      "C:\\Program Files (x86)\\HTML Help Workshop");
  auto path = hhc_path_from_registry(registry);
  ASSERT_TRUE(path) << path.error().display();
  EXPECT_EQ(*path, "C:\\Program Files (x86)\\HTML Help Workshop\\hhc.exe");

  MemoryRegistry unix_folder;
  // A folder that already ends in a slash gets the file name alone, without a second separator.
  unix_folder.set_string(RegRoot::CurrentUser, "Software\\Microsoft\\HTML Help Workshop",
                         "InstallDir", "/opt/hhw/");
  EXPECT_EQ(*hhc_path_from_registry(unix_folder), "/opt/hhw/hhc.exe");

  // Three ways to fail: the key exists without the value, the value is a number instead of a
  // string, and the key itself is absent.
  MemoryRegistry no_value;
  no_value.create_key(RegRoot::CurrentUser, "Software\\Microsoft\\HTML Help Workshop");
  EXPECT_FALSE(hhc_path_from_registry(no_value));
  MemoryRegistry wrong_type;
  wrong_type.set_dword(RegRoot::CurrentUser, "Software\\Microsoft\\HTML Help Workshop",
                       "InstallDir", 1);
  EXPECT_FALSE(hhc_path_from_registry(wrong_type));
  auto missing = hhc_path_from_registry(MemoryRegistry());
  ASSERT_FALSE(missing);
  // The absent key is reported with the registry's own error text, which spells out the root and
  // the whole key path.
  EXPECT_EQ(missing.error().display(),
            kestrine::platform::missing_key_error(
                "HKEY_CURRENT_USER\\Software\\Microsoft\\HTML Help Workshop")
                .display());
}

TEST_F(HelpCompilerLookup, NotFoundText) {
  auto wrapped = with_hhc_not_found_context(kestrine::fail("no key"));
  ASSERT_FALSE(wrapped);
  const std::string &text = wrapped.error().display();
  // The fixed text is 35 characters up to the blank line plus 57 for the second sentence, 92 in
  // all, and the address must follow directly with nothing after it.
  EXPECT_EQ(text.substr(0, 92), "CHM Compiler (hhc.exe) not found.\n\n"
                                "HTML Help Workshop is required to build CHM output. See:\n");
  EXPECT_EQ(text.substr(92), kHelpCompilerUrl);
  // The original failure is kept as the cause, not merged into the displayed text.
  ASSERT_TRUE(wrapped.error().cause());
  EXPECT_EQ(wrapped.error().cause()->display(), "no key");
  // A found path passes through unchanged.
  EXPECT_EQ(*with_hhc_not_found_context(std::string("C:\\hhc.exe")), "C:\\hhc.exe");
}

TEST_F(HelpCompilerLookup, TheVariableWinsEvenWhenEmpty) {
  MemoryRegistry registry;
  registry.set_string(RegRoot::CurrentUser, "Software\\Microsoft\\HTML Help Workshop", "InstallDir",
                      "C:\\HHW");
  std::string root = with_bundled();
  EXPECT_EQ(*find_help_compiler(std::string("/x/hhc"), registry, root), "/x/hhc");
  // An empty string counts as a set variable and is returned as it is. Only nullopt lets the
  // search go on to the registry, as the next check shows.
  EXPECT_EQ(*find_help_compiler(std::string(), registry, root), "");
  EXPECT_EQ(*find_help_compiler(std::nullopt, registry, root), "C:\\HHW\\hhc.exe");
}

TEST_F(HelpCompilerLookup, WithoutRegistryOurCompilerBelowTheInstallationRoot) {
  std::string root = with_bundled();
  EXPECT_EQ(*find_help_compiler(std::nullopt, MemoryRegistry(), root),
            root + "/libexec/quillstone/hhc");
  // A trailing slash on the root must not yield a double slash in the path.
  EXPECT_EQ(*find_help_compiler(std::nullopt, MemoryRegistry(), root + "/"),
            root + "/libexec/quillstone/hhc");
}

TEST_F(HelpCompilerLookup, NothingFound) {
  auto none = find_help_compiler(std::nullopt, MemoryRegistry(), root_.string());
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().display().starts_with("CHM Compiler (hhc.exe) not found.\n\n"));
  // display() gives only the outer message, so the reasons from the registry and the bundled
  // lookup are searched for in the whole chain.
  std::string chain = none.error().display_chain();
  EXPECT_NE(chain.find("HTML Help Workshop"), std::string::npos);
  EXPECT_NE(chain.find("the bundled compiler " + root_.string() +
                       "/libexec/quillstone/hhc does not exist"),
            std::string::npos)
      << chain;
  // Without an installation root only the registry is asked.
  auto no_root = find_help_compiler(std::nullopt, MemoryRegistry(), "");
  ASSERT_FALSE(no_root);
  EXPECT_EQ(no_root.error().display_chain().find("bundled"), std::string::npos);
}

} // namespace
} // namespace quillstone::render::chm
