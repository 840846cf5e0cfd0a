// The text of one log event on the console and in the log file.
//
//   console:  " WARN Failed to parse environment variable ... error=invalid digit"
//   file:     "14:03:27  WARN quillstone::cli::env: Failed to parse ... error=invalid digit"
//
// The level takes 5 columns, right-aligned. Lines end with "\n". Formatting happens on
// the emitting thread; the result is written in one piece.
#pragma once

#include <ctime>
#include <string>

#include "support/log.h"

namespace quillstone::cli {

/// Level, message and fields; with `color` the level is coloured by severity.
std::string format_console_line(const kestrine::LogEvent &event, bool color);

/// Time of day, level, target, message and fields; never coloured.
std::string format_file_line(const kestrine::LogEvent &event, const std::string &time_of_day);

/// The local time of day of `when` as "HH:MM:SS", or "<unknown time>" when the local
/// time cannot be determined.
std::string local_time_of_day(std::time_t when);

} // namespace quillstone::cli
