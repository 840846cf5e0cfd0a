// The two update windows offscreen: their texts, every way of closing them, the release
// notes shown without scripts or network loads, and screenshots kept under the build
// tree.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "corvane/components/web_browser_ex.h"
#include "corvane/threading/cancellation.h"
#include "corvane/update/forms/download_update_form.h"
#include "corvane/update/forms/qt_update_ui.h"
#include "corvane/update/forms/update_available_form.h"
#include "corvane/update/update_manager.h"
#include "../update_fakes.h"

namespace corvane::update {
namespace {

namespace fs = std::filesystem;
using language_server_protocol::messages::TUpdateInfo;

// Renders the widget with grab, which needs no visible screen, and writes a PNG named after the
// state shown, replacing the one from an earlier run. Both checks are EXPECT, so a picture that
// can't be saved is reported but the rest of the test still runs.
void SaveScreenshot(QWidget &window, const QString &name) {
  QString folder = QStringLiteral(QS_TEST_WORK_DIR "/screenshots");
  QDir().mkpath(folder);
  QImage shot = window.grab().toImage();
  EXPECT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(folder + "/" + name + ".png"));
}

// Builds the service's answer with an update in it. With no arguments it has neither notes nor
// installer, so the window shows a blank page and a Download button; a caller that wants an answer
// without an update must reset MinorUpdate itself.
TUpdateCheckResponse Offer(std::optional<std::string> notes = std::nullopt,
                           std::optional<std::string> installer = std::nullopt) {
  TUpdateCheckResponse r;
  r.AppName = "Quillstone";
  r.CurrentVersion = "6.1.0.0";
  TUpdateInfo u;
  u.Version = "6.2.0.0";
  u.FileName = "Setup.exe";
  r.MinorUpdate = u;
  r.ReleaseNotesHtmlPath = std::move(notes);
  r.VerifiedInstallerPath = std::move(installer);
  return r;
}

// Stands in for the manager as the receiver of the window's answer. Both lists grow by one for
// each call, but the tests clear only actions, so the two are not to be matched by index.
struct RecordingHandler final : IUpdateActionHandler {
  void HandleUpdateAction(const TUpdateCheckResponse &response, TUpdateAction action) override {
    versions.push_back(response.MinorUpdate ? response.MinorUpdate->Version : "");
    actions.push_back(action);
  }
  std::vector<std::string> versions;
  std::vector<TUpdateAction> actions;
};

// A loopback listener that counts the connections made to it.
class ConnectionCounter {
public:
  ConnectionCounter() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which makes bind pick a free one; getsockname below
    // reads back which, so tests running side by side don't fight over a fixed port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    // Listening is enough to catch a visitor: the kernel completes connections and queues them, so
    // one made while the test is busy elsewhere is still there when Accepted looks.
    EXPECT_EQ(::listen(fd_, 8), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~ConnectionCounter() { ::close(fd_); }
  int port() const { return port_; }
  /// Connections waiting now, accepted and closed.
  int Accepted() {
    int n = 0;
    pollfd p{fd_, POLLIN, 0};
    // A timeout of 0 makes poll return at once, and accept is called only when a connection is
    // ready, so the loop never blocks. It empties the queue, so each call counts only what came
    // since the previous one.
    while (::poll(&p, 1, 0) > 0) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0)
        break;
      ::close(c);
      ++n;
    }
    return n;
  }

private:
  int fd_ = -1;
  int port_ = 0;
};

