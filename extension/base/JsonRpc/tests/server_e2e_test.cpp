// The client against the real `quillstone server`, started on two pipes as the extension
// starts it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "corvane/jsonrpc/connection.h"
#include "corvane/threading/task_exceptions.h"

extern char **environ;

namespace corvane::jsonrpc {
namespace {

struct TShutdownRequest final : TRequestType<TVoid, TVoid> {
  std::string_view Method() const override { return "shutdown"; }
};

// `quillstone server -v` with its standard input and output on pipes; standard error
// goes to /dev/null.
struct ServerProcess {
  pid_t pid = -1;
  int to_server = -1, from_server = -1;

  ServerProcess() {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = QS_QUILLSTONE;
    char *argv[] = {program.data(), const_cast<char *>("server"), const_cast<char *>("-v"),
                    nullptr};
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
      pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_server = in[1];
    from_server = out[0];
  }
  // The exit status once the server has ended.
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
  ~ServerProcess() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      Wait();
    }
  }
};

TEST(RealServer, ARequestBeforeInitializeIsAnsweredWithServerNotInitialized) {
  ServerProcess server;
  ASSERT_GT(server.pid, 0) << "cannot start " << QS_QUILLSTONE;
  TJsonRpcConnection connection(server.from_server, server.to_server);
  connection.RegisterProtocol(MessageType<TShutdownRequest>());
  connection.Start();
  auto task = connection.SendRequestAsync<TVoid, TVoid>(MessageType<TShutdownRequest>(), TVoid{});
  try {
    task->GetResult();
    ADD_FAILURE() << "the server answered shutdown before initialize";
  } catch (const threading::EAggregateException &e) {
    ASSERT_EQ(e.InnerExceptions().size(), 1u);
    try {
      std::rethrow_exception(e.InnerExceptions()[0]);
    } catch (const EJsonRpcResponseError &error) {
      EXPECT_EQ(error.ErrorCode(), -32002);
      EXPECT_FALSE(error.Message().empty());
    }
  }
  connection.Close(); // the server reads the end of its input and leaves
  int status = server.Wait();
  EXPECT_TRUE(WIFEXITED(status)) << status;
}

} // namespace
} // namespace corvane::jsonrpc
