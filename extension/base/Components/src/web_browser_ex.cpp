/*
 * Extends Qt's web view with a load state, script calls that answer through callbacks, and a
 * bounded wait for a load to end. Each load request marks the view as loading at once, and the
 * engine's signals then keep that state current. Page answers arrive later, through the event
 * loop, so callers get them in a callback and not as a return value.
 */
#include "corvane/components/web_browser_ex.h"

#include <QPointer>
#include <QVariantMap>
#include <QWebEnginePage>

#include "corvane/components/page_scripts.h"
#include "corvane/threading/main_thread.h"

namespace corvane::components {

TWebBrowserEx::TWebBrowserEx(QWidget *parent) : QWebEngineView(parent) {
  connect(this, &QWebEngineView::loadStarted, this, &TWebBrowserEx::OnLoadStarted);
  connect(this, &QWebEngineView::loadFinished, this, &TWebBrowserEx::OnLoadFinished);
}

TWebBrowserEx::~TWebBrowserEx() = default;

void TWebBrowserEx::LoadAsked() {
  // Set before the engine reports loadStarted, so code that looks at the state right after asking
  // for a load does not take the previous page as finished.
  loading_ = true;
  loaded_ = false;
}

void TWebBrowserEx::load(const QUrl &url) {
  LoadAsked();
  QWebEngineView::load(url);
}

void TWebBrowserEx::setHtml(const QString &html, const QUrl &base_url) {
  LoadAsked();
  QWebEngineView::setHtml(html, base_url);
}

void TWebBrowserEx::setContent(const QByteArray &data, const QString &mime_type,
                               const QUrl &base_url) {
  LoadAsked();
  QWebEngineView::setContent(data, mime_type, base_url);
}

void TWebBrowserEx::reload() {
  LoadAsked();
  QWebEngineView::reload();
}

void TWebBrowserEx::OnLoadStarted() {
  loading_ = true;
  loaded_ = false;
}

void TWebBrowserEx::OnLoadFinished(bool ok) {
  loading_ = false;
  loaded_ = ok;
  // Once a load has succeeded this stays true, even if a later load fails; loaded_ follows the
  // latest load alone.
  has_document_ = has_document_ || ok;
  // A wait for the load (WaitWhileBrowserBusy) checks again.
  threading::WakeMainThread();
  if (ok)
    DocumentComplete();
}

void TWebBrowserEx::ExecScript(const QString &script, std::function<void(const QVariant &)> done) {
  if (done)
    page()->runJavaScript(script, [done = std::move(done)](const QVariant &value) { done(value); });
  else
    page()->runJavaScript(script);
}

void TWebBrowserEx::PasteHtml(const QString &html, std::function<void(bool)> done) {
  page()->runJavaScript(PasteHtmlScript(html), [done = std::move(done)](const QVariant &pasted) {
    if (done)
      done(pasted.toBool());
  });
}

void TWebBrowserEx::TryGetSelectionRange(std::function<void(std::optional<TSelectionRange>)> done) {
  page()->runJavaScript(SelectionScript(), [done = std::move(done)](const QVariant &answer) {
    QVariantMap selection = answer.toMap();
    // No answer, an unfinished document and a "Control" selection all give nullopt. A bare caret
    // still gives a range, with empty text and html.
    if (!selection.value("complete").toBool() || !selection.value("range").toBool()) {
      done(std::nullopt);
      return;
    }
    done(TSelectionRange{selection.value("text").toString(), selection.value("html").toString()});
  });
}

bool TWebBrowserEx::TryGetDocument2(QWebEnginePage *&document) const {
  // Needs just one successful load so far, while TryGetCommandTarget asks for the ready state to
  // be complete now.
  document = has_document_ ? page() : nullptr;
  return document != nullptr;
}

void HasHtmlSelection(TWebBrowserEx &browser, std::function<void(bool)> done) {
  browser.page()->runJavaScript(SelectionScript(),
                                [done = std::move(done)](const QVariant &answer) {
                                  QString kind = answer.toMap().value("kind").toString();
                                  // Only a selection with content counts: a caret has kind "None"
                                  // and gives false, unlike in TryGetSelectionRange.
                                  done(kind.compare("Control", Qt::CaseInsensitive) == 0 ||
                                       kind.compare("Text", Qt::CaseInsensitive) == 0);
                                });
}

bool TryGetCommandTarget(TWebBrowserEx &browser, QWebEnginePage *&target) {
  target = browser.ReadyStateComplete() ? browser.page() : nullptr;
  return target != nullptr;
}

bool WaitWhileBrowserBusy(TWebBrowserEx &browser, uint32_t milliseconds) {
  if (!browser.Busy())
    return true;
  // Events run during the wait and may delete the view, so the reference must not be touched until
  // this pointer has been checked. A view that is gone counts as no longer busy.
  QPointer<TWebBrowserEx> alive(&browser);
  threading::MainThread().wait_until([&] { return !alive || !alive->Busy(); }, milliseconds);
  if (!alive)
    return true;
  // The state decides, not the result of the wait, so a load that ends right at the deadline still
  // counts as done. Otherwise the load is stopped and the caller gets false.
  if (!browser.Busy())
    return true;
  browser.stop();
  return false;
}

} // namespace corvane::components

// The meta-object code of the class, compiled here rather than in a translation unit of its own.
#include "corvane/components/moc_web_browser_ex.cpp"
