/*
 * Finds the HTML Help compiler and runs it as a child process, passing its output on line by line
 * and turning its end into success, cancellation or an error with a reason. While it runs, a
 * reader thread drains the pipe and the calling thread wakes at short intervals to look at the
 * interrupt flag and the child. The two share a mutex-guarded flag for the end of reading and an
 * atomic one that tells the reader to stop. What the reader collects is used only after it has
 * been joined.
 */
#include "quillstone/render/chm/help_compiler.h"

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "kestrine/platform/child_process.h"
#include "support/log.h"
#include "support/path_join.h"
#include "quillstone/docgen/canceled.h"

namespace quillstone::render::chm {
namespace {

using kestrine::Error;
using kestrine::Result;
using kestrine::platform::ChildProcess;
using kestrine::platform::ChildSpec;
using kestrine::platform::ChildStream;
using kestrine::platform::ExitStatus;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kNotFoundText =
    "CHM Compiler (hhc.exe) not found.\n\n"
    "HTML Help Workshop is required to build CHM output. See:\n";

// How often the waiting thread looks at the interrupt flag and the child.
constexpr std::chrono::milliseconds kWatchInterval{20};

bool is_file(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Finds `word`, which must be in lower case, anywhere in the line: "error" also matches in
// "Errors: 2". Only ASCII letters are folded, so the locale plays no part.
bool contains_word(std::string_view line, std::string_view word) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i + word.size() <= line.size(); ++i) {
    size_t j = 0;
    while (j < word.size() && lower(line[i + j]) == word[j])
      ++j;
    if (j == word.size())
      return true;
  }
  return false;
}

// The line of the compiler's output that tells why it failed: the last one that speaks
// of a failure, else the last one that is not blank.
class FailureReason {
public:
  void see(std::string_view line) {
    if (line.find_first_not_of(" \t") == std::string_view::npos)
      return;
    last_.assign(line);
    // A later failure line replaces an earlier one. After "Error: cannot open a.htm" and then
    // "Done", text() still gives the first, because "Done" changes only `last_`.
    for (std::string_view word : {"error", "not found", "cannot", "can't", "unable"})
      if (contains_word(line, word)) {
        failure_.assign(line);
        break;
      }
  }
  const std::string &text() const { return failure_.empty() ? last_ : failure_; }

private:
  std::string failure_, last_;
};

// Cancellation is recognised in two forms, an end by SIGINT and the Control-C exit code, and
// neither is reported as a compiler failure. Without a signal the status must hold an exit code,
// which is read unchecked.
Result<void> judge(const ExitStatus &status, const std::string &reason) {
  if (status.signal == SIGINT)
    return std::unexpected(docgen::canceled());
  std::string outcome;
  if (status.signal != 0) {
    outcome = fmt::format("hhc.exe was ended by {}", status.describe());
  } else {
    // The code is cut to 32 bits and read as signed, so 0xFFFFFFFF compares and prints as -1.
    int32_t code = static_cast<int32_t>(static_cast<uint32_t>(*status.code));
    if (code == kHhcSuccess)
      return {};
    if (code == static_cast<int32_t>(kStatusControlCExit))
      return std::unexpected(docgen::canceled());
    outcome = fmt::format("hhc.exe exited with code {}", code);
  }
  if (reason.empty())
    return std::unexpected(Error(std::move(outcome)));
  return kestrine::fail("{} ({})", reason, outcome);
}

} // namespace

Result<std::string> hhc_path_from_registry(const kestrine::platform::Registry &registry) {
  auto key = registry.open_key(kestrine::platform::RegRoot::CurrentUser, kHelpWorkshopKey);
  if (!key)
    return std::unexpected(key.error());
  auto value = (*key)->query_value(kHelpWorkshopValue);
  if (!value)
    return std::unexpected(value.error());
  auto folder = kestrine::platform::read_string_value(*value);
  if (!folder)
    return std::unexpected(folder.error());
  return kestrine::join_in_root_style(*folder, "hhc.exe");
}

Result<std::string> with_hhc_not_found_context(Result<std::string> lookup) {
  if (lookup)
    return lookup;
  return std::unexpected(
      Error(std::string(kNotFoundText) + std::string(kHelpCompilerUrl)).caused_by(lookup.error()));
}

