#include "kestrine/platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/unicode.h"

extern char **environ;

namespace kestrine::platform {
namespace {

Error system_error(int err) { return Error(std::strerror(err)); }

// Signals the child gets back at their default action: those a parent like ours catches
// or ignores (exec keeps ignored signals ignored).
constexpr int kDefaultSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGCHLD};

// The posix_spawn set-up objects, destroyed on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
};

void close_fd(int &fd) {
  if (fd >= 0)
    ::close(fd);
  fd = -1;
}

ExitStatus exit_status_of(int status) {
  if (WIFSIGNALED(status))
    return ExitStatus{std::nullopt, WTERMSIG(status)};
  return ExitStatus{WEXITSTATUS(status), 0};
}

// Passes complete lines of `pending` on and keeps the rest.
void pass_lines(std::string &pending, const std::function<void(std::string_view)> &on_line) {
  size_t start = 0;
  for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
    std::string_view line(pending.data() + start, nl - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    on_line(utf8_lossy(line));
  }
  pending.erase(0, start);
  while (pending.size() >= kMaxLineBytes) {
    on_line(utf8_lossy(std::string_view(pending).substr(0, kMaxLineBytes)));
    pending.erase(0, kMaxLineBytes);
  }
}

} // namespace

std::string ExitStatus::describe() const {
  if (code)
    return fmt::format("exit code {}", *code);
  const char *name = ::strsignal(signal);
  return fmt::format("signal {} ({})", signal, name ? name : "unknown");
}

Result<ChildProcess> ChildProcess::spawn(const ChildSpec &spec) {
  auto failed = [&](int err) {
    return std::unexpected(
        Error::format("Failed to start {}", spec.program).caused_by(system_error(err)));
  };
  if (spec.stdin_mode == ChildStream::Pipe || spec.stderr_mode == ChildStream::Pipe)
    return std::unexpected(Error::format("Failed to start {}", spec.program)
                               .caused_by(Error("only standard output can be a pipe")));

  int pipe_fds[2] = {-1, -1};
  if (spec.stdout_mode == ChildStream::Pipe && ::pipe2(pipe_fds, O_CLOEXEC) != 0)
    return failed(errno);

  SpawnSetup setup;
  if (spec.stdin_mode == ChildStream::Null)
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  if (spec.stdout_mode == ChildStream::Null)
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  if (spec.stdout_mode == ChildStream::Pipe)
    posix_spawn_file_actions_adddup2(&setup.actions, pipe_fds[1], 1);
  if (spec.stderr_mode == ChildStream::Null)
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  // Nothing of this process but the three streams reaches the child, whatever another
  // thread opened without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (spec.own_process_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&setup.attr, 0);
  }
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : kDefaultSignals)
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  posix_spawnattr_setflags(&setup.attr, flags);

  std::vector<std::string> words;
  words.reserve(spec.args.size() + 1);
  words.push_back(spec.program);
  words.insert(words.end(), spec.args.begin(), spec.args.end());
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  auto start = spec.search_path ? posix_spawnp : posix_spawn;
  int started =
      start(&pid, spec.program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  close_fd(pipe_fds[1]);
  if (started != 0) {
    close_fd(pipe_fds[0]);
    return failed(started);
  }
  return ChildProcess(spec.program, pid, pipe_fds[0], spec.own_process_group);
}

ChildProcess::ChildProcess(ChildProcess &&other) noexcept
    : program_(std::move(other.program_)), pid_(other.pid_), stdout_fd_(other.stdout_fd_),
      group_(other.group_) {
  other.pid_ = -1;
  other.stdout_fd_ = -1;
}

ChildProcess &ChildProcess::operator=(ChildProcess &&other) noexcept {
  if (this != &other) {
    release();
    program_ = std::move(other.program_);
    pid_ = other.pid_;
    stdout_fd_ = other.stdout_fd_;
    group_ = other.group_;
    other.pid_ = -1;
    other.stdout_fd_ = -1;
  }
  return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
  close_stdout();
  if (pid_ > 0) {
    signal_group(SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
}

void ChildProcess::close_stdout() { close_fd(stdout_fd_); }

void ChildProcess::signal_group(int sig) const {
  if (pid_ <= 0)
    return;
  // The group may outlive its leader; `kill` of a vanished group fails harmlessly.
  if (group_)
    ::kill(-pid_, sig);
  ::kill(pid_, sig);
}

Result<ExitStatus> ChildProcess::wait() {
  if (pid_ <= 0)
    return fail("Failed to wait for {}: it was already waited for", program_);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR)
      return std::unexpected(
          Error::format("Failed to wait for {}", program_).caused_by(system_error(errno)));
  }
  pid_ = -1;
  return exit_status_of(status);
}

Result<std::optional<ExitStatus>> ChildProcess::try_wait() {
  if (pid_ <= 0)
    return fail("Failed to wait for {}: it was already waited for", program_);
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(pid_, &status, WNOHANG)) < 0) {
    if (errno != EINTR)
      return std::unexpected(
          Error::format("Failed to wait for {}", program_).caused_by(system_error(errno)));
  }
  if (got == 0)
    return std::optional<ExitStatus>();
  pid_ = -1;
  return std::optional<ExitStatus>(exit_status_of(status));
}

Result<void> read_lines(int fd, const std::function<void(std::string_view)> &on_line,
                        const std::atomic<bool> *stop) {
  std::string pending;
  char buffer[kReadChunkBytes];
  auto finish = [&] {
    if (!pending.empty())
      on_line(utf8_lossy(pending));
  };
  for (;;) {
    if (stop) {
      if (stop->load(std::memory_order_acquire))
        break;
      pollfd p{fd, POLLIN, 0};
      int ready = ::poll(&p, 1, kStopPollMillis);
      if (ready < 0 && errno != EINTR) {
        finish();
        return std::unexpected(
            Error("Failed to read the output of a child process").caused_by(system_error(errno)));
      }
      if (ready <= 0)
        continue;
    }
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      int err = errno;
      finish();
      return std::unexpected(
          Error("Failed to read the output of a child process").caused_by(system_error(err)));
    }
    if (n == 0)
      break;
    pending.append(buffer, static_cast<size_t>(n));
    pass_lines(pending, on_line);
  }
  finish();
  return {};
}

} // namespace kestrine::platform
