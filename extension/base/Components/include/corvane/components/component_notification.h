// Learning when objects that one does not own go away: the owner makes a helper, tells
// it which objects to watch, and handles its one event.
//
//   auto *helper = new TComponentNotificationHelper(this);   // freed with its parent
//   helper->OnNotification = [this](QObject *form, TOperation op) {
//     if (op == TOperation::Remove) forms_.Remove(form);      // the pointer is dangling
//   };
//   helper->FreeNotification(form);
//
// A watched object reports Remove as it is destroyed (QObject::destroyed: its own
// destructor has run, only the QObject part is left, so the pointer serves as a key and
// nothing more). An object given the helper as its parent reports Insert. A helper that
// goes first stops watching. Main thread only.
#pragma once

#include <functional>

#include <QObject>

namespace corvane::components {

enum class TOperation { Insert, Remove };

class TComponentNotificationHelper : public QObject {
  Q_OBJECT

public:
  using TNotificationEvent = std::function<void(QObject *component, TOperation operation)>;

  explicit TComponentNotificationHelper(QObject *parent = nullptr);
  ~TComponentNotificationHelper() override;

  /// Reports `component`'s destruction, once, however often it is asked for.
  void FreeNotification(QObject *component);
  /// Stops reporting it.
  void RemoveFreeNotification(QObject *component);

  TNotificationEvent OnNotification;

protected:
  void childEvent(QChildEvent *event) override;

private:
  void ComponentDestroyed(QObject *component);
  void Notify(QObject *component, TOperation operation);
};

} // namespace corvane::components
