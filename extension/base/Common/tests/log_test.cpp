// Log lines have their fixed form, and filtered calls cost no formatting.
#include "corvane/log/log.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/log.h"

namespace {
// Checks the text of a formatted record, the level filter, and logging while the sink is being
// exchanged. Counted points to a counter that its fmt formatter raises, so a test can tell whether
// a call's arguments were ever formatted. The level and the sink are shared by the whole process,
// so a test that sets them must put them back before the next one runs.
struct Counted {
  int *formats;
};
} // namespace

template <> struct fmt::formatter<Counted> : fmt::formatter<std::string_view> {
  auto format(const Counted &c, fmt::format_context &ctx) const {
    ++*c.formats;
    return fmt::formatter<std::string_view>::format("counted", ctx);
  }
};

namespace corvane::log {
namespace {

TEST(Log, LinesHaveTheirFixedForm) {
  // Level names are padded to five characters, so Info and Warn get an extra space and the
  // category starts in the same column. The last row has 999 ms and must still show 23:59:59: the
  // fraction is cut off, not rounded up to the next second.
  struct {
    TLogLevel level;
    TDateTime at;
    const char *expected;
  } cases[] = {
      {TLogLevel::Debug, EncodeDateTime(2026, 12, 19, 14, 3, 27),
       "14:03:27 Debug JsonRpc: Canceling Request Id 12"},
      {TLogLevel::Info, EncodeDateTime(2026, 12, 19, 14, 3, 27),
       "14:03:27 Info  JsonRpc: Canceling Request Id 12"},
      {TLogLevel::Error, EncodeDateTime(2026, 12, 19, 0, 0, 0),
       "00:00:00 Error JsonRpc: Canceling Request Id 12"},
      {TLogLevel::Warn, EncodeDateTime(2026, 12, 19, 23, 59, 59, 999),
       "23:59:59 Warn  JsonRpc: Canceling Request Id 12"},
  };
  for (const auto &c : cases) {
    TLogRecord record;
    record.Name = "JsonRpc";
    record.Level = c.level;
    record.Message = "Canceling Request Id 12";
    record.TimeStamp = c.at;
    EXPECT_EQ(FormatLogRecord(record), c.expected);
  }
}

TEST(Log, AFilteredCallFormatsNothing) {
  auto sink = std::make_shared<kestrine::TestLogSink>();
  kestrine::set_log_sink(sink);
  int formats = 0;
  SetLogLevel(TLogLevel::Info);
  LogDebug(category::JsonRpc, "{}", Counted{&formats});
  EXPECT_EQ(formats, 0);
  EXPECT_TRUE(sink->records().empty());
  SetLogLevel(TLogLevel::Debug);
  LogDebug(category::JsonRpc, "{}", Counted{&formats});
  EXPECT_EQ(formats, 1);
  ASSERT_EQ(sink->records().size(), 1u);
  EXPECT_EQ(sink->records()[0].target, "JsonRpc");
  EXPECT_EQ(sink->records()[0].message, "counted");
  // Off stops even an error, so the count stays at 1 from the Debug call before it.
  SetLogLevel(TLogLevel::Off);
  LogError(category::Main, "{}", Counted{&formats});
  EXPECT_EQ(formats, 1);
  SetLogLevel(TLogLevel::Info);
  kestrine::set_log_sink(nullptr);
  // Error passes the Info level here, so this call gets as far as the absent sink; the test only
  // needs it to return.
  LogError(category::Main, "no handler");
}

} // namespace
} // namespace corvane::log

namespace corvane::log {
namespace {

// Threads keep logging while the handler is replaced and removed: no call may reach a
// handler that is gone (the sanitizer builds see it).
TEST(Log, HandlersChangeWhileOthersLog) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> loggers;
  for (int i = 0; i < 4; ++i)
    loggers.emplace_back([&] {
      while (!stop)
        LogError(category::Main, "busy {}", 1);
    });
  // The test keeps no pointer to the sinks it installs, so clearing one can drop its last owner
  // outside the logging threads while they are in the middle of a call.
  for (int round = 0; round < 200; ++round) {
    kestrine::set_log_sink(std::make_shared<kestrine::TestLogSink>());
    kestrine::set_log_sink(nullptr);
  }
  // The loggers loop until they see this flag, so it must be set before the joins.
  stop = true;
  for (auto &t : loggers)
    t.join();
}

} // namespace
} // namespace corvane::log
