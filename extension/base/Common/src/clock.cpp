/*
 * Gives the time as a day count with the time of day as its fraction, read from a replaceable
 * clock that falls back to the system's.
 */
#include "corvane/clock.h"

#include <ctime>

namespace corvane {
namespace {

constexpr double kUnixEpochDays = 25569.0;
constexpr double kSecondsPerDay = 86400.0;

SystemClock g_system_clock;
std::atomic<Clock *> g_clock{nullptr};

} // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
  using namespace std::chrono;
  auto date =
      sys_days(std::chrono::year(year) / static_cast<unsigned>(month) / static_cast<unsigned>(day));
  double days = static_cast<double>(date.time_since_epoch().count()) + kUnixEpochDays;
  double seconds = hour * 3600.0 + minute * 60.0 + second + millisecond / 1000.0;
  // Noon on 2 January 1970 gives 1 + 25569 + 43200 / 86400 = 25570.5.
  return days + seconds / kSecondsPerDay;
}

TDateTime SystemClock::Now() const {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Taken from the UTC count, which works because zone offsets are whole seconds.
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec, static_cast<int>(ms));
}

void FakeClock::Advance(std::chrono::milliseconds span) {
  TDateTime now = now_.load();
  // A failed exchange reloads `now`, so concurrent advances add up; 43200000 ms adds 0.5.
  while (!now_.compare_exchange_weak(now, now + span.count() / (kSecondsPerDay * 1000.0))) {
  }
}

Clock &CurrentClock() {
  Clock *clock = g_clock.load();
  return clock ? *clock : g_system_clock;
}

// Null brings back the system clock; the pointer is not owned, so the clock must outlive its use.
void SetCurrentClock(Clock *clock) { g_clock.store(clock); }

} // namespace corvane
