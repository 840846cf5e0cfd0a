/*
 * Formats a log event for the console, optionally coloured, or for the log file, with time and
 * target in front; both end in the same body of message, key=value fields and newline.
 */
#include "quillstone/cli/log_line.h"

#include <fmt/format.h>

namespace quillstone::cli {
namespace {

using kestrine::Level;

// Labels are five columns wide, short ones padded on the left, so the messages line up.
std::string_view level_label(Level level) {
  switch (level) {
  case Level::Error: return "ERROR";
  case Level::Warn: return " WARN";
  case Level::Info: return " INFO";
  case Level::Debug: return "DEBUG";
  case Level::Trace: return "TRACE";
  }
  return "TRACE";
}

std::string_view level_color(Level level) {
  switch (level) {
  case Level::Error: return "31";
  case Level::Warn: return "33";
  case Level::Info: return "32";
  case Level::Debug: return "34";
  case Level::Trace: return "35";
  }
  return "35";
}

void append_body(std::string &out, const kestrine::LogEvent &event, bool color) {
  out += event.message;
  for (const auto &f : event.fields) {
    // The prefix already ends in a blank, so an empty message adds no second one: message `done`
    // with field n=3 gives `done n=3`, no message gives just `n=3`.
    if (!out.empty() && out.back() != ' ')
      out += ' ';
    if (color)
      out += fmt::format("\x1b[3m{}\x1b[0m\x1b[2m=\x1b[0m{}", f.key, f.value);
    else
      out += f.key + "=" + f.value;
  }
  out += '\n';
}

} // namespace

std::string format_console_line(const kestrine::LogEvent &event, bool color) {
  std::string out;
  if (color)
    out = fmt::format("\x1b[{}m{}\x1b[0m ", level_color(event.level), level_label(event.level));
  else
    out = fmt::format("{} ", level_label(event.level));
  append_body(out, event, color);
  return out;
}

std::string format_file_line(const kestrine::LogEvent &event, const std::string &time_of_day) {
  std::string out = fmt::format("{} {} {}: ", time_of_day, level_label(event.level), event.target);
  append_body(out, event, false);
  return out;
}

std::string local_time_of_day(std::time_t when) {
  std::tm local{};
  // localtime_r returns null for a time it can't convert; the fixed text keeps the log line going.
  if (!::localtime_r(&when, &local))
    return "<unknown time>";
  return fmt::format("{:02}:{:02}:{:02}", local.tm_hour, local.tm_min, local.tm_sec);
}

} // namespace quillstone::cli
