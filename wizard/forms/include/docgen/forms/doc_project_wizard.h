// The wizard's window: one documentation project edited in five pages.
//
//   TfrmDocProjectWizard form;
//   form.OpenProject("/p/Doc.qsproj");   // caption "Quillstone - Tessaly Wizard - Doc.qsproj"
//   form.show();                         // Save writes the file and closes; Cancel only closes
//
// A navigation tree on the left selects the page ("General", "Source Files", "Options",
// "Customization", "Publish"); Cancel, Save and the split button Build (with "Build" and
// "Build (dry-run)") lie at the bottom. Page Up selects the previous page, Page Down saves.
// Build saves, closes and starts `quillstone build` in a terminal (build_launcher.h).
//
// Errors are `corvane::Exception`s: opening a file raises the model's error; a failed save
// or build start is shown in a message box (`ShowError`) and the window stays open.
// Main thread only, as every widget.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QStringList>

#include "corvane/components/base_form.h"
#include "docgen/forms/build_launcher.h"
#include "docgen/models/documentation_project.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace docgen::forms {

/// The window's designed client size; the window is never made smaller. Its smallest
/// size frame included is 677 x 498, which on the frames it was designed for leaves about
/// this client; Qt's minimum size is the client's own, so it is this size.
inline constexpr int kWizardClientWidth = 664;
inline constexpr int kWizardClientHeight = 464;
/// The caption before a file is opened, and the start of the one after.
inline constexpr const char *kWizardInitialCaption = "Documentation Project Wizard - Quillstone";
inline constexpr const char *kProductTitle = "Quillstone - Tessaly";
/// The colour of the boxes that must be filled: red 0xFF, green 0xFF, blue 0x9F.
inline constexpr unsigned kRequiredBoxRgb = 0xFFFF9F;

/// The title and filter of the Add dialog, and of an output's browse dialog.
inline constexpr const char *kAddSourcesTitle = "Add Delphi project files";
extern const char *const kAddSourcesFilter;
inline constexpr const char *kBrowseOutputTitle = "Specify the target help file name";
extern const char *const kBrowseOutputFilter;

/// The hint of the namespace box, and of the identifier box.
inline constexpr const char *kNamespaceHint =
    "ms-help://[namespace]/[unique identifier]  Only letters, digits and underscore are allowed.";
inline constexpr const char *kIdentifierHint = "Only letters, digits and underscore are allowed.";

class TfrmDocProjectWizard : public corvane::components::TBaseForm {
  Q_OBJECT

public:
  enum class TPage { General, SourceFiles, Options, Customization, Publish };

  explicit TfrmDocProjectWizard(QWidget *parent = nullptr);
  ~TfrmDocProjectWizard() override;

  /// Reads the project file at `path` (`LoadFromFile`), names it in the caption and shows
  /// it in the controls. Raises the model's error for a missing or malformed file; the
  /// form is then left as it was before.
  void OpenProject(const std::string &path);
  /// Shows `Project()` in the controls.
  void ShowProject();
  /// Takes every control into `Project()`.
  void TakeProject();

  models::TDocumentationProject &Project() { return *project_; }
  const models::TDocumentationProject &Project() const { return *project_; }

  /// Save: takes the form into the project, writes it and closes the window. False, the
  /// window open and the error shown, when writing fails.
  bool SaveAndClose();
  /// Build or Build (dry-run): saves and closes as Save does, then starts the build.
  void Build(bool dry_run);
  /// Selects the page of the navigation tree's entry.
  void SelectPage(TPage page);
  TPage CurrentPage() const;

  /// Where the build finds `quillstone` and `hold`; those beside this program unless set.
  void SetBuildPrograms(TBuildPrograms programs) { build_programs_ = std::move(programs); }
  /// Shows an error; a message box unless replaced (tests record the text).
  std::function<void(const QString &)> ShowError;
  /// Asks for the files to add; an open dialog unless replaced.
  std::function<QStringList()> ChooseSources;
  /// Opens a link of the preview; `ShellOpen` unless replaced.
  std::function<void(const std::string &)> OpenLink;

