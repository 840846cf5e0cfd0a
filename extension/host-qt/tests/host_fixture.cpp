/*
 * Sets up what the host's tests start from and gives them files and time to work with. Each file
 * helper puts its file in a new folder, so tests can edit and save without touching the sources or
 * each other. The host comes with recording already on, before a test can cause a message box.
 * Waiting is done by running the Qt event loop, so that work queued there goes on meanwhile.
 */
#include "host_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPixmap>
#include <QWidget>

#include <atomic>
#include <fstream>
#include <sstream>

namespace quillstone::host_qt::testing {

namespace fs = std::filesystem;

fs::path SourceDir() { return QS_SOURCE_DIR; }
fs::path WorkDir() {
  fs::path dir = QS_TEST_WORK_DIR;
  fs::create_directories(dir);
  return dir;
}
fs::path FixtureDir() { return SourceDir() / "extension/host-qt/tests/fixtures"; }

std::unique_ptr<QtHost> MakeHost() {
  auto host = std::make_unique<QtHost>(HostSettings{fennick::versions::TIdeVersion::Delphi12,
                                                    QS_BIN_DIR, QS_BIN_DIR "/quillstone-host"});
  host->message_boxes().set_recording(true);
  host->shell_service().set_recording(true);
  return host;
}

namespace {
fs::path FreshDir() {
  static std::atomic<int> counter{0};
  fs::path dir = WorkDir() / ("case" + std::to_string(getpid()) + "_" + std::to_string(counter++));
  // The process id keeps test programs that run side by side apart; a folder left by an earlier
  // process with the same id is removed.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}
} // namespace

fs::path CopyFixture(const std::string &file) {
  fs::path target = FreshDir() / file;
  fs::copy_file(FixtureDir() / file, target);
  return target;
}

fs::path WriteFile(const std::string &name, const std::string &text) {
  fs::path target = FreshDir() / name;
  std::ofstream(target, std::ios::binary) << text;
  return target;
}

std::string ReadFile(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool SaveScreenshot(QWidget *widget, const std::string &name) {
  fs::path dir = WorkDir() / "screenshots";
  fs::create_directories(dir);
  QCoreApplication::processEvents();
  return widget->grab().save(QString::fromStdString((dir / (name + ".png")).string()));
}

bool ProcessUntil(const std::function<bool()> &done, int ms) {
  QDeadlineTimer deadline(ms);
  // The condition is tested before the deadline, so it gets a last chance after the final round of
  // events.
  while (!done()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

} // namespace quillstone::host_qt::testing
