// The watch on objects that go away: a destroyed object is reported once, a watch that
// was removed or a helper that went first reports nothing, and a child given to the
// helper is reported as inserted.
#include "corvane/components/component_notification.h"

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace corvane::components {
namespace {

using Event = std::pair<QObject *, TOperation>;

struct Recorder {
  std::vector<Event> events;
  void Attach(TComponentNotificationHelper &helper) {
    helper.OnNotification = [this](QObject *c, TOperation op) { events.emplace_back(c, op); };
  }
};

TEST(ComponentNotification, ADestroyedObjectIsReportedOnceAsRemoved) {
  TComponentNotificationHelper helper;
  Recorder recorder;
  recorder.Attach(helper);
  auto *watched = new QObject;
  auto *other = new QObject;
  helper.FreeNotification(watched);
  helper.FreeNotification(watched); // asked twice, reported once
  delete other;
  EXPECT_TRUE(recorder.events.empty());
  delete watched;
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(recorder.events[0], Event(watched, TOperation::Remove));
}

TEST(ComponentNotification, ARemovedWatchOrAHelperThatWentFirstReportsNothing) {
  Recorder recorder;
  auto helper = std::make_unique<TComponentNotificationHelper>();
  recorder.Attach(*helper);
  auto *unwatched = new QObject;
  auto *outliving = new QObject;
  helper->FreeNotification(unwatched);
  helper->RemoveFreeNotification(unwatched);
  helper->FreeNotification(outliving);
  delete unwatched;
  helper.reset();
  delete outliving; // would call into the freed helper if the watch were left
  EXPECT_TRUE(recorder.events.empty());
}

TEST(ComponentNotification, AChildOfTheHelperIsReportedAsInserted) {
  TComponentNotificationHelper helper;
  Recorder recorder;
  recorder.Attach(helper);
  auto *child = new QObject(&helper);
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(recorder.events[0], Event(child, TOperation::Insert));
}

} // namespace
} // namespace corvane::components
