#include "kestrine/platform/default_application.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace kestrine::platform {

Result<void> open_with_default_application(std::string_view path) {
  std::string program(kOpenerProgram);
  std::string argument(path);
  std::vector<char*> argv{program.data(), argument.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int started = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0)
    return std::unexpected(Error::format("Failed to start {}", program).caused_by(Error(std::strerror(started))));

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return std::unexpected(Error::format("Failed to wait for {}", program).caused_by(Error(std::strerror(errno))));
  }
  if (WIFSIGNALED(status)) return fail("{} was ended by signal {}", program, WTERMSIG(status));
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    return fail("{} ended with exit status {}", program, WEXITSTATUS(status));
  return {};
}

} // namespace kestrine::platform
