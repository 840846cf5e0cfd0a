/*
 * Keeps the reminder schedule: when an offered version may be shown again, and how that is stored
 * in an ini file. RemindLater() and ResetSchedule() change a schedule in memory, ShouldRemind()
 * reads it, and the caller has to write it afterwards. Times are day counts, stored as text to the
 * second; a time of 0 means none and is stored as an empty text.
 */
#include "corvane/update/update_schedule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "corvane/file_utils.h"
#include "corvane/ini_file.h"

namespace corvane::update {
namespace {

// Days from 1899-12-30, the zero of TDateTime, to 1970-01-01, the zero of sys_days.
constexpr double kUnixEpochDays = 25569.0;
constexpr int64_t kSecondsPerDay = 86400;
// The length of YYYY-MM-DDTHH:MM:SS: ten for the date, one for the separator, eight for the time.
constexpr size_t kScheduleTimeLength = 19;

// The decimal number of `text[at, at + width)`, or -1 when a character is not a digit.
int Digits(std::string_view text, size_t at, size_t width) {
  // There is no bounds check here: the caller must make sure that at + width lies within the text.
  int value = 0;
  for (size_t i = at; i < at + width; ++i) {
    char c = text[i];
    if (c < '0' || c > '9')
      return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

} // namespace

std::string FormatScheduleTime(TDateTime time) {
  if (time == 0)
    return "";
  // Whole seconds since 1899-12-30, so that the day and the time of day never disagree.
  auto seconds = static_cast<int64_t>(std::llround(time * kSecondsPerDay));
  // Rounds down for times before the zero day too, where plain division would round towards zero.
  // For -0.25, seconds is -21600, day becomes -1 and in_day 64800, which is 18:00 on 1899-12-29.
  int64_t day =
      seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
  int64_t in_day = seconds - day * kSecondsPerDay;
  // A time of 25569.5 gives day 25569, hence 0 days after 1970-01-01, and is written as
  // 1970-01-01T12:00:00.
  std::chrono::sys_days date{std::chrono::days(day - static_cast<int64_t>(kUnixEpochDays))};
  std::chrono::year_month_day ymd{date};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     in_day / 3600, in_day / 60 % 60, in_day % 60);
}

// Reads back what FormatScheduleTime() writes. A text that is too short or has a bad field gives
// 0, the same as no time. The separators between the fields are not compared.
TDateTime ParseScheduleTime(std::string_view text) {
  // Only the positions of the form are read; what follows them is not.
  if (text.size() < kScheduleTimeLength)
    return 0;
  int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  // The lower bounds also catch the -1 that Digits() returns for a non-digit. Month and day limits
  // are left to the calendar check below.
  if (year < 1 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return 0;
  std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(month),
                                  std::chrono::day(day)};
  // Refuses dates that do not exist, such as 2023-02-30 or month 13.
  if (!ymd.ok())
    return 0;
  return EncodeDateTime(year, month, day, hour, minute, second);
}

TUpdateSchedule ReadUpdateSchedule(const std::string &path) {
  TUpdateSchedule schedule;
  std::error_code ec;
  // Without a file, as on a first run, the default schedule is returned.
  if (!std::filesystem::exists(path, ec))
    return schedule;
  ini::TMemIniFile file(path);
  schedule.LastCheckTime =
      ParseScheduleTime(file.ReadString(kUpdateScheduleSection, "LastCheckTime", ""));
  schedule.NextCheckTime =
      ParseScheduleTime(file.ReadString(kUpdateScheduleSection, "NextCheckTime", ""));
  schedule.LastRemindedVersion = file.ReadString(kUpdateScheduleSection, "LastRemindedVersion", "");
  // The file may hold any number, so the count is brought back into the range that RemindLater()
  // keeps.
  schedule.RemindCount =
      std::clamp(file.ReadInteger(kUpdateScheduleSection, "RemindCount", 0), 0, kMaxRemindCount);
  return schedule;
}

void WriteUpdateSchedule(const std::string &path, const TUpdateSchedule &schedule) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name has no parent path, so there is no folder to create.
  if (!folder.empty())
    utils::ForceDirectoriesOrRaise(folder);
  ini::TMemIniFile file(path);
  file.WriteString(kUpdateScheduleSection, "LastCheckTime",
                   FormatScheduleTime(schedule.LastCheckTime));
  file.WriteString(kUpdateScheduleSection, "NextCheckTime",
                   FormatScheduleTime(schedule.NextCheckTime));
  file.WriteString(kUpdateScheduleSection, "LastRemindedVersion", schedule.LastRemindedVersion);
  file.WriteInteger(kUpdateScheduleSection, "RemindCount", schedule.RemindCount);
  file.UpdateFile();
}

// The wait grows with the number of postponements: 3 days for the first, 7 for the second, 10 from
// then on.
int32_t RemindIntervalDays(int32_t count) {
  if (count <= 1)
    return 3;
  return count == 2 ? 7 : 10;
}

// A version other than the one postponed is shown at once; the same version waits until
// NextCheckTime, that moment included.
bool ShouldRemind(const TUpdateSchedule &schedule, std::string_view version, TDateTime now) {
  return version != schedule.LastRemindedVersion || now >= schedule.NextCheckTime;
}

void RemindLater(TUpdateSchedule &schedule, std::string_view version, TDateTime now) {
  schedule.LastRemindedVersion = std::string(version);
  // The count is raised before the interval is taken from it: with a count of 0 and a time of
  // 45000, it becomes 1 and the next reminder falls on 45003.
  schedule.RemindCount = std::min(schedule.RemindCount + 1, kMaxRemindCount);
  schedule.NextCheckTime = now + RemindIntervalDays(schedule.RemindCount);
  schedule.LastCheckTime = now;
}

void ResetSchedule(TUpdateSchedule &schedule, TDateTime now) {
  // Drops the postponed version, its count and its date together, so no part of an old reminder is
  // left beside the new check time.
  schedule = TUpdateSchedule{};
  schedule.LastCheckTime = now;
}

} // namespace corvane::update
