/*
 * Joins the documentation inspector to the host: it creates the inspector command on first use,
 * has its window themed, and prepares the structure tree in its hyperlink dialog. TQtDocInspector
 * holds the current provider in docs_, which the command and the dialog callback both draw on.
 * Show must run first, because SetShortcut does nothing until there is a command.
 */
#include "quillstone/qt_inspector.h"

#include <QKeySequence>
#include <QPointer>

#include "fennick/key_binding.h"
#include "quillstone/explorer/explorer_logic.h"
#include "quillstone/doc_inspector_command.h"
#include "quillstone/structure/data_provider.h"
#include "quillstone/views/structure_forms.h"

namespace quillstone::forms {

structure::TActiveFileInfo ActiveFileOf(fennick::host::Host &host) {
  return explorer::ActiveFileInfoOf(host);
}

void PrepareHyperlinkForm(views::TfrmStructureView &view, std::shared_ptr<IDocProvider> docs,
                          fennick::host::Host *host) {
  // A null host means the running IDE, which may be missing as well. The tree is then still set
  // up, but no active file is revealed.
  if (!host)
    host = fennick::host::IdeServices();
  auto provider = std::make_shared<structure::TStructureTreeDataProvider>(std::move(docs), host);
  auto images = std::make_shared<structure::TImageListProvider>(
      views::MakeStructureImages(host ? host->theming() : nullptr));
  // Must come before RevealActiveFile, which looks for the file in the tree that is attached here.
  view.Initialize(provider, images);
  if (host)
    view.RevealActiveFile(ActiveFileOf(*host));
}

namespace {

class TThemedWidget final : public fennick::theming::IThemedForm {
public:
  explicit TThemedWidget(QWidget *form) : form_(form) {}
  void *NativeForm() override { return form_.data(); }

private:
  // QPointer turns null when the widget is destroyed, so NativeForm returns null and not a
  // dangling pointer.
  QPointer<QWidget> form_;
};

} // namespace

std::shared_ptr<fennick::theming::IThemedForm> MakeThemedWidget(QWidget *form) {
  return std::make_shared<TThemedWidget>(form);
}

TQtDocInspector::TQtDocInspector() = default;

// The themed wrapper is released before the command, whatever order the members are declared in.
TQtDocInspector::~TQtDocInspector() {
  themed_.reset();
  command_.reset();
}

void TQtDocInspector::SetDocProvider(std::shared_ptr<IDocProvider> provider) {
  docs_ = std::move(provider);
  if (command_)
    command_->SetDocProvider(docs_);
}

void TQtDocInspector::SetShortcut(fennick::host::ShortCut shortcut) {
  // The shortcut is passed on as text, which Qt reads in its portable form, independent of the
  // user's language.
  if (command_)
    command_->SetShortcut(QKeySequence::fromString(
        QString::fromStdString(fennick::keybinding::ShortCutToText(shortcut)),
        QKeySequence::PortableText));
}

void TQtDocInspector::Show(const bootstrap::TInspectorSetup &setup, bool show) {
  // A setup without a provider keeps the earlier one.
  if (setup.DocProvider)
    docs_ = setup.DocProvider;
  if (!command_) {
    command_ =
        std::make_unique<editor::TDocInspectorCommand>(setup.ConfigurationsFile, setup.PageFile);
    fennick::theming::IThemingService *theming = setup.Theming;
    command_->SetOnHostCreated([this, theming](editor::TfrmDocumentationViewHost &host) {
      themed_ = MakeThemedWidget(&host);
      if (theming)
        theming->RegisterForm(themed_);
    });
    // The dialog's tree asks the provider of the moment, as the window does.
    command_->SetPrepareHyperlinkForm(
        [this](views::TfrmStructureView &view) { PrepareHyperlinkForm(view, docs_, nullptr); });
  }
  command_->SetDocProvider(docs_);
  // Has to follow the creation of command_, or the shortcut would be dropped.
  SetShortcut(setup.Shortcut);
  if (show)
    command_->Show();
  else
    command_->EnsureHost(true);
}

} // namespace quillstone::forms
