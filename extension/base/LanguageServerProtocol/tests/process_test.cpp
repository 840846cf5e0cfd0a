// Servers as child processes: what they inherit, a program that cannot start, the job
// that ends them with the factory, their death with the process that launched them, and
// clients that leave no process behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "client_fixture.h"
#include "corvane/jsonrpc/pipe_connection_factory.h"
#include "corvane/jsonrpc/server_process.h"
#include "golden_records.h"
#include "language_server_protocol/client/server_launcher.h"

extern char **environ;

namespace language_server_protocol::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using client::ELanguageServerNotResponding;
using client::TLanguageClient;
using client::TLanguageServerLauncher;
using corvane::jsonrpc::TPipeJsonRpcConnectionFactory;
using corvane::jsonrpc::TServerProcess;
using corvane::threading::TCancellationToken;

// Whether `pid` names a process that has not ended (a zombie has ended).
bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat)
    return false;
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

bool EndsWithin(pid_t pid, std::chrono::milliseconds bound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (Alive(pid)) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The children of every thread of this process, zombies included.
std::set<pid_t> Children() {
  std::set<pid_t> children;
  for (const auto &task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "children");
    pid_t pid;
    while (in >> pid)
      children.insert(pid);
  }
  return children;
}

std::string ReadLink(const fs::path &path) {
  std::error_code ec;
  return fs::read_symlink(path, ec).string();
}

