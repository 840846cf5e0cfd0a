/*
 * Exercises the in-memory registry by filling it through setters and reading it back through
 * opened keys. Apart from one lookup in the process-wide registry, each test works on its own
 * MemoryRegistry, so no state passes between them. Setting a value also creates the key path it
 * names. Opens, queries and string reads return results that hold either a value or an error whose
 * display text is checked.
 */
#include "kestrine/platform/memory_registry.h"

#include <gtest/gtest.h>

namespace kestrine::platform {
namespace {

constexpr std::string_view kIde = "Software\\Embarcadero\\BDS\\23.0";

TEST(MemoryRegistry, NamesIgnoreCaseAndListAsSpelled) {
  MemoryRegistry reg;
  reg.set_string(RegRoot::CurrentUser, kIde, "RootDir", "C:\\Studio\\");
  reg.create_key(RegRoot::CurrentUser, "Software\\Embarcadero\\BDS\\22.0");
  // Just Zeta is new here: the first two components match existing keys despite their case, so the
  // vendor key later lists BDS and Zeta, not a second Embarcadero.
  reg.create_key(RegRoot::CurrentUser, "SOFTWARE\\embarcadero\\Zeta");
  // Differs from RootDir only in case, so it replaces the data and adds no second value.
  reg.set_string(RegRoot::CurrentUser, kIde, "rootdir", "C:\\Other\\");

  auto key = reg.open_key(RegRoot::CurrentUser, "software\\EMBARCADERO\\bds\\23.0");
  ASSERT_TRUE(key) << key.error().display();
  EXPECT_EQ(*read_string_value(*(*key)->query_value("ROOTDIR")), "C:\\Other\\");
  auto values = (*key)->values();
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ((*values)[0].name, "RootDir"); // first spelling kept

  auto vendor = reg.open_key(RegRoot::CurrentUser, "Software\\Embarcadero");
  EXPECT_EQ(*(*vendor)->subkey_names(), (std::vector<std::string>{"BDS", "Zeta"}));
  // An empty subkey path reopens the same key instead of failing as a missing name.
  auto second = (*vendor)->open_subkey("");
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)->path(), "HKEY_CURRENT_USER\\Software\\Embarcadero");
  // Subkeys come back in creation order, not sorted: 23.0 was made first, by the set_string call.
  EXPECT_EQ(*(*(*second)->open_subkey("bds"))->subkey_names(),
            (std::vector<std::string>{"23.0", "22.0"}));
}

TEST(MemoryRegistry, MissingKeysAndRootsAreSeparate) {
  MemoryRegistry reg;
  reg.create_key(RegRoot::LocalMachine, "Software\\X");
  EXPECT_FALSE(reg.open_key(RegRoot::CurrentUser, "Software\\X"));
  auto missing = reg.open_key(RegRoot::LocalMachine, "Software\\Y");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(),
            "cannot open registry key HKEY_LOCAL_MACHINE\\Software\\Y: The system cannot find "
            "the file specified. (os error 2)");
  EXPECT_FALSE(reg.open_key(RegRoot::LocalMachine, "\\Software\\X")); // empty component
  // Expects no Software key under this root in the shared registry, so a test that adds one there
  // would break this check.
  EXPECT_FALSE(process_registry().open_key(RegRoot::CurrentUser, "Software"));
  reg.delete_key(RegRoot::LocalMachine, "software\\x");
  EXPECT_FALSE(reg.open_key(RegRoot::LocalMachine, "Software\\X"));
}

TEST(RegistryStrings, TypesAndTerminators) {
  MemoryRegistry reg;
  reg.set_string(RegRoot::CurrentUser, "K", "Exp", "%BDS%\\lib", RegType::ExpandSz);
  reg.set_multi_string(RegRoot::CurrentUser, "K", "Multi", {"a", "b"});
  reg.set_dword(RegRoot::CurrentUser, "K", "Num", 7);
  auto key = *reg.open_key(RegRoot::CurrentUser, "K");
  EXPECT_EQ(*read_string_value(*key->query_value("Exp")), "%BDS%\\lib"); // not expanded
  // The strings of a multi-string value are joined with a newline, with none after the last.
  EXPECT_EQ(*read_string_value(*key->query_value("Multi")), "a\nb");
  auto num = read_string_value(*key->query_value("Num"));
  ASSERT_FALSE(num);
  EXPECT_EQ(num.error().display(), "registry value \"Num\" has type REG_DWORD, not a string type");
  EXPECT_FALSE(key->query_value("Nope"));
}

} // namespace
} // namespace kestrine::platform
