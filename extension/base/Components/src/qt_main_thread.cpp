/*
 * Lets other threads hand work to the Qt application's thread and lets that thread wait without
 * stalling its events. Calls are queued on context_, which lives in the application's thread;
 * wait_until runs the event loop there, and wake makes it look at its condition again. The
 * application object must exist before this one is built.
 */
#include "corvane/components/qt_main_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include "corvane/threading/events.h"

namespace corvane::components {

TQtMainThread::TQtMainThread() { context_.moveToThread(QCoreApplication::instance()->thread()); }

TQtMainThread::~TQtMainThread() { set_cursor(threading::Cursor::Default); }

bool TQtMainThread::is_current() const { return QThread::currentThread() == context_.thread(); }

void TQtMainThread::post(std::function<void()> call) {
  QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
}

bool TQtMainThread::wait_until(const std::function<bool()> &done, uint32_t timeout_ms) {
  bool limited = timeout_ms != threading::INFINITE;
  QDeadlineTimer deadline = limited ? QDeadlineTimer(timeout_ms) : QDeadlineTimer::Forever;
  // The timer wakes the loop when the time is up; it is an event like any other.
  QTimer alarm;
  alarm.setSingleShot(true);
  alarm.setTimerType(Qt::PreciseTimer);
  // Without this timer a quiet event loop would sleep past the deadline, since processEvents below
  // waits until some event comes.
  if (limited)
    alarm.start(static_cast<int>(std::min<int64_t>(deadline.remainingTime(), INT32_MAX)));
  // The condition is tested before the deadline, so one that already holds gives true even with a
  // timeout of 0.
  while (!done()) {
    if (limited && deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                    QEventLoop::ExcludeUserInputEvents);
  }
  return true;
}

void TQtMainThread::wake() {
  QMetaObject::invokeMethod(
      &context_, [] {}, Qt::QueuedConnection);
}

void TQtMainThread::set_cursor(threading::Cursor cursor) {
  // Override cursors stack in Qt, so asking for Busy twice must not push a second one that a
  // single restore would leave behind.
  if (cursor == cursor_)
    return;
  cursor_ = cursor;
  if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
    return;
  if (cursor == threading::Cursor::Busy)
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  else
    QGuiApplication::restoreOverrideCursor();
}

} // namespace corvane::components
