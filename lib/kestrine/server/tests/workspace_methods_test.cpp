// Loading a workspace, opening a project group and moving the active project.
#include <gtest/gtest.h>

#include "kestrine/db/source_text.h"
#include "kestrine/server/workspace/open_documents.h"
#include "kestrine/server/workspace/workspace_methods.h"
#include "workspace_test_support.h"

using namespace kestrine;
using namespace kestrine::server;
using namespace kestrine::server::testing;

namespace {

// Calls the workspace operations directly on an initialized state, so results and errors are seen
// before they become an answer frame. Each test gets its own object and with it an empty database.
class Workspace : public ::testing::Test {
protected:
  // Members are constructed before this body runs, so state is ready here although it is declared
  // last.
  Workspace() { initialize(state); }
  db::Database &db() { return state.analysis_host().db(); }
  Result<protocol::LoadWorkspaceResponse> load(std::vector<whatwg_url::Url> uris) {
    return load_workspace(state, protocol::LoadWorkspaceParams{std::move(uris)});
  }
  // Makes a string of the view, so the name does not depend on the database staying unchanged.
  std::string project_name(types::ProjectId p) {
    return std::string(db().project_data(p).name.view());
  }
  // Takes the JSON through the real reader. ASSERT_TRUE returns from this helper only: after
  // unreadable params the test goes on, with no group opened. The function has to return void for
  // it.
  void open_group(const json &params) {
    auto read = protocol::read_did_open_project_group_params(params);
    ASSERT_TRUE(read.has_value()) << read.error();
    did_open_project_group(state, std::move(*read));
  }
  ServerState state{shipped_settings()};
};

// The group names five projects, of which two load and three fail. A failure does not fail the
// load: it goes into the list of failures with its URI and reason, and the others are answered as
// usual. The first project that loads becomes the active one.
TEST_F(Workspace, GroupAnswersItsProjectsAndWhyOthersDidNotLoad) {
  auto loaded = load({fixture_url("Work.groupproj")});
  ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
  json answer = protocol::write(*loaded);
  const json &group = answer["workspace"]["projects"][0];
  // The kind is written first, so that a client can tell a group from a single project before it
  // reads the rest.
  EXPECT_EQ(group.begin().key(), "kind");
  EXPECT_EQ(group["kind"], "projectGroup");
  EXPECT_EQ(group["name"], "Work");
  ASSERT_EQ(group["projects"].size(), 2u);
  EXPECT_EQ(group["projects"][0]["name"], "App");
  EXPECT_EQ(group["projects"][0]["mainSource"], fixture_url("App.dpr").href());
  EXPECT_EQ(group["projects"][0]["frameworkType"], "VCL");
  EXPECT_EQ(group["projects"][0]["configurations"], json::parse(R"(["Debug","Release"])"));
  // The answer and the database name this project differently: AcmeLib for the client here, Lib in
  // the check of the input further down.
  EXPECT_EQ(group["projects"][1]["name"], "AcmeLib"); // its OutputFileName
  EXPECT_EQ(group["projects"][1]["mainSource"], fixture_url("Lib/Lib.dpk").href());
  EXPECT_EQ(answer["workspace"]["activeProject"]["uri"], fixture_url("App.dproj").href());

  const auto &failures = loaded->failures;
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0].uri.href(), fixture_url("Missing.dproj").href());
  // rfind with position 0 can match only at the very start, so a result of 0 means that the text
  // begins with this prefix. What follows is the reason given by the system or the parser and is
  // left open.
  EXPECT_EQ(failures[0].error.rfind(
                "Failed to read project file " + fixture_path("Missing.dproj") + ": ", 0),
            0u)
      << failures[0].error;
  // A group within a group is refused by its type. This text has no variable tail and is compared
  // in full.
  EXPECT_EQ(failures[1].error,
            "Unsupported project file type. '" + fixture_path("Inner.groupproj") + "'");
  EXPECT_EQ(failures[2].error.rfind(
                "Failed to parse project file " + fixture_path("Broken.dproj") + ": ", 0),
            0u)
      << failures[2].error;

  const auto &ids = db().project_group().projects;
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(project_name(ids[1]), "Lib"); // the input keeps the project's own name
  EXPECT_EQ(state.active_project, ids[0]);
  const auto &configuration = db().project_data(ids[1]).configurations.at(0);
  EXPECT_EQ(configuration.name.view(), "Release");
  EXPECT_EQ(configuration.platform, env::Platform::Win32);
}

