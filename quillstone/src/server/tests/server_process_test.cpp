// `quillstone server` as a process fed from a file: every answer reaches standard output
// before the process ends, standard output holds frames only, and the exit status says
// whether the client ended the conversation properly.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lsp_transport/framing.h"

// Writes a whole client conversation to a file, spawns the executable with its three standard
// streams bound to files, and waits for it to end before reading what it wrote. The tests join
// frames into one input string, starting from the handshake where one is wanted, and pass it to
// the runner. They then judge the exit status, the parsed frames, the leftover text and the log
// together, which is why all four come back in one record.
extern char **environ;

namespace fs = std::filesystem;

namespace {

struct Run {
  // Stays -1 for a process that a signal ended, so a crash cannot pass for an exit status a test
  // expects.
  int status = -1;
  std::vector<nlohmann::json> frames;
  std::string stray; // bytes of standard output that are no frame
  std::string err;
};

std::string frame(const nlohmann::json &m) {
  // The header counts bytes, and size() of the dumped UTF-8 text is a byte count.
  std::string body = m.dump();
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

Run run_server(const std::string &input) {
  // The process id keeps test programs running side by side apart; runs within one program follow
  // each other, and each removes the folder at its end.
  fs::path dir = fs::temp_directory_path() / ("qs-server-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "in", std::ios::binary) << input;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, (dir / "in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::string exe = QUILLSTONE_EXE;
  char *argv[] = {exe.data(), const_cast<char *>("server"), const_cast<char *>("-v"), nullptr};
  pid_t pid;
  Run run;
  EXPECT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  int fd = open((dir / "out").c_str(), O_RDONLY);
  auto reader = lsp_transport::FrameReader::from_fd(fd);
  while (true) {
    // Three outcomes: an error carries the text that is no frame, an empty optional is the end of
    // the output, and otherwise there is a body to parse.
    auto body = reader.next();
    if (!body) {
      run.stray = body.error();
      break;
    }
    if (!*body)
      break;
    run.frames.push_back(nlohmann::json::parse(**body));
  }
  close(fd);
  std::stringstream err;
  err << std::ifstream(dir / "err").rdbuf();
  run.err = err.str();
  fs::remove_all(dir);
  return run;
}

std::string handshake() {
  return frame({{"jsonrpc", "2.0"},
                {"id", 0},
                {"method", "initialize"},
                {"params", {{"capabilities", nlohmann::json::object()}}}}) +
         frame(
             {{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", nlohmann::json::object()}});
}

TEST(ServerProcess, EveryAnswerIsWrittenBeforeTheProcessEnds) {
  constexpr int kRequests = 2000;
  std::string input = handshake();
  for (int i = 1; i <= kRequests; ++i)
    input += frame(
        {{"jsonrpc", "2.0"},
         {"id", i},
         {"method", "quillStone/structure"},
         {"params",
          {{"textDocument", {{"uri", "file:///tmp/Unit" + std::to_string(i % 7) + ".pas"}}}}}});
  input += frame({{"jsonrpc", "2.0"}, {"id", kRequests + 1}, {"method", "shutdown"}});
  input += frame({{"jsonrpc", "2.0"}, {"method", "exit"}});
  auto run = run_server(input);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.stray, "");
  // 2000 structure answers plus those to initialize and shutdown make 2002; initialized and exit
  // are notifications and get none.
  ASSERT_EQ(run.frames.size(), static_cast<size_t>(kRequests + 2));
  EXPECT_EQ(run.frames[1]["error"]["message"], "No active project.");
  EXPECT_EQ(run.frames.back()["id"], kRequests + 1);
  EXPECT_TRUE(run.frames.back()["result"].is_null());
  EXPECT_NE(run.err.find("Starting LSP Server..."), std::string::npos);
}

TEST(ServerProcess, ExitStatusTellsHowTheConversationEnded) {
  // Input that just stops after the handshake ends with 0, while input that stops before
  // initialize ends with 1. The oversized length is refused from its header alone, as no body
  // follows it.
  struct Case {
    std::string input;
    int status;
    std::string error_line; // on standard error; "" for none
  } cases[] = {
      {handshake() + frame({{"jsonrpc", "2.0"}, {"method", "exit"}}), 1,
       "Error: the client sent exit without shutdown\n"},
      {handshake(), 0, ""},
      {handshake() + "Content-Length: 99999999999\r\n\r\n", 1,
       "Error: Content-Length 99999999999 is over the limit of 67108864 bytes\n"},
      {"", 1, "Error: disconnected channel\n"},
  };
  for (const auto &c : cases) {
    auto run = run_server(c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.stray, "");
    if (!c.error_line.empty()) {
      // Only the end is compared, because -v lets log lines come before the error.
      EXPECT_TRUE(run.err.ends_with(c.error_line)) << run.err;
    } else {
      EXPECT_EQ(run.err.find("Error:"), std::string::npos) << run.err;
    }
  }
}

} // namespace