  // The controls, for tests and for the program's start-up.
  QTreeWidget *tvNavigation() const { return tvNavigation_; }
  QStackedWidget *pcPages() const { return pcPages_; }
  QLineEdit *edTitle() const { return edTitle_; }
  QLineEdit *edAuthor() const { return edAuthor_; }
  QLineEdit *edEmail() const { return edEmail_; }
  QLineEdit *edSummary() const { return edSummary_; }
  QLineEdit *edCopyright() const { return edCopyright_; }
  QPlainTextEdit *mmComment() const { return mmComment_; }
  QComboBox *cbLanguage() const { return cbLanguage_; }
  QComboBox *cbCharset() const { return cbCharset_; }
  QListWidget *lbSources() const { return lbSources_; }
  QPushButton *btnAddSource() const { return btnAddSource_; }
  QPushButton *btnRemoveSource() const { return btnRemoveSource_; }
  QPushButton *btnClearSources() const { return btnClearSources_; }
  QComboBox *cbCompilerVersion() const { return cbCompilerVersion_; }
  QComboBox *cbTargetPlatform() const { return cbTargetPlatform_; }
  QLineEdit *edDefines() const { return edDefines_; }
  QCheckBox *chkGlobalSearchPaths() const { return chkGlobalSearchPaths_; }
  QCheckBox *chkShowImplementation() const { return chkShowImplementation_; }
  QCheckBox *chkShowPrivate() const { return chkShowPrivate_; }
  QCheckBox *chkShowProtected() const { return chkShowProtected_; }
  QCheckBox *chkShowInherited() const { return chkShowInherited_; }
  QCheckBox *chkShowAccessors() const { return chkShowAccessors_; }
  QComboBox *cbFileNamePolicy() const { return cbFileNamePolicy_; }
  QPlainTextEdit *mmHeader() const { return mmHeader_; }
  QPlainTextEdit *mmFooter() const { return mmFooter_; }
  QLabel *lblPreview() const { return lblPreview_; }
  /// The output's check box and file (or folder) box, in the outputs' order.
  QCheckBox *chkOutput(models::TOutputType type) const { return outputChecks_[Index(type)]; }
  QLineEdit *edOutput(models::TOutputType type) const { return outputEdits_[Index(type)]; }
  QPushButton *btnBrowseOutput(models::TOutputType type) const {
    return outputBrowse_[Index(type)];
  }
  QLineEdit *edNamespace() const { return edNamespace_; }
  QLineEdit *edTitleId() const { return edTitleId_; }
  QPushButton *btnCancel() const { return btnCancel_; }
  QPushButton *btnSave() const { return btnSave_; }
  QToolButton *btnBuild() const { return btnBuild_; }
  QPushButton *btnHelp() const { return btnHelp_; }
  QAction *actBuild() const { return actBuild_; }
  QAction *actBuildDryRun() const { return actBuildDryRun_; }
  QAction *actPrevious() const { return actPrevious_; }
  QAction *actSave() const { return actSave_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  static size_t Index(models::TOutputType type) { return static_cast<size_t>(type); }
  void BuildGeneralPage();
  void BuildSourcesPage();
  void BuildOptionsPage();
  void BuildCustomizationPage();
  void BuildPublishPage();
  void BuildButtons();
  void FillLists();
  void ColourOutputBoxes();
  void RefreshPreview();
  void ShowSources();
  void AddSources();
  void RemoveSelectedSources();
  void BrowseOutput(models::TOutputType type);
  void PreviewLinkActivated(const QString &link);
  void Report(const QString &message);
  /// The full path an output's box names: environment references expanded, joined to
  /// the project's folder.
  QString ExpandedOutputPath(models::TOutputType type) const;

  std::unique_ptr<models::TDocumentationProject> project_;
  std::optional<TBuildPrograms> build_programs_;
  bool centred_ = false;

  QTreeWidget *tvNavigation_ = nullptr;
  QStackedWidget *pcPages_ = nullptr;
  QLineEdit *edTitle_ = nullptr, *edAuthor_ = nullptr, *edEmail_ = nullptr;
  QLineEdit *edSummary_ = nullptr, *edCopyright_ = nullptr;
  QPlainTextEdit *mmComment_ = nullptr;
  QComboBox *cbLanguage_ = nullptr, *cbCharset_ = nullptr;
  QListWidget *lbSources_ = nullptr;
  QPushButton *btnAddSource_ = nullptr, *btnRemoveSource_ = nullptr, *btnClearSources_ = nullptr;
  QComboBox *cbCompilerVersion_ = nullptr, *cbTargetPlatform_ = nullptr;
  QLineEdit *edDefines_ = nullptr;
  QCheckBox *chkGlobalSearchPaths_ = nullptr, *chkShowImplementation_ = nullptr;
  QCheckBox *chkShowPrivate_ = nullptr, *chkShowProtected_ = nullptr;
  QCheckBox *chkShowInherited_ = nullptr, *chkShowAccessors_ = nullptr;
  QComboBox *cbFileNamePolicy_ = nullptr;
  QPlainTextEdit *mmHeader_ = nullptr, *mmFooter_ = nullptr;
  QLabel *lblPreview_ = nullptr;
  std::array<QCheckBox *, 4> outputChecks_{};
  std::array<QLineEdit *, 4> outputEdits_{};
  std::array<QPushButton *, 4> outputBrowse_{};
  QLineEdit *edNamespace_ = nullptr, *edTitleId_ = nullptr;
  QPushButton *btnCancel_ = nullptr, *btnSave_ = nullptr, *btnHelp_ = nullptr;
  QToolButton *btnBuild_ = nullptr;
  QMenu *pmBuild_ = nullptr;
  QAction *actBuild_ = nullptr, *actBuildDryRun_ = nullptr;
  QAction *actPrevious_ = nullptr, *actSave_ = nullptr;
};

} // namespace docgen::forms
