/*
 * Hands log events to one process-wide sink, which current_sink copies out under a mutex so that
 * the sink's own code runs with that mutex released. Beside it stands g_max_level, an atomic limit
 * that set_log_sink renews with the sink and leaves at -1 when there is none. TestLogSink keeps
 * its events in memory under its own mutex for tests to inspect.
 */
#include "support/log.h"

#include <algorithm>
#include <mutex>

namespace kestrine {
namespace {

// The installed sink. A call holds its own reference, so a sink replaced while other
// threads log lives until their calls end. Only calls that pass the level check come here.
std::mutex g_sink_mu;
std::shared_ptr<LogSink> g_sink;

std::shared_ptr<LogSink> current_sink() {
  std::lock_guard lock(g_sink_mu);
  return g_sink;
}

} // namespace

namespace log_detail {
std::atomic<int> g_max_level{-1};
std::atomic<uint64_t> g_errors_logged{0};

bool enabled_slow(Level level, std::string_view target) {
  std::shared_ptr<LogSink> sink = current_sink();
  return sink && sink->enabled(level, target);
}

void write(LogEvent event) {
  if (std::shared_ptr<LogSink> sink = current_sink())
    sink->write(event);
}
} // namespace log_detail

std::string_view level_name(Level level) {
  switch (level) {
  case Level::Error: return "error";
  case Level::Warn: return "warn";
  case Level::Info: return "info";
  case Level::Debug: return "debug";
  case Level::Trace: return "trace";
  }
  return "trace";
}

void set_log_sink(std::shared_ptr<LogSink> sink) {
  // Read before `sink` is moved from below.
  int max = sink ? static_cast<int>(sink->max_level()) : -1;
  // The limit stands at the no-sink value during the swap and takes the new sink's level only
  // afterwards.
  log_detail::g_max_level.store(-1, std::memory_order_relaxed);
  {
    std::lock_guard lock(g_sink_mu);
    g_sink = std::move(sink);
  }
  log_detail::g_max_level.store(max, std::memory_order_relaxed);
}

void flush_log() {
  if (std::shared_ptr<LogSink> sink = current_sink())
    sink->flush();
}

void TestLogSink::write(const LogEvent &event) {
  std::lock_guard lock(mu_);
  records_.push_back(Record{event.level, std::string(event.target), event.message, event.fields});
}

std::vector<TestLogSink::Record> TestLogSink::records() const {
  // The copy is made under the lock, so the caller can walk it while other threads write.
  std::lock_guard lock(mu_);
  return records_;
}

size_t TestLogSink::count_containing(std::string_view needle) const {
  std::lock_guard lock(mu_);
  return std::count_if(records_.begin(), records_.end(), [&](const Record &r) {
    return r.message.find(needle) != std::string::npos;
  });
}

} // namespace kestrine
