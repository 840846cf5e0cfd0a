// The product's windows in Qt: the About dialog, the hot-key field, and the "Shortcuts"
// and "Update" pages of the options dialog over their models in option_pages.h.
//
//   SetProductUi(std::make_shared<TQtProductUi>());
//   auto page = ui->CreateShortcutsFrame(options);   // page->native_widget() is its QWidget
//
// The option pages hand the dialog their widget; the dialog may take it as its child, and
// the page deletes it only while nobody else did. Main thread only, inside a QApplication.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "corvane/components/base_form.h"
#include "corvane/update/forms/qt_update_ui.h"
#include "quillstone/option_pages.h"
#include "quillstone/product_ui.h"
#include "quillstone/qt_inspector.h"

namespace quillstone::explorer {
class TDocExplorerCommand;
}

namespace quillstone::forms {

/// A field that takes one key with its modifiers, shown as the settings file writes it.
/// Backspace, Space or Delete alone clears it; a modifier alone changes nothing.
class THotKeyEdit : public QLineEdit {
  Q_OBJECT

public:
  explicit THotKeyEdit(QWidget *parent = nullptr);
  fennick::host::ShortCut HotKey() const { return hot_key_; }
  void SetHotKey(fennick::host::ShortCut key);

signals:
  void HotKeyChanged(fennick::host::ShortCut key);

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  fennick::host::ShortCut hot_key_ = 0;
};

/// "Quillstone - Tessaly.Shortcuts": one labelled hot-key field per command and "Reset".
class TQtShortcutsFrame final : public options::TShortcutsFrame {
public:
  explicit TQtShortcutsFrame(std::shared_ptr<options::IOptionsProvider> provider);
  ~TQtShortcutsFrame() override;
  void *native_widget() override { return widget_.data(); }
  void LoadOptions() override;

  QWidget *Widget() const { return widget_.data(); }
  /// The field of that control name ("hkDocInspector"); null when none.
  THotKeyEdit *HotKeyField(std::string_view control) const;
  QPushButton *ResetButton() const { return reset_; }

private:
  void Show();
  QPointer<QWidget> widget_;
  std::vector<THotKeyEdit *> fields_; // in the order of kFields
  QPushButton *reset_ = nullptr;
};

/// "Quillstone - Tessaly.Update": the two check boxes.
class TQtUpdateFrame final : public options::TUpdateFrame {
public:
  explicit TQtUpdateFrame(std::shared_ptr<options::IOptionsProvider> provider);
  ~TQtUpdateFrame() override;
  void *native_widget() override { return widget_.data(); }
  void LoadOptions() override;

  QWidget *Widget() const { return widget_.data(); }
  QCheckBox *AutoCheck() const { return auto_check_; }
  QCheckBox *AutoDownload() const { return auto_download_; }

private:
  QPointer<QWidget> widget_;
  QCheckBox *auto_check_ = nullptr;
  QCheckBox *auto_download_ = nullptr;
};

/// The About dialog: the title, the maker's notice and link, and the credits.
class TfrmAbout : public corvane::components::TBaseForm {
  Q_OBJECT

public:
  explicit TfrmAbout(QWidget *parent = nullptr);
  void Load(const bootstrap::TAboutContent &content);
  /// Escape closes the dialog as OK does: OK is its cancel button too.
  void reject() override;

  QLabel *lblVersion = nullptr;
  QLabel *lblWebsite = nullptr;
  QPlainTextEdit *mmCredits = nullptr;
  QPushButton *btnOK = nullptr;
  QPushButton *btnCheckUpdates = nullptr;
};

/// The scope dialog of the check and format commands: the model's caption and choices, OK,
/// Cancel and, for the format, "Options...".
class TfrmScopeDialog : public corvane::components::TBaseForm {
  Q_OBJECT

public:
  explicit TfrmScopeDialog(const commands::TScopeDialogModel &model, QWidget *parent = nullptr);
  /// The checked choice.
  int ItemIndex() const;

  std::vector<QRadioButton *> rbChoices;
  QPushButton *btnOK = nullptr;
  QPushButton *btnCancel = nullptr;
  QPushButton *btnOptions = nullptr; ///< null without the model's third button
};

class TQtProductUi final : public bootstrap::IProductUi {
public:
  /// The one inspector window (none without the host's QApplication).
  void ShowDocInspector(const bootstrap::TInspectorSetup &setup, bool show) override;
  void SetInspectorShortcut(fennick::host::ShortCut shortcut) override;
  void FreeDocInspector() override { inspector_.reset(); }
  /// Shows `TfrmAbout` modally, themed by the IDE.
  void ShowAbout(const bootstrap::TAboutContent &content) override;
  std::unique_ptr<fennick::host::OptionsFrame>
  CreateShortcutsFrame(std::shared_ptr<options::IOptionsProvider> options) override;
  std::unique_ptr<fennick::host::OptionsFrame>
  CreateUpdateFrame(std::shared_ptr<options::IOptionsProvider> options) override;
  corvane::feedback::TSystemFacts SystemFacts() override;
  /// The Qt update windows (the plain ones without the host's QApplication).
  corvane::update::IUpdateUi &UpdateUi() override;
  std::optional<int> ShowScopeDialog(const commands::TScopeDialogModel &model) override;
  void ShowTaskProgress(const commands::ITaskRef &task,
                        const std::shared_ptr<commands::ICancellationTokenSource> &source,
                        const std::string &caption) override;
  void SetDocProvider(std::shared_ptr<IDocProvider> provider) override;
  /// The one explorer window, made on first use, with its own page and its place in
  /// LastRun.ini.
  void ShowDocExplorer(const std::string &configurations_file,
                       fennick::theming::IThemingService *theming) override;
  TQtProductUi();
  ~TQtProductUi() override;

private:
  std::unique_ptr<TQtDocInspector> inspector_;
  std::unique_ptr<corvane::update::IUpdateUi> update_ui_;
  std::shared_ptr<IDocProvider> doc_provider_;
  std::unique_ptr<explorer::TDocExplorerCommand> explorer_;
  std::shared_ptr<fennick::theming::IThemedForm> explorer_themed_; // held weakly by the service
};

} // namespace quillstone::forms
