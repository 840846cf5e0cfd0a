/*
 * Drives a real browser window for the tests by turning asynchronous loads and script answers into
 * calls that return a result. Everything that waits goes through WaitFor, which keeps the event
 * loop running so the page can make progress. A script answer that does not come in time fails the
 * test; a load that does not end in time gives false.
 */
#include "browser_fixture.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include "corvane/threading/main_thread.h"

namespace corvane::components::testing {
namespace {

// Whether `image` shows more than one colour (the page has painted).
bool HasTwoColours(const QImage &image) {
  if (image.isNull())
    return false;
  QRgb first = image.pixel(0, 0);
  // Every second pixel in each direction is enough to tell a painted page from a blank one, at a
  // quarter of the reads.
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (image.pixel(x, y) != first)
        return true;
  return false;
}

// Starts a load with `start` and waits for its end; whether it completed.
bool LoadAndWait(TWebBrowserEx *browser, const std::function<void()> &start) {
  auto finished = std::make_shared<std::optional<bool>>();
  // Connected before the load starts, so that an early end is not missed.
  auto connection = QObject::connect(browser, &QWebEngineView::loadFinished,
                                     [finished](bool ok) { *finished = ok; });
  start();
  bool came = WaitFor([&] { return finished->has_value(); });
  QObject::disconnect(connection);
  return came && finished->value_or(false);
}

} // namespace

bool WaitFor(const std::function<bool()> &done, uint32_t timeout_ms) {
  return threading::MainThread().wait_until(done, timeout_ms);
}

void Pump(uint32_t ms) {
  // The condition never holds, so the wait lasts the full time.
  WaitFor([] { return false; }, ms);
}

QVariant Eval(TWebBrowserEx &browser, const QString &script) {
  // Shared with the callback because an answer may come after the wait has given up and this
  // function has returned.
  auto value = std::make_shared<std::optional<QVariant>>();
  browser.ExecScript(script, [value](const QVariant &v) { *value = v; });
  EXPECT_TRUE(WaitFor([&] { return value->has_value(); }))
      << "no answer to " << script.toStdString();
  return value->value_or(QVariant());
}

void TypeKeys(TWebBrowserEx &browser, const QKeySequence &keys) {
  QWidget *target = browser.focusProxy() != nullptr ? browser.focusProxy() : &browser;
  // Only the first combination of a sequence is typed.
  QKeyCombination key = keys[0];
  QTest::keyClick(target, key.key(), key.keyboardModifiers());
}

void Screenshot(QWidget &widget, const QString &name) {
  QString folder = QStringLiteral(QS_TEST_WORK_DIR "/screenshots");
  QDir().mkpath(folder);
  QImage image;
  // Up to 60 tries with 50 ms between them give the page about three seconds to paint; after that
  // the last picture is saved as it is.
  for (int attempt = 0; attempt < 60; ++attempt) {
    Pump(50);
    image = widget.grab().toImage();
    if (HasTwoColours(image))
      break;
  }
  EXPECT_TRUE(image.save(folder + "/" + name + ".png")) << name.toStdString();
}

QUrl SourceUrl(const QString &path) {
  return QUrl::fromLocalFile(QStringLiteral(QS_SOURCE_DIR "/") + path);
}

BrowserWindow::BrowserWindow() : browser(new CountingBrowser) {
  setCentralWidget(browser);
  resize(640, 420);
  show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
  activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(this));
}

bool BrowserWindow::Show(const QString &html) {
  QDir().mkpath(QStringLiteral(QS_TEST_WORK_DIR));
  // The closing slash makes the folder itself the base, so a.png resolves inside it and not beside
  // it.
  QUrl base = QUrl::fromLocalFile(QStringLiteral(QS_TEST_WORK_DIR "/"));
  return LoadAndWait(browser, [&] { browser->setHtml(html, base); });
}

bool BrowserWindow::Open(const QUrl &url) {
  return LoadAndWait(browser, [&] { browser->load(url); });
}

} // namespace corvane::components::testing

// The meta-object code of RecordingExternal, compiled here rather than in a translation
// unit of its own.
#include "moc_browser_fixture.cpp"
