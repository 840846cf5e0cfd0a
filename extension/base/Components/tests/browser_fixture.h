// What the browser control's tests share: a window that holds the control, waits that
// keep the event loop running, script answers, keys typed into the page, an external
// object that records the page's calls, and screenshots in the work folder.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QKeySequence>
#include <QMainWindow>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>

#include "corvane/components/web_browser_ex.h"

namespace corvane::components::testing {

/// How long a page may take to answer before a test fails.
inline constexpr uint32_t kPageTimeoutMs = 15000;

/// Runs the event loop until `done()` holds, at most `timeout_ms`; whether it held.
bool WaitFor(const std::function<bool()> &done, uint32_t timeout_ms = kPageTimeoutMs);

/// Runs the event loop for `ms` milliseconds.
void Pump(uint32_t ms);

/// The page's value of `script` (an invalid QVariant when none came in time).
QVariant Eval(TWebBrowserEx &browser, const QString &script);

/// Stops at `ready` when it is not set in time.
template <class T> T Answer(const std::shared_ptr<std::optional<T>> &ready) {
  EXPECT_TRUE(WaitFor([&] { return ready->has_value(); })) << "no answer from the page";
  return ready->value_or(T{});
}

/// Presses and releases `keys` in the page (on the view's focus proxy, as a user's keys
/// arrive), then lets the page handle them.
void TypeKeys(TWebBrowserEx &browser, const QKeySequence &keys);

/// Saves a picture of `widget` as <work folder>/screenshots/<name>.png, once the page
/// has painted.
void Screenshot(QWidget &widget, const QString &name);

/// The file URL of `path` under the source tree.
QUrl SourceUrl(const QString &path);

/// The browser control counting its completed loads.
class CountingBrowser : public TWebBrowserEx {
public:
  int completes = 0;

protected:
  void DocumentComplete() override { ++completes; }
};

/// A shown, active main window whose central widget is a counting browser.
class BrowserWindow : public QMainWindow {
public:
  BrowserWindow();
  CountingBrowser *browser;
  /// Loads `html` (relative links resolve against the work folder) and waits for the
  /// load; whether it completed.
  bool Show(const QString &html);
  /// Loads `url` and waits for the load; whether it completed.
  bool Open(const QUrl &url);
};

/// The editor page's window.external as the extension implements it, recording each
/// call as "Method(argument)".
class RecordingExternal : public QObject {
  Q_OBJECT

public:
  QStringList calls;
  Q_INVOKABLE void MarkAsModified() { calls << QStringLiteral("MarkAsModified()"); }
  Q_INVOKABLE void Navigate(const QString &link) { calls << "Navigate(" + link + ")"; }
  Q_INVOKABLE void NavigateLangWord(const QString &word) {
    calls << "NavigateLangWord(" + word + ")";
  }
  Q_INVOKABLE void NotifyMemberModified(const QString &id) {
    calls << "NotifyMemberModified(" + id + ")";
  }
};

} // namespace corvane::components::testing
