#include "kestrine/platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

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

// The descriptors of one start; those still held at the end are closed.
struct OwnedFds {
  int in[2] = {-1, -1};  // the child reads in[0]; we keep in[1]
  int out[2] = {-1, -1}; // the child writes out[1]; we keep out[0]
  int null = -1;
  ~OwnedFds() {
    for (int *fd : {&in[0], &in[1], &out[0], &out[1], &null})
      if (*fd >= 0)
        ::close(*fd);
  }
};

// The search path the child's program is looked up on: the PATH of the child's own
// environment when it has one, else this process's; "/usr/bin:/bin" without a PATH.
std::string search_path_of(const ChildSpec &spec) {
  const char *path = nullptr;
  if (spec.environment) {
    for (const auto &[name, value] : *spec.environment)
      if (name == "PATH") {
        path = value.c_str();
        break;
      }
  } else {
    path = ::getenv("PATH");
  }
  return path && *path ? path : "/usr/bin:/bin";
}

// The first executable file `name` in a folder of `dirs` (":"-separated). A relative folder
// is the child's: it is tested from `working_folder` and returned as it is, for the child
// to run once it is in that folder.
std::optional<std::string> find_on_path(const std::string &name, std::string_view dirs,
                                        const std::string &working_folder) {
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = std::min(dirs.find(':', start), dirs.size());
    std::string dir(dirs.substr(start, end - start));
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    std::string tested = candidate.front() == '/' || working_folder.empty()
                             ? candidate
                             : working_folder + "/" + candidate;
    struct stat info {};
    if (::stat(tested.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(tested.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// posix_spawn of `path` with `streams` (-1: inherited) at 0, 1 and 2, in the working folder the
// ChildSpec names, with `envp`; the system's error or 0.
int spawn_posix(const ChildSpec &spec, const char *path, char *const argv[], char *const envp[],
                const int streams[3], pid_t &pid) {
  SpawnSetup setup;
  for (int target = 0; target < 3; ++target)
    if (streams[target] >= 0)
      posix_spawn_file_actions_adddup2(&setup.actions, streams[target], target);
  // Nothing of this process but the three streams reaches the child, whatever another
  // thread opened without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  if (!spec.working_folder.empty())
    posix_spawn_file_actions_addchdir_np(&setup.actions, spec.working_folder.c_str());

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

  return posix_spawn(&pid, path, &setup.actions, &setup.attr, argv, envp);
}

// Where the child keeps its copies of the descriptors it is given while it moves them.
constexpr int kHighFd = 10;
// The descriptor of the report pipe in the child from just before exec.
constexpr int kReportFd = 3;

// Closes every descriptor from `first` on.
void close_from(int first) {
  if (::close_range(static_cast<unsigned>(first), ~0U, 0) == 0)
    return;
  struct rlimit limit {};
  rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  if (last == RLIM_INFINITY || last > (1u << 20))
    last = 1u << 20;
  for (rlim_t fd = static_cast<rlim_t>(first); fd < last; ++fd)
    ::close(static_cast<int>(fd));
}

// Writes `err` on `report` and ends the child.
[[noreturn]] void report_and_exit(int report, int err) {
  [[maybe_unused]] ssize_t n = ::write(report, &err, sizeof err);
  ::_exit(127);
}

// The child's side of `fork_exec`; only async-signal-safe calls. Reports a failure as its
// errno on `report` and ends.
[[noreturn]] void exec_child(const char *path, char *const argv[], char *const envp[],
                             const int streams[3], const char *folder, bool group, pid_t parent,
                             int report) {
  // A signal this process catches must not run its handler here once the mask opens.
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP)
      continue;
    struct sigaction current {};
    if (::sigaction(sig, nullptr, &current) != 0)
      continue; // a number the C library keeps for itself
    bool listed = false;
    for (int s : kDefaultSignals)
      listed = listed || s == sig;
    if (listed || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)) {
      struct sigaction fallback {};
      fallback.sa_handler = SIG_DFL;
      ::sigaction(sig, &fallback, nullptr);
    }
  }
  if (group && ::setpgid(0, 0) != 0)
    report_and_exit(report, errno);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
    report_and_exit(report, errno);
  if (::getppid() != parent)
    ::_exit(127); // the parent ended before the signal was armed: nobody wants this child
  if (folder && ::chdir(folder) != 0)
    report_and_exit(report, errno);
  // Copies above the standard streams first, so no move overwrites a source.
  int sources[3];
  for (int i = 0; i < 3; ++i) {
    sources[i] = streams[i] >= 0 ? ::fcntl(streams[i], F_DUPFD_CLOEXEC, kHighFd) : -1;
    if (streams[i] >= 0 && sources[i] < 0)
      report_and_exit(report, errno);
  }
  report = ::fcntl(report, F_DUPFD_CLOEXEC, kHighFd);
  if (report < 0)
    ::_exit(127);
  for (int target = 0; target < 3; ++target)
    if (sources[target] >= 0 && ::dup2(sources[target], target) < 0)
      report_and_exit(report, errno);
  if (::dup3(report, kReportFd, O_CLOEXEC) < 0)
    report_and_exit(report, errno);
  report = kReportFd;
  close_from(kReportFd + 1);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(path, argv, envp);
  report_and_exit(report, errno);
}

// fork and exec for a child that dies with the calling thread (posix_spawn cannot set the
// parent-death signal). Returns once the child runs the program, or with the error that
// kept it from it (the child is then reaped); 0 on success.
int fork_exec(const char *path, char *const argv[], char *const envp[], const int streams[3],
              const char *folder, bool group, pid_t &pid) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0)
    return errno;
  // No handler of this process runs in the child before it resets them.
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t parent = ::getpid();
  pid = ::fork();
  if (pid == 0)
    exec_child(path, argv, envp, streams, folder, group, parent, report[1]);
  int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return fork_error;
  }
  int child_error = 0;
  ssize_t n;
  while ((n = ::read(report[0], &child_error, sizeof child_error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == 0)
    return 0; // closed by the exec
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
  return n == sizeof child_error && child_error != 0 ? child_error : ECHILD;
}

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
  if (spec.stderr_mode == ChildStream::Pipe)
    return std::unexpected(Error::format("Failed to start {}", spec.program)
                               .caused_by(Error("standard error cannot be a pipe")));
  // A folder the child cannot enter would fail its start with the same error as a
  // missing program; it is named instead.
  if (!spec.working_folder.empty()) {
    struct stat info {};
    int err = ::stat(spec.working_folder.c_str(), &info) != 0 ? errno
              : !S_ISDIR(info.st_mode)                        ? ENOTDIR
                                                              : 0;
    if (err == 0 && ::access(spec.working_folder.c_str(), X_OK) != 0)
      err = errno;
    if (err != 0)
      return std::unexpected(
          Error::format("Failed to start {}", spec.program)
              .caused_by(Error::format("cannot enter the folder {}", spec.working_folder)
                             .caused_by(system_error(err))));
  }

  // Every descriptor made here is close-on-exec; the child gets copies at 0, 1 and 2.
  OwnedFds fds;
  if (spec.stdin_mode == ChildStream::Pipe && ::pipe2(fds.in, O_CLOEXEC) != 0)
    return failed(errno);
  if (spec.stdout_mode == ChildStream::Pipe && ::pipe2(fds.out, O_CLOEXEC) != 0)
    return failed(errno);
  bool any_null = spec.stdin_mode == ChildStream::Null || spec.stdout_mode == ChildStream::Null ||
                  spec.stderr_mode == ChildStream::Null;
  if (any_null && (fds.null = ::open("/dev/null", O_RDWR | O_CLOEXEC)) < 0)
    return failed(errno);
  auto child_end = [&](ChildStream mode, int pipe_end) {
    return mode == ChildStream::Pipe ? pipe_end : mode == ChildStream::Null ? fds.null : -1;
  };
  const int streams[3] = {child_end(spec.stdin_mode, fds.in[0]),
                          child_end(spec.stdout_mode, fds.out[1]), child_end(spec.stderr_mode, -1)};

  std::vector<std::string> words;
  words.reserve(spec.args.size() + 1);
  words.push_back(spec.program);
  words.insert(words.end(), spec.args.begin(), spec.args.end());
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_entries;
  std::vector<char *> envp;
  if (spec.environment) {
    env_entries.reserve(spec.environment->size());
    for (const auto &[name, value] : *spec.environment)
      env_entries.push_back(name + "=" + value);
    for (std::string &entry : env_entries)
      envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
  char *const *child_env = spec.environment ? envp.data() : environ;

  // The program is looked up here, on the search path the child gets, so that neither
  // this process's PATH nor its folder decides what the child runs.
  std::string path = spec.program;
  if (spec.search_path && spec.program.find('/') == std::string::npos) {
    std::optional<std::string> found =
        find_on_path(spec.program, search_path_of(spec), spec.working_folder);
    if (!found)
      return failed(ENOENT);
    path = std::move(*found);
  }
  const char *folder = spec.working_folder.empty() ? nullptr : spec.working_folder.c_str();

  pid_t pid = -1;
  int err = spec.die_with_parent
                ? fork_exec(path.c_str(), argv.data(), child_env, streams, folder,
                            spec.own_process_group, pid)
                : spawn_posix(spec, path.c_str(), argv.data(), child_env, streams, pid);
  if (err != 0)
    return failed(err);
  int stdin_fd = std::exchange(fds.in[1], -1);
  int stdout_fd = std::exchange(fds.out[0], -1);
  return ChildProcess(spec.program, pid, stdin_fd, stdout_fd, spec.own_process_group);
}

ChildProcess::ChildProcess(ChildProcess &&other) noexcept
    : program_(std::move(other.program_)), pid_(std::exchange(other.pid_, -1)),
      stdin_fd_(std::exchange(other.stdin_fd_, -1)),
      stdout_fd_(std::exchange(other.stdout_fd_, -1)), group_(other.group_) {}

ChildProcess &ChildProcess::operator=(ChildProcess &&other) noexcept {
  if (this != &other) {
    release();
    program_ = std::move(other.program_);
    pid_ = std::exchange(other.pid_, -1);
    stdin_fd_ = std::exchange(other.stdin_fd_, -1);
    stdout_fd_ = std::exchange(other.stdout_fd_, -1);
    group_ = other.group_;
  }
  return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
  close_stdin();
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

void ChildProcess::close_stdin() { close_fd(stdin_fd_); }

int ChildProcess::take_stdout_fd() { return std::exchange(stdout_fd_, -1); }

int ChildProcess::take_stdin_fd() { return std::exchange(stdin_fd_, -1); }

void ChildProcess::signal_group(int sig) const {
  if (pid_ <= 0)
    return;
  // The group may outlive its leader; `kill` of a vanished group fails harmlessly.
  if (group_)
    ::kill(-pid_, sig);
  ::kill(pid_, sig);
}

std::unexpected<Error> ChildProcess::wait_failed(int err) {
  // ECHILD: the child is no longer ours to wait for (a SIGCHLD set to be ignored reaps it
  // at once); its number may soon name another process, which must never get our signals.
  if (err == ECHILD)
    pid_ = -1;
  return std::unexpected(
      Error::format("Failed to wait for {}", program_).caused_by(system_error(err)));
}

Result<ExitStatus> ChildProcess::wait() {
  if (pid_ <= 0)
    return fail("Failed to wait for {}: it was already waited for", program_);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR)
      return wait_failed(errno);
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
      return wait_failed(errno);
  }
  if (got == 0)
    return std::optional<ExitStatus>();
  pid_ = -1;
  return std::optional<ExitStatus>(exit_status_of(status));
}

Result<std::optional<ExitStatus>> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  // A pidfd becomes readable when the child ends; without one (an old kernel) the wait
  // looks again every few milliseconds.
  int pidfd = pid_ > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)) : -1;
  struct ClosePidfd {
    int fd;
    ~ClosePidfd() {
      if (fd >= 0)
        ::close(fd);
    }
  } close_pidfd{pidfd};
  for (;;) {
    auto status = try_wait();
    if (!status || *status)
      return status;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
      return std::optional<ExitStatus>();
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), INT32_MAX)));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(2)));
    }
  }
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