TEST_F(Workspace, AGroupWhoseProjectsAllFailLeavesNoActiveProject) {
  // A stale id from before the load, with no project behind it. It must be gone afterwards, even
  // though the load brings no project that could replace it.
  state.active_project = types::ProjectId::from_u32(7);
  auto loaded = load({fixture_url("AllFailed.groupproj")});
  // The load itself succeeds although each project in it failed.
  ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
  json answer = protocol::write(*loaded);
  // With no active project, the activeProject member is left out altogether, not written as null.
  EXPECT_EQ(answer["workspace"].dump(),
            R"({"projects":[{"kind":"projectGroup","uri":")" +
                fixture_url("AllFailed.groupproj").href() +
                R"(","name":"AllFailed","projects":[],"dependencies":[]}]})");
  EXPECT_EQ(loaded->failures.size(), 2u);
  EXPECT_TRUE(db().project_group().projects.empty());
  EXPECT_FALSE(state.active_project);
}

// Exactly one URI is accepted, so an empty list and a list of two get the same text. A file that
// is no project fails by type, and an untitled document fails at the step to a path.
TEST_F(Workspace, LoadRefusals) {
  struct Case {
    std::vector<whatwg_url::Url> uris;
    std::string error;
  } cases[] = {
      {{}, "Single project file is required."},
      {{fixture_url("App.dproj"), fixture_url("Lib/Lib.dproj")},
       "Single project file is required."},
      {{fixture_url("App.dpr")},
       "Unsupported project file type. '" + fixture_path("App.dpr") + "'"},
      {{url("untitled:x")}, "Failed to convert uri to file path. `untitled:x`"},
  };
  for (const auto &c : cases) {
    // Puts an entry into the cache on every pass, so that the emptiness checked below is the work
    // of this load and not left from an earlier one.
    ASSERT_TRUE(state.file_id_for_uri(fixture_url("App.dpr")).has_value());
    auto loaded = load(c.uris);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().display(), c.error);
    // Only for the wrong counts, where the load stops before it looks up a file. With one URI the
    // lookup may add an entry of its own.
    if (c.uris.size() != 1) {
      EXPECT_TRUE(state.uri_files.empty()); // emptied before the params were looked at
    }
  }
  // A list that is absent is refused like an empty one.
  EXPECT_FALSE(load_workspace(state, protocol::LoadWorkspaceParams{std::nullopt}).has_value());
  EXPECT_TRUE(state.uri_files.empty());
  // No refused load has left a project behind.
  EXPECT_TRUE(db().project_group().projects.empty());
}

TEST_F(Workspace, ASingleProjectIsActiveAndAnEditedProjectFileWins) {
  // The editor's text of App.dproj names another main source than the disk's.
  std::string edited =
      R"(<Project><PropertyGroup><MainSource>Edited.dpr</MainSource><AppType>Console</AppType>
      <Config>Release</Config></PropertyGroup></Project>)";
  // The buffer is opened before the load, so that the load finds the editor's text. The disk's
  // App.dproj gives App.dpr in the group test above; here Edited.dpr and Release can come only
  // from the buffer.
  did_open_text_document(
      state, *read_did_open_text_document_params(json{{"textDocument",
                                                       {{"uri", fixture_url("App.dproj").href()},
                                                        {"languageId", "xml"},
                                                        {"version", 1},
                                                        {"text", edited}}}}));
  auto loaded = load({fixture_url("App.dproj")});
  ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
  json answer = protocol::write(*loaded);
  // A project loaded alone stands in the list directly, without a group around it.
  EXPECT_EQ(answer["workspace"]["projects"][0]["kind"], "project");
  EXPECT_EQ(answer["workspace"]["projects"][0]["mainSource"], fixture_url("Edited.dpr").href());
  EXPECT_EQ(answer["workspace"]["projects"][0]["currentConfig"], "Release");
  EXPECT_EQ(answer["workspace"]["activeProject"]["uri"], fixture_url("App.dproj").href());
  // With nothing to report, failures is an empty array and not a missing member.
  EXPECT_EQ(answer["failures"], json::array());
  ASSERT_EQ(db().project_group().projects.size(), 1u);
  EXPECT_EQ(state.active_project, db().project_group().projects[0]);
}

