// `corvane/update/check` and `corvane/update/download` through `quillstone server`, started
// with an update settings file that points it at a loopback update service (host, test
// signing key, CA file). The program comes from QS_EXE.
#include <gtest/gtest.h>

#include <fstream>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "update_server_fixture.h"

// Runs the real program on two pipes and talks to it as an editor would, so framing, dispatch and
// the update requests are tested together. The fixture writes the settings file, starts the
// process and completes the handshake; each test then sends requests and waits for the answer by
// id. Incoming bytes gather in one buffer, from which whole frames are cut as they become
// complete. Teardown ends the conversation in the protocol's order and expects a clean exit
// status.
extern char **environ;

namespace {

using namespace quillstone::update::testing;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// The limit for one answer, counted from the moment the test starts waiting for it.
constexpr auto kAnswerWait = std::chrono::seconds(20);

/// `quillstone server` on two pipes, spoken to with Content-Length frames.
class ServerProcess {
public:
  ServerProcess(const std::string &exe, const fs::path &settings_file) {
    int in[2], out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child must not keep the parent's ends: holding the write end of its own standard input,
    // it would never see that input close.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    ::setenv("QUILLSTONE_UPDATE_SETTINGS", settings_file.c_str(), 1);
    std::vector<char *> argv{const_cast<char *>(exe.c_str()), const_cast<char *>("server"),
                             nullptr};
    // The child gets a copy of the environment as it is at this call, so the variable is set just
    // before and removed right after, and stays out of the test program itself.
    EXPECT_EQ(posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    ::unsetenv("QUILLSTONE_UPDATE_SETTINGS");
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // With the child's ends closed here, the child holds the only write end of its output, so its
    // exit shows up as end of file when reading.
    to_ = in[1];
    from_ = out[0];
  }
  ~ServerProcess() {
    if (to_ >= 0)
      ::close(to_);
    if (from_ >= 0)
      ::close(from_);
    // Reached with a live child only when a test did not wait for it. A child already waited for
    // is skipped, as its process id may belong to another process by then.
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  void send(const json &message) {
    std::string body = message.dump();
    std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // The frame has to go out in a single write; a shorter count fails the test.
    ASSERT_EQ(::write(to_, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  }
  void request(const json &id, std::string method, json params) {
    send(json{{"jsonrpc", "2.0"},
              {"id", id},
              {"method", std::move(method)},
              {"params", std::move(params)}});
  }
  void notify(std::string method, json params) {
    send(json{{"jsonrpc", "2.0"}, {"method", std::move(method)}, {"params", std::move(params)}});
  }

  /// The response of `id`; other messages (log notifications, requests) are passed over.
  json response(const json &id) {
    // Fixed once, so messages passed over on the way do not extend the wait.
    auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    while (true) {
      json m = next(deadline);
      if (m.is_null())
        return m;
      // A request from the server may carry the same id; having a method tells it from a response.
      if (m.contains("id") && m["id"] == id && !m.contains("method"))
        return m;
    }
  }

  int wait_exit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Tells the destructor that the child has been collected and must not be killed.
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

private:
  // Returns the next whole frame, or null on timeout, end of file or a read error. Bytes after the
  // frame stay buffered for the next call, since one read may bring several frames or part of one.
  json next(std::chrono::steady_clock::time_point deadline) {
    while (true) {
      auto header_end = buffer_.find("\r\n\r\n");
      if (header_end != std::string::npos) {
        size_t at = buffer_.find("Content-Length: ");
        // "Content-Length: " is 16 characters long. For a 42-byte body with the header at 0,
        // header_end is 18, the digits are the 2 characters from 16, and the frame is complete at
        // 18 + 4 + 42 = 64 bytes.
        size_t length = std::stoul(buffer_.substr(at + 16, header_end - at - 16));
        if (buffer_.size() >= header_end + 4 + length) {
          json m = json::parse(buffer_.substr(header_end + 4, length));
          buffer_.erase(0, header_end + 4 + length);
          return m;
        }
      }
      // Worked out anew after each read, so output arriving in small pieces cannot outlast the
      // deadline.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return nullptr;
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
        return nullptr;
      char chunk[65536];
      ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n <= 0)
        return nullptr;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool waited_ = false;
  std::string buffer_;
};

class UpdateSessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char *exe = std::getenv("QS_EXE");
    if (!exe)
      GTEST_SKIP() << "QS_EXE names no program";
    const auto &s = server.settings();
    json settings = json::object();
    settings["serviceUrl"] = s.service_url;
    settings["caFile"] = *s.extra_ca_file;
    settings["signingPublicKey"] = s.secrets.signing_public_key;
    // Has to be on disk before the process starts, because the process is given only its path.
    std::ofstream(dir.path() / "update.json") << settings.dump();
    process = std::make_unique<ServerProcess>(exe, dir.path() / "update.json");
    json init = json::object();
    init["processId"] = nullptr;
    init["capabilities"] = json::object();
    init["clientInfo"] = json{{"name", "Quillstone IDE"}, {"version", "6.1"}};
    process->request("1", "initialize", init);
    // The initialized notification may follow only once initialize has been answered.
    ASSERT_FALSE(process->response("1").is_null());
    process->notify("initialized", json::object());
  }
  void TearDown() override {
    // GoogleTest runs this after a skipped SetUp too, and then there is no process to end.
    if (!process)
      return;
    // Shutdown has to be answered before exit is sent; exit without it would end the server with
    // status 1.
    process->request("99", "shutdown", nullptr);
    process->response("99");
    process->notify("exit", nullptr);
    EXPECT_EQ(process->wait_exit(), 0);
  }

  json check(const std::string &id) {
    process->request(id, "corvane/update/check",
                     json{{"mode", 1}, {"autoDownload", false}, {"updatesDir", updates.string()}});
    return process->response(id);
  }
  json download(const std::string &id, const json &update) {
    process->request(id, "corvane/update/download",
                     json{{"updatesDir", updates.string()}, {"update", update}});
    return process->response(id);
  }

  UpdateServer &server = update_server();
  https_testing::TempDir dir;
  // Neither Local nor Updates is created by the fixture, so a check has to make both before it can
  // write the release notes.
  fs::path updates = dir.path() / "Local" / "Updates";
  std::unique_ptr<ServerProcess> process;
};

TEST_F(UpdateSessionTest, CheckAndDownloadAnswerThePaths) {
  server.set_answer(
      200, answer(signed_offer(release_for(server, "Setup.exe", "6.2.0.0", "# 6.2")), "null"));
  json c = check("2");
  ASSERT_TRUE(c.contains("result")) << c.dump();
  EXPECT_EQ(c["result"]["appName"], "Quillstone - Tessaly");
  EXPECT_EQ(c["result"]["releaseNotesHtmlPath"], (updates / "ReleaseNotes.html").string());
  EXPECT_TRUE(fs::exists(updates / "ReleaseNotes.html"));
  json offer = c["result"]["minorUpdate"];

  json d = download("3", offer);
  ASSERT_TRUE(d.contains("result")) << d.dump();
  EXPECT_EQ(d["result"]["verifiedInstallerPath"], (updates / "Setup.exe").string());

  // Differs from the accepted offer in its URL only, so the refusal comes from comparing it with
  // the last check.
  json other = offer;
  other["downloadUrl"] = server.url("/files/Other.exe");
  json refused = download("4", other);
  ASSERT_TRUE(refused.contains("error")) << refused.dump();
  EXPECT_EQ(refused["error"]["code"], -32603);
  EXPECT_EQ(refused["error"]["message"], "The update was not offered by the last update check");
}

TEST_F(UpdateSessionTest, CancelRequestStopsADownload) {
  ojson stalling = release_for(server, "Setup.exe");
  stalling["download_url"] = server.url("/stall");
  server.set_answer(200, answer(signed_offer(stalling), "null"));
  json c = check("2");
  ASSERT_TRUE(c.contains("result")) << c.dump();
  auto started = std::chrono::steady_clock::now();
  process->request("3", "corvane/update/download",
                   json{{"updatesDir", updates.string()}, {"update", c["result"]["minorUpdate"]}});
  // Sent without waiting for the download's answer, so the server must read on while that request
  // is open. The id is the string "3", the same JSON type as in the request.
  process->notify("$/cancelRequest", json{{"id", "3"}});
  // A cancelled request still gets its response, here an error.
  json d = process->response("3");
  ASSERT_TRUE(d.contains("error")) << d.dump();
  EXPECT_EQ(d["error"]["code"], -32800);
  EXPECT_EQ(d["error"]["message"], "Request canceled");
  // Well under the 20 seconds that response() would wait, so the cancel, not a timeout, ended the
  // download.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

} // namespace
