// The main thread of a Qt program as the extension's runtime sees it: calls posted from
// any thread run in the Qt event loop, and a wait of the main thread runs a nested loop
// that delivers them, timers, queued signals and WebEngine's answers, but no user input.
//
//   QApplication app(argc, argv);
//   TQtMainThread main_thread;
//   corvane::threading::SetMainThread(&main_thread);
//   WaitForTask(task, INFINITE);   // page callbacks and posted calls arrive meanwhile
#pragma once

#include <QObject>

#include "corvane/threading/main_thread.h"

namespace corvane::components {

class TQtMainThread : public threading::MainThreadService {
public:
  /// The thread of the application object, which must exist and outlive this.
  TQtMainThread();
  ~TQtMainThread() override;

  bool is_current() const override;
  void post(std::function<void()> call) override;
  /// Runs the event loop, user input excluded (it waits for the end of the wait), until
  /// `done()` holds or the time has passed.
  bool wait_until(const std::function<bool()> &done, uint32_t timeout_ms) override;
  void wake() override;
  threading::Cursor cursor() const override { return cursor_; }
  /// The busy cursor is the application's override cursor while it is set.
  void set_cursor(threading::Cursor cursor) override;

private:
  QObject context_; ///< lives in the main thread; posted calls run in its name
  threading::Cursor cursor_ = threading::Cursor::Default;
};

} // namespace corvane::components
