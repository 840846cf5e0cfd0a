/*
 * Holds the process-wide log level, forwards log calls to the kestrine logger with an exception's
 * text as an extra field, and formats a record as one line of text.
 */
#include "corvane/log/log.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "corvane/exceptions.h"

#include "support/log.h"

namespace corvane::log {
namespace {

std::atomic<TLogLevel> g_level{TLogLevel::Info};

kestrine::Level facade_level(TLogLevel level) {
  // Undoes the shift made in the file appender's sink: Info, 3, becomes 2. Off would become -1,
  // which is why Log returns early for it.
  return static_cast<kestrine::Level>(static_cast<int>(level) - 1);
}

} // namespace

std::string_view LogLevelName(TLogLevel level) {
  static constexpr std::string_view kNames[] = {"Off", "Error", "Warn", "Info", "Debug", "Trace"};
  auto i = static_cast<size_t>(level);
  return i < std::size(kNames) ? kNames[i] : "Trace";
}

TLogLevel GetLogLevel() { return g_level.load(std::memory_order_relaxed); }
void SetLogLevel(TLogLevel level) { g_level.store(level, std::memory_order_relaxed); }

void Log(std::string_view category, TLogLevel level, std::string_view message,
         const std::exception_ptr &exception) {
  if (level == TLogLevel::Off)
    return;
  std::vector<kestrine::LogField> fields;
  if (exception)
    fields.push_back({"exception", ExceptionText(exception)});
  kestrine::log::event(facade_level(level), category, std::string(message), std::move(fields));
}

std::string FormatLogRecord(const TLogRecord &record) {
  double day_fraction = record.TimeStamp - std::floor(record.TimeStamp);
  // The small addend lifts a time such as 43199.9999999 seconds to 43200, shown as 12:00:00, and
  // the remainder turns a full 86400 into 00:00:00.
  auto seconds = static_cast<int64_t>(std::floor(day_fraction * 86400.0 + 1e-6)) % 86400;
  return fmt::format("{:02}:{:02}:{:02} {:<5} {}: {}", seconds / 3600, seconds / 60 % 60,
                     seconds % 60, LogLevelName(record.Level), record.Name, record.Message);
}

} // namespace corvane::log
