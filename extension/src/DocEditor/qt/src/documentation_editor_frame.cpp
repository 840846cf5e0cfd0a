/*
 * Builds the documentation editor's widget, with a browser between the toolbars and the Preview
 * and Design tabs, and connects it to a presenter and a page command object. The frame's commands
 * are named QActions in actions_, which menus and toolbars look up by name, so actions are created
 * first, then menus, then toolbars. Triggers go to commands_ or presenter_, while calls from the
 * page's script reach the presenter through TEditorExternal. The presenter's mode decides what
 * tabs and toolbars show, and a timer, page signals and the popup menu refresh the enabled and
 * checked states.
 */
#include "quillstone/documentation_editor_frame.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QFileDialog>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include <nlohmann/json.hpp>

#include "corvane/components/page_scripts.h"
#include "corvane/log/log.h"

namespace quillstone::editor {

namespace {

/// How often the actions follow the presenter and the page when nothing else told them.
constexpr int kActionUpdateMs = 200;

/// The page's window.external as the presenter takes it.
class TEditorExternal final : public fennick::host::PageExternal {
public:
  explicit TEditorExternal(TDocEditorPresenter *presenter) : presenter_(presenter) {}
  std::string call(const std::string &method, const std::string &json_args) override {
    // Parsing with exceptions turned off yields a discarded value for malformed text. That value
    // is not an array, so first() then returns an empty string.
    auto args = nlohmann::json::parse(json_args, nullptr, false);
    // Gives the first argument as plain text: ["abc"] becomes abc without quotes, [5] becomes 5,
    // and an empty array gives an empty string.
    auto first = [&]() -> std::string {
      if (!args.is_array() || args.empty())
        return {};
      return args[0].is_string() ? args[0].get<std::string>() : args[0].dump();
    };
    if (method == "MarkAsModified")
      presenter_->MarkAsModified();
    else if (method == "Navigate")
      presenter_->NavigateRequested(first());
    else if (method == "NotifyMemberModified")
      presenter_->NotifyMemberModified(first());
    // NavigateLangWord has no effect.
    return "null";
  }

private:
  // Not owned. The frame detaches this object from the page before it destroys the presenter.
  TDocEditorPresenter *presenter_;
};

struct TNoteItem {
  const char *name;
  const char *caption;
  int index; ///< -1: a separator
};

// The rows are in menu order, while index is the number passed to InsertNote, so the two need not
// agree: the second row, Notes to Callers, passes 3. Moving a row is harmless as long as its index
// moves with it.
constexpr TNoteItem kNoteItems[] = {
    {"miNote", "Note", 0},
    {"miCaller", "Notes to Callers", 3},
    {"miImplement", "Notes to Implementers", 2},
    {"miInherit", "Notes to Inheritors", 4},
    {"miTip", "Tip", 1},
    {nullptr, nullptr, -1},
    {"miWarning", "Warning", 6},
    {"miCaution", "Caution", 5},
    {"miImportant", "Important", 7},
    {nullptr, nullptr, -1},
    {"miSecurity", "Security", 8},
    {nullptr, nullptr, -1},
    {"miDelphi", "Delphi Note", 9},
    {"miBCB", "C++ Builder Note", 10},
};

} // namespace

// The order of construction matters. The command object takes raw pointers to the presenter and
// the page host, so both come before it, and the three Create calls depend on each other's
// results. The presenter is given its view only near the end, when the tabs and toolbars that
// RefreshMode touches exist.
TDocumentationEditorFrame::TDocumentationEditorFrame(const std::string &configuration_path,
                                                     const std::string &page_file, QWidget *parent)
    : TBaseFrame(parent) {
  setObjectName(QStringLiteral("DocumentationEditorFrame"));
  presenter_ = std::make_unique<TDocEditorPresenter>(configuration_path, page_file);
  browser_ = new TDocEditorControl(this);
  browser_->setObjectName(QStringLiteral("Browser"));
  browser_->SetPageFile(QString::fromStdString(page_file));
  page_ = std::make_unique<TQtPageHost>(browser_);
  commands_ = std::make_unique<TEditorPageCommands>(presenter_.get(), page_.get());
  commands_->SetFindPrompt([this]() -> std::optional<std::string> {
    bool ok = false;
    QString text = QInputDialog::getText(this, tr("Find"), tr("Find what:"), QLineEdit::Normal,
                                         QString::fromStdString(commands_->LastFind()), &ok);
    // A cancelled dialog and an empty search text both count as no answer.
    if (!ok || text.isEmpty())
      return std::nullopt;
    return text.toStdString();
  });
  commands_->SetImagePrompt([this]() -> std::optional<std::string> {
    QString file = QFileDialog::getOpenFileName(
        this, tr("Insert Image"), QString(), tr("Images (*.png *.jpg *.jpeg *.gif *.bmp *.svg)"));
    if (file.isEmpty())
      return std::nullopt;
    return file.toStdString();
  });
  // on_prepare_hyperlink_form_ is read each time a dialog is made, so a callback installed after
  // construction is still used.
  make_hyperlink_dialog_ = [this] {
    return MakeHyperlinkFormDialog(this, on_prepare_hyperlink_form_);
  };
  external_ = std::make_shared<TEditorExternal>(presenter_.get());
  page_->set_external(external_);

  CreateActions();
  CreateMenus();
  CreateToolbars();

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(cool_bar_);
  layout->addWidget(browser_, 1);
  tabs_panel_ = new QWidget(this);
  tabs_panel_->setObjectName(QStringLiteral("pnlTabs"));
  tabs_panel_->setFixedHeight(24);
  auto *tabs_layout = new QHBoxLayout(tabs_panel_);
  tabs_layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabBar(tabs_panel_);
  tabs_->setObjectName(QStringLiteral("tsMode"));
  tabs_->addTab(QStringLiteral("Preview"));
  tabs_->addTab(QStringLiteral(" Design "));
  tabs_->setDrawBase(false);
  tabs_->setToolTip(QStringLiteral("Switches between Preview mode and Design mode.\r\nTo perform a "
                                   "quick switch, just press the middle mouse button above the "
                                   "documentation region."));
  tabs_layout->addWidget(tabs_);
  tabs_layout->addStretch(1);
  layout->addWidget(tabs_panel_);
  // Connected only after both tabs are in place, because adding the first tab to an empty bar
  // already emits currentChanged, which would toggle the mode during construction. The handler
  // ignores the index and simply flips the mode, so the selected tab has to stay in step with the
  // presenter; RefreshMode sees to that.
  connect(tabs_, &QTabBar::currentChanged, this, [this] { presenter_->ToggleMode(); });

  page_->UIHandler().SetPopupMenu(pm_web_browser_);
  input_subscription_ = page_->add_input_filter(
      [this](const fennick::host::PageInput &input) { return PageInput(input); });
  page_->SetOnStateChanged([this] { UpdateActions(); });
  connect(browser_, &TDocEditorControl::PageLoaded, this, [this] { UpdateActions(); });
  browser_->load(QUrl(QStringLiteral("about:blank")));
  presenter_->SetView(this, page_.get());

  auto *timer = new QTimer(this);
  timer->setObjectName(QStringLiteral("tmrUpdateActions"));
  timer->setInterval(kActionUpdateMs);
  connect(timer, &QTimer::timeout, this, [this] { UpdateActions(); });
  timer->start();
  UpdateToolbars();
  UpdateActions();
}

// Takes the links apart before the objects: input filter first, then the page's external object,
// then the presenter's view. After that nothing is left pointing at a page or presenter that is
// about to be destroyed.
TDocumentationEditorFrame::~TDocumentationEditorFrame() {
  if (input_subscription_)
    input_subscription_->Dispose();
  // The page host goes before the presenter that it calls, the presenter before the view.
  page_->set_external(nullptr);
  presenter_->SetView(nullptr, nullptr);
  // The command object holds raw pointers to both the presenter and the page host, so it is
  // released before either of them.
  commands_.reset();
  page_.reset();
  presenter_.reset();
}

// Creates an action, files it in actions_ under its name and adds it to the frame. Being added to
// the frame keeps its shortcuts working even when no menu or toolbar holds it, as with
// actTypeParamRef. An empty hint makes the caption the tooltip and leaves the status tip empty, so
// Cut shows "Cut". A command of 0 means none: no data is stored, and the command loop in
// UpdateActions passes over the action.
QAction *TDocumentationEditorFrame::AddAction(const char *name, const QString &caption,
                                              const QString &hint, QList<QKeySequence> keys,
                                              int command) {
  auto *action = new QAction(caption, this);
  action->setObjectName(QLatin1String(name));
  action->setToolTip(hint.isEmpty() ? caption : hint);
  action->setStatusTip(hint);
  action->setShortcuts(keys);
  if (command != 0)
    action->setData(command);
  addAction(action);
  actions_[QLatin1String(name)] = action;
  return action;
}

// Returns null for an unregistered name. The callers here use the result unchecked, so a name in a
// menu or toolbar list must be one that CreateActions has registered.
QAction *TDocumentationEditorFrame::Action(const QString &name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

void TDocumentationEditorFrame::CreateActions() {
  using K = QKeySequence;
  // One row for each action that does nothing but run its command number through Execute. Actions
  // needing other handling are added after the table.
  struct TCommandAction {
    const char *name, *caption, *hint;
    QList<QKeySequence> keys;
    int command;
    bool checkable;
  };
  const TCommandAction commands[] = {
      {"actBold",
       "Bold",
       "Make the selected text bold.",
       {K(Qt::CTRL | Qt::Key_B)},
       kCmdBold,
       true},
      {"actItalic",
       "Italic",
       "Italicize the selected text.",
       {K(Qt::CTRL | Qt::Key_I)},
       kCmdItalic,
       true},
      {"actUnderline",
       "Underline",
       "Underline the selected text.",
       {K(Qt::CTRL | Qt::Key_U)},
       kCmdUnderline,
       true},
      {"actStrikethrough",
       "Strikethrough",
       "Draw a line through the middle of the selected text.",
       {},
       kCmdStrikethrough,
       true},
      {"actUndo", "Undo", "Undo.", {K(Qt::CTRL | Qt::Key_Z)}, kCmdUndo, false},
      {"actRedo",
       "Redo",
       "Redo.",
       {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)},
       kCmdRedo,
       false},
      {"actClearFormatting",
       "Clear Formatting",
       "Clear all the formatting from the selection.",
       {},
       kCmdClearFormatting,
       false},
      {"actBullets",
       "Bullets",
       "Start a bulleted list.",
       {K(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
       kCmdBullets,
       true},
      {"actNumbering", "Numbering", "Start a numbered list.", {}, kCmdNumbering, true},
      {"actInsertImage", "Insert Image", "Insert an image", {}, kCmdInsertImage, false},
      {"actFind",
       "Find...",
       "Find text in the documentation.",
       {K(Qt::CTRL | Qt::Key_F)},
       kCmdFind,
       false},
      {"actCut",
       "Cut",
       "",
       {K(Qt::CTRL | Qt::Key_X), K(Qt::SHIFT | Qt::Key_Delete)},
       kCmdCut,
       false},
      {"actCopy",
       "Copy",
       "",
       {K(Qt::CTRL | Qt::Key_C), K(Qt::CTRL | Qt::Key_Insert)},
       kCmdCopy,
       false},
      {"actDelete", "Delete", "", {K(Qt::Key_Delete)}, kCmdDelete, false},
  };
  for (const TCommandAction &c : commands) {
    QAction *action =
        AddAction(c.name, QLatin1String(c.caption), QLatin1String(c.hint), c.keys, c.command);
    action->setCheckable(c.checkable);
    // Copied out of the row, because the lambda outlives the local table.
    int command = c.command;
    // Uses triggered and not toggled: UpdateActions calls setChecked on these actions, which emits
    // toggled, and a refresh would otherwise run the command.
    connect(action, &QAction::triggered, this, [this, command] { commands_->Execute(command); });
  }
  // Connects an action to its own handler in place of Execute, dropping the checked argument that
  // triggered carries.
  auto on = [this](QAction *action, std::function<void()> run) {
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return action;
  };
  // Both paste actions carry kCmdPaste, so UpdateActions gives them the same enabled state, while
  // their handlers call different paste methods.
  on(AddAction("actPaste", "Paste", "", {K(Qt::CTRL | Qt::Key_V), K(Qt::SHIFT | Qt::Key_Insert)},
               kCmdPaste),
     [this] { commands_->PasteAsText(); });
  on(AddAction("actPasteWithFormatting", "Paste with Formatting", "",
               {K(Qt::CTRL | Qt::SHIFT | Qt::Key_V)}, kCmdPaste),
     [this] { commands_->PasteWithFormatting(); });
  on(AddAction("actInsertLink", "Hyperlink...", "Insert a hyperlink.", {K(Qt::CTRL | Qt::Key_K)}),
     [this] {
       if (make_hyperlink_dialog_)
         commands_->InsertHyperlink(make_hyperlink_dialog_);
     });
  on(AddAction("actSave", "Save",
               "Save documentation and update the source code (or separating documentation files "
               "if available).",
               {K(Qt::CTRL | Qt::Key_S)}),
     [this] { presenter_->Save(true); });
  on(AddAction("actInsertTable", "Table", "Insert a definition table.", {}),
     [this] { commands_->InsertDefinitionTable(); });
  // Index 0 is the plain Note row of kNoteItems; the other kinds are reached through the menu
  // beside the button.
  on(AddAction("actInsertNote", "Note", "Insert a note.", {K(Qt::CTRL | Qt::Key_N)}),
     [this] { commands_->InsertNote(0); });
  on(AddAction("actInsertCode", "Code", "Insert a code snippet.", {}),
     [this] { commands_->InsertCode(); });
  on(AddAction("actInlineCode", "Inline Code", "Make the selected text inline code.",
               {K(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}),
     [this] { commands_->WrapAsInlineCode(); });
  on(AddAction("actTypeParamRef", "TypeParamRef",
               "Make the selected text a reference to a type parameter.",
               {K(Qt::CTRL | Qt::SHIFT | Qt::Key_T)}),
     [this] { commands_->WrapAsTypeParamRef(); });
  on(AddAction("actParamRef", "Parameter Reference",
               "Make the selected text a reference to a parameter.",
               {K(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}),
     [this] { commands_->WrapAsParamRef(); });
  on(AddAction("actGoToDeclaration", "Go to Declaration", "Go to Declaration.", {}),
     [this] { presenter_->GoToDeclaration(); });
  on(AddAction("actReload", "Reload", "Reload the documentation.", {K(Qt::Key_F5)}), [this] {
    // Set before the reload starts, so the request is already pending while the page loads again.
    presenter_->SetFocusSummaryPending(true);
    presenter_->Reload();
  });
  on(AddAction("actGoBack", "Back", "Go back", {K(Qt::ALT | Qt::Key_Left)}),
     [this] { presenter_->GoBack(); });
  on(AddAction("actGoForward", "Forward", "Go forward", {K(Qt::ALT | Qt::Key_Right)}),
     [this] { presenter_->GoForward(); });
  on(AddAction("actSwitchEditorMode", "actSwitchViewMode",
               "Switch between the Preview mode and Design mode.",
               {K(Qt::Key_F12), K(Qt::CTRL | Qt::Key_Tab)}),
     [this] { presenter_->ToggleMode(); });
  on(AddAction("actDiscardChanges", "Discard Changes", "", {}),
     [this] { presenter_->DiscardChanges(); });
  AddAction("actSwtichToCodeEditor", "Swtich To CodeEditor", "", {});
}

// Needs the actions from CreateActions, and must run before CreateToolbars, which attaches the
// history and note menus to buttons.
void TDocumentationEditorFrame::CreateMenus() {
  pm_note_types_ = new QMenu(this);
  pm_note_types_->setObjectName(QStringLiteral("pmNoteTypes"));
  for (const TNoteItem &item : kNoteItems) {
    if (item.index < 0) {
      pm_note_types_->addSeparator();
      continue;
    }
    QAction *entry = pm_note_types_->addAction(QLatin1String(item.caption));
    entry->setObjectName(QLatin1String(item.name));
    entry->setData(item.index);
    int index = item.index;
    connect(entry, &QAction::triggered, this, [this, index] { commands_->InsertNote(index); });
  }

  pm_web_browser_ = new QMenu(this);
  pm_web_browser_->setObjectName(QStringLiteral("pmWebBrowser"));
  const char *const items[] = {
      "actGoBack", "actGoForward",  nullptr,         "actGoToDeclaration",
      nullptr,     "actUndo",       "actRedo",       nullptr,
      "actCut",    "actCopy",       "actPaste",      "actPasteWithFormatting",
      "actDelete", nullptr,         "actInlineCode", "actParamRef",
      nullptr,     "actInsertLink", nullptr};
  for (const char *name : items) {
    if (name == nullptr) {
      pm_web_browser_->addSeparator();
      continue;
    }
    QAction *target = Action(QLatin1String(name));
    // An item of its own: hiding it must not hide the toolbar's button.
    QAction *item = pm_web_browser_->addAction(target->text());
    // Skipping three characters drops the "act" prefix, so actCopy gives the item name miCopy.
    item->setObjectName(QStringLiteral("mi") + QLatin1String(name + 3));
    // The item stores the name of its frame action, not a command number. UpdatePageMenu uses it
    // to find that action again, and separators are recognised by having no such name.
    item->setData(QLatin1String(name));
    item->setShortcuts(target->shortcuts());
    item->setShortcutContext(Qt::WidgetShortcut); // the frame's action owns the keys
    connect(item, &QAction::triggered, target, &QAction::trigger);
  }
  connect(pm_web_browser_, &QMenu::aboutToShow, this, [this] {
    // The frame's actions are refreshed first, because UpdatePageMenu copies their enabled state
    // to the menu items.
    UpdateActions();
    UpdatePageMenu();
  });

  pm_history_ = new QMenu(this);
  pm_history_->setObjectName(QStringLiteral("pmHistory"));
  // The menu is filled anew each time it opens, so it needs no upkeep when the history changes.
  connect(pm_history_, &QMenu::aboutToShow, this, [this] { BuildHistoryMenu(*pm_history_); });

  pm_tools_ = new QMenu(this);
  pm_tools_->setObjectName(QStringLiteral("pmToolsMenu"));
  pm_tools_->addAction(Action(QStringLiteral("actFind")));
  pm_discard_ = new QMenu(this);
  pm_discard_->setObjectName(QStringLiteral("pmDiscardChanges"));
  pm_discard_->addAction(Action(QStringLiteral("actDiscardChanges")));
}

// Stacks two toolbars in one container, so that UpdateToolbars can hide each alone or both
// together. The actions and menus must exist by now.
void TDocumentationEditorFrame::CreateToolbars() {
  cool_bar_ = new QWidget(this);
  cool_bar_->setObjectName(QStringLiteral("MainCoolBar"));
  auto *bands = new QVBoxLayout(cool_bar_);
  bands->setContentsMargins(0, 0, 0, 0);
  bands->setSpacing(0);
  general_toolbar_ = new QToolBar(cool_bar_);
  general_toolbar_->setObjectName(QStringLiteral("tlbGeneralToolBar"));
  general_toolbar_->setMinimumHeight(22);
  general_toolbar_->addAction(Action(QStringLiteral("actGoBack")));
  general_toolbar_->addAction(Action(QStringLiteral("actGoForward")));
  auto *history = new QToolButton(general_toolbar_);
  history->setObjectName(QStringLiteral("btnHistory"));
  history->setText(QStringLiteral("History"));
  history->setMenu(pm_history_);
  history->setPopupMode(QToolButton::InstantPopup);
  general_toolbar_->addWidget(history);
  general_toolbar_->addSeparator();
  general_toolbar_->addAction(Action(QStringLiteral("actReload")));
  general_toolbar_->addAction(Action(QStringLiteral("actGoToDeclaration")));
  general_toolbar_->addSeparator();

  inline_toolbar_ = new QToolBar(cool_bar_);
  inline_toolbar_->setObjectName(QStringLiteral("InlineEditToolBar"));
  inline_toolbar_->setMinimumHeight(22);
  const char *const buttons[] = {"actSave",
                                 nullptr,
                                 "actBold",
                                 "actItalic",
                                 "actUnderline",
                                 "actStrikethrough",
                                 "actClearFormatting",
                                 nullptr,
                                 "actInlineCode",
                                 nullptr,
                                 "actBullets",
                                 "actNumbering",
                                 nullptr,
                                 "actInsertLink",
                                 "actInsertTable",
                                 "actInsertImage"};
  for (const char *name : buttons) {
    if (name == nullptr)
      inline_toolbar_->addSeparator();
    else
      inline_toolbar_->addAction(Action(QLatin1String(name)));
  }
  // The button has two parts: its face triggers actInsertNote, which inserts the plain note, and
  // its arrow opens the list of note kinds.
  auto *note = new QToolButton(inline_toolbar_);
  note->setObjectName(QStringLiteral("btnInsertNote"));
  note->setDefaultAction(Action(QStringLiteral("actInsertNote")));
  note->setMenu(pm_note_types_);
  note->setPopupMode(QToolButton::MenuButtonPopup);
  inline_toolbar_->addWidget(note);
  inline_toolbar_->addAction(Action(QStringLiteral("actInsertCode")));
  bands->addWidget(general_toolbar_);
  bands->addWidget(inline_toolbar_);
}

// Tests the panel's own hidden flag. isVisible would also be false while the frame or its window
// is not shown, even with the tabs switched on.
bool TDocumentationEditorFrame::TabsVisible() const { return !tabs_panel_->isHidden(); }

void TDocumentationEditorFrame::SetTabsVisible(bool visible) { tabs_panel_->setVisible(visible); }

void TDocumentationEditorFrame::SetToolbarVisible(bool visible) {
  toolbar_visible_ = visible;
  UpdateToolbars();
}

void TDocumentationEditorFrame::SetHideGeneralToolbar(bool hide) {
  hide_general_toolbar_ = hide;
  UpdateToolbars();
}

// Derives all toolbar visibility from the two stored settings and the mode, so it has to run after
// a change to any of them. With the general toolbar hidden, Preview mode would leave an empty
// container, so that is hidden too; in Design mode the container stays and shows the inline
// toolbar alone.
void TDocumentationEditorFrame::UpdateToolbars() {
  bool design = presenter_->IsDesignMode();
  cool_bar_->setVisible(toolbar_visible_ && !(hide_general_toolbar_ && !design));
  general_toolbar_->setVisible(!hide_general_toolbar_);
  inline_toolbar_->setVisible(design);
  // Sets the button directly, without waiting for the next UpdateActions. widgetForAction returns
  // null when the toolbar has no widget for the action, hence the test.
  if (QWidget *save = inline_toolbar_->widgetForAction(Action(QStringLiteral("actSave"))))
    save->setEnabled(design);
}

// Brings the frame's actions in line with the page and the presenter. Actions with a command
// number take their state from commands_; the named ones below have none and follow a rule of
// their own. It runs on every timer tick, five times a second, as well as on page events and
// before the popup menu opens, so it should stay cheap and free of side effects.
void TDocumentationEditorFrame::UpdateActions() {
  for (auto &[name, action] : actions_) {
    int command = action->data().toInt();
    if (command != 0) {
      TCommandStatus status = commands_->Update(command);
      action->setEnabled(status.enabled);
      if (action->isCheckable())
        action->setChecked(status.checked);
    }
  }
  // One answer serves the five actions that insert or wrap text at the selection.
  bool insert = commands_->CanInsertText();
  for (const char *name :
       {"actInsertLink", "actInlineCode", "actInsertCode", "actInsertNote", "actInsertTable"})
    Action(QLatin1String(name))->setEnabled(insert);
  Action(QStringLiteral("actSave"))->setEnabled(presenter_->IsDesignMode());
  Action(QStringLiteral("actDiscardChanges"))
      ->setEnabled(presenter_->IsDesignMode() && presenter_->IsModified());
  Action(QStringLiteral("actGoBack"))->setEnabled(presenter_->CanGoBack());
  Action(QStringLiteral("actGoForward"))->setEnabled(presenter_->CanGoForward());
  Action(QStringLiteral("actGoToDeclaration"))->setEnabled(presenter_->HasElement());
}

// Chooses the popup menu's items from the mode and from what is selected in the page. With text
// selected in Preview mode only Copy remains; in Design mode without a selection everything but
// Back and Forward is shown. Separators are left alone, as QMenu by default collapses those that
// end up next to each other or at an edge.
void TDocumentationEditorFrame::UpdatePageMenu() {
  const std::string &kind = page_->State().kind;
  bool selection = kind == "Control" || kind == "Text";
  bool design = presenter_->IsDesignMode();
  for (QAction *item : pm_web_browser_->actions()) {
    QString name = item->data().toString();
    if (name.isEmpty())
      continue;
    bool visible = true;
    if (name == "actGoBack" || name == "actGoForward")
      visible = !design && !selection;
    else if (name == "actGoToDeclaration")
      visible = !selection;
    else if (name == "actCopy")
      visible = selection || design;
    else if (name == "actUndo" || name == "actRedo")
      visible = design && !selection;
    else
      visible = design;
    item->setVisible(visible);
    item->setEnabled(Action(name)->isEnabled());
  }
}

// Lists the forward entries, the current one and the back entries, walking both lists from their
// end. With forward D, E, current C and back A, B the menu reads E, D, C, B, A, with C disabled
// and a separator on either side of it. Without a current location no separators are added.
void TDocumentationEditorFrame::BuildHistoryMenu(QMenu &menu) {
  menu.clear();
  const auto &history = presenter_->History();
  auto add = [&](const fennick::navigation::ILocationRef &location, bool enabled) {
    auto *element = dynamic_cast<TElementLocation *>(location.get());
    // A location that is not a TElementLocation has no display text to offer and appears as a
    // question mark.
    QAction *item = menu.addAction(element ? QString::fromStdString(element->DisplayText())
                                           : QStringLiteral("?"));
    item->setEnabled(enabled);
    // The handler captures the location by value, so it does not depend on the lists staying
    // unchanged while the menu is open. Save runs before the move, while the presenter is still at
    // the old location.
    if (enabled)
      connect(item, &QAction::triggered, this, [this, location] {
        presenter_->Save(false);
        presenter_->GoToHistoryLocation(location);
      });
  };
  const auto &forward = history.ForwardList();
  for (auto it = forward.rbegin(); it != forward.rend(); ++it)
    add(*it, true);
  auto current = history.Current();
  if (!forward.empty() && current)
    menu.addSeparator();
  if (current)
    add(current, false);
  const auto &back = history.BackList();
  if (!back.empty() && current)
    menu.addSeparator();
  for (auto it = back.rbegin(); it != back.rend(); ++it)
    add(*it, true);
}

void TDocumentationEditorFrame::RefreshMode() {
  // Without the blocker, setCurrentIndex would emit currentChanged, and its handler would toggle
  // the mode straight back.
  QSignalBlocker quiet(tabs_);
  UpdateToolbars();
  tabs_->setCurrentIndex(presenter_->IsDesignMode() ? 1 : 0);
}

// Posts the navigation to the event loop, so the caller returns before it starts. With the frame
// as context object, Qt drops the call if the frame is destroyed first.
void TDocumentationEditorFrame::QueueNavigation() {
  QMetaObject::invokeMethod(
      this, [this] { presenter_->FireNavigateLink(); }, Qt::QueuedConnection);
}

// Sees the page's mouse and key input first and returns true for what it has dealt with here: the
// middle button, and Return inside a code snippet in Design mode. Other input gets false and is
// left to the page.
bool TDocumentationEditorFrame::PageInput(const fennick::host::PageInput &input) {
  if (input.mouse) {
    // A press in the page makes the browser the window's active control.
    if (!browser_->hasFocus())
      browser_->setFocus(Qt::MouseFocusReason);
    if (input.key == "MiddleButton") {
      // Queued, so the mode changes only after this input filter has returned, not in the middle
      // of the page's event handling.
      QMetaObject::invokeMethod(
          this, [this] { presenter_->ToggleMode(); }, Qt::QueuedConnection);
      return true;
    }
    // A double click's selection is trimmed by the page itself, once it has selected the
    // word (PageStateScript); the third click of a triple click is the page's own.
    return false;
  }
  // Inside a code snippet Return inserts a line break in place of the page's usual handling of the
  // key. In Preview mode or outside a snippet the key passes through.
  if (input.key == "Return" && presenter_->IsDesignMode() && page_->State().in_code_snippet) {
    page_->exec("insertLineBreak");
    return true;
  }
  return false;
}

} // namespace quillstone::editor

#include "quillstone/moc_documentation_editor_frame.cpp"
