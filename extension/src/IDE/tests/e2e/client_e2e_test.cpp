// The product client and the documentation provider against the real `quillstone server`,
// with the fake IDE describing real project groups: Spring4D as the IDE evaluates it, the
// sample, and a small Win64 project whose platform defines change its outline.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "corvane/jsonrpc/messages.h"
#include "corvane/jsonrpc/pipe_connection_factory.h"
#include "corvane/log/log.h"
#include "corvane/threading/task_exceptions.h"
#include "corvane/threading/thread_registry.h"
#include "fennick/testing/fake_ide.h"
#include "fennick/versions.h"
#include "group_tables.h"
#include "language_server_protocol/client/server_launcher.h"
#include "language_server_protocol/messages/message_types.h"
#include "language_server_protocol/uri.h"
#include "quillstone/client.h"
#include "quillstone/doc_provider.h"
#include "quillstone/workspace_host.h"
#include "fennick/workspace_sync.h"
#include "support/log.h"

namespace quillstone::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace language_server_protocol::messages;
using corvane::json::serialization::Value;
using corvane::jsonrpc::EJsonRpcResponseError;
using corvane::jsonrpc::MessageType;
using corvane::jsonrpc::TPipeJsonRpcConnectionFactory;
using corvane::threading::EAggregateException;
using corvane::threading::TCancellationToken;
using corvane::threading::TCancellationTokenSource;
using corvane::threading::TTaskStatus;
using fennick::testing::FakeIde;
using fennick::testing::ProjectGroupSpec;
using fennick::testing::ProjectSpec;
using language_server_protocol::FilePathToUri;
using language_server_protocol::TPosition;
using language_server_protocol::TProjectGroupInfo;
using language_server_protocol::TProjectIdentifier;
using language_server_protocol::client::TLanguageServerLauncher;

// Placed in the environment block given to the product. The first test then searches both logs for
// it, to prove that values of the environment are not written out.
const std::string kSecret = "qs-planted-secret-6666";
const fs::path kSpring = fs::path(QS_CORPUS_DIR) / "spring4d";

