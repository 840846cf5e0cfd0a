/*
 * Checks how the environment of an IDE is put together from environment.proj, the process
 * environment as changed by rsvars.bat, and the overrides in the registry, with later layers
 * winning. The fixture class loads a registry from a file and captures the log, since a missing
 * environment.proj is only a warning while other problems are returned as errors. The last tests
 * exercise two of the stages alone: the reader of environment.proj and the interpreter of set
 * lines.
 */
#include "kestrine/env/ide_environment.h"

#include <gtest/gtest.h>

#include "kestrine/env/set_script.h"
#include "kestrine/platform/memory_registry.h"
#include "kestrine/platform/reg_file.h"
#include "support/log.h"

namespace kestrine::env {
namespace {

using platform::EnvPairs;
using platform::MemoryRegistry;
using platform::RegRoot;

// The marker keeps an absent variable apart from one that is present but empty.
std::string value(const EnvVarMap &vars, std::string_view name) {
  const std::string *v = vars.get(name);
  return v ? *v : "<unset>";
}

class IdeEnvironment : public ::testing::Test {
protected:
  // Runs before every test, so a test may change reg_ or process_ freely. The fixture path is
  // relative, so the tests must run from the folder that contains tests. A failed ASSERT here
  // makes googletest skip the test body.
  void SetUp() override {
    auto loaded = platform::load_reg_file("tests/fixtures/installations.reg");
    ASSERT_TRUE(loaded) << loaded.error().display_chain();
    reg_ = std::move(*loaded);
    sink_ = std::make_shared<TestLogSink>();
    set_log_sink(sink_);
  }
  // The log sink is global state, so it is detached here and the next test does not log into this
  // one's sink.
  void TearDown() override { set_log_sink(nullptr); }
  Installation open(CompilerVersion v) {
    return *reg::open_installation_key(reg_, v, std::nullopt);
  }