class UpdateAvailableFormTest : public ::testing::Test {
protected:
  UpdateAvailableFormTest() {
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the name, which works because the destructor removes the folder before the next test
    // makes it.
    dir = fs::temp_directory_path() / ("qs_update_forms_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  ~UpdateAvailableFormTest() override { fs::remove_all(dir); }
  fs::path dir;
  // The windows are built on a reference to this handler. It belongs to the fixture and they are
  // locals of the test bodies, so it outlives them.
  RecordingHandler handler;
};

// The page is built to give itself away: its stylesheet and image point at the local listener, and
// its script would change the title. An untouched title and a count of 0 therefore prove that
// neither scripts nor loads got through.
TEST_F(UpdateAvailableFormTest, ShowsTheOfferAndItsNotesWithoutScriptsOrNetworkLoads) {
  ConnectionCounter remote;
  std::string address = "http://127.0.0.1:" + std::to_string(remote.port());
  fs::path notes = dir / "ReleaseNotes.html";
  // The stream is a temporary, closed at the end of this statement, so the whole page is on disk
  // before the window opens it.
  std::ofstream(notes) << "<html><head><title>Notes</title>"
                          "<link rel='stylesheet' href='"
                       << address << "/style.css'></head><body><h1>6.2</h1><p>Faster builds.</p>"
                       << "<img src='" << address << "/pixel.png'>"
                       << "<script>document.title = 'script ran';</script></body></html>";
  // Until the first response the window has only its general texts; the product's name comes from
  // the response's AppName.
  TfrmUpdateAvailable window(handler);
  EXPECT_EQ(window.windowTitle(), "Software Update");
  EXPECT_EQ(window.stMessage()->text(), "New update is available.");

  window.ShowResponse(Offer(notes.string()));
  EXPECT_TRUE(window.IsShowing());
  EXPECT_EQ(window.windowTitle(), "Quillstone Update");
  EXPECT_EQ(window.stMessage()->text(), "Quillstone 6.2.0.0 is available, you have 6.1.0.0");
  EXPECT_EQ(window.btnDownloadOrInstall()->text(), "Download");
  EXPECT_EQ(window.btnRemindMeLater()->text(), "Remind Me Later");
  EXPECT_TRUE(window.btnDownloadOrInstall()->isDefault());
  // Loading is asynchronous, so the address and title below mean something only once the browser
  // is idle. ASSERT ends the test here if that takes longer than 20 seconds.
  ASSERT_TRUE(components::WaitWhileBrowserBusy(*window.wbReleaseNotes(), 20000));
  EXPECT_EQ(window.wbReleaseNotes()->url(), QUrl::fromLocalFile(QString::fromStdString(notes)));
  EXPECT_EQ(window.wbReleaseNotes()->title(), "Notes") << "the page's script must not run";
  // A request could still arrive just after the page reports itself loaded. Waiting with the event
  // loop running gives it time to reach the listener before the count is taken.
  QTest::qWait(300);
  EXPECT_EQ(remote.Accepted(), 0) << "the notes loaded something from the network";
  SaveScreenshot(window, QStringLiteral("update_available"));
  // Nor does a link followed from the notes reach the network.
  window.wbReleaseNotes()->load(QUrl(QString::fromStdString(address + "/elsewhere")));
  // The result is ignored on purpose: how the browser ends a refused load doesn't matter, only
  // that the listener saw no connection.
  components::WaitWhileBrowserBusy(*window.wbReleaseNotes(), 5000);
  QTest::qWait(300);
  EXPECT_EQ(remote.Accepted(), 0) << "a page from the network was loaded";

  // Without notes the view is blank; a verified installer turns the button into Install.
  window.ShowResponse(Offer(std::nullopt, "/home/u/Updates/Setup.exe"));
  EXPECT_EQ(window.btnDownloadOrInstall()->text(), "Install");
  ASSERT_TRUE(components::WaitWhileBrowserBusy(*window.wbReleaseNotes(), 20000));
  EXPECT_EQ(window.wbReleaseNotes()->url(), QUrl(QStringLiteral("about:blank")));
  window.close();
}

// Each row shows the same window again, closes it one way and compares the handler's whole list
// with a single action. Close box and Escape count as putting the update off.
TEST_F(UpdateAvailableFormTest, EveryWayOfClosingGivesOneAnswer) {
  struct Row {
    const char *name;
    std::optional<std::string> installer;
    // A plain function pointer is enough because the lambdas in the table capture nothing; the
    // window comes in as the argument.
    void (*close)(TfrmUpdateAvailable &);
    TUpdateAction expected;
  };
  const Row rows[] = {
      {"Download", std::nullopt,
       [](TfrmUpdateAvailable &w) { QTest::mouseClick(w.btnDownloadOrInstall(), Qt::LeftButton); },
       TUpdateAction::Download},
      {"Install", "/home/u/Updates/Setup.exe",
       [](TfrmUpdateAvailable &w) { QTest::mouseClick(w.btnDownloadOrInstall(), Qt::LeftButton); },
       TUpdateAction::Install},
      {"RemindMeLater", std::nullopt,
       [](TfrmUpdateAvailable &w) { QTest::mouseClick(w.btnRemindMeLater(), Qt::LeftButton); },
       TUpdateAction::RemindLater},
      {"CloseBox", std::nullopt, [](TfrmUpdateAvailable &w) { w.close(); },
       TUpdateAction::RemindLater},
      {"Escape", std::nullopt, [](TfrmUpdateAvailable &w) { QTest::keyClick(&w, Qt::Key_Escape); },
       TUpdateAction::RemindLater},
  };
  TfrmUpdateAvailable window(handler); // reused for every row, as the manager does
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    handler.actions.clear();
    window.ShowResponse(Offer(std::nullopt, row.installer));
    row.close(window);
    EXPECT_FALSE(window.IsShowing());
    // Comparing the whole list also catches a second answer, such as a button click followed by
    // another from the close it causes.
    EXPECT_EQ(handler.actions, std::vector<TUpdateAction>{row.expected});
  }
  EXPECT_EQ(handler.versions.back(), "6.2.0.0");

  // An answer without an update is nobody's business.
  handler.actions.clear();
  // Offer always fills in an update, so it is removed here; closing such a window must not reach
  // the handler at all.
  TUpdateCheckResponse none = Offer();
  none.MinorUpdate.reset();
  window.ShowResponse(none);
  window.close();
  EXPECT_TRUE(handler.actions.empty());
}

// Lets a test see how often the window cancels. Cancel only raises the counter: the token handed
// out is a default one and the event stays unset, so nothing else reacts to it.
class CountingSource final : public threading::ICancellationTokenSource {
public:
  threading::TCancellationToken GetToken() override { return {}; }
  bool IsCancellationRequested() const override { return cancels > 0; }
  threading::TManualResetEvent &GetWaitHandle() override { return event_; }
  void Cancel() override { ++cancels; }
  int cancels = 0;

private:
  threading::TManualResetEvent event_{false};
};

class DownloadUpdateFormTest : public ::testing::Test {
protected:
  // Both callbacks capture the fixture and write to its lists. The window is declared last, so
  // those members exist before it and are still there while it is destroyed.
  DownloadUpdateFormTest()
      : window([this](const std::string &path) { installs.push_back(path); }, nullptr) {
    // Replaces the question to the user with a recorded text and the answer in answer_yes, which
    // starts as "No".
    window.SetConfirm([this](const QString &question) {
      questions.push_back(question);
      return answer_yes;
    });
  }
  std::shared_ptr<CountingSource> source = std::make_shared<CountingSource>();
  std::vector<std::string> installs;
  std::vector<QString> questions;
  bool answer_yes = false;
  TfrmDownloadUpdate window;
};

TEST_F(DownloadUpdateFormTest, CancelAsksFirstAndTheCloseBoxCancelsWhileItRuns) {
  EXPECT_EQ(window.windowTitle(), "Software Update");
  window.StartDownload("Quillstone Update", source);
  EXPECT_TRUE(window.IsShowing());
  EXPECT_EQ(window.windowTitle(), "Quillstone Update");
  EXPECT_EQ(window.lblMessage()->text(), "Downloading...");
  // Qt draws a progress bar whose minimum and maximum are both 0 as a busy indicator, which suits
  // a download whose progress isn't reported.
  EXPECT_EQ(window.pbDownload()->maximum(), 0) << "a marquee bar";
  EXPECT_FALSE(window.btnInstall()->isEnabled());
  EXPECT_EQ(window.btnInstall()->text(), "Install");
  EXPECT_EQ(window.btnCancel()->text(), "Cancel");
  SaveScreenshot(window, QStringLiteral("download_running"));

  QTest::mouseClick(window.btnCancel(), Qt::LeftButton); // "No"
  EXPECT_EQ(questions, std::vector<QString>{QStringLiteral("Cancel the download?")});
  EXPECT_TRUE(window.IsShowing());
  EXPECT_EQ(source->cancels, 0);
  window.close(); // the close box, "No" again
  EXPECT_TRUE(window.IsShowing());
  // The list is never cleared, so 2 means one question for the Cancel button and one for the close
  // box.
  EXPECT_EQ(questions.size(), 2u);

  answer_yes = true;
  window.close();
  EXPECT_FALSE(window.IsShowing());
  // Exactly one cancel for three attempts: the two answered "No" left the source alone, and the
  // confirmed one didn't cancel twice.
  EXPECT_EQ(source->cancels, 1);
  EXPECT_TRUE(installs.empty());
}

TEST_F(DownloadUpdateFormTest, ACompletedDownloadOffersInstallAndCloses) {
  window.StartDownload("Quillstone Update", source);
  window.DownloadCompleted("/home/u/Updates/Setup.exe");
  EXPECT_EQ(window.lblMessage()->text(), "Download completed.");
  // The range goes from 0 to 100 with the value at its end, so the busy bar turns into a full one.
  EXPECT_EQ(window.pbDownload()->maximum(), 100);
  EXPECT_EQ(window.pbDownload()->value(), 100);
  EXPECT_TRUE(window.btnInstall()->isEnabled());
  EXPECT_EQ(window.btnCancel()->text(), "Close");
  // The same button now carries another action, not just another text; that is why it no longer
  // asks about cancelling.
  EXPECT_EQ(window.CancelButtonAction(), window.actClose());
  SaveScreenshot(window, QStringLiteral("download_completed"));

  QTest::mouseClick(window.btnInstall(), Qt::LeftButton);
  // The handler gets the very path DownloadCompleted was given, once.
  EXPECT_EQ(installs, std::vector<std::string>{"/home/u/Updates/Setup.exe"});
  EXPECT_FALSE(window.IsShowing());

  // The next download starts over; closing a finished one asks nothing.
  window.StartDownload("Quillstone Update", source);
  EXPECT_EQ(window.lblMessage()->text(), "Downloading...");
  EXPECT_FALSE(window.btnInstall()->isEnabled());
  EXPECT_EQ(window.btnCancel()->text(), "Cancel");
  window.DownloadFailed("Failed to download update");
  EXPECT_EQ(window.lblMessage()->text(), "Failed to download update");
  EXPECT_FALSE(window.btnInstall()->isEnabled());
  EXPECT_EQ(window.btnCancel()->text(), "Close");
  SaveScreenshot(window, QStringLiteral("download_failed"));
  window.close();
  EXPECT_FALSE(window.IsShowing());
  // Covers the whole test: neither Install on the finished download nor closing the failed one
  // asked anything.
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(source->cancels, 0);
}

// The manager with the Qt windows: a manual check shows the offer, Download opens the
// download window and its end shows there.
TEST(QtUpdateUiTest, TheManagerDrivesTheQtWindows) {
  // The manager is given references to the service and the windows' maker, so both are declared
  // before it and outlive it.
  testing::ScratchDir dir;
  testing::FakeService service;
  TQtUpdateUi ui(nullptr);
  auto manager = std::make_unique<TUpdateManager>(
      service, ui,
      TUpdateManagerSetup{.UpdatesDir = (dir.path() / "Updates").string(),
                          .ScheduleFile = (dir.path() / "UpdateSchedule.ini").string(),
                          .Timer = std::make_unique<FakeTimer>()});
  manager->CheckNow();
  service.check_answers.back()->Answer(Offer());
  // Answering only releases a task waiting on its own thread. qWaitFor keeps the event loop
  // running until the manager has taken the result and made its window.
  ASSERT_TRUE(QTest::qWaitFor([&] { return manager->UpdateWindow() != nullptr; }, 10000));
  auto *window = dynamic_cast<TfrmUpdateAvailable *>(manager->UpdateWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsShowing());
  EXPECT_EQ(window->stMessage()->text(), "Quillstone 6.2.0.0 is available, you have 6.1.0.0");

  // Nothing is waited for after the click: the manager must open the download window and send its
  // request before mouseClick returns.
  QTest::mouseClick(window->btnDownloadOrInstall(), Qt::LeftButton);
  auto *download = dynamic_cast<TfrmDownloadUpdate *>(manager->DownloadWindow());
  ASSERT_NE(download, nullptr);
  EXPECT_TRUE(download->IsShowing());
  EXPECT_EQ(download->windowTitle(), "Quillstone Update");
  ASSERT_EQ(service.downloads.size(), 1u);
  // Only a path is handed over, no file is written; the window reports completion without looking
  // at the disk.
  service.download_answers.back()->Answer({(dir.path() / "Updates" / "Setup.exe").string()});
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return download->lblMessage()->text() == "Download completed."; }, 10000));
  EXPECT_TRUE(download->btnInstall()->isEnabled());

  manager.reset(); // the windows go with it
  // Both requests were answered, so no task is left waiting on its future; an empty list means
  // that every thread ended in time.
  EXPECT_TRUE(
      threading::ThreadRegistry::Instance().JoinAll(std::chrono::milliseconds(10000)).empty());
}

} // namespace
} // namespace corvane::update