// The name is what stands before the first point, folder included: "Lib/Lib.dproj" gives
// "Lib/Lib". Tests change single members of the result to build their special cases.
json project_json(std::string_view dproj, std::string main_source, std::string platform = "Win32") {
  return json{
      {"uri", fixture_url(dproj).href()}, {"name", std::string(dproj.substr(0, dproj.find('.')))},
      {"applicationType", "Application"}, {"frameworkType", "FMX"},
      {"mainSource", main_source},        {"configurations", {"Debug"}},
      {"platforms", {"Win32"}},           {"currentConfig", "Debug"},
      {"currentPlatform", platform}};
}

TEST_F(Workspace, OpenedGroupAndTheActiveProject) {
  auto sink = std::make_shared<TestLogSink>();
  set_log_sink(sink);
  // The platform is sent in lower case and still has to give Win64 below.
  json app = project_json("App.dproj", fixture_url("App.dpr").href(), "win64");
  // The group brings the text of an open editor along, so App.dpr must end up in open_files
  // without a didOpen of its own.
  app["mainSourceDocument"] = {{"uri", fixture_url("App.dpr").href()},
                               {"languageId", "pascal"},
                               {"version", 3},
                               {"text", "program App; begin end."}};
  // The name and platform here contradict currentConfig and currentPlatform on purpose. The
  // database is expected to hold Debug and Win64, so only the properties are taken from this
  // member.
  app["activeConfiguration"] = {
      {"name", "Ignored"}, {"platform", "Android64"}, {"properties", {{"DCC_Define", "IDE"}}}};
  // An untitled main source has no file path, so this project is left out and logged once, while
  // its neighbours in the list are opened.
  json lost = project_json("Lost.dproj", "untitled:x");
  json lib = project_json("Lib/Lib.dproj", fixture_url("Lib/Lib.dpk").href());
  json params{{"projectGroup",
               {{"uri", fixture_url("Work.groupproj").href()},
                {"name", "Work"},
                {"projects", {app, lost, lib}},
                {"dependencies", json::array()}}},
              {"activeProject", {{"uri", fixture_url("Lib/Lib.dproj").href()}}}};
  did_open_project_group(state, *protocol::read_did_open_project_group_params(params));
  set_log_sink(nullptr);

  // A copy, so the ids stay as they were through the calls further down. With the lost project
  // gone, the app is ids[0] and the library ids[1].
  const auto ids = db().project_group().projects;
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(sink->count_containing("Failed to add project."), 1u);
  EXPECT_EQ(state.active_project, ids[1]);
  const db::Project &first = db().project_data(ids[0]);
  EXPECT_EQ(first.framework_type, db::FrameworkType::Fmx);
  EXPECT_EQ(first.configurations.at(0).name.view(), "Debug");
  EXPECT_EQ(first.configurations.at(0).platform, env::Platform::Win64);
  // The property was sent as DCC_Define and is found as dcc_define, so keys are looked up without
  // regard to case.
  EXPECT_EQ(first.configurations.at(0).properties.at(std::string_view("dcc_define")).view(), "IDE");
  EXPECT_EQ(db().source_file_text(first.main_source), "program App; begin end.");
  EXPECT_TRUE(db().open_files().files.contains(first.main_source));

  // Sends the URI through the params reader, as a client's notification would come in.
  auto move_to = [&](std::string_view uri) {
    did_change_active_project(
        state, *protocol::read_did_change_active_project_params(json{{"project", {{"uri", uri}}}}));
  };
  move_to(fixture_url("App.dproj").href());
  EXPECT_EQ(state.active_project, ids[0]);
  // The main source belongs to the app, but does not select it. An unmatched URI clears the active
  // project instead of keeping the last one.
  move_to(fixture_url("App.dpr").href()); // only project files are compared
  EXPECT_FALSE(state.active_project);
  // This lookup also accepts a main source, so the same URI that did not move the active project
  // still finds the app.
  EXPECT_EQ(find_project_by_uri(state, fixture_url("App.dpr")), ids[0]);
}

