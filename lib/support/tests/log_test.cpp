/*
 * Checks which events reach an installed sink and that errors are counted separately from
 * delivery. The sink is global to the process, so each test that installs one removes it again
 * before it ends.
 */
#include "support/log.h"

#include <gtest/gtest.h>

namespace kestrine {
namespace {

class FilteringSink : public TestLogSink {
public:
  using TestLogSink::TestLogSink;
  bool enabled(Level level, std::string_view target) const override {
    // Adds a target filter to the level check, so a sink can refuse an event whose level it
    // accepts.
    return TestLogSink::enabled(level, target) && !target.starts_with("kestrine_incr");
  }
};

TEST(Log, EventsReachSinkWithFieldsAndFiltersApply) {
  auto sink = std::make_shared<FilteringSink>(Level::Info);
  set_log_sink(sink);
  log::warn("quillstone::docgen", "unit {} skipped", "A.B");
  log::debug("quillstone::docgen", "too verbose");
  log::error("kestrine_incr::runtime", "filtered by target");
  log::event(Level::Info, "kestrine_db", "parsed", {{"unit", "Acme.Shapes"}});
  set_log_sink(nullptr);
  log::error("quillstone::docgen", "no sink: dropped");

  // Two of the five events are kept: the debug call is too verbose for Info, the kestrine_incr
  // error fails the target filter, and the last error comes after the sink was removed.
  auto recs = sink->records();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].level, Level::Warn);
  EXPECT_EQ(recs[0].target, "quillstone::docgen");
  EXPECT_EQ(recs[0].message, "unit A.B skipped");
  EXPECT_EQ(recs[1].fields.size(), 1u);
  EXPECT_EQ(recs[1].fields[0].value, "Acme.Shapes");
  EXPECT_FALSE(log_enabled(Level::Error, "x"));
}

TEST(Log, EveryErrorIsCountedWhetherOrNotASinkWantsIt) {
  auto sink = std::make_shared<FilteringSink>(Level::Info);
  struct Case {
    std::shared_ptr<LogSink> sink;
    std::string_view target;
  } cases[] = {{sink, "quillstone::docgen"},
               {sink, "kestrine_incr::runtime"},
               {nullptr, "quillstone::docgen"}};
  for (const Case &c : cases) {
    set_log_sink(c.sink);
    // The counter runs for the whole process, so only the difference is compared.
    uint64_t before = errors_logged();
    log::error(c.target, "one");
    log::event(Level::Error, c.target, "two");
    log::warn(c.target, "not an error");
    log::event(Level::Warn, c.target, "nor this");
    set_log_sink(nullptr);
    EXPECT_EQ(errors_logged() - before, 2u) << c.target;
  }
}

TEST(Log, LevelNames) {
  EXPECT_EQ(level_name(Level::Error), "error");
  EXPECT_EQ(level_name(Level::Trace), "trace");
}

} // namespace
} // namespace kestrine
