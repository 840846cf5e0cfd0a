/*
 * Supplies the Qt version of the product's dialogs, option pages and tool windows. TQtProductUi is
 * the entry point: its methods first ask HasWidgets, because a QWidget cannot be built without a
 * QApplication, and then either use the plain interface, do nothing, or show a form. Dialogs live
 * on the stack for one exec call, while the explorer, the inspector and the update interface are
 * created on first use and kept. The option frames keep their values in the base class and use
 * signals to copy each edit back into it.
 */
#include "quillstone/qt_forms.h"

#include <QApplication>
#include <QDesktopServices>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "corvane/components/system_facts.h"
#include "corvane/components/task_progress_form.h"
#include "fennick/host/host.h"
#include "fennick/key_binding.h"
#include "fennick/qt_keys.h"
#include "quillstone/explorer/doc_explorer_command.h"
#include "quillstone/globals.h"
#include "quillstone/product.h"
#include "quillstone/qt_product_ui.h"

namespace quillstone::forms {

using fennick::host::ShortCut;

namespace {

// Passes the length along, so the view need not end in a null character.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

THotKeyEdit::THotKeyEdit(QWidget *parent) : QLineEdit(parent) {
  setReadOnly(true); // the text follows the key, never typing
  setPlaceholderText(QStringLiteral("None"));
}

// Does not emit HotKeyChanged, so a frame can fill its fields without the values being written
// back as edits. Only a key press emits it.
void THotKeyEdit::SetHotKey(ShortCut key) {
  hot_key_ = key;
  setText(Text(fennick::keybinding::ShortCutToText(key)));
}

// Turns a key press into a shortcut instead of text. Tab and Backtab without Shift, Ctrl or Alt
// stay with the base class, so the keyboard can still leave the field.
void THotKeyEdit::keyPressEvent(QKeyEvent *event) {
  const bool plain =
      (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
      Qt::NoModifier;
  if (plain && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
    QLineEdit::keyPressEvent(event); // moves the focus on
    return;
  }
  // Taken even when the key yields no shortcut; otherwise it would travel on to the parent, where
  // keys such as Enter or Escape may act on the dialog.
  event->accept();
  ShortCut key = fennick::keybinding::ShortCutOfQtKey(
      event->key(), static_cast<uint32_t>(event->modifiers().toInt()));
  // A copy goes into the test, so hot_key_ itself changes only in SetHotKey.
  ShortCut field = hot_key_;
  // Has to come before the zero test: a clearing key sets 0 on purpose and must be stored and
  // announced, while a key that merely maps to 0 leaves the old shortcut alone.
  if (options::TShortcutsFrame::ClearsHotKey(key, field))
    key = 0;
  else if (key == 0)
    return; // a modifier alone, or a key that has no shortcut
  SetHotKey(key);
  emit HotKeyChanged(key);
}

// Builds one row per entry of kFields. The edits are stored in the same order, and Show and
// HotKeyField rely on fields_[i] belonging to kFields[i].
TQtShortcutsFrame::TQtShortcutsFrame(std::shared_ptr<options::IOptionsProvider> provider)
    : TShortcutsFrame(std::move(provider)), widget_(new QWidget) {
  widget_->setObjectName(QStringLiteral("TShortcutsFrame"));
  auto *layout = new QVBoxLayout(widget_);
  auto *form = new QFormLayout;
  for (const Field &field : kFields) {
    auto *edit = new THotKeyEdit(widget_);
    edit->setObjectName(Text(field.control));
    // The member pointer is copied into the lambda, so each edit writes to its own shortcut after
    // the loop has ended.
    auto option = field.option;
    QObject::connect(edit, &THotKeyEdit::HotKeyChanged,
                     [this, option](ShortCut key) { shortcuts.*option = key; });
    form->addRow(Text(field.label) + QStringLiteral(":"), edit);
    fields_.push_back(edit);
  }
  layout->addLayout(form);
  reset_ = new QPushButton(QStringLiteral("Reset"), widget_);
  reset_->setObjectName(QStringLiteral("btnReset"));
  // Show must follow ResetClick, because it copies the values in shortcuts into the edits.
  QObject::connect(reset_, &QPushButton::clicked, [this] {
    ResetClick();
    Show();
  });
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(reset_);
  layout->addLayout(buttons);
  layout->addStretch();
}

// The widget is created without a parent, so the frame deletes it. Its child controls go with it,
// and with them the connections whose lambdas hold this.
TQtShortcutsFrame::~TQtShortcutsFrame() { delete widget_.data(); }

// The base class loads the values first; Show then brings the edits into line with them.
void TQtShortcutsFrame::LoadOptions() {
  TShortcutsFrame::LoadOptions();
  Show();
}

void TQtShortcutsFrame::Show() {
  for (size_t i = 0; i < kFields.size(); ++i)
    fields_[i]->SetHotKey(shortcuts.*kFields[i].option);
}

// Returns null when no field has that control name. The frame's widget still owns the edit that is
// returned.
THotKeyEdit *TQtShortcutsFrame::HotKeyField(std::string_view control) const {
  for (size_t i = 0; i < kFields.size(); ++i)
    if (kFields[i].control == control)
      return fields_[i];
  return nullptr;
}

// Both boxes write straight into update when toggled, so the base class sees the user's choice
// without a separate step to collect it.
TQtUpdateFrame::TQtUpdateFrame(std::shared_ptr<options::IOptionsProvider> provider)
    : TUpdateFrame(std::move(provider)), widget_(new QWidget) {
  widget_->setObjectName(QStringLiteral("TUpdateFrame"));
  auto *layout = new QVBoxLayout(widget_);
  auto_check_ = new QCheckBox(Text(kAutoCheckCaption), widget_);
  auto_check_->setObjectName(QStringLiteral("chkAutoCheck"));
  auto_download_ = new QCheckBox(Text(kAutoDownloadCaption), widget_);
  auto_download_->setObjectName(QStringLiteral("chkAutoDownload"));
  QObject::connect(auto_check_, &QCheckBox::toggled, [this](bool on) { update.AutoCheck = on; });
  QObject::connect(auto_download_, &QCheckBox::toggled,
                   [this](bool on) { update.AutoDownload = on; });
  layout->addWidget(auto_check_);
  layout->addWidget(auto_download_);
  layout->addStretch();
}

TQtUpdateFrame::~TQtUpdateFrame() { delete widget_.data(); }

// setChecked emits toggled when the state changes, and the handlers then write into update while
// it is being shown. Working from a copy and putting it back at the end leaves update just as the
// base class loaded it.
void TQtUpdateFrame::LoadOptions() {
  TUpdateFrame::LoadOptions();
  options::TUpdateOptions loaded = update;
  auto_check_->setChecked(loaded.AutoCheck);
  auto_download_->setChecked(loaded.AutoDownload);
  update = loaded;
}

// Builds the window with placeholder text; Load must run before it is shown to fill in the title
// and credits.
TfrmAbout::TfrmAbout(QWidget *parent) : TBaseForm(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto *layout = new QVBoxLayout(this);
  lblVersion = new QLabel(QStringLiteral("Version %S"), this);
  QFont semibold = lblVersion->font();
  semibold.setWeight(QFont::DemiBold);
  lblVersion->setFont(semibold);
  auto *notice = new QLabel(QStringLiteral("Copyright (c) Corvane. All rights reserved."), this);
  lblWebsite = new QLabel(Text(product::kWebsiteUrl), this);
  lblWebsite->setStyleSheet(QStringLiteral("color: navy; text-decoration: underline;"));
  lblWebsite->setCursor(Qt::PointingHandCursor);
  lblWebsite->setToolTip(QStringLiteral("Visit the Corvane web site"));
  lblWebsite->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  auto *credits = new QLabel(QStringLiteral("Credits"), this);
  mmCredits = new QPlainTextEdit(this);
  mmCredits->setObjectName(QStringLiteral("mmCredits"));
  mmCredits->setReadOnly(true);
  mmCredits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmCredits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Credits keep their own line breaks, and long lines are reached by the scroll bar.
  mmCredits->setLineWrapMode(QPlainTextEdit::NoWrap);
  btnCheckUpdates = new QPushButton(QStringLiteral("Check for updates"), this);
  btnCheckUpdates->hide();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(lblWebsite, &QLabel::linkActivated, this,
          [] { QDesktopServices::openUrl(QUrl(Text(product::kWebsiteUrl))); });
  // The label emits linkActivated only for an anchor in its text, so the bare address set earlier
  // is replaced by a link. Both %1 markers are filled by the one arg call.
  lblWebsite->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(Text(product::kWebsiteUrl)));
  layout->addWidget(lblVersion);
  layout->addWidget(notice);
  layout->addWidget(lblWebsite);
  layout->addWidget(credits);
  layout->addWidget(mmCredits, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnCheckUpdates);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  layout->addLayout(buttons);
  btnOK->setFocus();
}

// Escape and the window's close button arrive here, so every way of closing the window ends as
// accepted.
void TfrmAbout::reject() { accept(); }

// Replaces the whole version label with the title; the %S in its first text is not used as a
// format.
void TfrmAbout::Load(const bootstrap::TAboutContent &content) {
  lblVersion->setText(QString::fromStdString(content.Title));
  mmCredits->setPlainText(QString::fromStdString(content.Credits));
}

namespace {

/// Widgets need the host's QApplication; a host without one gets the plain windows.
bool HasWidgets() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

} // namespace

void TQtProductUi::ShowAbout(const bootstrap::TAboutContent &content) {
  // The plain object is needed only for this call, so a temporary is enough.
  if (!HasWidgets())
    return bootstrap::TPlainProductUi().ShowAbout(content);
  TfrmAbout form;
  // The theme is applied before the form is filled and shown. Without a host or a theming service
  // the form keeps Qt's default look.
  if (fennick::host::Host *ide = fennick::host::IdeServices())
    if (fennick::host::Theming *theming = ide->theming())
      theming->apply_theme(&form);
  form.Load(content);
  form.exec();
}

std::unique_ptr<fennick::host::OptionsFrame>
TQtProductUi::CreateShortcutsFrame(std::shared_ptr<options::IOptionsProvider> options) {
  if (!HasWidgets())
    return bootstrap::TPlainProductUi().CreateShortcutsFrame(std::move(options));
  return std::make_unique<TQtShortcutsFrame>(std::move(options));
}

std::unique_ptr<fennick::host::OptionsFrame>
TQtProductUi::CreateUpdateFrame(std::shared_ptr<options::IOptionsProvider> options) {
  if (!HasWidgets())
    return bootstrap::TPlainProductUi().CreateUpdateFrame(std::move(options));
  return std::make_unique<TQtUpdateFrame>(std::move(options));
}

corvane::feedback::TSystemFacts TQtProductUi::SystemFacts() {
  if (!HasWidgets())
    return bootstrap::TPlainProductUi().SystemFacts();
  return corvane::components::GatherSystemFacts();
}

// Builds the radio buttons from the model, in order, so a button's position in rbChoices is the
// index of its choice. The model is only read here and need not outlive the constructor.
TfrmScopeDialog::TfrmScopeDialog(const commands::TScopeDialogModel &model, QWidget *parent)
    : TBaseForm(parent) {
  setObjectName(QStringLiteral("frmScope"));
  setWindowTitle(QString::fromStdString(model.Caption));
  auto *layout = new QVBoxLayout(this);
  auto *box = new QGroupBox(QString::fromStdString(model.ScopeCaption), this);
  auto *choices = new QVBoxLayout(box);
  auto *group = new QButtonGroup(this);
  for (size_t i = 0; i < model.Choices.size(); ++i) {
    auto *choice = new QRadioButton(QString::fromStdString(model.Choices[i]), box);
    // With three choices and ItemIndex 1 the second is checked. An index outside the list, such as
    // -1, leaves all of them unchecked.
    choice->setChecked(int(i) == model.ItemIndex);
    group->addButton(choice, int(i));
    choices->addWidget(choice);
    rbChoices.push_back(choice);
  }
  layout->addWidget(box, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  // The Options button exists only when the model supplies an action. The lambda keeps its own
  // copy of that action.
  if (model.OpenOptions) {
    btnOptions = new QPushButton(QStringLiteral("Options..."), this);
    connect(btnOptions, &QPushButton::clicked, this, [open = model.OpenOptions] { open(); });
    buttons->addWidget(btnOptions);
  }
  layout->addLayout(buttons);
  // The negative test must come before the cast, since -1 as size_t would be a huge number.
  if (model.FocusScope && model.ItemIndex >= 0 && size_t(model.ItemIndex) < rbChoices.size())
    rbChoices[model.ItemIndex]->setFocus();
}

// Gives the position of the checked button, or -1 when none is checked.
int TfrmScopeDialog::ItemIndex() const {
  for (size_t i = 0; i < rbChoices.size(); ++i)
    if (rbChoices[i]->isChecked())
      return int(i);
  return -1;
}

// An empty result means the dialog was cancelled. A result of -1 means it was accepted with
// nothing selected, so callers must tell the two apart.
std::optional<int> TQtProductUi::ShowScopeDialog(const commands::TScopeDialogModel &model) {
  if (!HasWidgets())
    return bootstrap::TPlainProductUi().ShowScopeDialog(model);
  TfrmScopeDialog dialog(model, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return dialog.ItemIndex();
}

// Blocks until the progress form closes. Without widgets it returns at once and does not wait for
// the task.
void TQtProductUi::ShowTaskProgress(
    const commands::ITaskRef &task,
    const std::shared_ptr<commands::ICancellationTokenSource> &source, const std::string &caption) {
  if (!HasWidgets())
    return;
  corvane::components::TfrmTaskProgress progress(QApplication::activeWindow());
  // The task and its cancellation source must be set before exec, which does not return until the
  // form is closed.
  progress.SetTask(task, source);
  progress.lblInfo()->setText(QString::fromStdString(caption));
  progress.exec();
}

// Constructor and destructor are defined here, where the explorer command's header is included: a
// unique_ptr needs the complete type to destroy its object.
TQtProductUi::TQtProductUi() = default;
TQtProductUi::~TQtProductUi() = default;

// Keeps the provider for windows created later and passes it to those that already exist, so it
// may be called before or after they are first shown.
void TQtProductUi::SetDocProvider(std::shared_ptr<IDocProvider> provider) {
  doc_provider_ = std::move(provider);
  if (explorer_)
    explorer_->SetDocProvider(doc_provider_);
  if (inspector_)
    inspector_->SetDocProvider(doc_provider_);
}

// The file and the theming service count only on the first call, which creates the explorer; later
// calls just show it again. The theming pointer is held by the callback and must stay valid until
// the form has been created.
void TQtProductUi::ShowDocExplorer(const std::string &configurations_file,
                                   fennick::theming::IThemingService *theming) {
  if (!HasWidgets())
    return;
  if (!explorer_) {
    explorer_ = std::make_unique<explorer::TDocExplorerCommand>(configurations_file,
                                                                globals::TLocations::ExplorerPage(),
                                                                globals::TLocations::LastRunFile());
    explorer_->SetDocProvider(doc_provider_);
    // Set before Show, so that the callback is in place by the time a form is created. The themed
    // wrapper is kept in a member for as long as this object needs it.
    explorer_->SetOnFormCreated([this, theming](explorer::TfrmDocExplorer &form) {
      explorer_themed_ = MakeThemedWidget(&form);
      if (theming)
        theming->RegisterForm(explorer_themed_);
    });
  }
  explorer_->Show();
}

// The choice between Qt and plain is made on the first call and kept, so a QApplication created
// later does not change it. The reference stays valid as long as this object keeps update_ui_.
corvane::update::IUpdateUi &TQtProductUi::UpdateUi() {
  if (!update_ui_) {
    if (HasWidgets())
      update_ui_ = std::make_unique<corvane::update::TQtUpdateUi>(QApplication::activeWindow());
    else
      update_ui_ = std::make_unique<bootstrap::TPlainUpdateUi>();
  }
  return *update_ui_;
}

std::shared_ptr<bootstrap::IProductUi> CreateQtProductUi() {
  return std::make_shared<TQtProductUi>();
}

// Creates the inspector once, giving it the current provider. A provider in setup takes its place
// inside the inspector, but doc_provider_ here stays as it was.
void TQtProductUi::ShowDocInspector(const bootstrap::TInspectorSetup &setup, bool show) {
  if (!HasWidgets())
    return;
  if (!inspector_) {
    inspector_ = std::make_unique<TQtDocInspector>();
    inspector_->SetDocProvider(doc_provider_);
  }
  inspector_->Show(setup, show);
}

// Before the inspector exists the shortcut is not stored; the first ShowDocInspector call takes it
// from its setup instead.
void TQtProductUi::SetInspectorShortcut(fennick::host::ShortCut shortcut) {
  if (inspector_)
    inspector_->SetShortcut(shortcut);
}

} // namespace quillstone::forms

#include "quillstone/moc_qt_forms.cpp"
