// The disposables and the notifier bases: how often each undoes its registration.
#include <gtest/gtest.h>

#include <stdexcept>

#include "corvane/log/log.h"
#include "fennick/disposing.h"
#include "fennick/notifiers.h"
#include "fennick/testing/fake_ide.h"
#include "support/log.h"

namespace fennick {
namespace {

using namespace disposing;

// Both calls must return equal pointers. Callers may therefore hold the same object, so one
// caller's Dispose must not make it unusable for another.
TEST(Disposing, TheEmptyDisposableIsShared) {
  EXPECT_EQ(EmptyDisposable(), EmptyDisposable());
  EXPECT_NO_THROW(EmptyDisposable()->Dispose());
}

// The delegated disposable keeps no record of having run: two calls to Dispose give two runs. A
// callback that must happen once needs its own guard. A null function is accepted, and disposing
// it does nothing.
TEST(Disposing, ADelegatedDisposableRunsAtEachDispose) {
  int runs = 0;
  TDelegatedDisposable d([&] { ++runs; });
  d.Dispose();
  d.Dispose();
  EXPECT_EQ(runs, 2);
  TDelegatedDisposable none(nullptr);
  EXPECT_NO_THROW(none.Dispose());
}

// Dispose hands the index to the callback and then leaves -1 behind, which is how the second call
// knows there is nothing to remove. The second block never calls Dispose, so its 8 can only come
// from the destructor.
TEST(Disposing, ANotifierDisposerRemovesOnce) {
  std::vector<int> removed;
  {
    TNotifierDisposer d(7, [&](int index) { removed.push_back(index); });
    d.Dispose();
    EXPECT_EQ(d.Index(), -1);
    d.Dispose();
  }
  {
    TNotifierDisposer undisposed(8, [&](int index) { removed.push_back(index); });
  }
  EXPECT_EQ(removed, (std::vector<int>{7, 8}));
}

class Counting : public notifiers::TNotifierBase {
public:
  explicit Counting(int &unregistered, bool fail) : unregistered_(unregistered), fail_(fail) {
    // Nothing is registered here, so the index is set by hand to give Destroyed something to
    // clear.
    index_ = 3;
  }
  void Unregister() override {
    // Counted before the throw, so a failed attempt shows in the total as well.
    ++unregistered_;
    if (fail_)
      throw std::runtime_error("gone");
  }

private:
  int &unregistered_;
  bool fail_;
};

// The exception reaches the caller, yet the index is already -1 by then. The second Destroyed and
// the destructor at the end of the block therefore find nothing to undo, and the count stays at 1.
TEST(Notifiers, DestroyedUnregistersOnceEvenWhenThatRaises) {
  int unregistered = 0;
  {
    Counting n(unregistered, true);
    EXPECT_THROW(n.Destroyed(), std::runtime_error);
    EXPECT_EQ(n.Index(), -1);
    n.Destroyed();
  }
  EXPECT_EQ(unregistered, 1);
}

class Watch : public notifiers::TSourceEditorNotifierBase {
public:
  Watch(host::SourceEditor *editor, int &modified)
      : TSourceEditorNotifierBase(editor), modified_(modified) {}
  void Modified() override { ++modified_; }

private:
  int &modified_;
};

TEST(Notifiers, AnEditorNotifierDestroyedThenFreedUnregistersOnce) {
  auto sink = std::make_shared<kestrine::TestLogSink>();
  kestrine::set_log_sink(sink);
  // The sink and the level are in place before Create, because the message checked below is logged
  // while the notifier attaches. Both are set through free functions rather than on an object, so
  // the end of the test sets them again.
  corvane::log::SetLogLevel(corvane::log::TLogLevel::Debug);
  testing::FakeIde ide;
  auto *buffer = ide.open_file("/p/Unit1.pas", "unit Unit1;");
  int modified = 0;
  auto watch = notifiers::TSourceEditorNotifierBase::Create<Watch>(buffer, modified);
  EXPECT_EQ(buffer->notifier_count(), 1u);
  EXPECT_EQ(sink->count_containing("Monitor Editor /p/Unit1.pas"), 1u);
  ASSERT_FALSE(sink->records().empty());
  EXPECT_EQ(sink->records().back().target, "Fennick.Notifiers");
  buffer->type_text("unit Unit1; interface");
  EXPECT_EQ(modified, 1);

  ide.close_file("/p/Unit1.pas"); // the editor reports its destruction
  EXPECT_EQ(watch->Editor(), nullptr);
  // The editor pointer is already null here, so freeing the notifier adds no second removal event
  // for index 0.
  watch.reset();
  EXPECT_EQ(std::count(ide.events.begin(), ide.events.end(), "editornotifier- 0"), 1);
  corvane::log::SetLogLevel(corvane::log::TLogLevel::Info);
  kestrine::set_log_sink(nullptr);
}

// Here Destroyed is called directly while the buffer stays open, so the buffer can still be asked
// for its count. The first call removes the registration; the second call and the final release
// add no event.
TEST(Notifiers, AnEditorNotifierFreedWhileRegisteredUnregistersAtDestroyed) {
  testing::FakeIde ide;
  auto *buffer = ide.open_file("/p/Unit2.pas", "unit Unit2;");
  int modified = 0;
  auto watch = notifiers::TSourceEditorNotifierBase::Create<Watch>(buffer, modified);
  watch->Destroyed();
  watch->Destroyed();
  EXPECT_EQ(buffer->notifier_count(), 0u);
  watch.reset();
  EXPECT_EQ(std::count(ide.events.begin(), ide.events.end(), "editornotifier- 0"), 1);
}

} // namespace
} // namespace fennick
