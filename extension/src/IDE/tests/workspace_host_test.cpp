// The IDE described to the server: the toolchain and client, the environment, and the
// project group with its configurations merged from the named one and the base.
#include "quillstone/workspace_host.h"

#include <gtest/gtest.h>

#include "corvane/exceptions.h"
#include "corvane/file_utils.h"
#include "corvane/log/log.h"
#include "fennick/testing/fake_ide.h"
#include "support/log.h"

namespace quillstone::workspace {
namespace {

using fennick::testing::ConfigurationSpec;
using fennick::testing::FakeIde;
using fennick::testing::ProjectGroupSpec;
using fennick::testing::ProjectSpec;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Builds a project whose Debug and Release both name Base as parent, so a lookup has two levels to
// merge. The platform list is left as ProjectSpec supplies it; the group test reads it back as
// Win32 and Win64.
ProjectSpec Project(const std::string &file) {
  ProjectSpec spec;
  spec.file_name = file;
  spec.guid = "{9F6A2C1E-0000-4000-8000-000000000001}";
  // Each entry gives a name, its parent, its own values, then values for one platform. DCC_Define
  // is set in Base, Debug and Release's Win64 part, so its value shows which level won. Release
  // has no values of its own outside Win64.
  spec.configurations = {
      {"Base", "", {{"DCC_Define", "BASE"}, {"DCC_UnitSearchPath", "src"}}, {}},
      {"Debug", "Base", {{"DCC_Define", "DEBUG"}, {"DCC_Optimize", "false"}}, {}},
      {"Release", "Base", {}, {{"Win64", {{"DCC_Define", "RELEASE64"}}}}},
  };
  spec.active_configuration = "Debug";
  return spec;
}

// The prefix matches in any letter case, so "delphi11" gives "11". An id that is only the prefix
// gives an empty version, and one without it comes back whole.
TEST(WorkspaceHost, ToolchainVersionDropsTheFirstDelphi) {
  struct Case {
    std::string_view id, version;
  } cases[] = {{"Delphi12", "12"}, {"Delphi104", "104"}, {"DelphiXE7", "XE7"},
               {"delphi11", "11"}, {"Delphi", ""},       {"Other", "Other"}};
  for (const Case &c : cases)
    EXPECT_EQ(ToolchainVersion(c.id), c.version) << c.id;
}

TEST(WorkspaceHost, InitializeParamsDescribeTheIde) {
  FakeIde ide;
  // The nameless entry has the shape of the per-drive directory variables in a Windows environment
  // block, where the text starts with "=". It and the empty-valued NOVALUE must both come through,
  // in the same order.
  ide.environment_block = {{"PATH", "/usr/bin"}, {"", "C:=C:\\work"}, {"NOVALUE", ""}};
  TInitializeParams params = CreateInitializeParams(ide);
  ASSERT_TRUE(params.ClientInfo.has_value());
  EXPECT_EQ(params.ClientInfo->Name, "Delphi 12 (x64)");
  EXPECT_EQ(params.ClientInfo->Version, "29.0.53571.9782");
  EXPECT_FALSE(params.RootPath.has_value());
  EXPECT_FALSE(params.RootUri.has_value());
  EXPECT_EQ(params.Capabilities.General.PositionEncodings, std::vector<std::string>{"utf-8"});
  // Stops the test when the toolchain is absent, since the next line dereferences it. The
  // reference then points into params, which has to outlive it.
  ASSERT_TRUE(params.InitializationOptions.Toolchain.has_value());
  const TToolchainOptions &toolchain = *params.InitializationOptions.Toolchain;
  EXPECT_EQ(toolchain.Kind, "delphi");
  EXPECT_EQ(toolchain.Version, "12");
  EXPECT_EQ(toolchain.Arch, "x64");
  EXPECT_EQ(toolchain.RegKey, "Software\\Embarcadero\\BDS\\23.0");
  EXPECT_EQ(params.InitializationOptions.CompilerVersion, "");
  EXPECT_EQ(params.InitializationOptions.BaseRegistryKey, "");
  EXPECT_EQ(params.InitializationOptions.EnvironmentVariables,
            (Pairs{{"PATH", "/usr/bin"}, {"", "C:=C:\\work"}, {"NOVALUE", ""}}));

  // Without product info the version and registry key turn empty, but ClientInfo and Toolchain
  // must still be present: both are dereferenced below.
  ide.offers.product_info = false;
  TInitializeParams bare = CreateInitializeParams(ide);
  EXPECT_EQ(bare.ClientInfo->Version, "");
  EXPECT_EQ(bare.InitializationOptions.Toolchain->RegKey, "");
}

TEST(WorkspaceHost, ConfigurationsMergeTheNamedChainWithTheBase) {
  FakeIde ide;
  ProjectSpec spec = Project("/p/App.dproj");
  ide.open_project_group({"/p/Group.groupproj", {spec}, 0});
  // A raw pointer reached through the fake IDE, so ide has to stay alive for the whole loop below.
  fennick::host::BuildConfigurations *configurations =
      ide.module_services()->project_group()->projects()[0]->configurations();
  // An empty expected_name marks a lookup that must find nothing. Pairs is a vector, so the order
  // of the properties is compared along with their values.
  struct Case {
    std::string name, platform, configuration, expected_name;
    Pairs expected;
  } cases[] = {
      // Named and parent: one entry, the named one's value; the base's own names follow.
      {"named and parent",
       "Win32",
       "debug",
       "Debug",
       {{"DCC_Define", "DEBUG"}, {"DCC_Optimize", "false"}, {"DCC_UnitSearchPath", "src"}}},
      // Only the base knows them: valued as the named one answers.
      {"base only",
       "Win32",
       "Release",
       "Release",
       {{"DCC_Define", "BASE"}, {"DCC_UnitSearchPath", "src"}}},
      {"platform value",
       "Win64",
       "Release",
       "Release",
       {{"DCC_Define", "RELEASE64"}, {"DCC_UnitSearchPath", "src"}}},
      {"active by default",
       "Win32",
       "",
       "Debug",
       {{"DCC_Define", "DEBUG"}, {"DCC_Optimize", "false"}, {"DCC_UnitSearchPath", "src"}}},
      {"unknown name", "Win32", "Profile", "", {}},
      {"unknown platform", "Linux64", "Debug", "", {}},
  };
  // For "debug" on Win32, DCC_Define is in both Debug and Base but appears once, as DEBUG;
  // DCC_Optimize follows, then DCC_UnitSearchPath from Base. The name comes back as the project
  // spells it, "Debug". Release on Win64 yields RELEASE64, while on Win32 it falls back to BASE.
  for (const Case &c : cases) {
    TBuildConfigurationInfo info =
        CreateBuildConfigurationInfo(configurations, c.platform, c.configuration);
    EXPECT_EQ(info.Name, c.expected_name) << c.name;
    // A failed lookup leaves the platform empty too, even when only the configuration was unknown,
    // as with "Profile" on Win32.
    EXPECT_EQ(info.Platform, c.expected_name.empty() ? "" : c.platform) << c.name;
    EXPECT_EQ(info.Properties, c.expected) << c.name;
  }
  // A null list raises an error, unlike an unknown name, which gives an empty result. ADD_FAILURE
  // is reached only when nothing was thrown.
  try {
    CreateBuildConfigurationInfo(nullptr, "Win32", "Debug");
    ADD_FAILURE() << "no error";
  } catch (const corvane::EArgumentNilException &e) {
    EXPECT_STREQ(e.what(), "Specified argument cannot be nil: configurations");
  }
}

TEST(WorkspaceHost, AProjectGroupListsItsProjectsInOrder) {
  FakeIde ide;
  ProjectSpec app = Project("/p/App.dproj");
  app.main_source = "/p/App.dpr";
  app.main_source_text = "program App;\nbegin\nend.\n";
  app.options = {{"Personality", "Delphi.Personality.12"}, {"FrameworkType", "VCL"}};
  ProjectSpec lib = Project("/p/Lib.dproj");
  // Lib keeps no configurations, active name or platforms, and gets no main source, so it
  // exercises the fallbacks checked at the end.
  lib.configurations.clear();
  lib.active_configuration.clear();
  lib.platforms.clear();
  ide.open_project_group({"/p/Group.groupproj", {app, lib}, 0});

  // The test holds its own reference to the sink, so the records can still be read after the sink
  // is uninstalled.
  auto sink = std::make_shared<kestrine::TestLogSink>();
  kestrine::set_log_sink(sink);
  // The expected record is at Debug level, so the level is lowered for this one call.
  corvane::log::SetLogLevel(corvane::log::TLogLevel::Debug);
  TProjectGroupInfo group = CreateProjectGroupInfo(ide.module_services()->project_group());
  // Sink and level are put back before the first ASSERT, because a failing ASSERT returns from the
  // test at once and would leave them changed for later tests.
  kestrine::set_log_sink(nullptr);
  corvane::log::SetLogLevel(corvane::log::TLogLevel::Info);
  ASSERT_EQ(sink->records().size(), 1u);
  EXPECT_EQ(sink->records()[0].target, "Workspace");
  EXPECT_EQ(sink->records()[0].level, kestrine::Level::Debug);
  EXPECT_EQ(sink->records()[0].message, "CreateProjectGroupInfo: /p/Group.groupproj");
  EXPECT_EQ(group.Name, "Group");
  EXPECT_EQ(group.Uri, "file:///p/Group.groupproj");
  EXPECT_TRUE(group.Dependencies.empty());
  ASSERT_EQ(group.Projects.size(), 2u);

  const TProjectInfo &first = group.Projects[0];
  EXPECT_EQ(first.Name, "App");
  EXPECT_EQ(first.Uri, "file:///p/App.dproj");
  EXPECT_EQ(first.Personality, "Delphi.Personality.12");
  EXPECT_EQ(first.FrameworkType, "VCL");
  EXPECT_EQ(first.ProjectType, "Application");
  EXPECT_EQ(first.ProjectGuid, "{9F6A2C1E-0000-4000-8000-000000000001}");
  EXPECT_EQ(first.MainSource, "file:///p/App.dpr");
  ASSERT_TRUE(first.MainSourceDocument.has_value());
  EXPECT_EQ(first.MainSourceDocument->LanguageId, "pascal");
  EXPECT_EQ(first.MainSourceDocument->Text, "program App;\nbegin\nend.\n");
  // The document version is a time in Unix form, here the fake IDE's start time, not a counter of
  // edits.
  EXPECT_EQ(first.MainSourceDocument->Version,
            corvane::utils::DateTimeToUnixUtc(FakeIde::StartTime()));
  // Base is left out of the list, although its values still reach Debug and Release through the
  // merge.
  EXPECT_EQ(first.Configurations, (std::vector<std::string>{"Debug", "Release"}));
  EXPECT_EQ(first.Platforms, (std::vector<std::string>{"Win32", "Win64"}));
  EXPECT_EQ(first.CurrentConfig, "Debug");
  EXPECT_EQ(first.CurrentPlatform, "Win32");
  ASSERT_TRUE(first.ActiveConfiguration.has_value());
  EXPECT_EQ(first.ActiveConfiguration->Name, "Debug");

  // No active configuration, no platform list, no main source.
  const TProjectInfo &second = group.Projects[1];
  EXPECT_EQ(second.Name, "Lib");
  EXPECT_TRUE(second.Configurations.empty());
  EXPECT_FALSE(second.ActiveConfiguration.has_value());
  // With the platform list cleared, Win32 is reported as the single platform.
  EXPECT_EQ(second.Platforms, std::vector<std::string>{"Win32"});
  EXPECT_EQ(second.MainSource, "");
  EXPECT_FALSE(second.MainSourceDocument.has_value());

  // A null group is accepted and gives an empty description, whereas a null project raises an
  // error below.
  EXPECT_EQ(CreateProjectGroupInfo(nullptr).Projects.size(), 0u);
  EXPECT_EQ(CreateProjectGroupInfo(nullptr).Uri, "");
  try {
    CreateProjectInfo(static_cast<fennick::host::Project *>(nullptr));
    ADD_FAILURE() << "no error";
  } catch (const corvane::EArgumentNilException &e) {
    EXPECT_STREQ(e.what(), "Specified argument cannot be nil: project");
  }
}

} // namespace
} // namespace quillstone::workspace
