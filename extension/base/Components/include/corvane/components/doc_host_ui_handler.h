// What the host decides for the page in a browser control: the object the page sees as
// `window.external`, the keys the page never gets, whose popup menu shows, and the
// page's scroll bars.
//
//   TDocHostUIHandler handler(&browser, &external);  // external: a QObject, e.g. with
//                                                   // Q_INVOKABLE void MarkAsModified();
//   handler.SetPopupMenu(&menu);                    // right click shows our menu
//   // in the page: <a href="javascript:external.Navigate('T:Acme.TShape')">
//   //              -> external.Navigate("T:Acme.TShape") on the main thread
//
// `window.external` is a script put into every document as it is created (before the
// page's own scripts run) that defines one function per public slot and invokable method
// of the external object; each call goes to the object through a QWebChannel, and calls
// made before the channel is up (an inline script at load) are queued and then delivered
// in order. The calls are asynchronous: the page gets no return value. The page can reach
// every public slot and invokable of the object, so give it one that offers only what
// the page may call.
//
// Keys: a key that an enabled action or shortcut of the window holding the browser owns
// (its actions, menus and QShortcuts) runs that action even while the page has the focus
// (the page would otherwise take Ctrl+B or Ctrl+Z for its own editing); else a key in
// `BlockedShortcuts` is swallowed, so the page never sees it; other keys go to the page.
//
// The view draws no border of its own, so there is no 3-D border to switch off.
//
// The handler serves one browser, which it does not own; it detaches itself (channel,
// script, key filter, menu policy) when it is destroyed, and does nothing once the
// browser is gone. Main thread only.
#pragma once

#include <QList>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QPoint;
class QWebChannel;

class QKeyEvent;

namespace corvane::components {

class TWebBrowserEx;

class TDocHostUIHandler : public QObject {
  Q_OBJECT

public:
  /// Serves `browser` with `external` (may be null: the page then has no external object
  /// of ours) and the initial settings: F5, Ctrl+L, Ctrl+N, Ctrl+O and Ctrl+P blocked, the
  /// own popup menu on, scroll bars on. The external object is not owned and must outlive
  /// the handler or be replaced first. Takes effect from the next document the browser
  /// loads.
  TDocHostUIHandler(TWebBrowserEx *browser, QObject *external = nullptr);
  ~TDocHostUIHandler() override;

  /// Replaces the page's external object (null: none), from the next document on.
  void SetExternal(QObject *external);
  QObject *External() const { return external_; }

  /// Keys the page never receives unless the window owns them (above).
  QList<QKeySequence> BlockedShortcuts;

  /// On: a right click in the page shows `PopupMenu` (when set) at the mouse and never the
  /// browser's own menu. Off: the browser's own menu.
  void SetOwnPopupMenu(bool on);
  bool OwnPopupMenu() const { return own_popup_menu_; }
  /// The menu a right click shows; not owned.
  void SetPopupMenu(QMenu *menu) { popup_menu_ = menu; }
  QMenu *PopupMenu() const { return popup_menu_; }

  void SetScrollBars(bool on);
  bool ScrollBars() const { return scroll_bars_; }

  /// Whether the window that holds the browser owns `keys`: an enabled action bound to
  /// them that Qt would run in that window, or an enabled QShortcut of the window.
  virtual bool WindowOwnsShortcut(const QKeySequence &keys) const;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void InstallExternal();
  void RemoveExternal();
  void FilterFocusProxy();
  void ShowPopupMenu(const QPoint &position);

  QPointer<TWebBrowserEx> browser_;
  QPointer<QObject> external_;
  QWebChannel *channel_ = nullptr;
  QPointer<QObject> filtered_; ///< the focus proxy whose keys we see
  QPointer<QMenu> popup_menu_;
  bool own_popup_menu_ = true;
  bool scroll_bars_ = true;
};

/// The keys of a key event, modifiers included (the keypad's left out); none for a
/// modifier key on its own.
QKeySequence KeysOf(const QKeyEvent &event);

} // namespace corvane::components
