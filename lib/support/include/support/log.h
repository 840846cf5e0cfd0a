// A small structured-logging facade.
//
// An event is a level, a target naming the library and module, a message and
// key/value fields. Code logs through the functions below; the program installs one
// `LogSink` at start-up (console, file, or a test sink) that filters and writes:
//
//   log::warn("kestrine_incr::runtime", "writer waited {} ms", ms);
//   log::event(Level::Info, "quillstone::docgen", "unit parsed", {{"unit", name}});
//
// Without an installed sink events are dropped. Checking whether a level is on costs
// one atomic load when nothing listens at that level.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace kestrine {

enum class Level : unsigned char { Error = 0, Warn = 1, Info = 2, Debug = 3, Trace = 4 };

/// "error", "warn", "info", "debug", "trace".
std::string_view level_name(Level level);

struct LogField {
  std::string key;
  std::string value;
};

struct LogEvent {
  Level level;
  std::string_view target;
  std::string message;
  std::vector<LogField> fields;
};

/// Receives events; may be called from any thread at once.
class LogSink {
public:
  virtual ~LogSink() = default;
  /// The most verbose level this sink can want; events above it are not built.
  virtual Level max_level() const = 0;
  /// Whether an event of this level and target would be written.
  virtual bool enabled(Level level, std::string_view target) const = 0;
  virtual void write(const LogEvent &event) = 0;
  /// Writes out buffered events.
  virtual void flush() {}
};

/// Installs the process-wide sink (null removes it); safe while other threads log.
void set_log_sink(std::shared_ptr<LogSink> sink);

namespace log_detail {
extern std::atomic<int> g_max_level; // -1 when no sink
extern std::atomic<uint64_t> g_errors_logged;
bool enabled_slow(Level level, std::string_view target);
void write(LogEvent event);
} // namespace log_detail

inline bool log_enabled(Level level, std::string_view target) {
  return static_cast<int>(level) <= log_detail::g_max_level.load(std::memory_order_relaxed) &&
         log_detail::enabled_slow(level, target);
}

/// Flushes the installed sink.
void flush_log();

/// The Error events logged in this process so far, whether or not a sink wanted them:
/// a caller compares two readings to learn whether a piece of work logged an error.
inline uint64_t errors_logged() {
  return log_detail::g_errors_logged.load(std::memory_order_relaxed);
}

/// Collects events in memory; for tests.
class TestLogSink : public LogSink {
public:
  explicit TestLogSink(Level max = Level::Trace) : max_(max) {}
  Level max_level() const override { return max_; }
  bool enabled(Level level, std::string_view) const override { return level <= max_; }
  void write(const LogEvent &event) override;
  /// Copies of the events so far, with their targets owned.
  struct Record {
    Level level;
    std::string target;
    std::string message;
    std::vector<LogField> fields;
  };
  std::vector<Record> records() const;
  /// Number of records whose message contains `needle`.
  size_t count_containing(std::string_view needle) const;

private:
  Level max_;
  mutable std::mutex mu_;
  std::vector<Record> records_;
};

namespace log {

inline void event(Level level, std::string_view target, std::string message,
                  std::vector<LogField> fields = {}) {
  if (level == Level::Error)
    log_detail::g_errors_logged.fetch_add(1, std::memory_order_relaxed);
  if (log_enabled(level, target))
    log_detail::write(LogEvent{level, target, std::move(message), std::move(fields)});
}

#define KESTRINE_LOG_LEVEL_FN(fn, lvl)                                                             \
  template <class... Args>                                                                         \
  void fn(std::string_view target, fmt::format_string<Args...> f, Args &&...args) {                \
    if constexpr (lvl == Level::Error)                                                             \
      log_detail::g_errors_logged.fetch_add(1, std::memory_order_relaxed);                         \
    if (log_enabled(lvl, target))                                                                  \
      log_detail::write(LogEvent{lvl, target, fmt::format(f, std::forward<Args>(args)...), {}});   \
  }
KESTRINE_LOG_LEVEL_FN(error, Level::Error)
KESTRINE_LOG_LEVEL_FN(warn, Level::Warn)
KESTRINE_LOG_LEVEL_FN(info, Level::Info)
KESTRINE_LOG_LEVEL_FN(debug, Level::Debug)
KESTRINE_LOG_LEVEL_FN(trace, Level::Trace)
#undef KESTRINE_LOG_LEVEL_FN

} // namespace log
} // namespace kestrine
