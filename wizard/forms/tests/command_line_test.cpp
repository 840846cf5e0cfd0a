// The command line: which argument is the project file, the switches' two spellings and
// their letter case, "/" as a switch only before a known name, and `-compiler` taken
// only with `-import` and only for an integer whose low byte is a version.
#include "docgen/forms/wizard_command_line.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace docgen::forms {
namespace {

using models::TCompilerVersion;

// One command line with the result expected from it. An import or compiler of nullopt means that
// the parser must leave the field unset, not that the field goes unchecked.
struct LineCase {
  const char *name;
  std::vector<std::string> args;
  std::string project;
  std::optional<std::string> import;
  std::optional<TCompilerVersion> compiler;
};

// Builds a case so that the ones without switches can leave out the last two expectations, which
// then default to "not set".
LineCase Case(const char *name, std::vector<std::string> args, std::string project,
              std::optional<std::string> import = std::nullopt,
              std::optional<TCompilerVersion> compiler = std::nullopt) {
  return {name, std::move(args), std::move(project), std::move(import), compiler};
}

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

// Each case passes at least one argument, so Empty must be false throughout, even when that
// argument is an unknown switch and no project is named.
TEST_P(CommandLineTest, ReadsTheProjectFileAndTheSwitches) {
  const LineCase &c = GetParam();
  TWizardCommandLine line = ParseWizardCommandLine(c.args);
  EXPECT_FALSE(line.Empty);
  EXPECT_EQ(line.ProjectFile, c.project);
  EXPECT_EQ(line.ImportFile, c.import);
  EXPECT_EQ(line.Compiler, c.compiler);
}

// The compiler cases turn on the low byte: 282 is 256 + 26 and gives Delphi11, while 29 is one
// above the last version and leaves the compiler unset without dropping the import. In the
// "-IMPORT" case the next argument is consumed as the value, so the project is the third argument.
// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        Case("WindowsPathExtensionReplaced", {"C:\\p\\Doc.txt"}, "C:\\p\\Doc.qsproj"),
        Case("NoExtensionGetsOne", {"/home/u/Doc"}, "/home/u/Doc.qsproj"),
        Case("DotInAFolderIsNoExtension", {"/home/u.v/Doc"}, "/home/u.v/Doc.qsproj"),
        Case("OnlySwitchesGiveTheBareExtension", {"-x"}, ".qsproj"),
        Case("FirstFileWins", {"/a/One.qsproj", "/a/Two.qsproj"}, "/a/One.qsproj"),
        Case("ImportWithColonAndCompiler",
             {"/p/New.qsproj", "-import:/p/App.groupproj", "-compiler:27"}, "/p/New.qsproj",
             "/p/App.groupproj", TCompilerVersion::Delphi12),
        Case("ImportAsNextArgumentIsNotTheProject", {"-IMPORT", "/p/App.dproj", "/p/New.qsproj"},
             "/p/New.qsproj", "/p/App.dproj"),
        Case("SlashOpensAKnownSwitch", {"/home/u/New.qsproj", "/Import:/p/a.dpr", "/compiler:8"},
             "/home/u/New.qsproj", "/p/a.dpr", TCompilerVersion::Delphi2005),
        Case("SlashBeforeAnUnknownNameIsAPath", {"/importer/New.qsproj"}, "/importer/New.qsproj"),
        Case("CompilerIgnoredWithoutImport", {"/p/Doc.qsproj", "-compiler:27"}, "/p/Doc.qsproj"),
        Case("CompilerNotAnInteger", {"/p/N.qsproj", "-import:/p/a.dpr", "-compiler:abc"},
             "/p/N.qsproj", "/p/a.dpr"),
        Case("CompilerLowByte", {"/p/N.qsproj", "-import:/p/a.dpr", "-compiler:282"}, "/p/N.qsproj",
             "/p/a.dpr", TCompilerVersion::Delphi11),
        Case("CompilerLowByteBeyondTheVersions",
             {"/p/N.qsproj", "-import:/p/a.dpr", "-compiler:29"}, "/p/N.qsproj", "/p/a.dpr"),
        Case("ImportWithoutValueIsNoImport", {"/p/N.qsproj", "-import"}, "/p/N.qsproj")),
    [](const auto &info) { return std::string(info.param.name); });

// Parsing returns before the extension is added, so the project stays "" here, while a line of
// nothing but unknown switches gives ".qsproj".
TEST(CommandLine, NoArgumentsAtAllIsEmpty) {
  TWizardCommandLine line = ParseWizardCommandLine({});
  EXPECT_TRUE(line.Empty);
  EXPECT_EQ(line.ProjectFile, "");
}

} // namespace
} // namespace docgen::forms
