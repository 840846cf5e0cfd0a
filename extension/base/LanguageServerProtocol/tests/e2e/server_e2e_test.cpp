// The language client against the real `quillstone server`, started as the extension
// starts it: the handshake, the sample's project group described from records, a
// structure request, an unknown method, a cancelled request, the end within its bound,
// and no environment value in either log. And a server mute on shutdown, ended in time.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client_fixture.h"
#include "corvane/jsonrpc/pipe_connection_factory.h"
#include "corvane/jsonrpc/server_process.h"
#include "corvane/threading/task_exceptions.h"
#include "language_server_protocol/client/server_launcher.h"
#include "language_server_protocol/messages/message_types.h"
#include "language_server_protocol/uri.h"

namespace language_server_protocol::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace language_server_protocol::messages;
using client::TLanguageClient;
using client::TLanguageServerLauncher;
using corvane::json::serialization::Field;
using corvane::json::serialization::Value;
using corvane::jsonrpc::EJsonRpcResponseError;
using corvane::jsonrpc::TPipeJsonRpcConnectionFactory;
using corvane::threading::EAggregateException;
using corvane::threading::TCancellationToken;
using corvane::threading::TCancellationTokenSource;

// A node of the outline that `quillStone/structure` answers, as far as these tests read it.
struct TStructureNode {
  std::string Name;
  std::string ElementId;
  // Starts as skUnknown, so an answer without a kind cannot pass for the class that the test
  // expects.
  TSymbolKind Kind = TSymbolKind::skUnknown;
  std::vector<TStructureNode> Children;
};
RecordFields DescribeJson(TStructureNode *) {
  return {Field("Name", &TStructureNode::Name), Field("ElementId", &TStructureNode::ElementId),
          Field("Kind", &TStructureNode::Kind), Field("Children", &TStructureNode::Children)};
}
// Ties the method name to its parameter and result types. The session test registers it on the
// connection before it sends the first such request.
struct TStructureRequest final
    : corvane::jsonrpc::TRequestType<TDocumentSymbolParams, std::vector<TStructureNode>> {
  std::string_view Method() const override { return "quillStone/structure"; }
};

// Searches depth first, each node before its children, and returns the first match: for A holding
// B, followed by a second B at the top, it returns the one inside A. The pointer leads into the
// given vector, so it is valid only while that vector lives unchanged. Null means that no node has
// the name.
const TStructureNode *FindNode(const std::vector<TStructureNode> &nodes, std::string_view name) {
  for (const TStructureNode &node : nodes) {
    if (node.Name == name)
      return &node;
    if (const TStructureNode *found = FindNode(node.Children, name))
      return found;
  }
  return nullptr;
}

