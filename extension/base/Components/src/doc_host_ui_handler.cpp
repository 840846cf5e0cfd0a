/*
 * Governs how a web view behaves inside its host window: which keys reach the page, which context
 * menu opens, whether scroll bars show and which host object the page sees as window.external. The
 * constructor hooks the view, applies the defaults and installs the external object; the
 * destructor takes back the filters, the menu policy and that object while the view exists. Keys
 * pass through eventFilter on the view's focus proxy, which FilterFocusProxy follows as it
 * changes. There a shortcut of the window wins first, then BlockedShortcuts swallows a key, and
 * what remains goes on to the page.
 */
#include "corvane/components/doc_host_ui_handler.h"

#include <QAction>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QShortcut>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "corvane/components/page_scripts.h"
#include "corvane/components/web_browser_ex.h"
#include "corvane/exceptions.h"

namespace corvane::components {
namespace {

/// The name of the document-creation script, and of the external object on the channel.
const char *const kStubScriptName = "corvane-window-external";
const char *const kChannelObjectName = "external";
/// How deep a menu's action is followed to the widget that shows the menu.
constexpr int kMenuDepthLimit = 8;

// Qt's web channel client, which Qt's WebChannel library carries as a resource.
QString WebChannelScript() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly))
    throw EInvalidOpException(
        "The web channel script qrc:///qtwebchannel/qwebchannel.js is missing.");
  return QString::fromUtf8(file.readAll());
}

// The public slots and invokable methods `object`'s class adds to QObject's, by name.
QStringList ExternalMethods(const QObject &object) {
  QStringList names;
  const QMetaObject *meta = object.metaObject();
  // Method indexes run from the base class down, so starting at QObject's count leaves out its own
  // slots, such as deleteLater, but keeps those of classes between QObject and the object's class.
  for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
    QMetaMethod method = meta->method(i);
    bool callable =
        method.methodType() == QMetaMethod::Slot || method.methodType() == QMetaMethod::Method;
    QString name = QString::fromLatin1(method.name());
    // Overloads, and slots with default arguments, appear as several methods of one name; the page
    // needs each name once.
    if (callable && method.access() == QMetaMethod::Public && !names.contains(name))
      names << name;
  }
  return names;
}

// Whether Qt would run `action`, shown by `widget` or by a menu under it, in `window`.
bool ShownIn(const QAction &action, const QWidget *window, int depth) {
  if (action.shortcutContext() == Qt::ApplicationShortcut)
    return true;
  // The first call passes 0, so depths 0 to 8 are searched and 9 ends the recursion, even if menus
  // lead back to each other.
  if (depth > kMenuDepthLimit)
    return false;
  for (QObject *object : action.associatedObjects()) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget == nullptr)
      continue;
    // A menu is a window of its own and mostly hidden, so its own visibility tells nothing. Its
    // menuAction leads one level up: an action in a submenu of File goes through the submenu's
    // action, then File's, to the visible menu bar at depth 2.
    if (auto *menu = qobject_cast<QMenu *>(widget)) {
      if (ShownIn(*menu->menuAction(), window, depth + 1))
        return true;
    } else if (widget->window() == window && widget->isVisible()) {
      return true;
    }
  }
  return false;
}

} // namespace

QKeySequence KeysOf(const QKeyEvent &event) {
  switch (event.key()) {
  case Qt::Key_Control:
  case Qt::Key_Shift:
  case Qt::Key_Alt:
  case Qt::Key_Meta:
  case Qt::Key_AltGr:
  case Qt::Key_unknown: return {};
  default:
    // The keypad flag is dropped so that Ctrl+5 on the keypad equals a shortcut written as Ctrl+5.
    return QKeySequence(QKeyCombination(event.modifiers() & ~Qt::KeypadModifier,
                                        static_cast<Qt::Key>(event.key())));
  }
}

TDocHostUIHandler::TDocHostUIHandler(TWebBrowserEx *browser, QObject *external)
    : browser_(browser), external_(external) {
  if (browser == nullptr)
    throw EArgumentNilException("browser");
  BlockedShortcuts = {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_L),
                      QKeySequence(Qt::CTRL | Qt::Key_N), QKeySequence(Qt::CTRL | Qt::Key_O),
                      QKeySequence(Qt::CTRL | Qt::Key_P)};
  connect(browser, &QWidget::customContextMenuRequested, this, &TDocHostUIHandler::ShowPopupMenu);
  // The view's focus proxy, which gets its keys, comes and goes with the page's renderer.
  browser->installEventFilter(this);
  connect(browser, &QWebEngineView::loadStarted, this, &TDocHostUIHandler::FilterFocusProxy);
  connect(browser, &QWebEngineView::loadFinished, this, &TDocHostUIHandler::FilterFocusProxy);
  FilterFocusProxy();
  SetOwnPopupMenu(true);
  SetScrollBars(true);
  InstallExternal();
}

TDocHostUIHandler::~TDocHostUIHandler() {
  if (filtered_)
    filtered_->removeEventFilter(this);
  if (!browser_)
    return;
  browser_->removeEventFilter(this);
  browser_->setContextMenuPolicy(Qt::DefaultContextMenu);
  RemoveExternal();
}

