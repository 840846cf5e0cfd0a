// The documentation editor page in a Qt WebEngine view, and the page host the presenter
// drives it through.
//
//   TDocEditorControl control;                   // loads only its page file and about:blank
//   control.SetPageFile("/home/u/.cache/q/Start.html");
//   TQtPageHost page(&control);                  // window.external, pushed page state
//   page.set_external(external);                 // the page's MarkAsModified, Navigate, ...
//   page.eval("document.title", [](kestrine::Result<std::string> json) { ... });
//
// The view never loads a remote resource and never goes to another page than its page
// file or about:blank: a link followed in the page reaches the host through
// window.external.Navigate instead. The page pushes its selection and the state of the
// editing commands on every selection change (`State`), so that the toolbar and menus
// can ask without waiting for the page. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "corvane/components/doc_host_ui_handler.h"
#include "corvane/components/web_browser_ex.h"
#include "fennick/host/page_host.h"

class QWebEngineUrlRequestInterceptor;

namespace quillstone::editor {

/// The browser control of the editor page.
class TDocEditorControl : public corvane::components::TWebBrowserEx {
  Q_OBJECT

public:
  explicit TDocEditorControl(QWidget *parent = nullptr);
  ~TDocEditorControl() override;

  /// The one file the view may show besides about:blank.
  void SetPageFile(const QString &path);
  const QUrl &PageUrl() const { return page_url_; }
  /// Whether the view may go to `url`: about:blank, or the page file (any query or
  /// fragment).
  bool MayShow(const QUrl &url) const;
  /// The addresses the view refused since it was made, in order.
  const QList<QUrl> &Refused() const { return refused_; }

Q_SIGNALS:
  /// A load of the page file completed (not one of about:blank).
  void PageLoaded();

protected:
  void DocumentComplete() override;

public:
  /// Records an address the view did not go to.
  void NoteRefused(const QUrl &url) { refused_ << url; }

private:
  QUrl page_url_;
  QList<QUrl> refused_;
  QWebEngineUrlRequestInterceptor *interceptor_ = nullptr;
};

/// What the page last pushed about its selection.
struct TPageState {
  fennick::host::PageSelection selection;
  /// "None" (no selection or a caret), "Text" or "Control" (a range that holds exactly one
  /// element, selected whole: an image, a table, a note box).
  std::string kind = "None";
  /// A range (not a control selection) whose parent element is content-editable.
  bool editable = false;
  /// A control selection inside an editable block: the block's class name; `has_block`
  /// tells whether there is such a block.
  bool has_block = false;
  std::string block_class;
  /// The selection starts inside an element whose class contains "codeSnippetCode".
  bool in_code_snippet = false;
  /// Per editing command name ("bold", "insertOrderedList"): whether it is on at the
  /// selection, and whether the page would run it.
  std::map<std::string, bool> latched, enabled;
};

class TQtPageHost;

/// The object the page reaches as window.external: the four calls of the editor page and
/// the pushed page state. Every call goes to the host, which may be gone.
class TPageBridge : public QObject {
  Q_OBJECT

public:
  explicit TPageBridge(TQtPageHost *host) : host_(host) {}
  void Detach() { host_ = nullptr; }

  Q_INVOKABLE void MarkAsModified();
  Q_INVOKABLE void Navigate(const QString &link);
  Q_INVOKABLE void NavigateLangWord(const QString &lang_word);
  Q_INVOKABLE void NotifyMemberModified(const QString &id);
  Q_INVOKABLE void PageStateChanged(const QString &json);

private:
  TQtPageHost *host_;
};

/// The page host over a TDocEditorControl: the presenter's `PageHost`.
class TQtPageHost final : public fennick::host::PageHost {
public:
  /// `control` is not owned and must outlive the host.
  explicit TQtPageHost(TDocEditorControl *control);
  ~TQtPageHost() override;

  void navigate(const std::string &url) override;
  fennick::host::DisposableRef on_document_complete(std::function<void()> complete) override;
  bool busy() const override;
  void stop() override;
  void set_focus() override;
  bool has_focus() const override;
  void run_script(const std::string &js) override;
  /// `js` is run as a global `eval` would (an expression or statements); `done` gets the
  /// JSON of its value (null for undefined) or the page's error.
  void eval(const std::string &js,
            std::function<void(kestrine::Result<std::string>)> done) override;
  fennick::host::PageSelection selection() const override { return state_.selection; }
  /// `document.execCommand(command, false, value)` in a completely loaded page; false
  /// without one.
  bool exec(const std::string &command, const std::string &value = {}) override;
  void paste_html(const std::string &html) override;
  void set_external(std::shared_ptr<fennick::host::PageExternal> external) override;
  /// Keys ("Ctrl+V", "Return") and mouse presses ("LeftButton", "LeftDoubleClick",
  /// "RightButton", "MiddleButton", with `mouse`) on the view, before the page sees them.
  fennick::host::DisposableRef
  add_input_filter(std::function<bool(const fennick::host::PageInput &)> filter) override;

  const TPageState &State() const { return state_; }
  /// How many states the page has pushed so far.
  uint64_t StateCount() const { return state_count_; }
  /// Called after each pushed state.
  void SetOnStateChanged(std::function<void()> changed) { on_state_ = std::move(changed); }
  TDocEditorControl *Control() const { return control_; }
  corvane::components::TDocHostUIHandler &UIHandler() { return *handler_; }

private:
  friend class TPageBridge;
  void StatePushed(const QString &json);
  void ExternalCall(const std::string &method, const std::string &json_args);
  bool FilterInput(QObject *watched, QEvent *event);
  void WatchFocusProxy();

  QPointer<TDocEditorControl> control_;
  std::unique_ptr<TPageBridge> bridge_;
  std::unique_ptr<corvane::components::TDocHostUIHandler> handler_;
  std::unique_ptr<QObject> input_watch_;
  QPointer<QObject> watched_proxy_;
  std::shared_ptr<fennick::host::PageExternal> external_;
  std::map<int, std::function<void()>> complete_;
  std::map<int, std::function<bool(const fennick::host::PageInput &)>> filters_;
  int next_ = 0;
  TPageState state_;
  uint64_t state_count_ = 0;
  std::function<void()> on_state_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

/// The script, put into every document ahead of the page's own, that pushes the page's
/// state to window.external.PageStateChanged on each selection change and edit, and
/// after a double click trims the selected word's trailing blanks or selects the clicked
/// link's whole text.
QString PageStateScript();

} // namespace quillstone::editor