// The environment variable wins over the registry, and the registry over the bundled compiler.
// Only the bundled path is tested for existence here; the other two are returned as found.
Result<std::string> find_help_compiler(const std::optional<std::string> &tool_variable,
                                       const kestrine::platform::Registry &registry,
                                       std::string_view installation_root) {
  if (tool_variable)
    return *tool_variable;
  auto registered = hhc_path_from_registry(registry);
  if (registered || installation_root.empty())
    return with_hhc_not_found_context(std::move(registered));
  std::string bundled = kestrine::join_in_root_style(installation_root, kBundledCompiler);
  if (is_file(bundled))
    return bundled;
  // Both failures stay in the chain: the registry's error, caused by the missing bundled compiler,
  // all under the general not-found text.
  return with_hhc_not_found_context(std::unexpected(
      Error(registered.error())
          .caused_by(Error::format("the bundled compiler {} does not exist", bundled))));
}

// Blocks until the compiler has ended. `on_line` is called on the reader thread, not the caller's,
// so whatever it touches must allow for that.
Result<void> run_help_compiler(const std::string &compiler, const std::string &project_file,
                               const std::function<void(std::string_view)> &on_line,
                               const docgen::InterruptFlag *interrupt) {
  // With a process group of its own, the child can be signalled together with the processes it
  // starts.
  auto spawned = ChildProcess::spawn(ChildSpec{
      .program = compiler,
      .args = {project_file},
      .stdin_mode = ChildStream::Null,
      .stdout_mode = ChildStream::Pipe,
      .stderr_mode = ChildStream::Inherit,
      .own_process_group = true,
  });
  if (!spawned)
    return std::unexpected(spawned.error());
  ChildProcess &child = *spawned;
  int fd = child.stdout_fd();
  if (fd < 0)
    return kestrine::fail("Failed to open stdout of hhc.exe");

  // Guards `done`. `read` and `reason` need no lock, since this thread looks at them only after
  // the reader has been joined.
  std::mutex mutex;
  std::condition_variable reader_ended;
  bool done = false;
  std::atomic<bool> give_up{false};
  Result<void> read = {};
  bool canceled = false, killed = false;
  std::optional<ExitStatus> ended; // seen while the output was still read
  FailureReason reason;            // written by the reader only
  {
    // The jthread joins at the end of this block. The objects it uses are declared outside, so
    // they outlive its last notify, and `lock`, declared after it, is released before the join.
    std::jthread reader([&] {
      read = kestrine::platform::read_lines(
          fd,
          [&](std::string_view line) {
            reason.see(line);
            on_line(line);
          },
          &give_up);
      std::lock_guard lock(mutex);
      done = true;
      reader_ended.notify_one();
    });
    Clock::time_point since{};
    std::unique_lock lock(mutex);
    while (!done) {
      reader_ended.wait_for(lock, kWatchInterval);
      if (done)
        break;
      auto now = Clock::now();
      // `canceled` lets SIGTERM go out once, and `since` starts the grace period that the two
      // tests below measure.
      if (!canceled && docgen::interrupted(interrupt)) {
        canceled = true, since = now;
        kestrine::log::debug(kLogTarget, "ending hhc.exe (process group {})", child.pid());
        child.signal_group(SIGTERM);
      }
      // `since` is not moved here, so the pass that sends SIGKILL also sets `give_up` below: a
      // process that keeps the pipe open cannot hold the reader any longer.
      if (canceled && !killed && now - since > kTerminateGrace) {
        killed = true;
        child.signal_group(SIGKILL);
      }
      if (!canceled && !ended) {
        // The compiler ended but something it started still holds the pipe: its output
        // is read for a while longer, then left.
        auto status = child.try_wait();
        if (status && *status)
          ended = **status, since = now;
      }
      if ((ended || killed) && now - since > kTerminateGrace)
        give_up = true;
    }
  }
  // Only after the join, as the reader uses this descriptor until then.
  child.close_stdout();
  if (!read)
    kestrine::log::warn(kLogTarget, "{}", read.error().display_chain());

  // A status already collected by try_wait is used as it is, because a child can be reaped only
  // once.
  ExitStatus status;
  if (ended) {
    status = *ended;
  } else {
    auto waited = child.wait();
    if (!waited)
      return std::unexpected(waited.error());
    status = *waited;
  }
  // The user's cancellation outranks the status, even when the compiler managed to finish
  // successfully after SIGTERM.
  if (canceled)
    return std::unexpected(docgen::canceled());
  return judge(status, reason.text());
}

} // namespace quillstone::render::chm
