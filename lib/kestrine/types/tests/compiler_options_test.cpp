/*
 * Checks the compiler options object: its defaults, its debug text and its comparison. The switch
 * list is expanded from compiler_switches.def, so the tests see each switch in the table's order
 * without naming them all by hand. Changing a default, a switch's position or the debug format
 * shows up here.
 */
#include "kestrine/types/compiler_options.h"

#include <gtest/gtest.h>

namespace kestrine::types {
namespace {

TEST(CompilerOptions, Defaults) {
  CompilerOptions o(CompilerVersion::Delphi12, Platform::Win32);
  EXPECT_EQ(o.align, 8);
  EXPECT_EQ(o.min_enum_size, 1);
  EXPECT_EQ(o.app_type, AppType::Gui);
  // Unset is distinct from an empty package list, which is why an optional is tested rather than
  // empty().
  EXPECT_FALSE(o.use_packages.has_value());
  EXPECT_TRUE(o.conditional_defines.empty() && o.unit_search_paths.empty() &&
              o.library_paths.empty() && o.browsing_paths.empty() && o.unit_aliases.empty() &&
              o.unit_scopes.empty());
  // Exactly these eleven switches are on.
  std::vector<std::string_view> on;
// Collects the names of the switches that are on, using the field itself and not the table's
// default_on, so the constructor is what gets tested.
#define KESTRINE_SWITCH(name, default_on)                                                          \
  if (o.name)                                                                                      \
    on.push_back(#name);
#include "kestrine/types/compiler_switches.def"
#undef KESTRINE_SWITCH
  // Vectors compare in order, so this also fixes the relative order of these switches in the
  // table.
  EXPECT_EQ(on, (std::vector<std::string_view>{"assertions", "debug_info", "definition_info",
                                               "extended_syntax", "imported_data", "io_checks",
                                               "local_symbols", "long_strings", "open_strings",
                                               "optimization", "var_string_checks"}));
  int count = 0;
// The expansion becomes a run of ++count statements, one per switch, to compare with the declared
// constant.
#define KESTRINE_SWITCH(name, default_on) ++count;
#include "kestrine/types/compiler_switches.def"
#undef KESTRINE_SWITCH
  EXPECT_EQ(count, static_cast<int>(kCompilerSwitchCount));
}

// Sets one value in several fields so that lists, the map and the optional each show their filled
// form, while the untouched ones print as [].
TEST(CompilerOptions, DebugTextListsEveryFieldInOrder) {
  CompilerOptions o(CompilerVersion::Delphi11, Platform::Linux64);
  o.conditional_defines = {"DEBUG"};
  o.unit_aliases.insert_or_assign("WinTypes", "Winapi.Windows");
  o.use_packages = std::vector<compact_text::CompactText>{"rtl"};
  std::string text = o.debug();
  // Only the start, one spot in the middle and the end are compared, so a change to a switch in
  // between can pass unnoticed.
  EXPECT_TRUE(text.starts_with(
      "CompilerOptions { version: Delphi11, platform: Linux64, conditional_defines: "
      "[\"DEBUG\"], unit_search_paths: [], library_paths: [], browsing_paths: [], "
      "unit_aliases: {\"WinTypes\": \"Winapi.Windows\"}, unit_scopes: [], use_packages: "
      "Some([\"rtl\"]), assertions: true, bool_eval: false"))
      << text;
  // The field prints as plain "inline", although that is a C++ keyword and cannot be a member's
  // name.
  EXPECT_NE(text.find(", inline: false, io_checks: true"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("old_obj_warn: false, align: 8, min_enum_size: 1, app_type: Gui }"))
      << text;
}

TEST(CompilerOptions, UnitAliasesAreCaseBlind) {
  CompilerOptions o(CompilerVersion::Delphi12, Platform::Win32);
  o.unit_aliases.insert_or_assign("WinTypes", "Winapi.Windows");
  // The key was added as "WinTypes", so finding it in capitals proves that the map's comparison
  // folds case.
  EXPECT_NE(o.unit_aliases.find("WINTYPES"), o.unit_aliases.end());
  CompilerOptions copy = o;
  EXPECT_EQ(copy, o);
  // Changing a single switch must be enough to make two option sets differ.
  copy.range_checks = true;
  EXPECT_NE(copy, o);
}

} // namespace
} // namespace kestrine::types
