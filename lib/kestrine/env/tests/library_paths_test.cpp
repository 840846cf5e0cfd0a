/*
 * Checks how the library paths of one platform are read from a registry key into a LibraryPaths
 * record. List fields are split at semicolons by read_path_list, single fields are taken as they
 * are, and absent fields stay empty. Values and subkeys that match no field are skipped, yet they
 * are still decoded, so one of an unsupported type fails the whole read.
 */
#include "kestrine/env/library_paths.h"

#include <gtest/gtest.h>

#include "kestrine/env/installation.h"
#include "kestrine/platform/memory_registry.h"
#include "kestrine/platform/reg_file.h"

namespace kestrine::env {
namespace {

using platform::MemoryRegistry;
using platform::RegRoot;
using platform::RegType;
using platform::RegValue;
using List = std::vector<std::string>;

} // namespace

// googletest finds PrintTo by argument-dependent lookup, which does not look into an unnamed
// namespace. That is why it stands between the two unnamed blocks.
void PrintTo(const LibraryPaths &paths, std::ostream *os) {
  for (const auto &field : kLibraryPathFields) {
    *os << "\n  " << field.name << ": ";
    // A field table entry points either to a string member or to a list member; a null single
    // means that list is the one to follow.
    if (field.single)
      *os << '"' << paths.*(field.single) << '"';
    else
      for (const auto &p : paths.*(field.list))
        *os << '"' << p << "\" ";
  }
}

namespace {

// Splitting comes before trimming. "a; " gives "a" and " ", whose last piece is not empty yet, so
// it stays and is then trimmed to "". For ";" both pieces are empty and only the last is dropped.
// The bytes E3 80 80 are U+3000, a wide space, which is trimmed too.
TEST(ReadPathList, SplitsAndTrims) {
  struct Case {
    const char *text;
    List paths;
  } cases[] = {
      {"a;b;", {"a", "b"}},
      {" a ;\tb\xE3\x80\x80", {"a", "b"}},
      {"a;;b", {"a", "", "b"}},
      {";", {""}},
      {"", {}},
      {"a; ", {"a", ""}}, // only an empty last piece is dropped, not a blank one
  };
  for (const auto &c : cases)
    EXPECT_EQ(read_path_list(c.text), c.paths) << c.text;
}

TEST(LibraryPaths, ReadsTheFieldsOfAFixtureKey) {
  auto reg = platform::load_reg_file("tests/fixtures/installations.reg");
  ASSERT_TRUE(reg) << reg.error().display_chain();
  auto ide = *reg::open_installation_key(*reg, CompilerVersion::Delphi12, std::nullopt);
  auto paths = ide.library_paths(Platform::Win64);
  ASSERT_TRUE(paths) << paths.error().display();
  LibraryPaths expected;
  expected.search_path = {"$(BDSLIB)\\$(Platform)\\release", "$(BDS)\\Imports"};
  // The outer blanks survive: a single field is neither trimmed nor split, and its references stay
  // unexpanded.
  expected.hpp_output_directory = " $(BDSCOMMONDIR)\\hpp\\$(Platform) ";
  // The strings of a MULTI_SZ value arrive joined by a newline, which the trimming of list pieces
  // then removes.
  expected.namespace_search_path = {"System", "Vcl"}; // MULTI_SZ: "System;\nVcl"
  EXPECT_EQ(*paths, expected);
  EXPECT_FALSE(ide.library_paths(Platform::Win32)); // no such key
  EXPECT_FALSE(ide.library_paths(Platform::OSX32)); // not in Delphi12
}

TEST(LibraryPaths, EmptyKeyGivesEmptyRecord) {
  MemoryRegistry reg;
  reg.create_key(RegRoot::CurrentUser, "Lib");
  auto key = *reg.open_key(RegRoot::CurrentUser, "Lib");
  EXPECT_EQ(*LibraryPaths::read(*key), LibraryPaths{});
}

TEST(LibraryPaths, FailuresOfTheRead) {
  struct Case {
    const char *what;
    // The lambdas capture nothing, so they convert to this plain function pointer.
    void (*fill)(MemoryRegistry &);
    const char *error; // null: reads fine
  } cases[] = {
      {"field of wrong type",
       [](MemoryRegistry &r) { r.set_dword(RegRoot::CurrentUser, "Lib", "Search Path", 1); },
       "registry value \"Search Path\" has type REG_DWORD, not a string type"},
      {"name differing in case only",
       [](MemoryRegistry &r) { r.set_string(RegRoot::CurrentUser, "Lib", "search path", "x"); },
       nullptr},
      {"other dword skipped",
       [](MemoryRegistry &r) { r.set_dword(RegRoot::CurrentUser, "Lib", "Count", 1); }, nullptr},
      {"other binary and qword skipped",
       [](MemoryRegistry &r) {
         r.set_value(RegRoot::CurrentUser, "Lib", RegValue{"B", RegType::Binary, {1}});
         r.set_value(RegRoot::CurrentUser, "Lib",
                     RegValue{"Q", RegType::Qword, {1, 0, 0, 0, 0, 0, 0, 0}});
       },
       nullptr},
      {"other value of unsupported type",
       [](MemoryRegistry &r) {
         r.set_value(RegRoot::CurrentUser, "Lib", RegValue{"N", RegType::None, {}});
       },
       "value type deserialization not implemented"},
      {"field name as subkey",
       [](MemoryRegistry &r) { r.create_key(RegRoot::CurrentUser, "Lib\\Search Path"); },
       "cannot read library paths: \"Search Path\" is a registry key, not a value"},
      {"skipped subkey with unsupported value",
       [](MemoryRegistry &r) {
         // The value lies two levels down, so the walk over skipped subkeys has to be recursive to
         // meet it.
         r.set_value(RegRoot::CurrentUser, "Lib\\Sub\\Deep", RegValue{"L", RegType::Link, {}});
       },
       "value type deserialization not implemented"},
      {"skipped subkey with plain values",
       [](MemoryRegistry &r) {
         // A field name inside a subkey must not fill the field of the key itself, so the record
         // stays empty.
         r.set_string(RegRoot::CurrentUser, "Lib\\Sub", "Search Path", "x");
       },
       nullptr},
  };
  for (const auto &c : cases) {
    // A new registry for each case keeps the values of one from leaking into the next.
    MemoryRegistry reg;
    reg.create_key(RegRoot::CurrentUser, "Lib");
    c.fill(reg);
    auto key = *reg.open_key(RegRoot::CurrentUser, "Lib");
    auto paths = LibraryPaths::read(*key);
    if (!c.error) {
      // The streamed text is evaluated only on failure, so error() is not called on a successful
      // result.
      EXPECT_TRUE(paths) << c.what << ": " << paths.error().display();
      // EXPECT_TRUE does not stop the test, so the result is checked again before it is
      // dereferenced.
      if (paths) {
        EXPECT_EQ(*paths, LibraryPaths{}) << c.what;
      }
    } else {
      ASSERT_FALSE(paths) << c.what;
      EXPECT_EQ(paths.error().display(), c.error) << c.what;
    }
  }
}

} // namespace
} // namespace kestrine::env
