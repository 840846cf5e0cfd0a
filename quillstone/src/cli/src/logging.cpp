/*
 * Sets up logging from the parsed command line and routes each event to the console, a log file or
 * both. init_logging derives a level and directives for each destination, builds a LogSubscriber
 * from them and installs it as the log sink. The subscriber filters per destination: console lines
 * are written directly, file lines are handed to a non-blocking writer. The LogGuard returned for
 * a log file shares that writer and stops it when released.
 */
#include "quillstone/cli/logging.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <fmt/format.h>

#include "kestrine/platform/windows_path.h"
#include "support/write_all.h"
#include "file_writer/non_blocking_file_writer.h"
#include "quillstone/cli/log_line.h"
#include "quillstone/cli/terminal.h"
#include "kestrine/platform/path_text.h"

namespace quillstone::cli {
namespace {

using kestrine::Level;

// Quiet wins over verbose and still logs warnings; with neither flag the empty result means no
// console logging at all, not even of errors.
std::optional<Level> level_for(bool quiet, uint8_t verbose) {
  if (quiet)
    return Level::Warn;
  switch (verbose) {
  case 0: return std::nullopt;
  case 1: return Level::Info;
  case 2: return Level::Debug;
  default: return Level::Trace;
  }
}

// -1 stands for no level, so max_level can compare a destination that wants nothing using plain
// integers.
int rank(std::optional<Level> l) { return l ? static_cast<int>(*l) : -1; }

// The time of day of now; the text is kept per thread for the second it names.
const std::string &time_of_day_now() {
  // The conversion to local time runs again only when the second changes; thread_local keeps
  // threads from sharing the string, so no lock is needed.
  thread_local std::time_t cached_second = -1;
  thread_local std::string cached_text;
  std::time_t now = std::time(nullptr);
  if (now != cached_second) {
    cached_text = local_time_of_day(now);
    cached_second = now;
  }
  return cached_text;
}

} // namespace

std::optional<LogLevel> console_level(const Args &args) {
  struct Visitor {
    std::optional<Level> operator()(const BuildCmd &c) const {
      return level_for(c.quiet, c.verbose);
    }
    std::optional<Level> operator()(const CheckCmd &c) const {
      return level_for(c.quiet, c.verbose);
    }
    std::optional<Level> operator()(const ServerCmd &c) const {
      return level_for(false, c.verbose);
    }
    std::optional<Level> operator()(const OpenCmd &) const { return std::nullopt; }
  };
  return std::visit(Visitor{}, args.command);
}

const LogOptions *log_options(const Args &args) {
  struct Visitor {
    const std::optional<LogOptions> *operator()(const BuildCmd &c) const { return &c.log; }
    const std::optional<LogOptions> *operator()(const CheckCmd &c) const { return &c.log; }
    const std::optional<LogOptions> *operator()(const ServerCmd &c) const { return &c.log; }
    const std::optional<LogOptions> *operator()(const OpenCmd &) const { return nullptr; }
  };
  const std::optional<LogOptions> *log = std::visit(Visitor{}, args.command);
  // Null both for a command without log options and for one where none were given; otherwise the
  // pointer leads into `args`, which must outlive it.
  return log && *log ? &**log : nullptr;
}

std::vector<std::string> console_directives(LogLevel level) {
  // A matching target directive beats the default level in LogFilter, so these two targets stay
  // silent even at trace.
  return {std::string(kestrine::level_name(level)), fmt::format("{}=off", kQueryEngineTarget),
          fmt::format("{}=off", kHandlebarsTarget)};
}

std::vector<std::string> file_directives(LogLevel level) {
  auto d = console_directives(level);
  d.push_back(fmt::format("{}=off", kStdioTransportTarget));
  return d;
}

LogSubscriber::LogSubscriber(std::optional<Console> console, std::optional<File> file)
    : console_(std::move(console)), file_(std::move(file)) {}

Level LogSubscriber::max_level() const {
  int max = std::max(console_ ? rank(console_->filter.max_level()) : -1,
                     file_ ? rank(file_->filter.max_level()) : -1);
  // Nothing wanted at all: report the least verbose level; `enabled` refuses everything.
  return max < 0 ? Level::Error : static_cast<Level>(max);
}

bool LogSubscriber::enabled(Level level, std::string_view target) const {
  return (console_ && console_->filter.enabled(level, target)) ||
         (file_ && file_->filter.enabled(level, target));
}

void LogSubscriber::write(const kestrine::LogEvent &event) {
  // `enabled` is true if either destination wants the event, so each filter is asked again here.
  if (console_ && console_->filter.enabled(event.level, event.target))
    (void)kestrine::write_all(console_->fd, format_console_line(event, console_->color));
  if (file_ && file_->filter.enabled(event.level, event.target))
    file_->writer->try_send(format_file_line(event, time_of_day_now()));
}

void LogSubscriber::flush() {
  if (file_)
    file_->writer->flush();
}

void LogGuard::release() {
  if (!writer_)
    return;
  // Moving the writer out first makes a second release return at the check above.
  auto writer = std::move(writer_);
  writer_.reset();
  if (writer->stop() == NonBlockingFileWriter::StopResult::SendTimedOut)
    (void)kestrine::write_all(
        2, "Failed to send shutdown signal to logging worker. Error: timed out waiting on "
           "send operation\n");
}

kestrine::Result<std::optional<LogGuard>> init_logging(const Args &args) {
  std::optional<LogSubscriber::Console> console;
  if (auto level = console_level(args)) {
    auto directives = console_directives(*level);
    console = LogSubscriber::Console{LogFilter::parse(directives), is_terminal(2), 2};
  }

  std::optional<LogSubscriber::File> file;
  const LogOptions *options = log_options(args);
  // A path that ends in ".." names a folder, not a file: no file output.
  if (options && options->log_file && kestrine::platform::windows_file_name(*options->log_file)) {
    auto cwd = kestrine::platform::current_folder();
    std::string absolute =
        cwd ? kestrine::platform::absolute_path_text(*cwd, *options->log_file) : "";
    // A drive or share path names nothing on this machine: no file output.
    size_t slash = absolute.find_last_of('/');
    // The path must be absolute and have a name after its last slash: `/var/log/q.log` splits into
    // `/var/log` and `q.log`, while `/q.log` needs the folder `/` spelled out, as the part before
    // slash 0 is empty.
    if (cwd && absolute.starts_with('/') && slash != std::string::npos &&
        slash + 1 < absolute.size()) {
      std::string folder = slash == 0 ? "/" : absolute.substr(0, slash);
      auto writer = NonBlockingFileWriter::open(folder, absolute.substr(slash + 1));
      // This failure returns before set_log_sink, so no subscriber is installed.
      if (!writer)
        return kestrine::fail("initializing rolling file appender failed: {}",
                              writer.error().display());
      auto directives = file_directives(options->log_level.value_or(Level::Info));
      file = LogSubscriber::File{LogFilter::parse(directives), *writer};
    }
  }

  // Copied before `file` is moved into the subscriber, so that guard and subscriber share one
  // writer.
  std::shared_ptr<NonBlockingFileWriter> writer = file ? file->writer : nullptr;
  kestrine::set_log_sink(std::make_shared<LogSubscriber>(std::move(console), std::move(file)));
  if (!writer)
    return std::optional<LogGuard>();
  return std::optional<LogGuard>(LogGuard(std::move(writer)));
}

} // namespace quillstone::cli
