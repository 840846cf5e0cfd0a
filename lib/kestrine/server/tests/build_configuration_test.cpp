// Platform names, the evaluation of a project file, and configuration and toolchain
// changes of the target environment.
#include <gtest/gtest.h>

#include "kestrine/server/workspace/build_configuration.h"
#include "kestrine/server/workspace/workspace_methods.h"
#include "workspace_test_support.h"

using namespace kestrine;
using namespace kestrine::server;
using namespace kestrine::server::testing;
using workspace::evaluate_build_configuration;

namespace {

// Each row checks both functions: where parse_platform gives nothing, platform_or_win32 must give
// Win32. "win64" matches in any case, but "Win64 " fails over one trailing space.
TEST(PlatformNames, ExactLengthAsciiCaseIgnored) {
  using P = env::Platform;
  struct Case {
    const char *text;
    std::optional<P> platform;
  } cases[] = {{"Win32", P::Win32},       {"WIN64", P::Win64},
               {"win64", P::Win64},       {"win64x", P::Win64x},
               {"OSXARM64", P::OSXArm64}, {"iossimulatorarm64", P::iOSSimulatorArm64},
               {"Linux64", P::Linux64},   {"Win64 ", std::nullopt},
               {"Win 64", std::nullopt},  {"", std::nullopt},
               {"Android", std::nullopt}};
  for (const auto &c : cases) {
    EXPECT_EQ(workspace::parse_platform(c.text), c.platform) << c.text;
    EXPECT_EQ(workspace::platform_or_win32(c.text), c.platform.value_or(P::Win32)) << c.text;
  }
  // Every platform's own name must parse back to it. The cast relies on the enumerators running
  // from 0 to kPlatformCount - 1 without gaps.
  for (size_t i = 0; i < env::kPlatformCount; ++i) {
    auto p = static_cast<P>(i);
    EXPECT_EQ(workspace::parse_platform(env::name(p)), p);
  }
}

// Each test gets its own initialized server state. load_app has to run before change can succeed,
// because change looks for its project in the loaded group.
class Configurations : public ::testing::Test {
protected:
  Configurations() { initialize(state); }
  db::Database &db() { return state.analysis_host().db(); }
  types::SourceFileId file(std::string_view relative) {
    return *state.file_id_for_uri(fixture_url(relative));
  }
  void load_app() {
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(load_workspace(state, protocol::LoadWorkspaceParams{{{fixture_url("App.dproj")}}})
                    .has_value());
  }
  // The message goes through the protocol reader, so the tests also cover how the JSON is read.
  // For a change to take effect, `uri` must be that of a main source.
  void change(std::string_view uri, std::string name, std::string platform) {
    json params{{"project", {{"uri", uri}}},
                {"configuration", {{"name", name}, {"platform", platform}}}};
    did_change_project_configuration(
        state, *protocol::read_did_change_project_configuration_params(params));
  }
  std::string property(const db::BuildConfiguration &c, std::string_view name) {
    auto it = c.properties.find(name);
    // "(unset)" tells a missing property from one that is set but empty.
    return it == c.properties.end() ? "(unset)" : std::string(it->second.view());
  }
  ServerState state{shipped_settings()};
};

TEST_F(Configurations, TheProjectSeesThePlatformAsSent) {
  auto c = evaluate_build_configuration(db(), file("App.dproj"), "Release", "win64");
  EXPECT_EQ(c.name.view(), "Release");
  EXPECT_EQ(c.platform, env::Platform::Win64);
  // Only the exact text as sent can give this value; the parsed platform above no longer shows the
  // spelling.
  EXPECT_EQ(property(c, "SeenPlatform"), "lower-case win64");
  EXPECT_EQ(property(c, "DCC_Define"), "RELEASE;");
  // An unknown platform splits in two: the configuration falls back to Win32, while the project
  // file still sees "Win 64".
  auto unknown = evaluate_build_configuration(db(), file("App.dproj"), "Debug", "Win 64");
  EXPECT_EQ(unknown.platform, env::Platform::Win32);
  EXPECT_EQ(property(unknown, "Platform"), "Win 64");
}

// A failed evaluation still returns a configuration with the requested name and platform, only
// without properties, and logs one warning per file.
TEST_F(Configurations, AFileThatCannotBeEvaluatedIsAWarning) {
  auto sink = std::make_shared<TestLogSink>();
  set_log_sink(sink);
  auto broken = evaluate_build_configuration(db(), file("Broken.dproj"), "Debug", "Win64");
  auto missing = evaluate_build_configuration(db(), file("Missing.dproj"), "Debug", "Win32");
  // The sink is removed before the checks, so that nothing later writes into it.
  set_log_sink(nullptr);
  EXPECT_TRUE(broken.properties.empty());
  EXPECT_EQ(broken.name.view(), "Debug");
  EXPECT_EQ(broken.platform, env::Platform::Win64);
  EXPECT_TRUE(missing.properties.empty());
  EXPECT_EQ(sink->count_containing("Failed to evaluate project file " +
                                   fixture_path("Broken.dproj") + ": "),
            1u);
  EXPECT_EQ(sink->count_containing("Failed to evaluate project file " +
                                   fixture_path("Missing.dproj") + ": "),
            1u);
}

TEST_F(Configurations, ReadingAFolderAsAProjectFile) {
  auto text = workspace::read_project_text(db(), fixture_path("Lib"));
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().display(), "Failed to read directory as file: " + fixture_path("Lib"));
}