// Reads in binary mode, so CRLF line breaks survive and the text equals the bytes on disk. A file
// that cannot be opened gives an empty string.
std::string ReadAll(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The server's error inside a failed task: its code and message.
std::pair<int, std::string> ServerError(const std::function<void()> &wait) {
  // A failed task throws an aggregate, so the first inner exception is rethrown to reach its real
  // type. A JSON-RPC error gives its own code, another exception gives 0 with its text, and no
  // failure gives 0 with "no error".
  try {
    wait();
  } catch (const EAggregateException &e) {
    try {
      std::rethrow_exception(e.InnerExceptions().at(0));
    } catch (const EJsonRpcResponseError &error) {
      return {error.ErrorCode(), error.what()};
    } catch (const std::exception &other) {
      return {0, other.what()};
    }
  }
  return {0, "no error"};
}

// The task's result; a failure fails the test with the task's error.
template <class T> T Get(const std::shared_ptr<corvane::threading::ITask<T>> &task) {
  try {
    return task->GetResult();
  } catch (const EAggregateException &e) {
    // Records the failure but lets the test go on with an empty result, so callers that need a
    // value assert it first.
    ADD_FAILURE() << e.ToString();
    return T{};
  }
}

// The fake IDE's tables of a group on disk; a file that cannot be read fails the test.
ProjectGroupSpec Group(const fs::path &group_file) {
  std::vector<std::string> problems;
  ProjectGroupSpec spec = DescribeGroup(group_file.string(), problems);
  for (const std::string &problem : problems)
    ADD_FAILURE() << problem;
  return spec;
}

// Polls for about 5 s, 500 rounds of 10 ms, and lets one last call decide. The condition may be
// called again after it has held, so it must not have side effects.
bool Eventually(const std::function<bool()> &holds) {
  for (int i = 0; i < 500 && !holds(); ++i)
    std::this_thread::sleep_for(10ms);
  return holds();
}

// Starts the real server for a test and keeps its log and the client's log sink within reach. A
// test opens its group in the fake IDE, then calls StartServer, then AnnounceGroup, and ends with
// EndServer when it wants to read the server's log.
class ProductClientTest : public ::testing::Test {
protected:
  ProductClientTest() {
    // Tests count messages in this sink, so the level goes up to Trace; at a higher level the
    // traffic would be missing and the counts would say nothing.
    kestrine::set_log_sink(sink);
    corvane::log::SetLogLevel(corvane::log::TLogLevel::Trace);
    // Process id and test name keep the folders of tests running side by side apart.
    dir = fs::temp_directory_path() /
          ("qs_ide_e2e_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    const char *path = std::getenv("PATH");
    // The block holds just these two entries. PATH gets a fallback because a std::string cannot be
    // built from a null pointer.
    ide.environment_block = {{"PATH", path ? path : "/usr/bin"}, {"QS_SECRET", kSecret}};
  }
  ~ProductClientTest() override {
    // The provider holds a plain pointer to the client, so it has to go first. The threads are
    // joined after that and before the log sink is taken away.
    docs.reset();
    client.reset();
    EXPECT_TRUE(corvane::threading::ThreadRegistry::Instance().JoinAll(10s).empty());
    kestrine::set_log_sink(nullptr);
    // The log level is global to the process, so it is set back for the tests that follow.
    corvane::log::SetLogLevel(corvane::log::TLogLevel::Info);
    fs::remove_all(dir);
  }

  void StartServer() {
    auto launcher = std::make_shared<TLanguageServerLauncher>(&factory);
    // The server writes a log file of its own at debug level, in the test's folder, apart from
    // what the client logs to the sink.
    client = std::make_unique<TQuillstoneClient>(
        launcher, TCommandLine{QS_QUILLSTONE, "server", "-v", "--log-file", ServerLog().string(),
                               "--log-level", "debug"});
    // The parameters are read from the fake IDE at this moment, so its environment and group must
    // be set up before.
    client->Start(workspace::CreateInitializeParams(ide));
    docs = std::make_shared<TDocProvider>(client.get());
  }

  // Announces the fake IDE's open group as the workspace synchronisation does.
  void AnnounceGroup(std::function<void(TProjectGroupInfo &)> adjust = {}) {
    // Needs an open group, since the pointer is used without a test.
    fennick::host::ProjectGroup *group = ide.module_services()->project_group();
    TDidOpenProjectGroupParams params;
    params.ProjectGroup = workspace::CreateProjectGroupInfo(group);
    // Lets a test check or change the description after it was made and before it is sent.
    if (adjust)
      adjust(params.ProjectGroup);
    if (group->active_project())
      params.ActiveProject =
          TProjectIdentifier::Create(FilePathToUri(group->active_project()->file_name()));
    // Waiting here makes sure the notification has been sent before the test makes its first
    // request about a unit.
    client->LanguageClient()
        ->Connection()
        .SendNotificationAsync(MessageType<TDidOpenProjectGroupNotification>(), Value::From(params))
        ->Wait();
  }

  std::vector<TDocumentStructureNode> Structure(const fs::path &unit) {
    try {
      // A failure is recorded with the unit's name and gives an empty list, so the checks that
      // follow fail too but do not crash.
      return docs->GetStructure({FilePathToUri(unit.string())}, TCancellationToken())->GetResult();
    } catch (const EAggregateException &e) {
      ADD_FAILURE() << unit << ": " << e.ToString();
      return {};
    }
  }

  // Ends the server the client's way and answers its log.
  std::string EndServer() {
    // Same order as in the destructor. The log is read after the client is gone, so that what the
    // server wrote until its end is in it.
    docs.reset();
    client.reset();
    return ReadAll(ServerLog());
  }

  fs::path ServerLog() const { return dir / "server.log"; }

  std::shared_ptr<kestrine::TestLogSink> sink = std::make_shared<kestrine::TestLogSink>();
  FakeIde ide;
  fs::path dir;
  // The launcher keeps the address of this factory. It stands before the client so that it is
  // destroyed after it.
  TPipeJsonRpcConnectionFactory factory;
  std::unique_ptr<TQuillstoneClient> client;
  std::shared_ptr<IDocProvider> docs;
};

// Names of the top level alone, in the server's order; Contains below also looks into the
// children.
std::vector<std::string> Names(const std::vector<TDocumentStructureNode> &nodes) {
  std::vector<std::string> names;
  for (const TDocumentStructureNode &node : nodes)
    names.push_back(node.Name);
  return names;
}

// Searches depth first through the whole tree, so a nested type counts as found.
bool Contains(const std::vector<TDocumentStructureNode> &nodes, std::string_view name) {
  for (const TDocumentStructureNode &node : nodes)
    if (node.Name == name || Contains(node.Children, name))
      return true;
  return false;
}

TEST_F(ProductClientTest, Spring4DFromStructureToPage) {
  if (!fs::exists(kSpring))
    GTEST_SKIP() << "no corpus at " << kSpring;
  ide.open_project_group(Group(kSpring / "Packages" / "Delphi11" / "Spring4D.groupproj"));
  ASSERT_GE(ide.module_services()->project_group()->projects().size(), 2u);
  StartServer();
  AnnounceGroup();
  fs::path unit = kSpring / "Source" / "Base" / "Spring.ValueConverters.pas";
  std::string uri = FilePathToUri(unit.string());

  std::vector<TDocumentStructureNode> nodes = Structure(unit);
  std::vector<std::string> names = Names(nodes);
  // Guards the two index reads that follow.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "IValueConverter");
  EXPECT_EQ(names[1], "TValueConverter");

  // A position inside the declaration of ConvertTo. The answer names the method with its parameter
  // types, which is the form the load request below takes.
  TEnclosingElementResponse enclosing =
      Get(docs->GetEnclosingElement({{uri}, TPosition::Create(57, 15)}, TCancellationToken()));
  ASSERT_TRUE(enclosing.Element.has_value());
  EXPECT_EQ(enclosing.Element->ElementId,
            "Spring.ValueConverters.IValueConverter.ConvertTo(TValue,PTypeInfo)");
  EXPECT_LE(enclosing.Range.Start.Line, 57);

  // The server answers the load with null: the task completes all the same.
  fs::path page = dir / "page.html";
  // The members are given by position: the document, the element, three display settings and the
  // path of the page to write.
  TLoadDocumentationParams load{
      {uri}, enclosing.Element->ElementId, "preview", "normal", false, page.string()};
  auto loaded = docs->LoadDocumentation(load, TCancellationToken());
  try {
    loaded->Wait();
  } catch (const EAggregateException &e) {
    ADD_FAILURE() << e.ToString();
  }
  // The status is checked on its own, because a Wait that returns does not yet say how the null
  // answer was taken.
  EXPECT_EQ(loaded->GetStatus(), TTaskStatus::RanToCompletion)
      << (loaded->GetException() ? loaded->GetException()->ToString() : "");
  EXPECT_GT(fs::file_size(page), 0u);
  // The same request sent past the provider, with a list as its result type: here the null has to
  // be read as an empty list.
  auto locations = Get(client->LanguageClient()
                           ->Connection()
                           .SendRequestAsync<TLoadDocumentationParams, std::vector<TLocation>>(
                               MessageType<TLoadDocumentationRequest>(), load));
  EXPECT_TRUE(locations.empty());

  auto resolved = Get(docs->ResolveElement(
      {TVersionedTextDocumentIdentifier::Create(uri, 1), "Spring.ValueConverters.TNoSuchThing"},
      TCancellationToken()));
  // An unknown name is a normal answer without a location, not an error.
  EXPECT_FALSE(resolved.has_value());
  auto found = Get(docs->ResolveElement(
      {TVersionedTextDocumentIdentifier::Create(uri, 1), "Spring.ValueConverters.TValueConverter"},
      TCancellationToken()));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->Uri, uri);

  EXPECT_FALSE(Get(docs->GetDocCommentRanges({uri}, TCancellationToken())).empty());
  TScope one_document;
  one_document.Documents = {{uri}};
  auto checked = Get(docs->CheckDoc(one_document, TCancellationToken()));
  // The corpus file may have any number of findings; what matters is that those reported carry a
  // message.
  for (const TDocumentDiagnostics &document : checked)
    for (const auto &diagnostic : document.Diagnostics)
      EXPECT_FALSE(diagnostic.Message.empty());
  auto formatted = Get(docs->FormatDoc(one_document, {80}, TCancellationToken()));
  for (const auto &change : formatted.DocumentChanges)
    EXPECT_EQ(change.TextDocument.Uri, uri);

  // An empty scope is the server's invalid parameters.
  auto [code, message] =
      ServerError([&] { docs->CheckDoc(TScope{}, TCancellationToken())->GetResult(); });
  // -32602 is the code JSON-RPC reserves for invalid parameters. It must come through to the
  // caller together with the server's text.
  EXPECT_EQ(code, -32602);
  EXPECT_EQ(message, "Invalid params. data did not match any variant of untagged enum Scope");

  // A token cancelled before the request: nothing goes to the server.
  size_t notices = sink->count_containing("cancelRequest\",\"params\"");
  auto never_sent =
      docs->GetStructure({uri}, TCancellationTokenSource::AlwaysCancelled()->GetToken());
  try {
    never_sent->Wait();
  } catch (const EAggregateException &) {
  }
  EXPECT_EQ(never_sent->GetStatus(), TTaskStatus::Canceled);

  // Cancelled while pending (a check of every project, cancelled once it is written): one
  // cancellation notice; the task ends cancelled or answered.
  TScope projects;
  for (const auto &project :
       workspace::CreateProjectGroupInfo(ide.module_services()->project_group()).Projects)
    projects.Projects.push_back({project.Uri});
  // The slash is escaped in the logged JSON, so the pattern needs the backslash as well.
  size_t checks = sink->count_containing("quillStone\\/check");
  auto source = TCancellationTokenSource::Create();
  auto cancelled = docs->CheckDoc(projects, source->GetToken());
  // Without this wait the cancellation could come before the request is written, and the test
  // would repeat the case above.
  EXPECT_TRUE(Eventually([&] { return sink->count_containing("quillStone\\/check") > checks; }));
  source->Cancel();
  try {
    cancelled->Wait();
  } catch (const EAggregateException &e) {
    // The server may answer before the cancellation reaches it, so no exception is fine as well;
    // if there is one, it must be a cancellation.
    EXPECT_TRUE(corvane::threading::IsCancellation(e.InnerExceptions().at(0))) << e.ToString();
  }
  EXPECT_NE(cancelled->GetStatus(), TTaskStatus::Faulted);
  EXPECT_TRUE(
      Eventually([&] { return sink->count_containing("cancelRequest\",\"params\"") > notices; }));
  // Gives a second, unwanted notice time to show up before the exact count is taken.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(sink->count_containing("cancelRequest\",\"params\""), notices + 1);

  std::string log = EndServer();
  EXPECT_EQ(log.find("Failed to parse Delphi version string"), std::string::npos);
  EXPECT_EQ(log.find(kSecret), std::string::npos);
  // The variable's name has to appear, or the missing value would prove nothing: it shows that the
  // environment was logged and the value held back.
  EXPECT_GT(sink->count_containing("QS_SECRET"), 0u);
  EXPECT_EQ(sink->count_containing(kSecret), 0u);
}

TEST_F(ProductClientTest, AProjectWithoutMainSourceLeavesTheOthersWorking) {
  if (!fs::exists(kSpring))
    GTEST_SKIP() << "no corpus at " << kSpring;
  ProjectGroupSpec spec = Group(kSpring / "Packages" / "Delphi11" / "Spring4D.groupproj");
  // A copy of a real project with its main source taken away, placed at the front of the group so
  // that the server meets it before the valid ones.
  ProjectSpec orphan = spec.projects.back();
  orphan.file_name = (dir / "Orphan.dproj").string();
  orphan.main_source.clear();
  spec.projects.insert(spec.projects.begin(), orphan);
  // The insertion moved the others by one, so index 1 is the project that was first before.
  spec.active_project = 1;
  ide.open_project_group(spec);
  StartServer();
  // Confirms that the incomplete project is really sent, with an empty main source, and not
  // dropped on the client's side.
  AnnounceGroup([](TProjectGroupInfo &group) { EXPECT_EQ(group.Projects[0].MainSource, ""); });
  std::vector<TDocumentStructureNode> nodes =
      Structure(kSpring / "Source" / "Base" / "Spring.ValueConverters.pas");
  EXPECT_TRUE(Contains(nodes, "TValueConverter"));
  EndServer();
}

TEST_F(ProductClientTest, EveryVersionOfTheTableParsesOnTheServer) {
  StartServer();
  TLanguageClient *language = client->LanguageClient();
  // Walks the whole table and sends a further initialize request for each entry over the one
  // connection. GetResult throws if the server refuses one.
  for (size_t i = 0; i < fennick::versions::kIdeVersionCount; ++i) {
    std::string version = workspace::ToolchainVersion(
        fennick::versions::IdeVersionId(static_cast<fennick::versions::TIdeVersion>(i)));
    TInitializeParams params = workspace::CreateInitializeParams(ide);
    params.InitializationOptions.Toolchain->Version = version;
    language->Connection()
        .SendRequestAsync<TInitializeParams, TInitializeResult>(
            MessageType<TInitializeRequestType>(), params)
        ->GetResult();
  }
  std::string log = EndServer();
  // Read after the server has ended; a version it could not parse shows up in the log, not in the
  // answer to initialize.
  EXPECT_EQ(log.find("Failed to parse Delphi version string"), std::string::npos) << log;
}

// A package whose Win64 configuration defines a symbol that one of its types needs.
class Win64FixtureTest : public ProductClientTest {
protected:
  void SetUp() override {
    // The temporary stream closes at the end of the statement, so the file is complete when
    // ReadAll reads it below.
    std::ofstream(dir / "Fixture.dpk") << "package Fixture;\n\ncontains\n"
                                          "  Fixture.Shapes in 'Fixture.Shapes.pas';\n\nend.\n";
    std::ofstream(dir / "Fixture.Shapes.pas")
        << "unit Fixture.Shapes;\n\ninterface\n\ntype\n  TEverywhere = class\n  end;\n\n"
           "{$IFDEF QS_WIDE}\n  TOnlyWide = class\n  end;\n{$ENDIF}\n\nimplementation\n\nend.\n";
    ProjectSpec project;
    project.file_name = (dir / "Fixture.dproj").string();
    project.project_type = "Package";
    project.main_source = (dir / "Fixture.dpk").string();
    project.main_source_text = ReadAll(dir / "Fixture.dpk");
    // Debug builds on Base and replaces the defines for Win64. With Win64 active QS_WIDE is
    // defined and TOnlyWide belongs to the outline; with Win32 just RELEASE remains and the type
    // is compiled out.
    project.configurations = {
        {"Base", "", {{"DCC_Define", "RELEASE"}}, {}},
        {"Debug", "Base", {}, {{"Win64", {{"DCC_Define", "QS_WIDE;RELEASE"}}}}},
    };
    project.active_configuration = "Debug";
    group.file_name = (dir / "Fixture.groupproj").string();
    group.projects = {project};
  }

  ProjectGroupSpec group;
};

TEST_F(Win64FixtureTest, TheWin64DefinesTakeEffect) {
  struct Case {
    std::string platform;
    bool wide;
  } cases[] = {{"Win64", true}, {"Win32", false}};
  for (const Case &c : cases) {
    // The platform is set before the group is opened, and each case gets a server of its own, so
    // nothing from the Win64 run can reach the Win32 run.
    group.projects[0].active_platform = c.platform;
    ide.open_project_group(group);
    StartServer();
    // A version past 2^31 seconds, as a buffer stamped after 2038 gives.
    AnnounceGroup([](TProjectGroupInfo &info) {
      EXPECT_EQ(info.Projects[0].ActiveConfiguration->Platform, info.Projects[0].CurrentPlatform);
      // 3000000000 is more than 2147483647, the largest signed 32-bit value, so the version must
      // travel as a 64-bit number on both sides.
      info.Projects[0].MainSourceDocument->Version = int64_t{3000000000};
    });
    std::vector<TDocumentStructureNode> nodes = Structure(dir / "Fixture.Shapes.pas");
    // This type stands outside the conditional block and shows that the unit was parsed, so a
    // missing TOnlyWide cannot come from an empty answer.
    EXPECT_TRUE(Contains(nodes, "TEverywhere")) << c.platform;
    EXPECT_EQ(Contains(nodes, "TOnlyWide"), c.wide) << c.platform;
    EndServer();
  }
}

TEST_F(ProductClientTest, TheSampleGroupStartsAndAnswersItsStructure) {
  ide.open_project_group(Group(fs::path(QS_SAMPLE_DIR) / "Sample.groupproj"));
  StartServer();
  AnnounceGroup();
  std::vector<TDocumentStructureNode> nodes =
      Structure(fs::path(QS_SAMPLE_DIR) / "Source" / "Acme.Geometry.Shapes.pas");
  EXPECT_TRUE(Contains(nodes, "TShape"));
  EndServer();
}

// The text with the first `from` replaced by `to`.
std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  // A text that no longer contains the expected words fails the test here. The guard below is
  // needed because replacing at npos would throw.
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// The workspace synchronisation against the real server: what it answers follows the
// buffer the user sees, not the file on disk.
class WorkspaceSyncE2ETest : public ProductClientTest {
protected:
  // Runs before the base destructor, which ends the client, because the synchronisation works on
  // that client's language client.
  ~WorkspaceSyncE2ETest() override { sync.reset(); }
  void StartSync() {
    // StartServer has to come first, since the language client is dereferenced here.
    sync = std::make_unique<fennick::workspace_sync::TWorkspaceSync>(
        *client->LanguageClient(), workspace::WorkspaceDescriber());
    registration = sync->Start();
  }
  std::unique_ptr<fennick::workspace_sync::TWorkspaceSync> sync;
  fennick::host::DisposableRef registration;
};

TEST_F(WorkspaceSyncE2ETest, Spring4DAnswersFollowTheBuffer) {
  if (!fs::exists(kSpring))
    GTEST_SKIP() << "no corpus at " << kSpring;
  fs::path group_file = kSpring / "Packages" / "Delphi11" / "Spring4D.groupproj";
  ide.open_project_group(Group(group_file));
  StartServer();
  StartSync();
  fs::path unit = kSpring / "Source" / "Base" / "Spring.ValueConverters.pas";
  const std::string disk = ReadAll(unit);
  auto *buffer = ide.open_file(unit.string(), disk);

  // Renamed and asked at once: the change is flushed before the request.
  buffer->type_text(Replaced(disk, "TValueConverter = class", "TRenamedConverter = class"));
  // No time passes between typing and asking, so the timer cannot have sent the change.
  EXPECT_TRUE(Contains(Structure(unit), "TRenamedConverter"));

  // Renamed again and left alone for 2 s: the timer sends it.
  buffer->type_text(Replaced(disk, "TValueConverter = class", "TQuietConverter = class"));
  // Counted before the clock moves and compared before the next request, because a request flushes
  // pending changes itself and would hide a timer that did not fire.
  size_t changes = sink->count_containing("textDocument\\/didChange");
  ide.advance(2000);
  EXPECT_GT(sink->count_containing("textDocument\\/didChange"), changes);
  EXPECT_TRUE(Contains(Structure(unit), "TQuietConverter"));

  // The group closes, the unit stays open and is edited, the group opens again: the
  // server answers from the buffer.
  ide.close_project_group();
  // Each rename starts again from the text on disk, so the buffer holds one new name at a time.
  // This one is made while no group is open.
  buffer->type_text(Replaced(disk, "TValueConverter = class", "TReopenedConverter = class"));
  ide.advance(2000);
  ide.open_project_group(Group(group_file));
  std::vector<TDocumentStructureNode> nodes = Structure(unit);
  EXPECT_TRUE(Contains(nodes, "TReopenedConverter"));
  // The old name is still in the file on disk; finding it would mean the server had read the file
  // instead of the buffer.
  EXPECT_FALSE(Contains(nodes, "TValueConverter"));
  // Confirms that the edits stayed in the buffer, so the answers above cannot have come from a
  // changed file.
  EXPECT_EQ(ReadAll(unit), disk);
  // The synchronisation goes before EndServer destroys the client it uses.
  sync.reset();
  EndServer();
}

TEST_F(WorkspaceSyncE2ETest, TheSampleFollowsABufferWithCrLfLines) {
  ide.open_project_group(Group(fs::path(QS_SAMPLE_DIR) / "Sample.groupproj"));
  StartServer();
  StartSync();
  fs::path unit = fs::path(QS_SAMPLE_DIR) / "Source" / "Acme.Geometry.Shapes.pas";
  const std::string disk = ReadAll(unit);
  // The test is about CRLF, so it stops if the sample was checked out with other line ends.
  ASSERT_NE(disk.find("\r\n"), std::string::npos);
  auto *buffer = ide.open_file(unit.string(), disk);
  buffer->type_text(Replaced(disk, "TCircle = class(TShape)", "TRound = class(TShape)"));
  std::vector<TDocumentStructureNode> nodes = Structure(unit);
  EXPECT_TRUE(Contains(nodes, "TRound"));
  // The class was renamed in the buffer alone, so the old name may no longer be reported.
  EXPECT_FALSE(Contains(nodes, "TCircle"));
  sync.reset();
  EndServer();
}

TEST_F(ProductClientTest, AFailedStartRaisesAndLeavesNoServer) {
  auto launcher = std::make_shared<TLanguageServerLauncher>(&factory);
  // The path lies in the test's own empty folder, so the program cannot exist and starting it must
  // fail.
  TQuillstoneClient missing(launcher, TCommandLine{(dir / "no-such-server").string()});
  EXPECT_ANY_THROW(missing.Start(workspace::CreateInitializeParams(ide)));
  // After the exception no language client may be left behind, since the provider below relies on
  // that to see that nothing is running.
  EXPECT_EQ(missing.LanguageClient(), nullptr);

  TDocProvider unstarted(&missing);
  // The call itself does not throw: the error arrives through the task, so callers handle it the
  // same way as a failure reported by the server.
  auto task = unstarted.GetStructure({"file:///p/U.pas"}, TCancellationToken());
  try {
    task->GetResult();
    // Reached only if the task gave a result, which would be wrong without a server.
    ADD_FAILURE() << "answered";
  } catch (const EAggregateException &e) {
    EXPECT_EQ(e.ToString().find("The server is not started.") != std::string::npos, true)
        << e.ToString();
  }
  EXPECT_EQ(task->GetStatus(), TTaskStatus::Faulted);
}

} // namespace
} // namespace quillstone::testing
