// `quillstone server` as a child process on two pipes, as a client process starts it, for
// the benchmarks that time requests through its standard streams.
//
//   ServerProcess server;            // QUILLSTONE_EXE server
//   if (server.pid < 0) ...          // could not start
//   lsp_transport::write_frame(server.in, body);
//   auto frames = lsp_transport::FrameReader::from_fd(server.out);
//
// The destructor closes both pipes and waits for the process, which ends at the end of
// its input.
#pragma once

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char **environ;

struct ServerProcess {
  pid_t pid = -1;
  int in = -1, out = -1; // our ends: we write `in`, read `out`

  ServerProcess() {
    signal(SIGPIPE, SIG_IGN); // a dead server is a write error, not the end of the benchmark
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from[1], 1);
    posix_spawn_file_actions_addclose(&actions, to[1]);
    posix_spawn_file_actions_addclose(&actions, from[0]);
    std::string exe = QUILLSTONE_EXE;
    char *argv[] = {exe.data(), const_cast<char *>("server"), nullptr};
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ) != 0)
      pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(to[0]);
    close(from[1]);
    in = to[1];
    out = from[0];
  }
  ~ServerProcess() {
    if (in >= 0)
      close(in);
    if (out >= 0)
      close(out);
    if (pid > 0)
      waitpid(pid, nullptr, 0);
  }
  ServerProcess(const ServerProcess &) = delete;
  ServerProcess &operator=(const ServerProcess &) = delete;
};
