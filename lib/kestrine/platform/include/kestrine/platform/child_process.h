// Child processes: a program started with an argument vector (never through a shell),
// optionally in a process group of its own, with its standard output on a pipe that is
// read line by line, or with both standard input and output on pipes for a conversation.
//
//   auto child = ChildProcess::spawn({.program = "/opt/hhc/hhc", .args = {"/docs/Help.hhp"},
//                                     .stdout_mode = ChildStream::Pipe});
//   read_lines(child->stdout_fd(), [](std::string_view line) { show(line); });
//   child->wait() -> ExitStatus{.code = 1}     ("exit code 1")
//   child->wait() -> ExitStatus{.signal = 15}  ("signal 15 (Terminated)") after
//                                              child->signal_group(SIGTERM)
//
// The program path is used as given: no PATH search, no shell, no interpretation of any
// character of the arguments. A child may start in a folder and with an environment of
// its own, which leaves this process's folder and environment untouched (another thread
// may be reading them):
//
//   EnvPairs env = process_environment();   // then PATH changed in `env`
//   ChildProcess::spawn({.program = "x-terminal-emulator", .args = {...},
//                        .search_path = true, .working_folder = "/p",
//                        .environment = env});
//
// The child starts with every signal at its default action and an empty signal mask, and
// with no file descriptor of this process but the three standard streams, whatever
// another thread has open. A child in its own process group does not see the terminal's
// Ctrl-C; its parent ends it (and whatever it started) through `signal_group`.
//
// A child started with `die_with_parent` gets SIGKILL from the system when the thread that
// started it ends (the process's main thread lives as long as the process): a language
// server started by the IDE goes with the IDE, even when the IDE is killed.
//
//   auto server = ChildProcess::spawn({.program = quillstone, .args = {"server"},
//                                      .stdin_mode = ChildStream::Pipe,
//                                      .stdout_mode = ChildStream::Pipe,
//                                      .stderr_mode = ChildStream::Null,
//                                      .die_with_parent = true});
//   int to_server = server->take_stdin_fd(), from_server = server->take_stdout_fd();
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/platform/environment.h"
#include "support/error.h"

namespace kestrine::platform {

/// What a standard stream of the child is connected to.
enum class ChildStream : uint8_t {
  Inherit, ///< the same file as this process's stream
  Null,    ///< /dev/null
  Pipe,    ///< a pipe whose other end this process holds (standard input and output)
};

/// How to start a child.
struct ChildSpec {
  std::string program{};           ///< path of the program file, used as given (see `search_path`)
  std::vector<std::string> args{}; ///< the arguments after argv[0] (which is `program`)
  ChildStream stdin_mode = ChildStream::Inherit;
  ChildStream stdout_mode = ChildStream::Inherit;
  ChildStream stderr_mode = ChildStream::Inherit; ///< Inherit or Null
  bool own_process_group = true;                  ///< the child leads a new process group
  bool search_path = false;                       ///< a `program` without "/" is looked up on PATH
  /// The child gets SIGKILL when the calling thread ends, and does not start when this
  /// process is already gone. Start such a child from the process's main thread.
  bool die_with_parent = false;
  /// The folder the child starts in; empty: this process's current folder. A relative
  /// `program` path, and a relative folder of the searched PATH, are taken from it.
  std::string working_folder{};
  /// The child's whole environment (no entry may hold "=" in its name); none: this
  /// process's. With `search_path` the program is looked up on this environment's PATH.
  std::optional<EnvPairs> environment{};
};

/// How a child ended: an exit code, or the signal that ended it.
struct ExitStatus {
  std::optional<int> code; ///< 0..255 when the child exited
  int signal = 0;          ///< the ending signal, 0 when it exited

  /// "exit code 3" or "signal 9 (Killed)".
  std::string describe() const;
  friend bool operator==(const ExitStatus &, const ExitStatus &) = default;
};

/// A started child. Move-only. Dropping one that was not waited for kills its process
/// group (or the child alone) with SIGKILL and reaps it, so no child outlives its
/// handle unnoticed and none is left a zombie.
class ChildProcess {
public:
  /// Starts `spec.program`. Fails with "Failed to start <program>" caused by the
  /// system's error (a missing file, a file that is no program, no permission), or by
  /// "cannot enter the folder <working_folder>" and the system's error.
  static Result<ChildProcess> spawn(const ChildSpec &spec);

  ChildProcess(ChildProcess &&other) noexcept;
  ChildProcess &operator=(ChildProcess &&other) noexcept;
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  /// The read end of the output pipe (close-on-exec); -1 without a pipe or once closed.
  /// Owned by this handle until `close_stdout` or `take_stdout_fd`.
  int stdout_fd() const { return stdout_fd_; }
  /// The write end of the input pipe (close-on-exec); -1 without a pipe or once closed.
  int stdin_fd() const { return stdin_fd_; }
  /// Closes the read end of the output pipe; a child still writing gets EPIPE.
  void close_stdout();
  /// Closes the write end of the input pipe; the child reads the end of its input.
  void close_stdin();
  /// Hands the pipe end over: the caller owns it from now on; -1 when there is none.
  int take_stdout_fd();
  int take_stdin_fd();
  /// Sends `sig` to the child's process group (to the child alone when it has none).
  /// Does nothing once the child has been waited for; never fails.
  void signal_group(int sig) const;
  /// Blocks until the child ends (interrupted waits are resumed). Fails with "Failed to
  /// wait for <program>" caused by the system's error; a child that is no longer ours to
  /// wait for (reaped by the system) is then forgotten and never signalled again.
  Result<ExitStatus> wait();
  /// The status when the child has ended, none while it runs; does not block.
  Result<std::optional<ExitStatus>> try_wait();
  /// Waits up to `timeout` for the child to end: its status, or none when it still runs.
  /// Woken by the child's end, not by polling. The same failures as `wait`.
  Result<std::optional<ExitStatus>> wait_for(std::chrono::milliseconds timeout);

private:
  ChildProcess(std::string program, pid_t pid, int stdin_fd, int stdout_fd, bool group)
      : program_(std::move(program)), pid_(pid), stdin_fd_(stdin_fd), stdout_fd_(stdout_fd),
        group_(group) {}
  void release();
  std::unexpected<Error> wait_failed(int err);

  std::string program_; // for messages
  pid_t pid_ = -1;      // -1 once waited for (or moved from)
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  bool group_ = false; // the child leads its own process group
};

/// Size of one read of `read_lines`.
inline constexpr size_t kReadChunkBytes = 8192;
/// A line longer than this is passed on in pieces of this size.
inline constexpr size_t kMaxLineBytes = 64 * 1024;
/// How often `read_lines` looks at its stop flag while no output arrives.
inline constexpr int kStopPollMillis = 50;

/// Reads `fd` to the end of the stream and calls `on_line` once per line, in order, on
/// the calling thread. A line ends at "\n"; that "\n" and one "\r" just before it are
/// removed; a last line without "\n" is passed as it is; bytes that are not UTF-8 are
/// each replaced by U+FFFD, and reading goes on. Returns at the end of the stream; when
/// `stop` (may be null) is seen set, after passing what it has read; or with "Failed to
/// read the output of a child process" caused by the system's error when a read fails.
/// Does not close `fd`.
Result<void> read_lines(int fd, const std::function<void(std::string_view)> &on_line,
                        const std::atomic<bool> *stop = nullptr);

} // namespace kestrine::platform
