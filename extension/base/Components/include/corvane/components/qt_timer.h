// The extension's timer seam (corvane/timer.h) over a QTimer of the main thread's event
// loop.
//
//   TQtTimer timer(this, "tmrCheckTask");   // a child QTimer of the form, by that name
//   timer.SetOnTimer([this] { CheckTask(); });
//   timer.SetInterval(50);
//   timer.SetEnabled(true);                // the handler runs every 50 ms from now on
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QString>

#include "corvane/timer.h"

class QObject;
class QTimer;

namespace corvane::components {

class TQtTimer final : public ITimer {
public:
  /// The QTimer is a child of `parent`, named `name`, disabled, at 1000 ms; it goes with
  /// this object.
  TQtTimer(QObject *parent, const QString &name);
  ~TQtTimer() override;
  TQtTimer(const TQtTimer &) = delete;
  TQtTimer &operator=(const TQtTimer &) = delete;

  void SetInterval(uint32_t milliseconds) override;
  uint32_t GetInterval() const override;
  void SetEnabled(bool enabled) override;
  bool GetEnabled() const override;
  void SetOnTimer(TNotifyEvent handler) override;

private:
  QPointer<QTimer> timer_; ///< the parent may free it first
  TNotifyEvent handler_;
};

} // namespace corvane::components
