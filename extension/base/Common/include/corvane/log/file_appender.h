// The client log file: lines appended by a thread of its own.
//
//   TNonBlockingFileAppender appender(logs + "quillstone-client.log");  // installs itself
//   LogError("Main", "server ended");   // on disk within about half a second
//
// A caller pays one format, one copy and a short lock; a burst of 20 lines wakes the
// writer at once, and each pass is one write of whole lines (LF), so two processes
// appending to one file keep their lines whole. Destroying the appender writes what is
// still queued and removes it as the handler. The writer is a thread of `ThreadRegistry`
// ("log writer"), so unloading waits for it, and knows when it still runs.
#pragma once

#include <memory>
#include <string>

#include "corvane/log/log.h"

namespace file_writer {
class NonBlockingFileWriter;
class WakeClock;
} // namespace file_writer

namespace corvane::log {

class TNonBlockingFileAppender {
public:
  /// Lines that wake the writer before its delay ends, and that delay.
  static constexpr size_t kWakeLines = 20;
  static constexpr std::chrono::milliseconds kMaxDelay{500};

  /// Opens `file_name` for appending (created when missing) and installs the appender
  /// as the log handler. A file that cannot be opened, or a writer thread that cannot be
  /// started, raises `EOSError`; nothing is installed then. `wake_clock` measures the
  /// delay (null: the steady clock; tests pass a manual one).
  explicit TNonBlockingFileAppender(const std::string &file_name,
                                    std::shared_ptr<file_writer::WakeClock> wake_clock = nullptr);
  ~TNonBlockingFileAppender();
  TNonBlockingFileAppender(const TNonBlockingFileAppender &) = delete;
  TNonBlockingFileAppender &operator=(const TNonBlockingFileAppender &) = delete;

  /// Formats and queues one record; any thread.
  void Log(const TLogRecord &record);
  /// Lines lost to failed writes.
  uint64_t DroppedLines() const;

private:
  class Sink;
  std::shared_ptr<file_writer::NonBlockingFileWriter> writer_;
  std::shared_ptr<Sink> sink_;
};

} // namespace corvane::log