// The active project is given as a path within the fixture folder and need not be among the
// projects passed in.
json group_params(json projects, std::string_view active) {
  return json{{"projectGroup",
               {{"uri", fixture_url("Work.groupproj").href()},
                {"name", "Work"},
                {"projects", std::move(projects)},
                {"dependencies", json::array()}}},
              {"activeProject", {{"uri", fixture_url(active).href()}}}};
}

// An empty mainSource means that the editor has none open. The name is then taken from the project
// file itself, which for App.dproj is App.dpr.
TEST_F(Workspace, AProjectWithoutMainSourceEditorTakesTheOneItsFileNames) {
  json app = project_json("App.dproj", "");
  json lib = project_json("Lib/Lib.dproj", fixture_url("Lib/Lib.dpk").href());
  open_group(group_params({app, lib}, "App.dproj"));
  const auto ids = db().project_group().projects;
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(state.active_project, ids[0]);
  // File ids are compared, not URIs, so the check does not depend on how the project file spells
  // the path.
  EXPECT_EQ(db().project_data(ids[0]).main_source, *state.file_id_for_uri(fixture_url("App.dpr")));

  // A project file that names nothing readable leaves that project out, not the group.
  auto sink = std::make_shared<TestLogSink>();
  set_log_sink(sink);
  // With no main source sent and no file on disk to name one, nothing is left to open. The library
  // beside it is still opened and becomes active, as asked.
  json missing = project_json("Missing.dproj", "");
  open_group(group_params({missing, lib}, "Lib/Lib.dproj"));
  set_log_sink(nullptr);
  // One project and not three: opening a group replaces the one before.
  ASSERT_EQ(db().project_group().projects.size(), 1u);
  EXPECT_TRUE(state.active_project);
  EXPECT_EQ(sink->count_containing("Failed to add project."), 1u);
}

// The two projects differ in platform, so the target shows which one is active: Win64 for the app,
// and Win32, the helper's default, for the library.
TEST_F(Workspace, TheActiveProjectsPlatformIsTheTarget) {
  json app = project_json("App.dproj", fixture_url("App.dpr").href(), "Win64");
  app["activeConfiguration"] = {
      {"name", "Debug"}, {"platform", "Win64"}, {"properties", {{"DCC_Define", "ONLY64;DEBUG"}}}};
  json lib = project_json("Lib/Lib.dproj", fixture_url("Lib/Lib.dpk").href());
  open_group(group_params({app, lib}, "App.dproj"));
  const auto ids = db().project_group().projects;
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(db().env_options().platform, env::Platform::Win64);
  {
    // The one property "ONLY64;DEBUG" is split at the semicolon into two defines, in the order
    // written. The copy lives only in this block and is gone before the change of project below
    // alters the options.
    auto defines = state.analysis().db().project_compiler_options(ids[0]).conditional_defines;
    ASSERT_EQ(defines.size(), 2u);
    EXPECT_EQ(defines[0].view(), "ONLY64");
  }
  // Moving the active project is enough to change the target; the group is not opened again.
  did_change_active_project(state,
                            *protocol::read_did_change_active_project_params(
                                json{{"project", {{"uri", fixture_url("Lib/Lib.dproj").href()}}}}));
  EXPECT_EQ(db().env_options().platform, env::Platform::Win32);
}

