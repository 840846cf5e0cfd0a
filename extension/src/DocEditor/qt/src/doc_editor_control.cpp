/*
 * Shows one local page in a web view and carries commands, input and state between it and the
 * program. The control decides which addresses may load, and the page host drives the control with
 * navigation, scripts and editing commands. In the other direction the page calls the bridge:
 * named calls go on to the external object, while pushed state is parsed, stored and then
 * announced. Keys and mouse presses are caught at the view's focus proxy and offered to the
 * registered filters before the page gets them. The page file has to be set before navigating,
 * since until then only about:blank is accepted.
 */
#include "quillstone/doc_editor_control.h"

#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include "corvane/components/doc_host_ui_handler.h"
#include "corvane/components/page_scripts.h"
#include "corvane/log/log.h"

namespace quillstone::editor {

using corvane::components::ScriptString;

namespace {

// The page host inserts its script under this name and its destructor finds it again by the same
// name, so both must use this constant.
const char *const kStateScriptName = "quillstone-page-state";

// The editor page and what it links: files of the page's own folder and the resources
// of the program; anything of the network is blocked.
class TLocalResourcesOnly final : public QWebEngineUrlRequestInterceptor {
public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  // Decides by scheme alone, for every request the page makes, including images and style sheets.
  // A scheme missing from the list is blocked, so a page that starts to use a new local scheme
  // needs it added here.
  void interceptRequest(QWebEngineUrlRequestInfo &info) override {
    static const QStringList local = {"file", "qrc", "data", "about", "blob"};
    if (!local.contains(info.requestUrl().scheme(), Qt::CaseInsensitive))
      info.block(true);
  }
};

// Only the left button tells a double click apart; a double right click reads as another
// "RightButton". Other buttons give an empty text, which FilterInput takes as input to leave
// alone.
QString MouseText(const QMouseEvent &event) {
  bool twice = event.type() == QEvent::MouseButtonDblClick;
  switch (event.button()) {
  case Qt::LeftButton:
    return twice ? QStringLiteral("LeftDoubleClick") : QStringLiteral("LeftButton");
  case Qt::RightButton: return QStringLiteral("RightButton");
  case Qt::MiddleButton: return QStringLiteral("MiddleButton");
  default: return {};
  }
}

// Sees the input of the view's focus proxy and the view's children coming and going.
class TInputWatch final : public QObject {
public:
  // The function's result is the event filter's result: true stops the event before the watched
  // object sees it.
  explicit TInputWatch(std::function<bool(QObject *, QEvent *)> filter)
      : filter_(std::move(filter)) {}
  bool eventFilter(QObject *watched, QEvent *event) override { return filter_(watched, event); }

private:
  std::function<bool(QObject *, QEvent *)> filter_;
};

// Building the array through QJsonArray does the escaping, so quotes or backslashes in a link
// cannot break the text: a"b becomes ["a\"b"].
std::string JsonArgs(std::initializer_list<QString> args) {
  QJsonArray array;
  for (const QString &arg : args)
    array.append(arg);
  return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

// The view's page: only the page file and about:blank are shown.
class TEditorWebPage final : public QWebEnginePage {
public:
  explicit TEditorWebPage(TDocEditorControl *control)
      : QWebEnginePage(control), control_(control) {}

protected:
  // TQtPageHost::navigate checks MayShow before it loads; this check also covers navigation the
  // page starts itself, such as a clicked link or a script changing the location.
  bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override {
    if (control_->MayShow(url))
      return true;
    control_->NoteRefused(url);
    corvane::log::LogDebug(corvane::log::category::DocEditor, "Navigation refused: {}",
                           url.toDisplayString().toStdString());
    return false;
  }
  // Null means that no view is made for a link or script that asks for a new window.
  QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
  TDocEditorControl *control_;
};

// Ownership runs through the QObject parents: the control is the parent of the page, and the page
// the parent of the interceptor, which setUrlRequestInterceptor does not take over.
TDocEditorControl::TDocEditorControl(QWidget *parent) : TWebBrowserEx(parent) {
  auto *page = new TEditorWebPage(this);
  interceptor_ = new TLocalResourcesOnly(page);
  page->setUrlRequestInterceptor(interceptor_);
  setPage(page);
  QWebEngineSettings *settings = page->settings();
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  // A failed load must not put the engine's own error page in place of the editor page.
  settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  // Without this a load could pull the keyboard focus into the page while the user is typing
  // elsewhere.
  settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
}

TDocEditorControl::~TDocEditorControl() = default;

void TDocEditorControl::SetPageFile(const QString &path) { page_url_ = QUrl::fromLocalFile(path); }

// The query and fragment are dropped before comparing, so page.html?x=1#summary still counts as
// page.html. The rest of the path must match exactly. With no page file set, only about:blank
// passes.
bool TDocEditorControl::MayShow(const QUrl &url) const {
  if (url.toString().compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
    return true;
  if (page_url_.isEmpty() || !url.isLocalFile())
    return false;
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toLocalFile() ==
         page_url_.toLocalFile();
}

// The blank page is left out so that load callbacks, which may run scripts against the editor
// page, do not fire for an empty document.
void TDocEditorControl::DocumentComplete() {
  if (url().toString().compare(QLatin1String("about:blank"), Qt::CaseInsensitive) != 0)
    Q_EMIT PageLoaded();
}

// ---- The bridge ----

void TPageBridge::MarkAsModified() {
  // The host pointer is tested in each bridge method because the page can still call in after the
  // host has detached itself.
  if (host_)
    host_->ExternalCall("MarkAsModified", "[]");
}
void TPageBridge::Navigate(const QString &link) {
  if (host_)
    host_->ExternalCall("Navigate", JsonArgs({link}));
}
void TPageBridge::NavigateLangWord(const QString &lang_word) {
  if (host_)
    host_->ExternalCall("NavigateLangWord", JsonArgs({lang_word}));
}
void TPageBridge::NotifyMemberModified(const QString &id) {
  if (host_)
    host_->ExternalCall("NotifyMemberModified", JsonArgs({id}));
}
// State does not go through the external object as the other calls do; the host parses it itself,
// so it arrives even when no external object is set.
void TPageBridge::PageStateChanged(const QString &json) {
  if (host_)
    host_->StatePushed(json);
}

// ---- The page host ----

TQtPageHost::TQtPageHost(TDocEditorControl *control) : control_(control) {
  // The handler keeps a pointer to the bridge, so the bridge is made first; the destructor resets
  // the handler while the bridge still exists.
  bridge_ = std::make_unique<TPageBridge>(this);
  handler_ = std::make_unique<corvane::components::TDocHostUIHandler>(control, bridge_.get());
  QWebEngineScript state;
  state.setName(QLatin1String(kStateScriptName));
  // Running at document creation puts the listeners in place before DOMContentLoaded fires. The
  // main world is needed because the script calls window.external, an object of the page's own
  // world.
  state.setInjectionPoint(QWebEngineScript::DocumentCreation);
  state.setWorldId(QWebEngineScript::MainWorld);
  state.setRunsOnSubFrames(false);
  state.setSourceCode(PageStateScript());
  control->page()->scripts().insert(state);
  // The handler is the connection's context, so resetting it ends the connection. The weak pointer
  // expires with the host and guards the members used below.
  QObject::connect(control, &TDocEditorControl::PageLoaded, handler_.get(),
                   [this, alive = std::weak_ptr<bool>(alive_)] {
                     if (alive.expired())
                       return;
                     // Works on a copy because a callback may subscribe, unsubscribe or destroy
                     // the host. Looking the id up again skips a callback that an earlier one
                     // removed, and testing the weak pointer first avoids touching members of a
                     // destroyed host.
                     auto calls = complete_;
                     for (auto &[id, call] : calls)
                       if (!alive.expired() && complete_.count(id))
                         call();
                   });
  input_watch_ = std::make_unique<TInputWatch>(
      [this](QObject *watched, QEvent *event) { return FilterInput(watched, event); });
  // Two objects are watched with one filter: the control, for children coming and going, and its
  // focus proxy, for the input itself.
  control->installEventFilter(input_watch_.get());
  WatchFocusProxy();
}

TQtPageHost::~TQtPageHost() {
  *alive_ = false;
  // Detaching comes first, so that a page call arriving during the teardown finds no host.
  bridge_->Detach();
  if (watched_proxy_)
    watched_proxy_->removeEventFilter(input_watch_.get());
  // The control may be gone before the host; then its filter and scripts are gone too.
  if (control_) {
    control_->removeEventFilter(input_watch_.get());
    auto *scripts = &control_->page()->scripts();
    // Removing the script keeps a later host on the same control from having state pushed twice
    // for each change.
    for (const QWebEngineScript &script : scripts->find(QLatin1String(kStateScriptName)))
      scripts->remove(script);
  }
  handler_.reset();
}

// Moves the filter to the current focus proxy. The web view can replace the widget that receives
// its input, and a filter left on the old one would see no more keys. Nothing happens when the
// proxy is unchanged; with no proxy, nothing is watched until the next child change.
void TQtPageHost::WatchFocusProxy() {
  QWidget *proxy = control_ ? control_->focusProxy() : nullptr;
  if (proxy == watched_proxy_)
    return;
  if (watched_proxy_)
    watched_proxy_->removeEventFilter(input_watch_.get());
  watched_proxy_ = proxy;
  if (proxy)
    proxy->installEventFilter(input_watch_.get());
}

bool TQtPageHost::FilterInput(QObject *watched, QEvent *event) {
  if (watched == control_) {
    // The lookup is queued because a child is announced before it is fully built, when the focus
    // proxy may not have changed yet. The watch object is the call's context, so a pending call is
    // dropped once it is destroyed.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
      QMetaObject::invokeMethod(
          input_watch_.get(),
          [this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired())
              WatchFocusProxy();
          },
          Qt::QueuedConnection);
    return false;
  }
  if (watched != watched_proxy_)
    return false;
  fennick::host::PageInput input;
  switch (event->type()) {
  case QEvent::KeyPress:
    // Portable text does not depend on the user's language, so filters can compare with fixed
    // texts such as "Ctrl+S".
    input.key = corvane::components::KeysOf(*static_cast<QKeyEvent *>(event))
                    .toString(QKeySequence::PortableText)
                    .toStdString();
    break;
  case QEvent::MouseButtonPress:
  // Qt sends a normal press before the double click event, so filters see "LeftButton" first and
  // then "LeftDoubleClick".
  case QEvent::MouseButtonDblClick: {
    auto *mouse = static_cast<QMouseEvent *>(event);
    input.key = MouseText(*mouse).toStdString();
    input.mouse = true;
    break;
  }
  default: return false;
  }
  if (input.key.empty())
    return false;
  // Iterates over a copy, as filters may add or remove filters; one removed meanwhile is skipped.
  // The first filter to return true consumes the event, and neither the remaining filters nor the
  // page get it.
  auto filters = filters_;
  for (auto &[id, filter] : filters)
    if (filters_.count(id) && filter(input))
      return true;
  return false;
}

void TQtPageHost::navigate(const std::string &url) {
  QUrl target(QString::fromStdString(url));
  if (!control_)
    return;
  // A refused address is noted on the control and the current page stays; the caller gets no
  // error.
  if (!control_->MayShow(target)) {
    control_->NoteRefused(target);
    return;
  }
  control_->load(target);
}

// The returned object removes the callback when disposed. It holds the host only through the weak
// pointer, so disposing after the host is gone does nothing, and a second dispose finds no entry
// to erase.
fennick::host::DisposableRef TQtPageHost::on_document_complete(std::function<void()> complete) {
  int id = next_++;
  complete_[id] = std::move(complete);
  struct Unsubscribe final : fennick::host::Disposable {
    std::weak_ptr<bool> alive;
    TQtPageHost *host;
    int id;
    Unsubscribe(std::weak_ptr<bool> a, TQtPageHost *h, int i)
        : alive(std::move(a)), host(h), id(i) {}
    void Dispose() override {
      if (!alive.expired())
        host->complete_.erase(id);
    }
  };
  return std::make_shared<Unsubscribe>(alive_, this, id);
}

bool TQtPageHost::busy() const { return control_ && control_->Busy(); }

void TQtPageHost::stop() {
  if (control_)
    control_->stop();
}

void TQtPageHost::set_focus() {
  if (control_)
    control_->setFocus(Qt::OtherFocusReason);
}

bool TQtPageHost::has_focus() const { return control_ && control_->hasFocus(); }

void TQtPageHost::run_script(const std::string &js) {
  if (control_)
    control_->ExecScript(QString::fromStdString(js));
}

// The script travels as a string literal into an indirect eval, so even a syntax error in it is
// caught and returned as an error, and it runs in the page's global scope. The result arrives as
// JSON text: 1+1 gives 2, a string comes back with its quotes, and undefined becomes null.
void TQtPageHost::eval(const std::string &js,
                       std::function<void(kestrine::Result<std::string>)> done) {
  // Here the callback runs before eval returns, so callers must not rely on it coming later.
  if (!control_) {
    done(std::unexpected(kestrine::Error("The page is gone.")));
    return;
  }
  QString script = QStringLiteral("(function(){try{var v=(0,eval)(") +
                   ScriptString(QString::fromStdString(js)) +
                   QStringLiteral(");return {value:JSON.stringify(v===undefined?null:v)};}"
                                  "catch(e){return {error:String(e&&e.message||e)};}})()");
  control_->ExecScript(script, [done = std::move(done)](const QVariant &answer) {
    // An answer that is not an object converts to an empty map and ends in the last branch, so the
    // callback always gets a result or an error.
    QVariantMap map = answer.toMap();
    if (map.contains(QStringLiteral("value")))
      done(map.value(QStringLiteral("value")).toString().toStdString());
    else if (map.contains(QStringLiteral("error")))
      done(std::unexpected(
          kestrine::Error(map.value(QStringLiteral("error")).toString().toStdString())));
    else
      done(std::unexpected(kestrine::Error("The page gave no answer.")));
  });
}

// True means that the command was sent to the page, not that the page carried it out; false means
// that there was no control or no command target.
bool TQtPageHost::exec(const std::string &command, const std::string &value) {
  QWebEnginePage *target = nullptr;
  if (!control_ || !corvane::components::TryGetCommandTarget(*control_, target))
    return false;
  control_->ExecScript(QStringLiteral("document.execCommand(") +
                       ScriptString(QString::fromStdString(command)) + QStringLiteral(",false,") +
                       ScriptString(QString::fromStdString(value)) + QStringLiteral(")"));
  return true;
}

void TQtPageHost::paste_html(const std::string &html) {
  if (control_)
    control_->PasteHtml(QString::fromStdString(html));
}

// Replaces the previous receiver; with null, ExternalCall drops the page's calls.
void TQtPageHost::set_external(std::shared_ptr<fennick::host::PageExternal> external) {
  external_ = std::move(external);
}

// Ids come from the same counter as the load callbacks, so an id is never reused between the two
// maps.
fennick::host::DisposableRef
TQtPageHost::add_input_filter(std::function<bool(const fennick::host::PageInput &)> filter) {
  int id = next_++;
  filters_[id] = std::move(filter);
  struct Remove final : fennick::host::Disposable {
    std::weak_ptr<bool> alive;
    TQtPageHost *host;
    int id;
    Remove(std::weak_ptr<bool> a, TQtPageHost *h, int i) : alive(std::move(a)), host(h), id(i) {}
    void Dispose() override {
      if (!alive.expired())
        host->filters_.erase(id);
    }
  };
  return std::make_shared<Remove>(alive_, this, id);
}

void TQtPageHost::ExternalCall(const std::string &method, const std::string &json_args) {
  if (!external_)
    return;
  // A failure inside the host never reaches the page.
  try {
    external_->call(method, json_args);
  } catch (const std::exception &e) {
    corvane::log::LogError(corvane::log::category::DocEditor, "{} failed: {}", method, e.what());
  }
}

// Missing or mistyped fields fall back to defaults, and unreadable JSON acts as an empty object:
// kind "None", collapsed, not editable, no commands enabled.
void TQtPageHost::StatePushed(const QString &json) {
  QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
  TPageState state;
  state.selection.text = object.value("text").toString().toStdString();
  state.selection.html = object.value("html").toString().toStdString();
  // Defaults to true, unlike the other flags, so that a missing field reads as nothing selected.
  state.selection.collapsed = object.value("collapsed").toBool(true);
  state.kind = object.value("kind").toString(QStringLiteral("None")).toStdString();
  state.editable = object.value("editable").toBool();
  state.has_block = object.value("hasBlock").toBool();
  state.block_class = object.value("blockClass").toString().toStdString();
  state.in_code_snippet = object.value("inCode").toBool();
  QJsonObject latched = object.value("latched").toObject();
  for (auto it = latched.begin(); it != latched.end(); ++it)
    state.latched[it.key().toStdString()] = it.value().toBool();
  QJsonObject enabled = object.value("enabled").toObject();
  for (auto it = enabled.begin(); it != enabled.end(); ++it)
    state.enabled[it.key().toStdString()] = it.value().toBool();
  // The state is replaced whole, so no entry of the previous push survives, and before the
  // callback, which can then read the new one. The counter rises even when the state is equal.
  state_ = std::move(state);
  ++state_count_;
  if (on_state_)
    on_state_();
}

// The field names built here must match those StatePushed reads. A selection is "Control" when it
// spans exactly one element, for example offsets 3 to 4 in one container whose child 3 is an
// image. It is then reported as not editable, and the walk upwards finds the outermost-reached
// block whose parent is editable, for hasBlock and blockClass.
QString PageStateScript() {
  // Changes are gathered by the queued flag and a zero timeout, so one keystroke that fires both
  // input and selectionchange pushes once, with the state read after both. For a double-clicked
  // word with two trailing blanks ending at offset 10 of a text node, the selection's end moves to
  // 8. When the end is not in a text node or the blanks reach beyond it, the selection is
  // shortened character by character instead.
  return QStringLiteral(R"js((function () {
  var commands = ["bold", "italic", "underline", "strikeThrough", "undo", "redo", "removeFormat",
                  "insertUnorderedList", "insertOrderedList", "insertImage", "cut", "copy",
                  "delete", "forwardDelete", "paste"];
  var latching = ["bold", "italic", "underline", "strikeThrough", "insertUnorderedList",
                  "insertOrderedList"];
  function classOf(el) { return el && typeof el.className === "string" ? el.className : ""; }
  function elementOf(node) { return node && node.nodeType === 1 ? node : node && node.parentNode; }
  function state() {
    var s = window.getSelection();
    var out = { kind: "None", text: "", html: "", collapsed: true, editable: false,
                hasBlock: false, blockClass: "", inCode: false, latched: {}, enabled: {} };
    if (!s || s.rangeCount === 0) return out;
    var range = s.getRangeAt(0);
    out.collapsed = range.collapsed;
    var selected = null;
    if (!range.collapsed) {
      // A control selection: one element selected whole (an image, a table, a note box).
      var c = range.startContainer;
      var whole = c === range.endContainer && c.nodeType === 1 &&
          range.endOffset === range.startOffset + 1 && c.childNodes[range.startOffset] &&
          c.childNodes[range.startOffset].nodeType === 1;
      out.kind = whole ? "Control" : "Text";
      out.text = range.toString();
      var box = document.createElement("div");
      box.appendChild(range.cloneContents());
      out.html = box.innerHTML;
      if (whole) selected = c.childNodes[range.startOffset];
    }
    var parent = elementOf(range.commonAncestorContainer);
    out.editable = out.kind !== "Control" && !!parent && parent.isContentEditable === true;
    for (var el = elementOf(range.startContainer); el && el.nodeType === 1; el = el.parentNode) {
      if (classOf(el).indexOf("codeSnippetCode") >= 0) { out.inCode = true; break; }
    }
    for (var b = selected; b && b.nodeType === 1; b = b.parentNode) {
      if (b.parentNode && b.parentNode.nodeType === 1 && b.parentNode.isContentEditable) {
        out.hasBlock = true;
        out.blockClass = classOf(b);
        break;
      }
    }
    commands.forEach(function (name) {
      try { out.enabled[name] = document.queryCommandEnabled(name); } catch (e) { out.enabled[name] = false; }
    });
    latching.forEach(function (name) {
      try { out.latched[name] = document.queryCommandState(name); } catch (e) { out.latched[name] = false; }
    });
    return out;
  }
  var queued = false;
  function push() {
    if (queued) return;
    queued = true;
    setTimeout(function () {
      queued = false;
      var x = window.external;
      if (x && typeof x.PageStateChanged === "function") x.PageStateChanged(JSON.stringify(state()));
    }, 0);
  }
  // After a double click (the page has selected the word): a link's whole text, or the
  // word without the blanks after it. A control selection and an empty one stay.
  function doubleClicked(e) {
    var s = window.getSelection();
    if (!s || !s.rangeCount || e.detail !== 2) return;
    var r = s.getRangeAt(0);
    var text = r.toString();
    var c = r.startContainer;
    if (c === r.endContainer && c.nodeType === 1 && r.endOffset === r.startOffset + 1) return;
    if (text === "") return;
    var el = document.elementFromPoint(e.clientX, e.clientY);
    var a = el && el.closest ? el.closest("a") : null;
    if (a) {
      var whole = document.createRange();
      whole.selectNodeContents(a);
      s.removeAllRanges();
      s.addRange(whole);
      return;
    }
    var blanks = 0;
    while (blanks < text.length && text.charAt(text.length - 1 - blanks) === " ") blanks++;
    if (!blanks) return;
    if (r.endContainer.nodeType === 3 && r.endOffset >= blanks) {
      r.setEnd(r.endContainer, r.endOffset - blanks);
      s.removeAllRanges();
      s.addRange(r);
    } else {
      for (var i = 0; i < blanks; i++) s.modify("extend", "backward", "character");
    }
  }
  document.addEventListener("dblclick", doubleClicked, true);
  document.addEventListener("selectionchange", push);
  document.addEventListener("input", push);
  document.addEventListener("DOMContentLoaded", push);
})();
)js");
}

} // namespace quillstone::editor

#include "quillstone/moc_doc_editor_control.cpp"
