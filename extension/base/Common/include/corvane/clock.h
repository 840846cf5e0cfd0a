// The time of day as the extension sees it, behind a seam that tests replace.
//
//   SystemClock clock;   clock.Now();        // local date-time, e.g. 46010.5 (noon)
//   FakeClock fake(EncodeDateTime(2026, 12, 19, 14, 3, 27));
//   fake.Advance(std::chrono::seconds(2));
//
// Date-times count days since 1899-12-30 with the time of day as the fraction
// (25569.0 is 1970-01-01 00:00), the form the IDE's own records use.
#pragma once

#include <atomic>
#include <chrono>

namespace corvane {

using TDateTime = double;

/// The date-time of a calendar date and time of day; no validation.
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);

class Clock {
public:
  virtual ~Clock() = default;
  /// The local date-time now.
  virtual TDateTime Now() const = 0;
};

class SystemClock final : public Clock {
public:
  TDateTime Now() const override;
};

/// A clock that stands still until told; safe from any thread.
class FakeClock final : public Clock {
public:
  explicit FakeClock(TDateTime now) : now_(now) {}
  TDateTime Now() const override { return now_.load(); }
  void Set(TDateTime now) { now_.store(now); }
  void Advance(std::chrono::milliseconds span);

private:
  std::atomic<TDateTime> now_;
};

/// The clock log lines and timers read; the system clock unless a test installed one.
Clock &CurrentClock();
/// Installs `clock` (null: the system clock again); the caller keeps it alive.
void SetCurrentClock(Clock *clock);

} // namespace corvane