// The two buffers come in by different ways, one with the group and one by didOpen. Closing the
// group must drop both, so the unsaved text stops counting for either file.
TEST_F(Workspace, ClosingTheGroupDropsTheTextsOfItsBuffers) {
  json app = project_json("App.dproj", fixture_url("App.dpr").href());
  app["mainSourceDocument"] = {{"uri", fixture_url("App.dpr").href()},
                               {"languageId", "pascal"},
                               {"version", 3},
                               {"text", "program App; { unsaved } begin end."}};
  open_group(group_params({app}, "App.dproj"));
  did_open_text_document(state, *read_did_open_text_document_params(
                                    json{{"textDocument",
                                          {{"uri", fixture_url("Lib/LibUnit.pas").href()},
                                           {"languageId", "pascal"},
                                           {"version", 4},
                                           {"text", "unit LibUnit; { unsaved }"}}}}));
  // The ids are taken while the group is open, so that the same files can be looked at after it is
  // closed.
  const types::SourceFileId dpr = *state.file_id_for_uri(fixture_url("App.dpr"));
  const types::SourceFileId unit = *state.file_id_for_uri(fixture_url("Lib/LibUnit.pas"));
  ASSERT_EQ(db().open_files().files.size(), 2u);

  did_close_project_group(
      state, *protocol::read_did_close_project_group_params(
                 json{{"projectGroup", {{"uri", fixture_url("Work.groupproj").href()}}}}));
  EXPECT_TRUE(db().open_files().files.empty());
  // The text must be what a fresh read of the disk gives.
  EXPECT_EQ(db().source_file_text(dpr), db::read_source_file(db(), dpr));
  EXPECT_EQ(db().source_file_text(unit), db::read_source_file(db(), unit));
  // Guards the comparison above: the word stands only in the editor's text, so its absence shows
  // that the buffer is really gone.
  EXPECT_EQ(db().source_file_text(unit).find("unsaved"), std::string::npos);
}

// Goes through the router, not the operation, because the refusal happens while the params are
// read. The sender of a notification gets no answer, so the reason is shown with
// window/showMessage instead, where type 1 is an error.
TEST_F(Workspace, ARefusedGroupIsShownToTheUser) {
  Router router;
  register_core_methods(router, state.settings().capabilities);
  std::vector<lsp_transport::Notification> sent;
  // Stands in for the connection to the client and keeps what would be sent, in order.
  state.notify_client = [&](lsp_transport::Notification n) { sent.push_back(std::move(n)); };
  json lib = project_json("Lib/Lib.dproj", fixture_url("Lib/Lib.dpk").href());
  // A required member of one project is missing, which refuses the whole group. A project that
  // reads but cannot be opened is only left out.
  lib.erase("currentPlatform");
  router.handle_notification(state,
                             lsp_transport::Notification{"corvane/workspace/didOpenProjectGroup",
                                                         group_params({lib}, "Lib/Lib.dproj")});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "window/showMessage");
  EXPECT_EQ(
      sent[0].params.dump(),
      R"({"type":1,"message":"The project group was not opened: missing field `currentPlatform`"})");

  // Neovim's empty table for the empty map is no refusal.
  lib["currentPlatform"] = "Win32";
  lib["activeConfiguration"] = {
      {"name", "Debug"}, {"platform", "Win32"}, {"properties", json::array()}};
  router.handle_notification(state,
                             lsp_transport::Notification{"corvane/workspace/didOpenProjectGroup",
                                                         group_params({lib}, "Lib/Lib.dproj")});
  // Still the one message from the first attempt, so the second one was accepted without a word to
  // the user.
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(db().project_group().projects.size(), 1u);
}

} // namespace
