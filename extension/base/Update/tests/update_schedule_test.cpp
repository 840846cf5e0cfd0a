// The schedule file's times, its round trip and the reminder rule.
#include <fstream>

#include "corvane/update/update_schedule.h"
#include "update_fakes.h"

namespace corvane::update::testing {
namespace {

// Parsing is positional: digits at fixed places are read and range-checked, and a text that is too
// short or names an impossible date gives 0 instead of an error.
TEST(ScheduleTimeTest, FormatsAndParsesTheFileForm) {
  struct Row {
    const char *text;
    TDateTime time; // 0: the zero time
  };
  // The two leap-day rows form a pair: 29 February parses for 2024 but gives 0 for 2023.
  // "2026-12-19T14:03:2" fails because it is one character short.
  const Row rows[] = {
      {"2026-12-19T14:03:27", EncodeDateTime(2026, 12, 19, 14, 3, 27)},
      {"2024-02-29T00:00:00", EncodeDateTime(2024, 2, 29)},
      {"2026/12/19 14:03:27", EncodeDateTime(2026, 12, 19, 14, 3, 27)}, // separators unchecked
      {"", 0},
      {"yesterday", 0},
      {"2026-12-19", 0},
      {"2026-13-01T00:00:00", 0},
      {"2023-02-29T00:00:00", 0},
      {"2026-12-19T24:00:00", 0},
      {"2026-12-19T14:60:00", 0},
      {"2026-12-19T14:03:2x", 0},
      {"2026-12-19T14:03:27Z", EncodeDateTime(2026, 12, 19, 14, 3, 27)}, // the rest unread
      {"2026-12-19T14:03:2", 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseScheduleTime(row.text), row.time);
  }
  EXPECT_EQ(FormatScheduleTime(0), "");
  EXPECT_EQ(FormatScheduleTime(EncodeDateTime(2026, 12, 19, 14, 3, 27)), "2026-12-19T14:03:27");
  // Rounded to the second, so 23:59:59.6 is the next day.
  EXPECT_EQ(FormatScheduleTime(EncodeDateTime(2026, 12, 31, 23, 59, 59, 600)),
            "2027-01-01T00:00:00");
}

TEST(UpdateScheduleFileTest, RoundTripKeepsAnEmptyNextCheckTimeAsZero) {
  ScratchDir dir;
  std::string file = (dir.path() / "Profile" / "UpdateSchedule.ini").string();
  EXPECT_EQ(ReadUpdateSchedule(file), TUpdateSchedule{}) << "no file: the zero schedule";

  TUpdateSchedule written{EncodeDateTime(2026, 12, 19, 14, 3, 27), 0, "6.2.0.0", 2};
  WriteUpdateSchedule(file, written); // makes the missing folder
  // Binary mode keeps the CR LF pairs intact on platforms whose text mode would turn them into LF.
  std::ifstream in(file, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(text, "[UpdateSchedule]\r\nLastCheckTime=2026-12-19T14:03:27\r\nNextCheckTime=\r\n"
                  "LastRemindedVersion=6.2.0.0\r\nRemindCount=2\r\n");
  TUpdateSchedule read = ReadUpdateSchedule(file);
  EXPECT_EQ(read, written);
  // The year 2000 lies before LastCheckTime and the version is the one already reminded of, so
  // only the zero NextCheckTime can make this due.
  EXPECT_TRUE(ShouldRemind(read, "6.2.0.0", EncodeDateTime(2000, 1, 1)))
      << "an empty NextCheckTime reminds at once";
}

TEST(UpdateScheduleFileTest, UnreadableValuesFallBackAndOtherLinesStay) {
  ScratchDir dir;
  std::string file = (dir.path() / "UpdateSchedule.ini").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // read below.
  std::ofstream(file) << "; kept\n[UpdateSchedule]\nLastCheckTime=soon\nNextCheckTime=2026-12-22T"
                         "08:00:00\nRemindCount=9\n[Other]\nKey=1\n";
  TUpdateSchedule read = ReadUpdateSchedule(file);
  // "soon" reads as 0, the absent LastRemindedVersion as empty, and the count of 9 is cut to
  // kMaxRemindCount.
  EXPECT_EQ(read, (TUpdateSchedule{0, EncodeDateTime(2026, 12, 22, 8), "", kMaxRemindCount}));

  read.RemindCount = 1;
  WriteUpdateSchedule(file, read);
  std::ifstream in(file, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  // Existing keys keep their places, the missing one is added at the end of its own section,
  // before [Other], and LF endings become CR LF.
  EXPECT_EQ(text,
            "; kept\r\n[UpdateSchedule]\r\nLastCheckTime=\r\nNextCheckTime=2026-12-22T08:00:00"
            "\r\nRemindCount=1\r\nLastRemindedVersion=\r\n[Other]\r\nKey=1\r\n");
}

TEST(RemindRuleTest, ThreeTimesTheSameVersionThenTenDaysAndANewerVersionAtOnce) {
  const TDateTime now = EncodeDateTime(2026, 12, 19, 12);
  TUpdateSchedule s;
  ResetSchedule(s, now);
  EXPECT_TRUE(ShouldRemind(s, "6.2.0.0", now));
  // The schedule carries over between passes while `now` stays fixed, so the due dates are 22, 26,
  // 29 and again 29 December.
  for (int days : {3, 7, 10, 10}) {
    SCOPED_TRACE(days);
    RemindLater(s, "6.2.0.0", now);
    EXPECT_EQ(s.NextCheckTime, now + days);
    EXPECT_EQ(s.LastCheckTime, now);
    // TDateTime counts days, so 1.0 / 86400 is one second: not due a second early, due at the
    // exact time.
    EXPECT_FALSE(ShouldRemind(s, "6.2.0.0", now + days - 1.0 / 86400));
    EXPECT_TRUE(ShouldRemind(s, "6.2.0.0", now + days));
    EXPECT_TRUE(ShouldRemind(s, "6.3.0.0", now)) << "a newer version at once";
  }
  // The fourth call leaves the count at its cap, which keeps the interval at ten days.
  EXPECT_EQ(s.RemindCount, kMaxRemindCount);
}

} // namespace
} // namespace corvane::update::testing
