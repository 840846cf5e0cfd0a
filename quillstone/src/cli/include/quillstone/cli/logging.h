// Where the program's log events go: the console, a log file, both or nowhere.
//
//   quillstone build -q                    -> warnings and errors on stderr
//   quillstone server -v --log-file s.log --log-level debug
//                                          -> info and up on stderr, debug and up in s.log
//
// `init_logging` runs once, before the subcommand; it installs one process-wide sink
// that hands each event to both outputs, each with its own filter. The query engine's
// and the template engine's events are silenced in both; the standard-stream transport's
// message tracing in the file only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/error.h"
#include "support/log.h"
#include "quillstone/cli/args.h"
#include "quillstone/cli/log_filter.h"

namespace file_writer {
class NonBlockingFileWriter;
}

namespace quillstone::cli {

using file_writer::NonBlockingFileWriter;

/// Targets silenced by the filters.
inline constexpr std::string_view kQueryEngineTarget = "kestrine_incr";
inline constexpr std::string_view kHandlebarsTarget = "handlebars";
inline constexpr std::string_view kStdioTransportTarget = "lsp_transport::stdio";

/// The console level of a command: none means no console output at all.
std::optional<LogLevel> console_level(const Args &args);
/// The command's logging options (`build`, `check`, `server`), or null.
const LogOptions *log_options(const Args &args);

/// The directives of each output's filter.
std::vector<std::string> console_directives(LogLevel level);
std::vector<std::string> file_directives(LogLevel level);

/// The process-wide sink: an optional console output and an optional file output.
class LogSubscriber final : public kestrine::LogSink {
public:
  struct Console {
    LogFilter filter;
    bool color = false;
    int fd = 2; // standard error
  };
  struct File {
    LogFilter filter;
    std::shared_ptr<NonBlockingFileWriter> writer;
  };
  LogSubscriber(std::optional<Console> console, std::optional<File> file);

  kestrine::Level max_level() const override;
  bool enabled(kestrine::Level level, std::string_view target) const override;
  void write(const kestrine::LogEvent &event) override;
  /// Waits (briefly) until the queued file lines are written.
  void flush() override;

private:
  std::optional<Console> console_;
  std::optional<File> file_;
};

/// Owns the file output; releasing it writes what is queued and stops the worker.
class LogGuard {
public:
  explicit LogGuard(std::shared_ptr<NonBlockingFileWriter> writer) : writer_(std::move(writer)) {}
  LogGuard(LogGuard &&) = default;
  LogGuard &operator=(LogGuard &&) = default;
  ~LogGuard() { release(); }

  /// Stops the file output: at most 100 ms to queue the stop request (else a message on
  /// standard error), then at most 1 s for the worker to confirm. Idempotent.
  void release();

private:
  std::shared_ptr<NonBlockingFileWriter> writer_;
};

/// Builds the outputs for `args` and installs the subscriber. Gives the guard when a log
/// file is written. Fails, before any subcommand runs, with "initializing rolling file
/// appender failed: ..." when the log folder or file cannot be created.
kestrine::Result<std::optional<LogGuard>> init_logging(const Args &args);

} // namespace quillstone::cli
