/*
 * Keeps page tests in step with a browser and a server that both answer asynchronously. `WaitFor`
 * runs the main thread's loop until a condition holds, and the page helpers build on it: a script,
 * key or selection goes out, then the loop runs so the page can react. `TServerSession` builds the
 * fake IDE, client, document provider and workspace synchronisation in that order and takes them
 * down in reverse, because the later ones refer to the earlier.
 */
#include "page_session.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "corvane/threading/main_thread.h"
#include "group_tables.h"
#include "language_server_protocol/client/server_launcher.h"
#include "quillstone/workspace_host.h"

namespace quillstone::editor::testing {

namespace fs = std::filesystem;

namespace {

// Tells a painted picture from a blank one by comparing every third pixel in each direction with
// the top left one; a row 7 wide is looked at in columns 0, 3 and 6. A null image counts as blank.
bool HasTwoColours(const QImage &image) {
  if (image.isNull())
    return false;
  QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3)
      if (image.pixel(x, y) != first)
        return true;
  return false;
}

} // namespace

bool WaitFor(const std::function<bool()> &done, uint32_t timeout_ms) {
  return corvane::threading::MainThread().wait_until(done, timeout_ms);
}

void Pump(uint32_t ms) {
  // The condition never holds, so the wait lasts its full time while events are handled.
  WaitFor([] { return false; }, ms);
}

QVariant Eval(corvane::components::TWebBrowserEx &browser, const QString &script) {
  // Shared with the callback, so an answer that comes after the timeout still has a place to go.
  auto value = std::make_shared<std::optional<QVariant>>();
  browser.ExecScript(script, [value](const QVariant &v) { *value = v; });
  EXPECT_TRUE(WaitFor([&] { return value->has_value(); }))
      << "no answer to " << script.toStdString();
  return value->value_or(QVariant());
}

void Press(corvane::components::TWebBrowserEx &browser, const QKeySequence &keys) {
  QWidget *target = browser.focusProxy() != nullptr ? browser.focusProxy() : &browser;
  // Only the first combination counts: of Ctrl+K, Ctrl+C just Ctrl+K is pressed.
  QKeyCombination key = keys[0];
  QTest::keyClick(target, key.key(), key.keyboardModifiers());
  Pump(30);
}

void Type(corvane::components::TWebBrowserEx &browser, const QString &text) {
  QWidget *target = browser.focusProxy() != nullptr ? browser.focusProxy() : &browser;
  QTest::keyClicks(target, text);
  Pump(50);
}

void Select(TQtPageHost &page, const QString &js_range) {
  page.Control()->setFocus();
  // Read before the script runs: a push that arrives during `Eval` would otherwise be counted
  // already, and the wait below would run out.
  uint64_t before = page.StateCount();
  // `closest` exists on elements only, so a range that starts in a text node is looked up from its
  // parent.
  Eval(*page.Control(),
       QStringLiteral("(function(){var r=(") + js_range +
           QStringLiteral(");var e=r.startContainer;e=e.nodeType===1?e:e.parentNode;"
                          "var f=e.closest('[contenteditable=true]');if(f)f.focus();"
                          "var s=getSelection();s.removeAllRanges();s.addRange(r);"
                          "return true;})()"));
  EXPECT_TRUE(WaitFor([&] { return page.StateCount() > before; })) << "no selection pushed";
  Pump(30);
}

void Screenshot(QWidget &widget, const QString &name) {
  QString folder = QStringLiteral(QS_TEST_WORK_DIR "/screenshots");
  QDir().mkpath(folder);
  QImage image;
  // At most 60 tries with 50 ms of events each, about 3 seconds; the last picture is saved even if
  // it is still blank.
  for (int attempt = 0; attempt < 60; ++attempt) {
    Pump(50);
    image = widget.grab().toImage();
    if (HasTwoColours(image))
      break;
  }
  EXPECT_TRUE(image.save(folder + "/" + name + ".png")) << name.toStdString();
}

std::string ReadAll(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path WorkFolder(const std::string &name) {
  // The process id keeps test processes that run side by side apart; within one process the same
  // name empties and reuses the folder.
  fs::path dir = fs::path(QS_TEST_WORK_DIR) / (name + "-" + std::to_string(::getpid()));
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  fs::create_directories(dir);
  return dir;
}

TServerSession::TServerSession(const fs::path &group_file, const std::vector<fs::path> &units)
    : ide_(std::make_unique<fennick::testing::FakeIde>()) {
  UseQtMainThread();
  const char *path = std::getenv("PATH");
  ide_->environment_block = {{"PATH", path ? path : "/usr/bin"}};
  std::vector<std::string> problems;
  ide_->open_project_group(quillstone::testing::DescribeGroup(group_file.string(), problems));
  for (const std::string &problem : problems)
    ADD_FAILURE() << problem;
  auto launcher =
      std::make_shared<language_server_protocol::client::TLanguageServerLauncher>(&factory_);
  client_ = std::make_unique<TQuillstoneClient>(launcher, TCommandLine{QS_QUILLSTONE, "server"});
  client_->Start(workspace::CreateInitializeParams(*ide_));
  docs_ = std::make_shared<TDocProvider>(client_.get());
  sync_ = std::make_unique<fennick::workspace_sync::TWorkspaceSync>(
      *client_->LanguageClient(), workspace::WorkspaceDescriber());
  registration_ = sync_->Start();
  for (const fs::path &unit : units)
    ide_->open_file(unit.string(), ReadAll(unit));
}

// `sync_` and `docs_` were built on the client, so they go before it. `restore_` is declared first
// and so destroyed last, once the IDE is gone.
TServerSession::~TServerSession() {
  if (registration_)
    registration_->Dispose();
  sync_.reset();
  docs_.reset();
  client_.reset();
  ide_.reset();
}

fennick::testing::FakeSourceEditor &TServerSession::Buffer(const fs::path &unit) {
  auto *buffer = ide_->buffer(unit.string());
  if (!buffer)
    throw std::runtime_error("no buffer for " + unit.string());
  return *buffer;
}

void TServerSession::MoveCaret(const fs::path &unit, int line, int column) {
  auto &view = Buffer(unit).view();
  ide_->set_top_view(&view);
  view.set_caret({line, column});
  // Past the rest after a caret move; the lookup then runs on a worker thread.
  ide_->advance(150);
}

} // namespace quillstone::editor::testing
