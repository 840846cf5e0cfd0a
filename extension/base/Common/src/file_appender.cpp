/*
 * Sends the program's log events to a file through a queued writer that runs on a registry thread.
 * The constructor opens the writer, starts its thread and installs a Sink; from then on an event
 * passes enabled and write and reaches Log, which formats one line and hands it over. Sink and
 * appender share ownership of the writer.
 */
#include "corvane/log/file_appender.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "corvane/exceptions.h"
#include "corvane/threading/thread_registry.h"
#include "file_writer/non_blocking_file_writer.h"
#include "support/log.h"

namespace corvane::log {

// The appender as the program's log sink: every event at or under the current level.
class TNonBlockingFileAppender::Sink final : public kestrine::LogSink {
public:
  explicit Sink(std::shared_ptr<file_writer::NonBlockingFileWriter> writer)
      : writer_(std::move(writer)) {}
  kestrine::Level max_level() const override { return kestrine::Level::Trace; }
  bool enabled(kestrine::Level level, std::string_view) const override {
    // The kestrine levels sit one below TLogLevel, whose 0 is Off: level 2 becomes 3, Info, and
    // passes when the current level is Info or higher. At Off nothing passes.
    return static_cast<int>(level) + 1 <= static_cast<int>(GetLogLevel());
  }
  void write(const kestrine::LogEvent &event) override {
    TLogRecord record;
    record.Name = event.target;
    record.Level = static_cast<TLogLevel>(static_cast<int>(event.level) + 1);
    record.Message = event.message;
    record.ThreadId = static_cast<uint32_t>(::syscall(SYS_gettid));
    record.TimeStamp = CurrentClock().Now();
    for (const auto &field : event.fields)
      if (field.key == "exception")
        record.Exception = field.value;
    Log(record);
  }
  // A call that began before the appender went still finds the writer, stopped.
  void Log(const TLogRecord &record) {
    std::string line = FormatLogRecord(record);
    line += '\n';
    // The result is ignored, so a caller is not told of a lost line; DroppedLines gives the
    // writer's count of failed ones.
    writer_->try_send(std::move(line));
  }

private:
  std::shared_ptr<file_writer::NonBlockingFileWriter> writer_;
};

TNonBlockingFileAppender::TNonBlockingFileAppender(
    const std::string &file_name, std::shared_ptr<file_writer::WakeClock> wake_clock) {
  auto slash = file_name.rfind('/');
  // "logs/app.log" splits into "logs/" and "app.log"; a bare "app.log" goes to the current folder.
  std::string folder = slash == std::string::npos ? "." : file_name.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
  auto writer = file_writer::NonBlockingFileWriter::open(
      folder, name, file_writer::NonBlockingFileWriter::kQueueCapacity, false,
      file_writer::Batching{kWakeLines, kMaxDelay, std::move(wake_clock)});
  if (!writer)
    throw EOSError(writer.error().display_line());
  // A thread of the registry: unloading the library waits for it and keeps the library
  // mapped while it still runs.
  (*writer)->start([](std::function<void()> body) {
    threading::ThreadRegistry::Instance().Start("log writer", std::move(body));
  });
  writer_ = std::move(*writer);
  sink_ = std::make_shared<Sink>(writer_);
  kestrine::set_log_sink(sink_);
}

TNonBlockingFileAppender::~TNonBlockingFileAppender() {
  // Removed first, so that new events stop arriving before the writer stops.
  kestrine::set_log_sink(nullptr);
  writer_->stop();
}

void TNonBlockingFileAppender::Log(const TLogRecord &record) { sink_->Log(record); }

uint64_t TNonBlockingFileAppender::DroppedLines() const { return writer_->failed_lines(); }

} // namespace corvane::log
