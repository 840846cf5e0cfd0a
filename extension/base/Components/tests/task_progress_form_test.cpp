// The progress window over real tasks, offscreen: how it looks, that it closes itself
// when its task completes, that Escape and the Cancel button cancel the task's source
// once, and that its own close command does nothing while the task runs. A screenshot of
// the open window is kept under the build tree.
#include "corvane/components/task_progress_form.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "corvane/exceptions.h"
#include "corvane/threading/thread_registry.h"

namespace corvane::components {
namespace {

using progressform::TModalResult;
using threading::ITaskRef;
using threading::TCancellationToken;
using threading::TManualResetEvent;
using threading::TTask;

// A source that counts how often it is cancelled.
class CountingSource final : public threading::ICancellationTokenSource,
                             public std::enable_shared_from_this<CountingSource> {
public:
  // shared_from_this needs an owner that is a shared_ptr, so a source must be made with
  // make_shared, as the tests here do.
  TCancellationToken GetToken() override { return TCancellationToken::Create(shared_from_this()); }
  // There is no separate flag: the source counts as cancelled from the first Cancel() on, so the
  // number and the state cannot disagree.
  bool IsCancellationRequested() const override { return cancels > 0; }
  TManualResetEvent &GetWaitHandle() override { return event_; }
  void Cancel() override {
    // Counted before the event is set, so a thread that the event wakes already finds the
    // cancellation requested. The counter is atomic because the task's thread reads it while the
    // test's thread changes it.
    ++cancels;
    event_.SetEvent();
  }
  std::atomic<int> cancels{0};

private:
  TManualResetEvent event_{false};
};

// A task that runs until its token is cancelled or `release` is set.
ITaskRef RunUntilCancelledOrReleased(const std::shared_ptr<CountingSource> &source,
                                     std::shared_ptr<std::atomic<bool>> release) {
  // The lambda holds its own token and a share of the `release` flag, so both live as long as the
  // task, even when the test has already returned.
  return TTask<>::Run(
      [token = source->GetToken(), release] {
        while (!release->load()) {
          // Looked at about every 5 ms, so a cancelled task ends shortly after Cancel() and not
          // during it. The exception is what makes the task end as cancelled and not as completed
          // normally.
          if (token.IsCancellationRequested())
            throw threading::EOperationCanceled("Operation Canceled.");
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      },
      source->GetToken());
}

// Waiting for a cancelled or failed task may throw. That is swallowed, because only whether the
// task has ended counts here; the answer is false if five seconds were not enough.
bool Completes(const ITaskRef &task) {
  try {
    task->Wait(5000);
  } catch (const Exception &) {
  }
  return task->IsCompleted();
}

class TaskProgressForm : public ::testing::Test {
protected:
  void TearDown() override {
    threading::ThreadRegistry::Instance().JoinAll(std::chrono::seconds(5));
  }

  // Runs the window modally; `while_open` runs once it is shown. A window still open
  // after 10 s is closed with 99, so a fault cannot hang the test.
  int ExecWith(TfrmTaskProgress &form, std::function<void()> while_open = {}) {
    // exec() blocks, so the callback is set up first and runs inside the window's own event loop.
    // With the form as context, a timer still pending when the form is destroyed is dropped.
    if (while_open)
      QTimer::singleShot(100, &form, std::move(while_open));
    QTimer::singleShot(10000, &form, [&form] { form.done(99); });
    return form.exec();
  }
};

TEST_F(TaskProgressForm, IsAFramelessCentredWindowWithItsControls) {
  TfrmTaskProgress form;
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Progress"));
  EXPECT_EQ(form.lblInfo()->objectName(), QStringLiteral("lblInfo"));
  EXPECT_EQ(form.lblInfo()->text(), QStringLiteral("Progress..."));
  EXPECT_EQ(form.progressBar()->minimum(), 0); // no end: a marquee
  EXPECT_EQ(form.progressBar()->maximum(), 0);
  EXPECT_EQ(form.btnCancel()->objectName(), QStringLiteral("btnCancel"));
  EXPECT_EQ(form.btnCancel()->text(), QStringLiteral("Cancel"));
  auto *timer = form.findChild<QTimer *>(QStringLiteral("tmrCheckTask"));
  ASSERT_NE(timer, nullptr);
  // The interval decides how soon the window notices that its task has ended, and the time bounds
  // of the next test rest on it.
  EXPECT_EQ(timer->interval(), 50);
  EXPECT_FALSE(timer->isActive());

  auto source = std::make_shared<CountingSource>();
  auto release = std::make_shared<std::atomic<bool>>(false);
  form.SetTask(RunUntilCancelledOrReleased(source, release), source);
  EXPECT_TRUE(timer->isActive());
  form.show();
  ASSERT_NE(form.screen(), nullptr);
  // The two centres may differ by a pixel in each direction through rounding of odd sizes, hence a
  // distance of up to 2.
  QPoint off = form.frameGeometry().center() - form.screen()->availableGeometry().center();
  EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
  // Lets the task end by itself; otherwise it would still be running when TearDown joins the
  // threads.
  release->store(true);
}

TEST_F(TaskProgressForm, ATaskThatEndsClosesItWithOkAtTheFirstTick) {
  TfrmTaskProgress form;
  auto source = std::make_shared<CountingSource>();
  ITaskRef task = TTask<>::Run([] {});
  // The task is finished before the form gets it, so the time measured below is the form's own
  // delay and not the task's.
  ASSERT_TRUE(Completes(task));
  form.SetTask(task, source);
  QElapsedTimer elapsed;
  elapsed.start();
  EXPECT_EQ(ExecWith(form), static_cast<int>(TModalResult::Ok));
  // Somewhat below the interval of 50 ms, which leaves room for timers that fire a little early.
  EXPECT_GE(elapsed.elapsed(), 40);   // not before the first tick
  EXPECT_LT(elapsed.elapsed(), 5000); // nor long after it
  EXPECT_EQ(form.ModalResult(), TModalResult::Ok);
  EXPECT_EQ(source->cancels.load(), 0);
}

struct CancelCase {
  const char *name;
  // A plain function pointer is enough, since the presses capture nothing and get the form as an
  // argument.
  void (*press)(TfrmTaskProgress &);
  // GoogleTest finds this by its name and prints the case's name instead of the bytes of the
  // struct.
  friend void PrintTo(const CancelCase &c, std::ostream *os) { *os << c.name; }
};

class TaskProgressFormCancel : public TaskProgressForm,
                               public ::testing::WithParamInterface<CancelCase> {};

TEST_P(TaskProgressFormCancel, ClosesWithCancelAndCancelsTheSourceOnce) {
  TfrmTaskProgress form;
  form.lblInfo()->setText(QStringLiteral("Checking the documentation..."));
  auto source = std::make_shared<CountingSource>();
  auto release = std::make_shared<std::atomic<bool>>(false);
  ITaskRef task = RunUntilCancelledOrReleased(source, release);
  form.SetTask(task, source);
  bool was_visible = false;
  // Everything in this callback happens while exec() is running, so the window is photographed as
  // the user would see it.
  int result = ExecWith(form, [&] {
    was_visible = form.isVisible();
    QString folder = QStringLiteral(QS_TEST_WORK_DIR "/screenshots");
    QDir().mkpath(folder);
    QImage shot = form.grab().toImage();
    // The picture is in device pixels: a form of 300 by 100 at a ratio of 2 gives 600 by 200.
    EXPECT_EQ(shot.size(), form.size() * form.devicePixelRatio());
    EXPECT_TRUE(shot.save(folder + "/task_progress_" + GetParam().name + ".png"));
    // Comes last, because the press closes the window and the picture needs it open.
    GetParam().press(form);
  });
  EXPECT_TRUE(was_visible);
  EXPECT_EQ(result, static_cast<int>(TModalResult::Cancel));
  EXPECT_FALSE(form.isVisible());
  // One press, one cancellation: closing the window afterwards must not cancel the source a second
  // time.
  EXPECT_EQ(source->cancels.load(), 1);
  // Cancelling is only a request, so the task must have ended before it can be asked whether it
  // ended as cancelled.
  ASSERT_TRUE(Completes(task));
  EXPECT_TRUE(task->IsCanceled());
  release->store(true);
}

// Each case runs as a test of its own, named by the last argument. GoogleTest takes only letters,
// digits and underscores there, so a case's name must not contain a space.
INSTANTIATE_TEST_SUITE_P(Keys, TaskProgressFormCancel,
                         ::testing::Values(CancelCase{"Escape",
                                                      [](TfrmTaskProgress &form) {
                                                        // A real key press goes to the widget that has the
                                                        // focus, so Escape is sent there, and to the form
                                                        // itself only when no widget has it.
                                                        QWidget *focus = form.focusWidget();
                                                        QTest::keyClick(focus != nullptr ? focus
                                                                                         : &form,
                                                                        Qt::Key_Escape);
                                                      }},
                                           CancelCase{"CancelButton",
                                                      [](TfrmTaskProgress &form) {
                                                        QTest::mouseClick(form.btnCancel(),
                                                                          Qt::LeftButton);
                                                      }}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TaskProgressForm, ItsCloseCommandDoesNothingWhileTheTaskRuns) {
  TfrmTaskProgress form;
  auto source = std::make_shared<CountingSource>();
  auto release = std::make_shared<std::atomic<bool>>(false);
  form.SetTask(RunUntilCancelledOrReleased(source, release), source);
  // Both start as the opposite of what is expected, so the test also fails if the callback never
  // runs.
  bool closed = true;
  bool still_visible = false;
  int result = ExecWith(form, [&] {
    // close() answers false when the window refuses, and that refusal is what is tested here.
    closed = form.close();
    still_visible = form.isVisible();
    release->store(true); // the task ends: the next tick closes the window
  });
  EXPECT_FALSE(closed);
  EXPECT_TRUE(still_visible);
  EXPECT_EQ(result, static_cast<int>(TModalResult::Ok));
  EXPECT_EQ(source->cancels.load(), 0);
}

TEST_F(TaskProgressForm, ItsCloseCommandClosesWithCancelOnceTheTaskIsCancelled) {
  TfrmTaskProgress form;
  auto source = std::make_shared<CountingSource>();
  auto release = std::make_shared<std::atomic<bool>>(false);
  ITaskRef task = RunUntilCancelledOrReleased(source, release);
  // The source is cancelled before the form knows it, so the form meets a task that is already
  // over.
  source->Cancel(); // by someone else
  ASSERT_TRUE(Completes(task));
  ASSERT_TRUE(task->IsCanceled());
  form.SetTask(task, source);
  form.show(); // the check has not ticked yet
  // show() returns without running an event loop, so the timer cannot have closed the window
  // first. It is this command that finds the task ended and is allowed to close.
  EXPECT_TRUE(form.close());
  EXPECT_EQ(form.ModalResult(), TModalResult::Cancel);
  EXPECT_EQ(form.result(), static_cast<int>(TModalResult::Cancel));
}

} // namespace
} // namespace corvane::components