class ServerProcessTest : public ClientTest {
protected:
  ServerProcessTest() {
    dir = fs::temp_directory_path() /
          ("qs_lsp_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  ~ServerProcessTest() override { fs::remove_all(dir); }

  // An executable bash script `name` with `body`.
  std::string Script(const std::string &name, const std::string &body) {
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << "#!/bin/bash\n" << body;
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  }
  // The first line of `file` once it has one.
  std::string FirstLine(const fs::path &file) {
    std::string line;
    corvane::jsonrpc::testing::Eventually([&] {
      std::ifstream in(file);
      return std::getline(in, line) && in.good();
    });
    return line;
  }

  fs::path dir;
};

TEST_F(ServerProcessTest, TheServerHoldsOnlyItsThreeStreams) {
  TPipeJsonRpcConnectionFactory factory;
  auto connection = factory.CreateConnection({"/bin/cat"});
  ASSERT_TRUE(connection->Process());
  fs::path fds = fs::path("/proc") / std::to_string(connection->Process()->Pid()) / "fd";
  // The program's loader opens its libraries for a moment as it starts; anything inherited
  // would stay open for good.
  std::set<std::string> open;
  bool only_three = corvane::jsonrpc::testing::Eventually([&] {
    open.clear();
    for (const auto &fd : fs::directory_iterator(fds))
      open.insert(fd.path().filename().string());
    return open == std::set<std::string>{"0", "1", "2"};
  });
  EXPECT_TRUE(only_three) << open.size() << " descriptors";
  EXPECT_EQ(ReadLink(fds / "0").rfind("pipe:", 0), 0u) << ReadLink(fds / "0");
  EXPECT_EQ(ReadLink(fds / "1").rfind("pipe:", 0), 0u) << ReadLink(fds / "1");
  EXPECT_EQ(ReadLink(fds / "2"), "/dev/null");
  EXPECT_NE(ReadLink(fds / "0"), ReadLink(fds / "1"));
}

// The server's command line is an argument vector: no shell reads it, nothing in it is
// quoted or split.
TEST_F(ServerProcessTest, TheArgumentVectorReachesTheServerUnchanged) {
  fs::path seen = dir / "seen";
  std::string server =
      Script("server", "printf '%s\\n' \"$@\" > " + seen.string() + "\nexec cat\n");
  std::vector<std::string> args = {
      "server", "-v", "--log-file", "/tmp/a b/\"q\" $(x);|&.log", "--log-level", "debug"};
  TPipeJsonRpcConnectionFactory factory;
  corvane::jsonrpc::TCommandLine command_line{server};
  command_line.insert(command_line.end(), args.begin(), args.end());
  auto connection = factory.CreateConnection(command_line);
  ASSERT_TRUE(corvane::jsonrpc::testing::Eventually([&] {
    std::ifstream in(seen);
    return std::count(std::istreambuf_iterator<char>(in), {}, '\n') == 6;
  }));
  std::ifstream in(seen);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  EXPECT_EQ(lines, args);
}

TEST_F(ServerProcessTest, AProgramThatCannotStartFailsAndLeavesNoChild) {
  TPipeJsonRpcConnectionFactory factory;
  TLanguageServerLauncher launcher(&factory);
  std::string missing = (dir / "quillstone").string();
  try {
    launcher.Launch({missing, "server", "-v"});
    ADD_FAILURE() << "no exception";
  } catch (const corvane::EOSError &e) {
    EXPECT_EQ(e.Message(), "Failed to start " + missing + ": No such file or directory");
  }
  EXPECT_TRUE(Children().empty());
  EXPECT_THROW(factory.CreateConnection({}), corvane::EArgumentException);
  try {
    TLanguageServerLauncher(nullptr).Launch({"/bin/cat"});
    ADD_FAILURE() << "no exception";
  } catch (const corvane::EAssertionFailed &e) {
    EXPECT_EQ(e.Message(), "TLanguageServerLauncher.Factory must not be nil.");
  }
}

TEST_F(ServerProcessTest, DestroyingTheFactoryEndsEveryServerAndWhatItStarted) {
  fs::path grandchild_file = dir / "grandchild";
  std::string server =
      Script("server", "sleep 600 &\necho $! > " + grandchild_file.string() + "\nexec cat\n");
  std::unique_ptr<corvane::jsonrpc::TJsonRpcConnection> first, second;
  pid_t first_pid, second_pid, grandchild;
  {
    TPipeJsonRpcConnectionFactory factory;
    first = factory.CreateConnection({server});
    grandchild = std::stoi(FirstLine(grandchild_file));
    second = factory.CreateConnection({"/bin/cat"});
    first_pid = first->Process()->Pid();
    second_pid = second->Process()->Pid();
    ASSERT_TRUE(Alive(first_pid) && Alive(second_pid) && Alive(grandchild));
  } // the connections still live; the job ends their servers
  EXPECT_TRUE(EndsWithin(first_pid, 5s));
  EXPECT_TRUE(EndsWithin(second_pid, 5s));
  EXPECT_TRUE(EndsWithin(grandchild, 5s));
  EXPECT_EQ(first->Process()->Status()->signal, SIGKILL);
}

// Run by the test below in a process of its own: launches a server, names it, waits.
TEST(LaunchingProcess, LaunchesAServerAndWaits) {
  const char *pid_file = std::getenv("CORVANE_LSP_SERVER_PID_FILE");
  if (!pid_file)
    GTEST_SKIP() << "run by KillingTheLaunchingProcessEndsItsServer";
  TPipeJsonRpcConnectionFactory factory;
  TLanguageServerLauncher launcher(&factory);
  auto client = launcher.Launch({"/bin/cat"});
  std::ofstream(pid_file) << client->Connection().Process()->Pid() << "\n";
  for (;;)
    ::pause(); // until killed
}

TEST_F(ServerProcessTest, KillingTheLaunchingProcessEndsItsServer) {
  fs::path pid_file = dir / "server.pid";
  // A new program image for the launching process, with the file named in its environment.
  std::string setting = "CORVANE_LSP_SERVER_PID_FILE=" + pid_file.string();
  std::vector<char *> env;
  for (char **e = environ; *e; ++e)
    env.push_back(*e);
  env.push_back(setting.data());
  env.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=LaunchingProcess.*";
  char *argv[] = {self.data(), filter.data(), nullptr};
  pid_t launcher = ::fork();
  ASSERT_GE(launcher, 0);
  if (launcher == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execve(self.c_str(), argv, env.data());
    ::_exit(127);
  }
  pid_t server = std::stoi(FirstLine(pid_file));
  ASSERT_TRUE(Alive(server));
  ::kill(launcher, SIGKILL);
  int status = 0;
  ::waitpid(launcher, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(EndsWithin(server, 5s)) << "the server outlived the process that launched it";
}

TEST_F(ServerProcessTest, TwentyLaunchesLeaveNoProcessBehind) {
  TPipeJsonRpcConnectionFactory factory;
  TLanguageServerLauncher launcher(&factory);
  std::vector<std::shared_ptr<TServerProcess>> servers;
  for (int i = 0; i < 20; ++i) {
    auto client = launcher.Launch({"/bin/cat"});
    client->StartListening();
    servers.push_back(client->Connection().Process());
  } // each client closes its pipes: the server reads the end of its input and exits
  std::set<pid_t> children = Children();
  for (const auto &server : servers) {
    ASSERT_TRUE(server->Status());
    EXPECT_EQ(server->Status()->code, 0) << "ended by the end of its input, not killed";
    EXPECT_FALSE(children.count(server->Pid())) << "not reaped: " << server->Pid();
  }
}

// The parent-death signal follows the thread that starts a child: a server started for a
// task is started on the main thread, and outlives the task's thread.
TEST_F(ServerProcessTest, AServerStartedForAnotherThreadOutlivesThatThread) {
  TPipeJsonRpcConnectionFactory factory;
  std::unique_ptr<corvane::jsonrpc::TJsonRpcConnection> connection; // outlives the task
  auto task = corvane::threading::TTask<>::Run(
      [&] { connection = factory.CreateConnection({"/bin/cat"}); });
  corvane::threading::WaitForTask(task, corvane::threading::INFINITE);
  ASSERT_TRUE(corvane::threading::ThreadRegistry::Instance().JoinAll(5s).empty());
  ASSERT_TRUE(connection);
  std::this_thread::sleep_for(100ms);
  auto status = connection->Process()->Status();
  EXPECT_FALSE(status) << status->describe();
}

TEST_F(ServerProcessTest, AServerThatDoesNotAnswerIsEndedAfterTheBound) {
  TPipeJsonRpcConnectionFactory factory;
  {
    TLanguageClient client(factory.CreateConnection({"/bin/sleep", "600"}), {.Initialize = 300ms});
    client.StartListening();
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.Initialize(InitializeParams(), TCancellationToken()),
                 ELanguageServerNotResponding);
    EXPECT_GE(MillisecondsSince(start), 300);
    auto status = client.Connection().Process()->Status();
    ASSERT_TRUE(status) << "not reaped";
    EXPECT_EQ(status->signal, SIGKILL);
  }
  {
    TLanguageClient client(factory.CreateConnection({"/bin/sleep", "600"}), {.Shutdown = 300ms});
    client.StartListening();
    auto start = std::chrono::steady_clock::now();
    client.Shutdown();
    EXPECT_GE(MillisecondsSince(start), 300);
    EXPECT_LT(MillisecondsSince(start), kPatienceMs);
    auto status = client.Connection().Process()->Status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->signal, SIGKILL);
    start = std::chrono::steady_clock::now();
    client.Exit(); // to a server that is gone
    EXPECT_LT(MillisecondsSince(start), 2000);
  }
  EXPECT_TRUE(Children().empty());
}

TEST_F(ServerProcessTest, AServerThatEndedAlreadyEndsTheWaitsAtOnce) {
  TPipeJsonRpcConnectionFactory factory;
  TLanguageServerLauncher launcher(&factory);
  auto client = launcher.Launch({"/bin/true"});
  client->StartListening();
  auto process = client->Connection().Process();
  ASSERT_TRUE(corvane::jsonrpc::testing::Eventually([&] { return process->Status().has_value(); }));
  auto start = std::chrono::steady_clock::now();
  client->Shutdown();
  client->Exit();
  EXPECT_LT(MillisecondsSince(start), 2000);
  EXPECT_EQ(process->Status()->code, 0);
}

} // namespace
} // namespace language_server_protocol::testing
