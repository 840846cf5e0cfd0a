/*
 * Loads registry exports into a registry held in memory and reads the values back, then feeds in
 * malformed text and compares the exact errors. Two tests load fixture files by relative path, so
 * they must run from the directory that contains tests/fixtures. The last one passes export text
 * directly and needs no files.
 */
#include "kestrine/platform/reg_file.h"

#include <gtest/gtest.h>

namespace kestrine::platform {
namespace {

// Opens the key, finds the value and decodes it as a string. A failure at any step comes back as
// text in angle brackets, so a comparison that fails prints the reason, and a missing value can be
// expected like any other result.
std::string text(const Registry &reg, RegRoot root, std::string_view key, std::string_view name) {
  auto k = reg.open_key(root, key);
  if (!k)
    return "<no key: " + k.error().display() + ">";
  auto v = (*k)->query_value(name);
  if (!v)
    return "<no value>";
  auto s = read_string_value(*v);
  return s ? *s : "<" + s.error().display() + ">";
}

TEST(RegFile, ReadsVersion5Utf16Export) {
  auto reg = load_reg_file("tests/fixtures/ide_version5.reg");
  ASSERT_TRUE(reg) << reg.error().display_chain();
  constexpr std::string_view ide = "Software\\Embarcadero\\BDS\\23.0";
  EXPECT_EQ(text(*reg, RegRoot::CurrentUser, ide, "RootDir"),
            "C:\\Program Files (x86)\\Embarcadero\\Studio\\23.0\\");
  EXPECT_EQ(text(*reg, RegRoot::CurrentUser, ide, "Quote \"Q\""), "say \"hi\"");
  // The empty name stands for the key's default value, which an export writes as "@".
  EXPECT_EQ(text(*reg, RegRoot::CurrentUser, ide, ""), "Default");
  // The last two bytes are one character, U+00C4, in UTF-8: the UTF-16 text of the export is
  // converted when loaded.
  EXPECT_EQ(text(*reg, RegRoot::CurrentUser, ide, "Paths"), "$(BDS)\\lib;\xC3\x84");
  EXPECT_EQ(text(*reg, RegRoot::CurrentUser, ide, "Multi"), "a\nb");
  EXPECT_EQ(text(*reg, RegRoot::CurrentUser, ide, "Gone"), "<no value>");
  EXPECT_EQ(text(*reg, RegRoot::CurrentUser, std::string(ide) + "\\Library\\Win32", "Search Path"),
            "$(BDSLIB)\\$(Platform)\\release;");
  EXPECT_EQ(
      text(*reg, RegRoot::LocalMachine, "Software\\WOW6432Node\\Embarcadero\\BDS\\22.0", "RootDir"),
      "D:\\Studio\\22.0\\");
  EXPECT_FALSE(reg->open_key(RegRoot::CurrentUser, "Software\\Old"));

  auto key = *reg->open_key(RegRoot::CurrentUser, ide);
  auto build = *key->query_value("Build");
  EXPECT_EQ(build.type, RegType::Dword);
  // A dword is stored with its low byte first, so these bytes are 0x0000ff01.
  EXPECT_EQ(build.data, (std::vector<uint8_t>{0x01, 0xff, 0, 0}));
  auto blob = *key->query_value("Blob");
  EXPECT_EQ(blob.type, RegType::Binary);
  EXPECT_EQ(blob.data, (std::vector<uint8_t>{1, 2, 3}));
  std::vector<std::string> names;
  auto values = key->values();
  for (const auto &v : *values)
    names.push_back(v.name);
  // The order is compared too, so values() has to list the names in this sequence.
  EXPECT_EQ(names, (std::vector<std::string>{"RootDir", "Quote \"Q\"", "", "Build", "Paths",
                                             "Multi", "Blob"}));
}

TEST(RegFile, ReadsRegedit4AnsiExport) {
  auto reg = load_reg_file("tests/fixtures/ide_regedit4.reg");
  ASSERT_TRUE(reg) << reg.error().display_chain();
  constexpr std::string_view ide = "Software\\Borland\\BDS\\5.0";
  EXPECT_EQ(text(*reg, RegRoot::CurrentUser, ide, "RootDir"),
            "C:\\Program Files\\CodeGear\\RAD Studio\\5.0\\");
  EXPECT_EQ(text(*reg, RegRoot::CurrentUser, ide, "Exp"), "%A%\\\xC3\x84"); // one byte per char
  EXPECT_EQ(text(*reg, RegRoot::CurrentUser, ide, "Multi"), "a\nbc");
}

TEST(RegFile, MalformedLinesFailWithTheirLineNumber) {
  struct Case {
    const char *file;
    const char *error;
  } cases[] = {
      {"", "not a registry export: the file is empty"},
      {"Hello\n", "not a registry export: the first line must be \"Windows Registry Editor "
                  "Version 5.00\" or \"REGEDIT4\""},
      {"REGEDIT4\n\"A\"=\"b\"\n", "line 2: a value outside of any key"},
      {"REGEDIT4\n[HKEY_USERS\\X]\n", "line 2: unsupported registry root \"HKEY_USERS\""},
      {"REGEDIT4\n[HKCU\\X\n", "line 2: a key line must end with \"]\""},
      {"REGEDIT4\n[HKCU\\X]\n\"A\"=dword:123456789\n", "line 3: a dword needs 1 to 8 hex digits"},
      {"REGEDIT4\n[HKCU\\X]\n\"A\"=hex:0g\n", "line 3: bad hex byte in \"0g\""},
      {"REGEDIT4\n[HKCU\\X]\n\"A\"=hex:01,\\\n  02 03\n",
       "line 3: expected \",\" between hex bytes in \"01,02 03\""},
      {"REGEDIT4\n[HKCU\\X]\n\"A\"=\"b\n", "line 3: malformed string value"},
      {"REGEDIT4\n[HKCU\\X]\n\"A\" \"b\"\n", "line 3: expected \"=\" after the value name"},
      {"REGEDIT4\n[HKCU\\X]\nA=1\n", "line 3: expected a quoted value name or \"@\""},
      {"REGEDIT4\n[HKCU\\X]\n\"A\"=word:1\n", "line 3: unknown value data \"word:1\""},
  };
  for (const auto &c : cases) {
    // A new registry for each case, so keys accepted before an error can't affect the next one.
    MemoryRegistry reg;
    auto r = apply_reg_file(c.file, reg);
    ASSERT_FALSE(r) << c.file;
    EXPECT_EQ(r.error().display(), c.error) << c.file;
  }
}

} // namespace
} // namespace kestrine::platform
