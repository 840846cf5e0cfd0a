/*
 * Turns Qt's destroyed signal and child events into calls of one handler, with both paths meeting
 * in Notify.
 */
#include "corvane/components/component_notification.h"

#include <QChildEvent>

namespace corvane::components {

TComponentNotificationHelper::TComponentNotificationHelper(QObject *parent) : QObject(parent) {}

TComponentNotificationHelper::~TComponentNotificationHelper() = default;

// The unique connection refuses a second identical one, so asking twice still gives one Remove. It
// needs a member function as its slot; a lambda would not be recognised as a duplicate.
void TComponentNotificationHelper::FreeNotification(QObject *component) {
  if (component == nullptr || component == this)
    return;
  // The helper is the context: the connection ends when either side is destroyed.
  connect(component, &QObject::destroyed, this, &TComponentNotificationHelper::ComponentDestroyed,
          Qt::UniqueConnection);
}

void TComponentNotificationHelper::RemoveFreeNotification(QObject *component) {
  if (component != nullptr)
    disconnect(component, &QObject::destroyed, this,
               &TComponentNotificationHelper::ComponentDestroyed);
}

void TComponentNotificationHelper::childEvent(QChildEvent *event) {
  QObject::childEvent(event);
  // A child built with the helper as its parent is announced from its QObject constructor, so the
  // handler may see it before the derived parts exist.
  if (event->added())
    Notify(event->child(), TOperation::Insert);
}

void TComponentNotificationHelper::ComponentDestroyed(QObject *component) {
  Notify(component, TOperation::Remove);
}

void TComponentNotificationHelper::Notify(QObject *component, TOperation operation) {
  // Calling an empty std::function would throw, so an unset handler is skipped.
  if (OnNotification)
    OnNotification(component, operation);
}

} // namespace corvane::components

#include "corvane/components/moc_component_notification.cpp"
