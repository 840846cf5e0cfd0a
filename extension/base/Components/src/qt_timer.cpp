#include "corvane/components/qt_timer.h"

#include <algorithm>
#include <climits>

#include <QTimer>

namespace corvane::components {

TQtTimer::TQtTimer(QObject *parent, const QString &name) : timer_(new QTimer(parent)) {
  timer_->setObjectName(name);
  timer_->setInterval(1000);
  QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
    if (handler_) {
      TNotifyEvent handler = handler_; // the handler may replace itself
      handler();
    }
  });
}

// The QTimer goes with this (its parent lets go of it), unless the parent freed it first.
TQtTimer::~TQtTimer() { delete timer_.data(); }

void TQtTimer::SetInterval(uint32_t milliseconds) {
  if (timer_)
    timer_->setInterval(static_cast<int>(std::min<uint32_t>(milliseconds, INT_MAX)));
}

uint32_t TQtTimer::GetInterval() const {
  return timer_ ? static_cast<uint32_t>(timer_->interval()) : 0;
}

void TQtTimer::SetEnabled(bool enabled) {
  if (!timer_)
    return;
  if (enabled)
    timer_->start(); // a new interval from now
  else
    timer_->stop();
}

bool TQtTimer::GetEnabled() const { return timer_ && timer_->isActive(); }

void TQtTimer::SetOnTimer(TNotifyEvent handler) { handler_ = std::move(handler); }

} // namespace corvane::components