// Reads the bytes as they are, without translating line ends. A file that cannot be opened gives
// an empty string, not an error.
std::string ReadAll(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::string kSecret = "qs-planted-secret-6161";

class RealServerTest : public ClientTest {
protected:
  RealServerTest() {
    // The process id and the test's name keep apart runs that share the temporary folder at the
    // same time.
    dir = fs::temp_directory_path() /
          ("qs_lsp_e2e_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  ~RealServerTest() override { fs::remove_all(dir); }

  TInitializeParams Params() {
    TInitializeParams params;
    params.ClientInfo = TClientInfo{"Quillstone - Tessaly", "6.2.0.1027"};
    // PATH may be unset, and building a string from the null that getenv then returns is
    // undefined, hence the fallback.
    const char *path = std::getenv("PATH");
    params.InitializationOptions.EnvironmentVariables = {{"PATH", path ? path : "/usr/bin"},
                                                         {"QS_SECRET", kSecret}};
    return params;
  }

  // The project file is taken to be the name plus ".dproj" in the sample folder, and main_source
  // is relative to the same folder. The one type fills both ProjectType and ApplicationType.
  static TProjectInfo SampleProject(const std::string &name, const std::string &main_source,
                                    const std::string &type) {
    fs::path sample = QS_SAMPLE_DIR;
    TProjectInfo project;
    project.Name = name;
    project.Uri = FilePathToUri((sample / (name + ".dproj")).string());
    project.Personality = "Delphi.Personality.12";
    project.ProjectType = type;
    project.ApplicationType = type;
    project.FrameworkType = "None";
    project.MainSource = FilePathToUri((sample / main_source).string());
    project.Configurations = {"Debug", "Release"};
    project.Platforms = {"Win32", "Win64"};
    project.CurrentConfig = "Debug";
    project.CurrentPlatform = "Win32";
    project.ActiveConfiguration = TBuildConfigurationInfo{"Debug", "Win32", {}};
    return project;
  }

  fs::path dir;
  TPipeJsonRpcConnectionFactory factory;
};

// One server process serves the whole test, so the steps build on each other: the project group is
// opened before the structure request, and the logs are judged after the process has ended.
TEST_F(RealServerTest, ASessionFromHandshakeToEnd) {
  fs::path log_file = dir / "server.log";
  TLanguageServerLauncher launcher(&factory);
  auto client = launcher.Launch(
      {QS_QUILLSTONE, "server", "-v", "--log-file", log_file.string(), "--log-level", "debug"});
  // This request type is defined by the test itself, so it is registered here, before listening
  // starts.
  client->Connection().RegisterProtocol(corvane::jsonrpc::MessageType<TStructureRequest>());
  client->StartListening();
  TInitializeResult result = client->Initialize(Params(), TCancellationToken());
  EXPECT_EQ(result.Capabilities.TextDocumentSync, TTextDocumentSyncKind::Full);
  client->Initialized();

  fs::path sample = QS_SAMPLE_DIR;
  TDidOpenProjectGroupParams group;
  group.ProjectGroup.Name = "Sample";
  group.ProjectGroup.Uri = FilePathToUri((sample / "Sample.groupproj").string());
  group.ProjectGroup.Projects = {SampleProject("AcmeCore", "AcmeCore.dpk", "Package"),
                                 SampleProject("SampleApp", "SampleApp.dpr", "Console")};
  // The active project is named by its URI, taken from the first entry, so AcmeCore is the active
  // one and the two URIs cannot drift apart.
  group.ActiveProject = TProjectIdentifier::Create(group.ProjectGroup.Projects[0].Uri);
  // Wait holds the test until the notification's task is done, so the structure request is issued
  // after it.
  client->Connection()
      .SendNotificationAsync(MessageType<TDidOpenProjectGroupNotification>(), Value::From(group))
      ->Wait();

  TDocumentSymbolParams shapes{TTextDocumentIdentifier::Create(
      FilePathToUri((sample / "Source" / "Acme.Geometry.Shapes.pas").string()))};
  auto nodes = client->Connection()
                   .SendRequestAsync<TDocumentSymbolParams, std::vector<TStructureNode>>(
                       corvane::jsonrpc::MessageType<TStructureRequest>(), shapes)
                   ->GetResult();
  // The class may lie at any depth of the outline, so the tree is searched instead of the top
  // level alone.
  const TStructureNode *shape = FindNode(nodes, "TShape");
  ASSERT_TRUE(shape) << "no TShape among " << nodes.size() << " nodes";
  EXPECT_EQ(shape->ElementId, "Acme.Geometry.Shapes.TShape");
  EXPECT_EQ(shape->Kind, TSymbolKind::skClass);

  // A method the server has no handler for.
  try {
    client->Connection()
        .SendRequestAsync<TTextDocumentPositionParams, std::vector<TLocationLink>>(
            MessageType<TBaseSymbolsRequestType>(),
            TTextDocumentPositionParams{shapes.TextDocument, TPosition::Create(30, 3)})
        ->GetResult();
    ADD_FAILURE() << "answered";
  } catch (const EAggregateException &e) {
    // The count is checked first because the first inner exception is used right after it.
    ASSERT_EQ(e.InnerExceptions().size(), 1u);
    try {
      std::rethrow_exception(e.InnerExceptions()[0]);
    } catch (const EJsonRpcResponseError &error) {
      EXPECT_EQ(error.ErrorCode(), -32601);
    }
  }

  // A request cancelled before it was written: written all the same, followed by one
  // cancellation notice; the server answers it either way.
  size_t notices_before = sink->count_containing("cancelRequest\",\"params\"");
  // The token is cancelled before the call, yet the call itself is expected to return a task; the
  // outcome is looked at through GetResult.
  auto cancelled = client->Connection().SendRequestAsync(
      corvane::jsonrpc::MessageType<TStructureRequest>(), Value::From(shapes),
      TCancellationTokenSource::AlwaysCancelled()->GetToken());
  // No failure is recorded when GetResult returns, because a plain result is accepted too. If it
  // throws, the inner exception has to be a cancellation.
  try {
    cancelled->GetResult();
  } catch (const EAggregateException &e) {
    EXPECT_TRUE(corvane::threading::IsCancellation(e.InnerExceptions()[0])) << e.ToString();
  }
  EXPECT_TRUE(corvane::jsonrpc::testing::Eventually(
      [&] { return sink->count_containing("cancelRequest\",\"params\"") > notices_before; }));
  // The poll above stops at the first notice. The pause gives a second one time to appear, so the
  // exact count afterwards can catch it.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(sink->count_containing("cancelRequest\",\"params\""), notices_before + 1);

  // Fetched before the shutdown so that the exit status can still be read once Exit has returned.
  auto process = client->Connection().Process();
  auto start = std::chrono::steady_clock::now();
  client->Shutdown();
  client->Exit();
  EXPECT_LT(MillisecondsSince(start), 1000);
  ASSERT_TRUE(process->Status());
  // Both numbers are zero: the server ended by itself with code 0 and no signal stopped it.
  EXPECT_EQ(*process->Status(), (kestrine::platform::ExitStatus{0, 0}));
  client.reset();

  // Read after the process has ended, so the server can add nothing more to the file.
  std::string server_log = ReadAll(log_file);
  // Also shows that the log was written and could be read; without that, the search for the secret
  // would succeed on an empty string.
  EXPECT_NE(server_log.find("Starting LSP Server"), std::string::npos) << server_log.substr(0, 400);
  EXPECT_EQ(server_log.find(kSecret), std::string::npos);
  EXPECT_GT(sink->count_containing("QS_SECRET"), 0u); // the handshake was logged, its values hidden
  EXPECT_EQ(sink->count_containing(kSecret), 0u);
}

TEST_F(RealServerTest, AServerMuteOnShutdownIsEndedWithinTheBound) {
  // Answers initialize and then reads and drops whatever comes.
  fs::path mute = dir / "mute-server";
  // The script takes the length from the first header line, drops the carriage return, skips the
  // blank line and swallows exactly that many bytes. Its fixed answer carries id "1" because
  // initialize is the client's first request. The body is plain ASCII, so its character count
  // equals the byte count that Content-Length needs. The temporary stream closes at the end of the
  // statement, before the file is started.
  std::ofstream(mute, std::ios::binary)
      << "#!/bin/bash\n"
         "IFS= read -r header\n"
         "length=${header#Content-Length: }; length=${length%$'\\r'}\n"
         "IFS= read -r blank\n"
         "head -c \"$length\" > /dev/null\n"
         "body='{\"jsonrpc\":\"2.0\",\"id\":\"1\",\"result\":{\"capabilities\":{"
         "\"textDocumentSync\":1}}}'\n"
         "printf 'Content-Length: %d\\r\\n\\r\\n%s' \"${#body}\" \"$body\"\n"
         "while IFS= read -r line; do :; done\n";
  // A newly written file has no execute permission, and without it the script could not be
  // started.
  fs::permissions(mute, fs::perms::owner_all);
  TLanguageServerLauncher launcher(&factory);
  auto client = launcher.Launch({mute.string()});
  client->StartListening();
  EXPECT_EQ(client->Initialize(Params(), TCancellationToken()).Capabilities.TextDocumentSync,
            TTextDocumentSyncKind::Full);
  client->Initialized();
  auto process = client->Connection().Process();
  auto start = std::chrono::steady_clock::now();
  client->Shutdown();
  int64_t waited = MillisecondsSince(start);
  // At least the full bound must pass, since the script never answers. The 2000 ms on top leave
  // time for ending the process.
  EXPECT_GE(waited, client::kShutdownTimeout.count());
  EXPECT_LT(waited, client::kShutdownTimeout.count() + 2000);
  ASSERT_TRUE(process->Status()) << "still running after the bound";
  // SIGKILL shows that the process was ended by force. Had the script merely seen its input close,
  // its loop would have finished and it would have exited without a signal.
  EXPECT_EQ(process->Status()->signal, SIGKILL);
  // The process is already gone, so Exit has nothing left to wait for and must come back soon.
  start = std::chrono::steady_clock::now();
  client->Exit();
  EXPECT_LT(MillisecondsSince(start), 2000);
}

} // namespace
} // namespace language_server_protocol::testing
