// The browser control of the extension's HTML views, above all the documentation
// inspector's editor page: a Qt WebEngine view with a hook after each completed load,
// script and paste helpers, and questions about the page's selection.
//
//   TWebBrowserEx browser;                      // or a subclass overriding DocumentComplete
//   browser.load(QUrl::fromLocalFile(page));
//   WaitWhileBrowserBusy(browser, 3000);       // the host's loop runs meanwhile
//   browser.ExecScript("document.title", [](const QVariant &title) { ... });
//   browser.PasteHtml("<b>new</b>");           // one undo step of the page
//
// Script runs asynchronously in the page: every answer arrives through a callback, on the
// main thread, once the page has run the script; a callback must not outlive what it
// captures.
//
// Host duty: `QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts)` before the
// `QApplication` is made, else WebEngine cannot start. Main thread only.
//
// A re-parented, docked or floated view keeps its page, script state and undo history:
// the page lives in the view's QWebEnginePage, not in a native window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEngineView>

class QWebEnginePage;

namespace corvane::components {

/// What a selection range holds: its text and its HTML (the selected nodes serialised).
/// Both are empty for a caret.
struct TSelectionRange {
  QString Text;
  QString Html;
};

class TWebBrowserEx : public QWebEngineView {
  Q_OBJECT

public:
  explicit TWebBrowserEx(QWidget *parent = nullptr);
  ~TWebBrowserEx() override;

  /// Runs `script` in the page's main world, as if the page held it. `done`, when given,
  /// gets the value of the script's last statement converted to a QVariant (an invalid one
  /// for undefined, for a value that does not convert, and when the script raised: the
  /// page's console then holds the error).
  void ExecScript(const QString &script, std::function<void(const QVariant &)> done = {});

  /// Replaces the selection range (below) with `html` through the page's own editing
  /// command, so that one undo in the page restores the text before it; the caret ends
  /// after the inserted HTML. Does nothing without a selection range or outside editable
  /// content. `done`, when given, gets whether the HTML went in.
  void PasteHtml(const QString &html, std::function<void(bool)> done = {});

  /// The selection as a range, when the document is completely loaded and has a selection
  /// (a caret counts) that is not a control selection: a range that holds exactly one
  /// element and no text, such as a selected image. None otherwise.
  void TryGetSelectionRange(std::function<void(std::optional<TSelectionRange>)> done);

  /// The page that holds the document, once a document has been loaded into the view.
  bool TryGetDocument2(QWebEnginePage *&document) const;

  /// Loads as QWebEngineView does, and counts as busy from the call on (the view itself
  /// tells of a load only once the engine has started it). Start loads through this class
  /// so that `Busy` and `WaitWhileBrowserBusy` see them at once.
  void load(const QUrl &url);
  void setHtml(const QString &html, const QUrl &base_url = QUrl());
  void setContent(const QByteArray &data, const QString &mime_type = QString(),
                  const QUrl &base_url = QUrl());
  void setUrl(const QUrl &url) { load(url); }
  void reload();

  /// Whether a load is under way: asked for and not yet finished.
  bool Busy() const { return loading_; }
  /// Whether the last load has completed and no other has started since.
  bool ReadyStateComplete() const { return loaded_ && !loading_; }

protected:
  /// Called once after each load that completes with success (a load that fails or is
  /// stopped, and a move within the page, do not call it). Does nothing here.
  virtual void DocumentComplete() {}

private:
  void LoadAsked();
  void OnLoadStarted();
  void OnLoadFinished(bool ok);

  bool loading_ = false;
  bool loaded_ = false;
  bool has_document_ = false;
};

/// Answers whether the page has a selection of text or a control selection (a caret is
/// none).
void HasHtmlSelection(TWebBrowserEx &browser, std::function<void(bool)> done);

/// The page as the target of editing and page commands (`triggerAction`, `runJavaScript`
/// with `execCommand`), only while its document is completely loaded.
bool TryGetCommandTarget(TWebBrowserEx &browser, QWebEnginePage *&target);

/// While the browser loads, serves the main thread (`MainThread().wait_until`: the host's
/// event loop runs, so the load can finish) for up to `milliseconds`; a load still under
/// way then is stopped. True when no load was under way at the end of the wait. Needs the
/// host's main thread installed (`SetMainThread`).
bool WaitWhileBrowserBusy(TWebBrowserEx &browser, uint32_t milliseconds);

} // namespace corvane::components