void TDocHostUIHandler::SetExternal(QObject *external) {
  external_ = external;
  if (!browser_)
    return;
  // Removing first keeps the page at one stub and one channel; a null object therefore just
  // withdraws the old one. The stub runs at document creation, so a page already loaded sees a
  // change only after its next load.
  RemoveExternal();
  InstallExternal();
}

void TDocHostUIHandler::InstallExternal() {
  if (!external_ || !browser_)
    return;
  QWebEnginePage *page = browser_->page();
  channel_ = new QWebChannel(this);
  channel_->registerObject(QLatin1String(kChannelObjectName), external_);
  page->setWebChannel(channel_, QWebEngineScript::MainWorld);
  QWebEngineScript stub;
  stub.setName(QLatin1String(kStubScriptName));
  stub.setInjectionPoint(QWebEngineScript::DocumentCreation);
  stub.setWorldId(QWebEngineScript::MainWorld);
  stub.setRunsOnSubFrames(false);
  // The method names are fixed in the script text here, which lets the page call them before the
  // channel has connected.
  stub.setSourceCode(ExternalStubScript(ExternalMethods(*external_),
                                        QLatin1String(kChannelObjectName), WebChannelScript()));
  page->scripts().insert(stub);
}

void TDocHostUIHandler::RemoveExternal() {
  QWebEnginePage *page = browser_->page();
  for (const QWebEngineScript &script : page->scripts().find(QLatin1String(kStubScriptName)))
    page->scripts().remove(script);
  if (channel_ != nullptr) {
    // A channel that someone else has set on the page since then stays. Ours is detached before it
    // is deleted, so the page is not left pointing at a dead object.
    if (page->webChannel() == channel_)
      page->setWebChannel(nullptr);
    delete channel_;
    channel_ = nullptr;
  }
}

void TDocHostUIHandler::SetOwnPopupMenu(bool on) {
  own_popup_menu_ = on;
  if (browser_)
    browser_->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

void TDocHostUIHandler::SetScrollBars(bool on) {
  scroll_bars_ = on;
  if (browser_)
    browser_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, on);
}

void TDocHostUIHandler::ShowPopupMenu(const QPoint &position) {
  if (own_popup_menu_ && popup_menu_ && browser_)
    popup_menu_->popup(browser_->mapToGlobal(position));
}

bool TDocHostUIHandler::WindowOwnsShortcut(const QKeySequence &keys) const {
  if (!browser_ || keys.isEmpty())
    return false;
  QWidget *window = browser_->window();
  QList<QWidget *> widgets = window->findChildren<QWidget *>();
  // findChildren returns descendants only, so the window's own actions need it added.
  widgets.prepend(window);
  for (QWidget *widget : widgets) {
    for (QAction *action : widget->actions()) {
      // A disabled action does not claim its keys; they then go on to the block list or the page.
      if (action->isEnabled() && action->shortcuts().contains(keys) && ShownIn(*action, window, 0))
        return true;
    }
  }
  for (QShortcut *shortcut : window->findChildren<QShortcut *>()) {
    auto *owner = qobject_cast<QWidget *>(shortcut->parent());
    if (shortcut->isEnabled() && shortcut->keys().contains(keys) && owner != nullptr &&
        (shortcut->context() == Qt::ApplicationShortcut || owner->window() == window))
      return true;
  }
  return false;
}

void TDocHostUIHandler::FilterFocusProxy() {
  QWidget *proxy = browser_ ? browser_->focusProxy() : nullptr;
  if (proxy == filtered_)
    return;
  if (filtered_)
    filtered_->removeEventFilter(this);
  filtered_ = proxy;
  if (proxy != nullptr)
    proxy->installEventFilter(this);
}

bool TDocHostUIHandler::eventFilter(QObject *watched, QEvent *event) {
  if (watched == browser_) {
    // Qt sends these events while the child is still being set up or taken down, so the focus
    // proxy is read later, from a queued call.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
      QMetaObject::invokeMethod(this, &TDocHostUIHandler::FilterFocusProxy, Qt::QueuedConnection);
    return false;
  }
  if (watched != filtered_)
    return false;
  switch (event->type()) {
  case QEvent::ShortcutOverride: {
    // Not taken by the page: Qt then runs the window's action.
    if (WindowOwnsShortcut(KeysOf(*static_cast<QKeyEvent *>(event)))) {
      // Returning true keeps the event from the page, but it must also stay ignored: an accepted
      // override would make Qt deliver an ordinary key press instead of running the shortcut.
      event->ignore();
      return true;
    }
    return false;
  }
  case QEvent::KeyPress:
  case QEvent::KeyRelease: {
    QKeySequence keys = KeysOf(*static_cast<QKeyEvent *>(event));
    // Keys that ran a window shortcut do not get here as a press, so Ctrl+O still works when the
    // window has an action for it and is swallowed otherwise. Matching is exact: Ctrl+Shift+P is
    // not stopped by Ctrl+P.
    return !keys.isEmpty() && BlockedShortcuts.contains(keys);
  }
  default: return false;
  }
}

} // namespace corvane::components

// The meta-object code of the class, compiled here rather than in a translation unit of its own.
#include "corvane/components/moc_doc_host_ui_handler.cpp"