  MemoryRegistry reg_;
  std::shared_ptr<TestLogSink> sink_;
  // APPDATA must stay first, because one test replaces it by index. PLATFORM and Override are here
  // so that a later layer can be seen to remove or replace them.
  EnvPairs process_ = {{"APPDATA", "tests\\fixtures\\appdata"},
                       {"Path", "/usr/bin"},
                       {"PLATFORM", "process"},
                       {"Override", "process"},
                       {"OnlyInProcess", "p"}};
};

TEST_F(IdeEnvironment, LayersMergeInOrder) {
  auto vars = fs::read_ide_environment(open(CompilerVersion::Delphi12), process_);
  ASSERT_TRUE(vars) << vars.error().display_chain();
  EXPECT_EQ(value(*vars, "OnlyInFile"), "kept & trimmed"); // environment.proj alone
  EXPECT_EQ(value(*vars, "OnlyInProcess"), "p");           // the process, through the script
  EXPECT_EQ(value(*vars, "FromProj"), "script");           // the script over the file
  EXPECT_EQ(value(*vars, "PLATFORM"), "<unset>");          // "SET PLATFORM=" removed it
  EXPECT_EQ(value(*vars, "LANGDIR"), "EN");
  // The value ends with /usr/bin from process_, which shows that the script ran on top of the
  // process environment and put its own folders in front.
  EXPECT_EQ(value(*vars, "PATH"),
            "C:\\Windows\\Microsoft.NET\\Framework\\v4.0.30319;C:\\Studio\\23.0\\bin;/usr/bin");
  EXPECT_EQ(value(*vars, "Override"), "registry");    // registry overrides last
  // The registry holds "$(override)\y;$(Missing)" for this name. The first reference finds
  // Override, already set to "registry", and the second is unknown and vanishes, leaving
  // "registry\y;". Later is "$(Derived)" and takes that result, so the overrides must be applied
  // in their stored order.
  EXPECT_EQ(value(*vars, "Derived"), "registry\\y;"); // sees the earlier override
  EXPECT_EQ(value(*vars, "Later"), "registry\\y;");
  EXPECT_EQ(value(*vars, "Number"), "<unset>"); // not a string value
  // The file spelled "Path" first; the capture's value replaced it under that spelling.
  auto path_entry = std::find_if(vars->begin(), vars->end(),
                                 [](const auto &e) { return ascii_lower(e.first) == "path"; });
  EXPECT_EQ(path_entry->first, "Path");
  // A run in which every layer is found logs nothing.
  EXPECT_EQ(sink_->records().size(), 0u);
}

TEST_F(IdeEnvironment, MissingEnvironmentFileWarnsAndGoesOn) {
  // Entry 0 is APPDATA, the folder under which environment.proj is looked up.
  process_[0].second = "tests\\fixtures\\nowhere";
  auto vars = fs::read_ide_environment(open(CompilerVersion::Delphi12), process_);
  ASSERT_TRUE(vars) << vars.error().display_chain();
  EXPECT_EQ(value(*vars, "OnlyInFile"), "<unset>");
  EXPECT_EQ(value(*vars, "Override"), "registry");
  EXPECT_EQ(sink_->count_containing(
                "Failed to read environment.proj: cannot open "
                "'tests\\fixtures\\nowhere\\Embarcadero\\BDS\\23.0\\environment.proj'"),
            1u);
}

TEST_F(IdeEnvironment, InstallationWithoutOverridesKey) {
  MemoryRegistry reg;
  reg.set_string(RegRoot::CurrentUser, "Software\\CodeGear\\BDS\\7.0", "RootDir",
                 "tests\\fixtures\\studio");
  auto ide = *reg::open_installation_key(reg, CompilerVersion::Delphi2010, std::nullopt);
  auto vars = fs::read_ide_environment(ide, process_);
  ASSERT_TRUE(vars) << vars.error().display_chain();
  // This installation has no environment.proj and no overrides, and process_ has no BDS, so the
  // value can only come from the rsvars.bat under RootDir.
  EXPECT_EQ(value(*vars, "BDS"), "C:\\Studio\\23.0");
  // Delphi 2010 reads CodeGear\BDS\7.0, which the fixture lacks.
  EXPECT_EQ(sink_->count_containing("CodeGear\\BDS\\7.0\\environment.proj"), 1u);
}

// The folder is observed through the warning for a missing file, which quotes the full path. The
// sink is not emptied between cases, so each case needs a folder of its own for its count to be 1.
TEST_F(IdeEnvironment, EnvironmentFileFolderByVersion) {
  struct Case {
    CompilerVersion version;
    const char *folder;
  } cases[] = {
      {CompilerVersion::DelphiXE7, "Embarcadero\\BDS\\15.0"},
      {CompilerVersion::Delphi2010, "CodeGear\\BDS\\7.0"},
      {CompilerVersion::Delphi2007, "Borland\\BDS\\5.0"},
      {CompilerVersion::Delphi13, "Embarcadero\\BDS\\37.0"},
  };
  MemoryRegistry reg;
  reg.set_string(RegRoot::CurrentUser, "K", "RootDir", "tests\\fixtures\\studio");
  for (const auto &c : cases) {
    // The version is passed in and not read from the key, so one key serves all cases.
    auto vars = fs::read_ide_environment(*Installation::open(reg, "K", c.version), process_);
    ASSERT_TRUE(vars) << vars.error().display();
    EXPECT_EQ(sink_->count_containing(
                  fmt::format("tests\\fixtures\\appdata\\{}\\environment.proj", c.folder)),
              1u)
        << c.folder;
  }
}

// The cases also fix the order of the checks. Key "K" has no RootDir, yet the unsupported versions
// and the missing APPDATA are reported first, and only with both in order does RootDir come up.
TEST_F(IdeEnvironment, Failures) {
  MemoryRegistry reg;
  reg.create_key(RegRoot::CurrentUser, "K");
  // The trailing backslash is deliberate: the command expected below has a single one before bin,
  // so joining must not double it.
  reg.set_string(RegRoot::CurrentUser, "R", "RootDir", "tests\\fixtures\\nowhere\\");
  auto fails = [&](const char *key, CompilerVersion v, const EnvPairs &env) {
    auto r = fs::read_ide_environment(*Installation::open(reg, key, v), env);
    return r ? std::string("<ok>") : r.error().display();
  };
  EXPECT_EQ(fails("K", CompilerVersion::Delphi7, process_), "BDSVersion is required.");
  EXPECT_EQ(fails("K", CompilerVersion::Delphi2006, process_),
            "Delphi 2007 or higher is supported.");
  EXPECT_EQ(fails("K", CompilerVersion::Delphi12, {}), "environment variable not found: APPDATA");
  EXPECT_NE(fails("K", CompilerVersion::Delphi12, process_).find("\"RootDir\""), std::string::npos);
  // The outer pair of quotes belongs to cmd.exe /C, which strips it; the inner pair protects a
  // script path with blanks.
  EXPECT_EQ(fails("R", CompilerVersion::Delphi12, process_),
            "Failed to execute the cmd. cmd.exe /C \"\"tests\\fixtures\\nowhere\\bin\\rsvars.bat\" "
            "&& set\"");
}

TEST(EnvironmentProj, WalksTextRuns) {
  struct Case {
    const char *xml;
    std::vector<EnvVarMap::Entry> vars;
  } cases[] = {
      {"<Project><PropertyGroup>\n  <BDS> C:\\D </BDS>\n  <Platform>Win32</Platform>\n"
       "</PropertyGroup></Project>",
       {{"BDS", "C:\\D"}, {"Platform", "Win32"}}},
      {"<Project><A>1</A>after<B/>x<C>2<!-- c -->3</C></Project>", {{"A", "1"}, {"C", "3"}}},
      {"<ProjectGroup><p:X xmlns:p='u'>v</p:X><Y><![CDATA[cdata]]></Y></ProjectGroup>",
       {{"p:X", "v"}}},
      {"<Project><A>&#65;&lt;</A><A>second</A></Project>", {{"A", "second"}}},
  };
  // Each run of text directly inside an element sets the variable named by that element, and a
  // later run replaces an earlier one. The comment in "2<!-- c -->3" splits the text in two, so C
  // ends as 3. Text after a closed child, such as "after" and "x", sets nothing, and neither does
  // CDATA. A prefixed name keeps its prefix, as in "p:X".
  for (const auto &c : cases) {
    auto vars = parse_environment_proj(c.xml);
    ASSERT_TRUE(vars) << c.xml << ": " << vars.error().display();
    EXPECT_EQ(vars->entries(), c.vars) << c.xml;
  }
  auto bad = parse_environment_proj("<Project><A>1</B></Project>");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().display().starts_with("Failed to parse the environment.proj. line 1: "))
      << bad.error().display();
  // Entities are never expanded from a document type.
  auto entity = parse_environment_proj(
      "<!DOCTYPE P [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><Project><A>&e;</A></Project>");
  // The reference does not fail the parse; it just leaves A without a value.
  ASSERT_TRUE(entity) << entity.error().display();
  EXPECT_FALSE(entity->contains("A"));
}

TEST(SetScript, InterpretsSetLines) {
  EnvVarMap vars;
  vars.insert("Path", "/bin");
  vars.insert("Gone", "x");
  run_set_script(
      "@echo off\r\nREM @SET R=1\r\n:: SET C=1\r\n  @ set A=1 %% %path%;%Undefined%;%1\r\n"
      "SET \"Q=quoted value\" trailing\r\nset Gone=\r\nset /a N=1\r\nset =x\r\nsetx S=1\r\n"
      "@SET B=%a%",
      vars);
  // For A, "%%" becomes "%", "%path%" finds Path despite its case, and both the undefined name and
  // "%1" vanish, which gives "1 % /bin;;". The last line has no line end and still runs, copying A
  // to B. Gone is missing because an empty value erases the name.
  EXPECT_EQ(format_set_listing(vars),
            "A=1 % /bin;;\r\nB=1 % /bin;;\r\nPath=/bin\r\nQ=quoted value\r\n");
}

TEST(SetScript, ParsesSetOutput) {
  EnvVarMap vars = parse_set_output("A=1;2;3\r\nno equals\r\n=empty name\nB=x=y\r\nA=again");
  // The second A replaces the value in place, so it is still listed first. The line without '=' is
  // ignored, but an empty name is kept.
  EXPECT_EQ(vars.entries(),
            (std::vector<EnvVarMap::Entry>{{"A", "again"}, {"", "empty name"}, {"B", "x=y"}}));
}

} // namespace
} // namespace kestrine::env
