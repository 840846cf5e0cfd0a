// When the extension reminds the user again of an update it has already shown, and the
// per-user file that keeps it between sessions.
//
//   [UpdateSchedule]
//   LastCheckTime=2026-12-19T14:03:27
//   NextCheckTime=2026-12-22T14:03:27
//   LastRemindedVersion=6.2.0.0
//   RemindCount=1
//
//   TUpdateSchedule s = ReadUpdateSchedule(file);
//   RemindLater(s, "6.2.0.0", now);       // the first time: NextCheckTime = now + 3 days
//   ShouldRemind(s, "6.2.0.0", now)       -> false until then; a newer version -> true
//   WriteUpdateSchedule(file, s);
//
// Times are local date-times written as "yyyy-mm-ddThh:nn:ss"; the zero time is written
// as an empty value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "corvane/clock.h"

namespace corvane::update {

/// The section of the schedule file.
inline constexpr std::string_view kUpdateScheduleSection = "UpdateSchedule";
/// The largest reminder count; later reminders keep its interval.
inline constexpr int32_t kMaxRemindCount = 3;

struct TUpdateSchedule {
  TDateTime LastCheckTime = 0;     ///< the last check or reminder
  TDateTime NextCheckTime = 0;     ///< the earliest time to remind again of the same version
  std::string LastRemindedVersion; ///< the version the user put off last
  int32_t RemindCount = 0;         ///< how often it was put off, 0..3

  friend bool operator==(const TUpdateSchedule &, const TUpdateSchedule &) = default;
};

/// "yyyy-mm-ddThh:nn:ss" of `time` (seconds rounded to the nearest); "" for the zero time.
std::string FormatScheduleTime(TDateTime time);
/// The time its first 19 characters give in that form, the separators not checked and
/// what follows not read; the zero time for "" and for any text that does not start with
/// a valid date and time of that form.
TDateTime ParseScheduleTime(std::string_view text);

/// The schedule in `path`; the zero schedule when the file does not exist. Missing or
/// unreadable keys read as zero or empty; a count outside 0..3 is clamped into it.
/// `EInOutError` when the file exists but cannot be read.
TUpdateSchedule ReadUpdateSchedule(const std::string &path);
/// Writes the four keys into `path` (other lines of the file are kept), creating its
/// folder with its parents first; the file is replaced whole, never half-written.
/// `EInOutError` when that fails.
void WriteUpdateSchedule(const std::string &path, const TUpdateSchedule &schedule);

/// The days until the next reminder after the `count`th one: 1 -> 3, 2 -> 7, 3 -> 10.
int32_t RemindIntervalDays(int32_t count);

/// Whether to tell the user of `version` now: a version other than the one put off last,
/// or the same one once `now` has reached `NextCheckTime`.
bool ShouldRemind(const TUpdateSchedule &schedule, std::string_view version, TDateTime now);

/// The user put off `version`: the count goes up (at most 3) and the next reminder is its
/// interval from `now`.
void RemindLater(TUpdateSchedule &schedule, std::string_view version, TDateTime now);

/// A fresh start at `now`: no version put off, remind at once.
void ResetSchedule(TUpdateSchedule &schedule, TDateTime now);

} // namespace corvane::update
