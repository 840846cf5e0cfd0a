// The extension's diagnostic log: a process-wide level and one handler.
//
//   LogDebug("JsonRpc", "Canceling Request Id {}", id);   // formats nothing below Debug
//   FormatLogRecord(record);   // "14:03:27 Debug JsonRpc: Canceling Request Id 12"
//
// Calls go through the program's log facade (`support/log.h`) with the category as
// the target; the handler is the installed sink, so with no sink (level Off) a call does
// nothing. The level starts at Info.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "corvane/clock.h"

namespace corvane::log {

enum class TLogLevel : uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

/// "Off", "Error", "Warn", "Info", "Debug", "Trace".
std::string_view LogLevelName(TLogLevel level);

/// What a handler receives; valid only during the call.
struct TLogRecord {
  std::string_view Name;   // the category
  std::string_view Target; // always empty
  TLogLevel Level = TLogLevel::Info;
  std::string_view Message;
  uint32_t ThreadId = 0;
  TDateTime TimeStamp = 0;
  std::string_view Exception; // the text of the exception that goes with an error, or empty
};

/// The categories the extension logs under.
namespace category {
inline constexpr std::string_view Main = "Main";
inline constexpr std::string_view JsonRpc = "JsonRpc";
inline constexpr std::string_view Workspace = "Workspace";
inline constexpr std::string_view WorkspaceSync = "WorkspaceSync";
inline constexpr std::string_view DocEditor = "DocEditor";
inline constexpr std::string_view ActiveEditor = "ActiveEditor";
inline constexpr std::string_view FennickUtils = "Fennick.Utils";
inline constexpr std::string_view FennickNotifiers = "Fennick.Notifiers";
} // namespace category

TLogLevel GetLogLevel();
void SetLogLevel(TLogLevel level);

/// Hands the message to the handler, if one is installed, on the calling thread.
void Log(std::string_view category, TLogLevel level, std::string_view message,
         const std::exception_ptr &exception = nullptr);

/// "%s %-5s %s: %s" of the time stamp ("hh:nn:ss"), the level's name, the category and
/// the message.
std::string FormatLogRecord(const TLogRecord &record);

/// Formats and logs when the current level lets `level` through; else does nothing, not
/// even the formatting.
template <class... Args>
void LogFmt(std::string_view category, TLogLevel level, const std::exception_ptr &exception,
            fmt::format_string<Args...> format, Args &&...args) {
  if (level == TLogLevel::Off || level > GetLogLevel())
    return;
  Log(category, level, fmt::format(format, std::forward<Args>(args)...), exception);
}

template <class... Args>
void LogError(std::string_view category, fmt::format_string<Args...> format, Args &&...args) {
  LogFmt(category, TLogLevel::Error, nullptr, format, std::forward<Args>(args)...);
}
template <class... Args>
void LogErrorEx(std::string_view category, const std::exception_ptr &exception,
                fmt::format_string<Args...> format, Args &&...args) {
  LogFmt(category, TLogLevel::Error, exception, format, std::forward<Args>(args)...);
}
template <class... Args>
void LogDebug(std::string_view category, fmt::format_string<Args...> format, Args &&...args) {
  LogFmt(category, TLogLevel::Debug, nullptr, format, std::forward<Args>(args)...);
}
template <class... Args>
void LogTrace(std::string_view category, fmt::format_string<Args...> format, Args &&...args) {
  LogFmt(category, TLogLevel::Trace, nullptr, format, std::forward<Args>(args)...);
}

} // namespace corvane::log