TEST_F(Configurations, ChangesOfConfigurationAndPlatform) {
  load_app();
  const types::ProjectId app = db().project_group().projects.at(0);
  // A copy, not a reference, because the changes below replace the options it is compared with.
  const db::EnvOptions before = db().env_options();

  change(fixture_url("App.dpr").href(), "Release", "Win32"); // the platform stays
  EXPECT_EQ(db().env_options(), before);
  EXPECT_EQ(db().project_data(app).configurations.size(), 1u);
  EXPECT_EQ(property(db().project_data(app).configurations[0], "DCC_Define"), "RELEASE;");

  change(fixture_url("App.dpr").href(), "Debug", "win64"); // another platform for everyone
  // Only the platform may differ from the copy; compiler version, variables and library paths have
  // to carry over.
  const db::EnvOptions &after = db().env_options();
  EXPECT_EQ(after.platform, env::Platform::Win64);
  EXPECT_EQ(after.compiler_version, before.compiler_version);
  EXPECT_EQ(after.env_vars, before.env_vars);
  EXPECT_EQ(after.library_paths, before.library_paths);
  const auto &c = db().project_data(app).configurations.at(0);
  EXPECT_EQ(c.name.view(), "Debug");
  EXPECT_EQ(c.platform, env::Platform::Win64);
  EXPECT_EQ(property(c, "SeenPlatform"), "lower-case win64");

  auto sink = std::make_shared<TestLogSink>();
  set_log_sink(sink);
  // Both changes must be refused. The lookup compares main sources, so App.dproj has a file id but
  // no project, while "untitled:x" already fails to give a file id.
  change(fixture_url("App.dproj").href(), "Release", "Win32"); // a project file is no main source
  change("untitled:x", "Release", "Win32");
  set_log_sink(nullptr);
  EXPECT_EQ(sink->count_containing("Project not found."), 1u);
  EXPECT_EQ(sink->count_containing("Invalid project uri."), 1u);
  // The refused changes asked for Release and Win32, so Debug and Win64 show that neither took
  // effect.
  EXPECT_EQ(db().project_data(app).configurations.at(0).name.view(), "Debug");
  EXPECT_EQ(db().env_options().platform, env::Platform::Win64);
}

TEST_F(Configurations, AToolchainChangeKeepsThePlatformButNotTheClientsVariables) {
  load_app();
  change(fixture_url("App.dpr").href(), "Debug", "Win64");
  // The variable has to be there first, or its absence after the toolchain change would prove
  // nothing.
  ASSERT_TRUE(db().env_options().env_vars.contains(std::string_view("QS_SECRET")));
  json params{{"toolchain",
               {{"id", "delphi-11-x86"}, {"kind", "delphi"}, {"version", "11"}, {"arch", "x86"}}}};
  did_change_toolchain(state, *protocol::read_did_change_toolchain_params(params));
  EXPECT_EQ(db().env_options().compiler_version, env::CompilerVersion::Delphi11);
  EXPECT_EQ(db().env_options().platform, env::Platform::Win64);
  auto it = db().env_options().env_vars.find(std::string_view("QS_SECRET"));
  // Passes when the variable is gone or holds another value; what must not survive is the value
  // the client sent.
  EXPECT_TRUE(it == db().env_options().env_vars.end() || it->second.view() != kSecretValue);
}

TEST_F(Configurations, ThePlantedVariableNeverReachesTheDebugLog) {
  // Records from Trace up are kept, so the debug output that could carry the variables is captured
  // too.
  auto sink = std::make_shared<TestLogSink>(Level::Trace);
  set_log_sink(sink);
  // The fixture initialized the state before the sink was set, so it is done again for its log
  // records to be seen.
  initialize(state);
  ASSERT_TRUE(
      load_workspace(state, protocol::LoadWorkspaceParams{{{fixture_url("Work.groupproj")}}})
          .has_value());
  change(fixture_url("App.dpr").href(), "Release", "Win64");
  set_log_sink(nullptr);
  // Shows that the environment did come up in the log; without it the search below could pass on
  // records that never touched it.
  EXPECT_GT(sink->count_containing("environment variables not shown"), 0u);
  // The value could appear in the message or in an attached field, so both are searched in every
  // record.
  for (const auto &r : sink->records()) {
    EXPECT_EQ(r.message.find(kSecretValue), std::string::npos) << r.target << ": " << r.message;
    for (const auto &f : r.fields)
      EXPECT_EQ(f.value.find(kSecretValue), std::string::npos) << f.key;
  }
}

} // namespace
