/*
 * Builds the project wizard window and moves a documentation project between its file, the object
 * in project_ and the widgets. The constructor creates the pages, fills the lists and shows a
 * default project; OpenProject swaps in a loaded one. ShowProject copies project_ into the widgets
 * and TakeProject copies them back, so a new field needs a line in both. The source list is the
 * exception: its buttons change project_ directly and then redraw the list. Saving and building
 * both run TakeProject before Save, and the window closes only when they succeed. Errors raised as
 * corvane::Exception by these actions end in Report, which leaves the window open.
 */
#include "docgen/forms/doc_project_wizard.h"

#include <algorithm>
#include <charconv>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "corvane/exceptions.h"
#include "corvane/file_utils.h"
#include "corvane/shell.h"
#include "docgen/forms/wizard_lists.h"
#include "docgen/models/project_sources.h"

namespace docgen::forms {

// Entries are separated by ";;", the form Qt's file dialogs expect. The first entry joins the
// patterns of the others, so a new file kind has to be added there as well as in an entry of its
// own.
const char *const kAddSourcesFilter =
    "All Delphi Project Files (*.dpr *.dpk *.groupproj *.dproj *.bdsgroup *.bdsproj *.bdg);;"
    "RAD Studio Project Group (*.groupproj);;RAD Studio Project (*.dproj);;"
    "Delphi Project (*.dpr);;Delphi Package (*.dpk);;Borland Project Group (*.bdg);;"
    "Borland Developer Studio Project Group (*.bdsgroup);;"
    "Borland Developer Studio Project (*.bdsproj)";
// BrowseOutput splits this at ";;" and picks an entry by output type number, so the order must
// match kOutputSuffixes: Web pages with "htm", CHM with "chm", and so on. Inserting an entry in
// one list only would pair a type with another type's filter or suffix.
const char *const kBrowseOutputFilter = "Web pages (*.htm);;CHM file (*.chm);;"
                                        "Microsoft Help V2.x File (*.HxS);;"
                                        "Help & Manual Project (*.hmxp)";

namespace {

using models::TOutputType;

// The order is that of TPage and of the Build...Page calls in the constructor, because a
// navigation row, a stack index and a TPage value are converted into each other by plain casts.
constexpr const char *kPageNames[] = {"General", "Source Files", "Options", "Customization",
                                      "Publish"};
constexpr const char *kOutputSuffixes[] = {"htm", "chm", "HxS", "hmxp"};
// The position in this list is the stored TFileNamePolicy number: ShowProject selects by it and
// TakeProject casts it back.
constexpr const char *kPolicyNames[] = {"Auto", "Signature", "UniqueId"};
constexpr int kNavigationWidth = 150;

// The length is passed along, so a view that does not end in a zero byte converts correctly.
// Project strings are handled as UTF-8 in both directions, here and in S.
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string S(const QString &text) { return text.toStdString(); }

// The number of a field that holds decimal digits only.
std::optional<long long> DecimalNumber(std::string_view text) {
  // The whole text must be used up: "1033" gives 1033, while "1033x" stops before its end and
  // gives nothing. Blanks in front, a leading "+" and a number too large for long long are refused
  // too; a leading "-" is accepted.
  long long n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return n;
}

// Selects the entry whose stored number is the field's: none for a field that is no
// decimal number or names no entry; the selection stays for an empty field.
void SelectByNumber(QComboBox *box, const std::string &field) {
  // An empty field leaves the box on the default that FillLists chose, or on the entry an earlier
  // project selected, and TakeNumber then stores that entry's number.
  if (field.empty())
    return;
  auto number = DecimalNumber(field);
  // A value the list does not know clears the selection on purpose. TakeNumber skips a box without
  // selection, so an unknown number or odd text in the project file survives being opened and
  // saved instead of turning into some listed entry.
  box->setCurrentIndex(number ? box->findData(QVariant::fromValue(*number)) : -1);
}

// The stored number of the selected entry as decimal text; the field as it was when
// nothing is selected.
void TakeNumber(const QComboBox *box, std::string &field) {
  // Index -1 means nothing is selected, and the field keeps its text. Otherwise it is rewritten in
  // plain decimal form, so "01033" comes back as "1033".
  if (box->currentIndex() >= 0)
    field = std::to_string(box->currentData().toLongLong());
}

QLineEdit *NewEdit(QWidget *parent) { return new QLineEdit(parent); }

QPlainTextEdit *NewMemo(QWidget *parent) {
  auto *memo = new QPlainTextEdit(parent);
  // Tab moves on to the next widget as in the single-line boxes; without this a memo would take
  // the key as text and hold the keyboard user inside it.
  memo->setTabChangesFocus(true);
  return memo;
}

QPushButton *NewButton(const char *text, QWidget *parent) {
  auto *button = new QPushButton(QString::fromUtf8(text), parent);
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter in an edit box
  // would then click one of them.
  button->setAutoDefault(false);
  return button;
}

// The stack numbers its pages in the order they are added, so the order of calls to this function
// fixes each page's index.
QWidget *NewPage(QStackedWidget *pages) {
  auto *page = new QWidget(pages);
  pages->addWidget(page);
  return page;
}

} // namespace

// The order of steps matters. The root layout must exist before BuildButtons, which fetches it
// through layout(); the widgets must exist before FillLists; and the lists must be filled before
// ShowProject, which selects entries in them.
TfrmDocProjectWizard::TfrmDocProjectWizard(QWidget *parent)
    : TBaseForm(parent, Qt::Window), project_(std::make_unique<models::TDocumentationProject>()) {
  setObjectName(QStringLiteral("frmDocProjectWizard"));
  setWindowTitle(QString::fromUtf8(kWizardInitialCaption));
  setMinimumSize(kWizardClientWidth, kWizardClientHeight);
  resize(kWizardClientWidth, kWizardClientHeight);
  // Tooltips appear even while the window is inactive; by default Qt shows them only for active
  // windows.
  setAttribute(Qt::WA_AlwaysShowToolTips);

  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  auto *middle = new QHBoxLayout();
  tvNavigation_ = new QTreeWidget(this);
  tvNavigation_->setHeaderHidden(true);
  tvNavigation_->setRootIsDecorated(false);
  tvNavigation_->setFixedWidth(kNavigationWidth);
  for (const char *name : kPageNames)
    tvNavigation_->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromUtf8(name)}));
  pcPages_ = new QStackedWidget(this);
  middle->addWidget(tvNavigation_);
  middle->addWidget(pcPages_, 1);
  root->addLayout(middle, 1);

  BuildGeneralPage();
  BuildSourcesPage();
  BuildOptionsPage();
  BuildCustomizationPage();
  BuildPublishPage();
  BuildButtons();
  root->addSpacing(4);
  FillLists();

  // The tree drives the page stack, never the other way round. The item can be null when the tree
  // has no current row, and the page then stays as it is.
  connect(tvNavigation_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
    int index = item ? tvNavigation_->indexOfTopLevelItem(item) : -1;
    if (index >= 0)
      pcPages_->setCurrentIndex(index);
  });
  SelectPage(TPage::General);
  edTitle_->setFocus();

  // These three function members are defaults that can be replaced after construction, so the
  // window's logic does not depend on real dialogs or a real shell. The places that call them cope
  // with an empty one.
  ShowError = [this](const QString &message) {
    QMessageBox::critical(this, QString::fromUtf8(kProductTitle), message);
  };
  // The project folder is read when the dialog opens, not when the function is set up, so the
  // dialog starts in the folder of whichever project OpenProject loaded last.
  ChooseSources = [this] {
    return QFileDialog::getOpenFileNames(this, QString::fromUtf8(kAddSourcesTitle),
                                         Q(project_->ProjectDir()),
                                         QString::fromUtf8(kAddSourcesFilter));
  };
  OpenLink = [](const std::string &link) { corvane::shell::ShellOpen(link); };
  ShowProject();
}

TfrmDocProjectWizard::~TfrmDocProjectWizard() = default;

void TfrmDocProjectWizard::BuildGeneralPage() {
  QWidget *page = NewPage(pcPages_);
  auto *form = new QFormLayout(page);
  edTitle_ = NewEdit(page);
  // The palette is copied, changed and set again, so only the background differs from the normal
  // look. The title keeps this colour permanently, while the output boxes change theirs in
  // ColourOutputBoxes.
  QPalette required = edTitle_->palette();
  required.setColor(QPalette::Base, QColor::fromRgb(kRequiredBoxRgb));
  edTitle_->setPalette(required);
  edAuthor_ = NewEdit(page);
  edEmail_ = NewEdit(page);
  edSummary_ = NewEdit(page);
  edCopyright_ = NewEdit(page);
  mmComment_ = NewMemo(page);
  cbLanguage_ = new QComboBox(page);
  cbCharset_ = new QComboBox(page);
  form->addRow(QStringLiteral("Title:"), edTitle_);
  form->addRow(QStringLiteral("Author:"), edAuthor_);
  form->addRow(QStringLiteral("Email:"), edEmail_);
  form->addRow(QStringLiteral("Summary:"), edSummary_);
  form->addRow(QStringLiteral("Copyright:"), edCopyright_);
  form->addRow(QStringLiteral("Comment:"), mmComment_);
  form->addRow(QStringLiteral("Language:"), cbLanguage_);
  form->addRow(QStringLiteral("Charset:"), cbCharset_);
}

void TfrmDocProjectWizard::BuildSourcesPage() {
  QWidget *page = NewPage(pcPages_);
  auto *layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel(QStringLiteral("Delphi projects and packages to document:"), page));
  auto *row = new QHBoxLayout();
  lbSources_ = new QListWidget(page);
  lbSources_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  row->addWidget(lbSources_, 1);
  auto *buttons = new QVBoxLayout();
  btnAddSource_ = NewButton("Add...", page);
  btnRemoveSource_ = NewButton("Remove", page);
  btnClearSources_ = NewButton("Clear", page);
  buttons->addWidget(btnAddSource_);
  buttons->addWidget(btnRemoveSource_);
  buttons->addWidget(btnClearSources_);
  buttons->addStretch(1);
  row->addLayout(buttons);
  layout->addLayout(row, 1);
  connect(btnAddSource_, &QPushButton::clicked, this, [this] { AddSources(); });
  connect(btnRemoveSource_, &QPushButton::clicked, this, [this] { RemoveSelectedSources(); });
  // Clearing works on the project's own list and then redraws, the same pattern as adding and
  // removing. Changing only the widget would leave the sources in the project to be saved.
  connect(btnClearSources_, &QPushButton::clicked, this, [this] {
    project_->Sources.clear();
    ShowSources();
  });
}

void TfrmDocProjectWizard::BuildOptionsPage() {
  QWidget *page = NewPage(pcPages_);
  auto *layout = new QVBoxLayout(page);
  auto *form = new QFormLayout();
  cbCompilerVersion_ = new QComboBox(page);
  cbTargetPlatform_ = new QComboBox(page);
  edDefines_ = NewEdit(page);
  cbFileNamePolicy_ = new QComboBox(page);
  form->addRow(QStringLiteral("Compiler Version:"), cbCompilerVersion_);
  form->addRow(QStringLiteral("Target Platform:"), cbTargetPlatform_);
  form->addRow(QStringLiteral("Conditional Defines:"), edDefines_);
  form->addRow(QStringLiteral("FileName Policy:"), cbFileNamePolicy_);
  // The row is hidden but its box is still filled, set by ShowProject and read by TakeProject, so
  // the project's policy passes through the window unchanged.
  form->setRowVisible(cbFileNamePolicy_, false);
  layout->addLayout(form);
  chkGlobalSearchPaths_ = new QCheckBox(QStringLiteral("Search global library paths"), page);
  chkShowImplementation_ =
      new QCheckBox(QStringLiteral("Show code elements in implementation sections"), page);
  chkShowPrivate_ = new QCheckBox(QStringLiteral("Show private members"), page);
  chkShowProtected_ = new QCheckBox(QStringLiteral("Show protected members"), page);
  chkShowInherited_ = new QCheckBox(QStringLiteral("Show inherited members"), page);
  chkShowAccessors_ = new QCheckBox(QStringLiteral("Show property accessors"), page);
  for (QCheckBox *box : {chkGlobalSearchPaths_, chkShowImplementation_, chkShowPrivate_,
                         chkShowProtected_, chkShowInherited_, chkShowAccessors_})
    layout->addWidget(box);
  layout->addStretch(1);
}

void TfrmDocProjectWizard::BuildCustomizationPage() {
  QWidget *page = NewPage(pcPages_);
  auto *layout = new QVBoxLayout(page);
  mmHeader_ = NewMemo(page);
  mmFooter_ = NewMemo(page);
  lblPreview_ = new QLabel(page);
  lblPreview_->setTextFormat(Qt::RichText);
  // With external links off, a click emits linkActivated instead of opening the address directly.
  // PreviewLinkActivated depends on this to filter schemes before anything is opened.
  lblPreview_->setOpenExternalLinks(false);
  lblPreview_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  lblPreview_->setWordWrap(true);
  lblPreview_->setFrameShape(QFrame::StyledPanel);
  lblPreview_->setMinimumHeight(48);
  lblPreview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(new QLabel(QStringLiteral("Header html:"), page));
  layout->addWidget(mmHeader_, 1);
  layout->addWidget(new QLabel(QStringLiteral("Footer html:"), page));
  layout->addWidget(mmFooter_, 1);
  layout->addWidget(new QLabel(QStringLiteral("Preview:"), page));
  layout->addWidget(lblPreview_);
  // Each edit of the footer redraws the preview, including the setPlainText call in ShowProject.
  // The header has no such connection because the preview shows the footer alone.
  connect(mmFooter_, &QPlainTextEdit::textChanged, this, [this] { RefreshPreview(); });
  connect(lblPreview_, &QLabel::linkActivated, this,
          [this](const QString &link) { PreviewLinkActivated(link); });
}

void TfrmDocProjectWizard::BuildPublishPage() {
  QWidget *page = NewPage(pcPages_);
  auto *layout = new QVBoxLayout(page);
  struct OutputRow {
    TOutputType type;
    const char *check;
    const char *box;
  };
  // In a check box "&&" shows one "&"; a single one would mark a shortcut letter. The file dialog
  // filter has no such rule and writes it once.
  const OutputRow rows[] = {
      {TOutputType::otHTML, "Web pages (Html files)", "Output directory:"},
      {TOutputType::otCHM, "Compiled Help Manual (CHM file)", "Output file:"},
      {TOutputType::otMSHELP2, "Microsoft Help V2.x (Single HxS file)", "Output file:"},
      {TOutputType::otHelpAndManual, "Help && Manual (EC-Software)", "Output file:"},
  };
  auto *id_chars =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9_]*")), this);
  for (const OutputRow &row : rows) {
    auto *group = new QWidget(page);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(0, 0, 0, 8);
    // The output arrays are filled by type number rather than by row position, so the rows can be
    // reordered on the page without disturbing chkOutput, edOutput or the loops over the arrays.
    size_t i = Index(row.type);
    outputChecks_[i] = new QCheckBox(QString::fromUtf8(row.check), group);
    outputEdits_[i] = NewEdit(group);
    // The window watches each output box to work out its tooltip at the moment it is asked for;
    // see eventFilter.
    outputEdits_[i]->installEventFilter(this);
    outputBrowse_[i] = NewButton("...", group);
    outputBrowse_[i]->setVisible(false);
    grid->addWidget(outputChecks_[i], 0, 0, 1, 3);
    grid->addWidget(new QLabel(QString::fromUtf8(row.box), group), 1, 0);
    grid->addWidget(outputEdits_[i], 1, 1);
    grid->addWidget(outputBrowse_[i], 1, 2);
    grid->setColumnMinimumWidth(0, 110);
    grid->setColumnStretch(1, 1);
    if (row.type == TOutputType::otMSHELP2) {
      edNamespace_ = NewEdit(group);
      edTitleId_ = NewEdit(group);
      // One validator, owned by the window, serves both boxes. The pattern ends in "*", so an
      // empty box is valid as well.
      edNamespace_->setValidator(id_chars);
      edTitleId_->setValidator(id_chars);
      edNamespace_->setToolTip(QString::fromUtf8(kNamespaceHint));
      edTitleId_->setToolTip(QString::fromUtf8(kIdentifierHint));
      grid->addWidget(new QLabel(QStringLiteral("Namespace:"), group), 2, 0);
      grid->addWidget(edNamespace_, 2, 1);
      grid->addWidget(new QLabel(QStringLiteral("Unique Identifier:"), group), 3, 0);
      grid->addWidget(edTitleId_, 3, 1);
    }
    // These two outputs are hidden as whole groups, yet their widgets still carry the project's
    // values from ShowProject to TakeProject, so saving does not lose them.
    if (row.type == TOutputType::otMSHELP2 || row.type == TOutputType::otHelpAndManual)
      group->setVisible(false);
    layout->addWidget(group);
    connect(outputChecks_[i], &QCheckBox::toggled, this, [this] { ColourOutputBoxes(); });
    // The type is captured by value because row refers to a local array that is gone by the time
    // the button is clicked.
    connect(outputBrowse_[i], &QPushButton::clicked, this,
            [this, type = row.type] { BrowseOutput(type); });
  }
  layout->addStretch(1);
}

void TfrmDocProjectWizard::BuildButtons() {
  auto *row = new QHBoxLayout();
  btnHelp_ = NewButton("Help", this);
  btnHelp_->setVisible(false);
  btnCancel_ = NewButton("Cancel", this);
  btnSave_ = NewButton("Save", this);
  btnBuild_ = new QToolButton(this);
  btnBuild_->setText(QStringLiteral("Build"));
  // The button has two parts: its face runs a normal build through clicked, and its arrow opens
  // the menu with the normal and the dry-run build.
  btnBuild_->setPopupMode(QToolButton::MenuButtonPopup);
  btnBuild_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btnBuild_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  btnBuild_->setFixedHeight(btnSave_->sizeHint().height());
  btnBuild_->setMinimumWidth(btnSave_->sizeHint().width());
  pmBuild_ = new QMenu(btnBuild_);
  actBuild_ = pmBuild_->addAction(QStringLiteral("Build"));
  actBuildDryRun_ = pmBuild_->addAction(QStringLiteral("Build (dry-run)"));
  btnBuild_->setMenu(pmBuild_);
  row->addWidget(btnHelp_);
  row->addStretch(1);
  row->addWidget(btnCancel_);
  row->addWidget(btnSave_);
  row->addWidget(btnBuild_);
  // The cast relies on the constructor having installed a QVBoxLayout as the window's layout
  // before this call.
  static_cast<QVBoxLayout *>(layout())->addLayout(row);

  actPrevious_ = new QAction(QStringLiteral("Previous"), this);
  actPrevious_->setShortcut(QKeySequence(Qt::Key_PageUp));
  actSave_ = new QAction(QStringLiteral("Save"), this);
  actSave_->setShortcut(QKeySequence(Qt::Key_PageDown));
  for (QAction *action : {actPrevious_, actSave_}) {
    // The keys work while the focus is on the window or on anything inside it. Page Up steps back
    // one page and does nothing on the first; Page Down runs the same SaveAndClose as the Save
    // button.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
  }
  connect(actPrevious_, &QAction::triggered, this, [this] {
    int index = static_cast<int>(CurrentPage());
    if (index > 0)
      SelectPage(static_cast<TPage>(index - 1));
  });
  connect(actSave_, &QAction::triggered, this, [this] { SaveAndClose(); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(btnSave_, &QPushButton::clicked, this, [this] { SaveAndClose(); });
  connect(btnBuild_, &QToolButton::clicked, this, [this] { Build(false); });
  connect(actBuild_, &QAction::triggered, this, [this] { Build(false); });
  connect(actBuildDryRun_, &QAction::triggered, this, [this] { Build(true); });
}

void TfrmDocProjectWizard::FillLists() {
  // The enum value is stored with each entry because the list leaves versions out, so a row number
  // is not a version number. Platforms and policies need no stored value: their row is their
  // number.
  for (models::TCompilerVersion version : OfferedCompilers())
    cbCompilerVersion_->addItem(Q(CompilerDisplayName(version)), static_cast<int>(version));
  cbCompilerVersion_->setCurrentIndex(cbCompilerVersion_->count() - 1);
  for (std::string_view name : PlatformNames())
    cbTargetPlatform_->addItem(Q(name));
  cbTargetPlatform_->setCurrentIndex(0);
  for (const TCharsetEntry &charset : Charsets())
    cbCharset_->addItem(Q(charset.Name), QVariant::fromValue<long long>(charset.Number));
  cbCharset_->setCurrentIndex(
      cbCharset_->findData(QVariant::fromValue<long long>(kDefaultCharset)));
  const auto &languages = SystemLanguages();
  for (const TLanguageEntry &language : languages)
    cbLanguage_->addItem(Q(language.Name), QVariant::fromValue<long long>(language.Lcid));
  int selected = -1;
  // The program's own language is tried first, then US English. With a thread id of 0 the first
  // round is skipped and 1033 is looked up; if that is missing too, the first entry is taken, or
  // none when the list is empty.
  for (uint32_t wanted : {ThreadLanguageId(), kEnglishUnitedStates}) {
    if (selected < 0 && wanted != 0)
      selected = cbLanguage_->findData(QVariant::fromValue<long long>(wanted));
  }
  cbLanguage_->setCurrentIndex(selected >= 0 ? selected : (cbLanguage_->count() > 0 ? 0 : -1));
  for (const char *policy : kPolicyNames)
    cbFileNamePolicy_->addItem(QString::fromUtf8(policy));
}

void TfrmDocProjectWizard::OpenProject(const std::string &path) {
  // Loading goes into a separate object, so when LoadFromFile throws, project_, the title and the
  // widgets stay as they were and the exception reaches the caller.
  auto opened = std::make_unique<models::TDocumentationProject>();
  opened->LoadFromFile(path);
  project_ = std::move(opened);
  // Both separators count, so "C:\p\Doc.qsproj" and "/p/Doc.qsproj" each give "Doc.qsproj"; a path
  // with neither is used whole.
  size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Joined as text: a "%" of the file name shows as it is.
  setWindowTitle(QString::fromUtf8(kProductTitle) + QStringLiteral(" Wizard - ") + Q(name));
  ShowProject();
}

// Overwrites every box from project_, so text typed but not yet taken by TakeProject is lost.
void TfrmDocProjectWizard::ShowProject() {
  const models::TDocumentationProject &p = *project_;
  // Each box shows the start of its text, whatever its length.
  auto from_start = [](QLineEdit *box, const std::string &text) {
    box->setText(Q(text));
    // After setText the cursor sits at the end, and a long text would show its tail.
    box->setCursorPosition(0);
  };
  from_start(edTitle_, p.Title);
  from_start(edAuthor_, p.Author);
  from_start(edEmail_, p.Email);
  from_start(edSummary_, p.Summary);
  from_start(edCopyright_, p.Copyright);
  mmComment_->setPlainText(Q(p.Comment));
  SelectByNumber(cbLanguage_, p.Language);
  SelectByNumber(cbCharset_, p.Charset);
  ShowSources();
  // A version that is not offered, such as Delphi 1, is not found and leaves the box blank.
  // TakeProject then skips the box, and the project keeps Delphi 1.
  cbCompilerVersion_->setCurrentIndex(
      cbCompilerVersion_->findData(static_cast<int>(p.CompilerVersion)));
  cbTargetPlatform_->setCurrentIndex(static_cast<int>(p.TargetPlatform));
  from_start(edDefines_, models::JoinDefines(p.CustomDefines));
  chkGlobalSearchPaths_->setChecked(p.GlobalSearchPaths);
  chkShowImplementation_->setChecked(p.ShowImplementationSection);
  chkShowPrivate_->setChecked(p.ShowPrivateMembers);
  chkShowProtected_->setChecked(p.ShowProtectedMembers);
  chkShowInherited_->setChecked(p.ShowInheritedMembers);
  chkShowAccessors_->setChecked(p.ShowPropertyAccessors);
  cbFileNamePolicy_->setCurrentIndex(static_cast<int>(p.FileNamePolicy));
  mmHeader_->setPlainText(Q(p.HeaderHtml));
  mmFooter_->setPlainText(Q(p.FooterHtml));
  const models::TDocOutputs &o = p.Outputs;
  chkOutput(TOutputType::otHTML)->setChecked(o.HTML.Active);
  from_start(edOutput(TOutputType::otHTML), o.HTML.OutputDirectory);
  chkOutput(TOutputType::otCHM)->setChecked(o.CHM.Active);
  from_start(edOutput(TOutputType::otCHM), o.CHM.OutputFileName);
  chkOutput(TOutputType::otMSHELP2)->setChecked(o.MSHelp2.Active);
  from_start(edOutput(TOutputType::otMSHELP2), o.MSHelp2.OutputFileName);
  from_start(edNamespace_, o.MSHelp2.Namespace);
  from_start(edTitleId_, o.MSHelp2.TitleID);
  chkOutput(TOutputType::otHelpAndManual)->setChecked(o.HelpAndManual.Active);
  from_start(edOutput(TOutputType::otHelpAndManual), o.HelpAndManual.OutputFileName);
  // Called directly because toggled fires only when a check box changes: an output that was off
  // and stays off would otherwise not get its colour here.
  ColourOutputBoxes();
  RefreshPreview();
}

// The reverse of ShowProject. Boxes without a selection leave their field alone, so a value the
// lists cannot show is kept. It changes project_ only in memory; the file is written by Save.
void TfrmDocProjectWizard::TakeProject() {
  models::TDocumentationProject &p = *project_;
  p.Title = S(edTitle_->text());
  p.Author = S(edAuthor_->text());
  p.Email = S(edEmail_->text());
  p.Summary = S(edSummary_->text());
  p.Copyright = S(edCopyright_->text());
  p.Comment = S(mmComment_->toPlainText());
  TakeNumber(cbLanguage_, p.Language);
  TakeNumber(cbCharset_, p.Charset);
  // The sources are the project's own list, which the page edits in place.
  if (cbCompilerVersion_->currentIndex() >= 0)
    p.CompilerVersion =
        static_cast<models::TCompilerVersion>(cbCompilerVersion_->currentData().toInt());
  if (cbTargetPlatform_->currentIndex() >= 0)
    p.TargetPlatform = static_cast<models::TTargetPlatform>(cbTargetPlatform_->currentIndex());
  p.CustomDefines = models::SplitDefines(S(edDefines_->text()));
  p.GlobalSearchPaths = chkGlobalSearchPaths_->isChecked();
  p.ShowImplementationSection = chkShowImplementation_->isChecked();
  p.ShowPrivateMembers = chkShowPrivate_->isChecked();
  p.ShowProtectedMembers = chkShowProtected_->isChecked();
  p.ShowInheritedMembers = chkShowInherited_->isChecked();
  p.ShowPropertyAccessors = chkShowAccessors_->isChecked();
  if (cbFileNamePolicy_->currentIndex() >= 0)
    p.FileNamePolicy = static_cast<models::TFileNamePolicy>(cbFileNamePolicy_->currentIndex());
  p.HeaderHtml = S(mmHeader_->toPlainText());
  p.FooterHtml = S(mmFooter_->toPlainText());
  models::TDocOutputs &o = p.Outputs;
  o.HTML.Active = chkOutput(TOutputType::otHTML)->isChecked();
  o.HTML.OutputDirectory = S(edOutput(TOutputType::otHTML)->text());
  o.CHM.Active = chkOutput(TOutputType::otCHM)->isChecked();
  o.CHM.OutputFileName = S(edOutput(TOutputType::otCHM)->text());
  o.MSHelp2.Active = chkOutput(TOutputType::otMSHELP2)->isChecked();
  o.MSHelp2.OutputFileName = S(edOutput(TOutputType::otMSHELP2)->text());
  o.MSHelp2.Namespace = S(edNamespace_->text());
  o.MSHelp2.TitleID = S(edTitleId_->text());
  o.HelpAndManual.Active = chkOutput(TOutputType::otHelpAndManual)->isChecked();
  o.HelpAndManual.OutputFileName = S(edOutput(TOutputType::otHelpAndManual)->text());
}

// Returns whether the window was closed. After a failed save the message is shown, the window
// stays open with the user's input, and the next attempt takes the widgets afresh.
bool TfrmDocProjectWizard::SaveAndClose() {
  try {
    TakeProject();
    project_->Save();
  } catch (const corvane::Exception &e) {
    Report(Q(e.ToString()));
    return false;
  }
  accept();
  return true;
}

void TfrmDocProjectWizard::Build(bool dry_run) {
  try {
    TakeProject();
    // The project must be on disk before the launch, since the build command is given only its
    // file name. If the launch then fails, the file stays saved and the window stays open.
    project_->Save();
  } catch (const corvane::Exception &e) {
    Report(Q(e.ToString()));
    return;
  }
  // The terminal starts while the window is still open, so that a failure to start it
  // is shown before the program ends; the window closes once it runs.
  try {
    // build_programs_, when set, replaces the lookup of the installed programs. The lookup can
    // throw as well, which is why it stands inside the try block.
    TBuildPrograms programs = build_programs_ ? *build_programs_ : InstalledBuildPrograms();
    LaunchBuild(MakeBuildCommand(programs, project_->FileName, dry_run));
  } catch (const corvane::Exception &e) {
    Report(Q(e.ToString()));
    return;
  }
  accept();
}

void TfrmDocProjectWizard::SelectPage(TPage page) {
  // Only the tree is touched; the handler connected in the constructor turns the page. Selecting
  // through the stack instead would leave the highlighted row behind.
  tvNavigation_->setCurrentItem(tvNavigation_->topLevelItem(static_cast<int>(page)));
}

TfrmDocProjectWizard::TPage TfrmDocProjectWizard::CurrentPage() const {
  // A stack without pages reports -1, which counts as the first page here.
  return static_cast<TPage>(std::max(0, pcPages_->currentIndex()));
}

void TfrmDocProjectWizard::ColourOutputBoxes() {
  const QColor window = QApplication::palette().color(QPalette::Base);
  const QColor required = QColor::fromRgb(kRequiredBoxRgb);
  auto colour = [&](QLineEdit *box, bool active) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, active ? required : window);
    box->setPalette(palette);
  };
  for (size_t i = 0; i < outputChecks_.size(); ++i)
    colour(outputEdits_[i], outputChecks_[i]->isChecked());
  // The namespace and identifier boxes are not part of outputEdits_, so they follow the Microsoft
  // Help check box separately.
  bool help2 = chkOutput(TOutputType::otMSHELP2)->isChecked();
  colour(edNamespace_, help2);
  colour(edTitleId_, help2);
}

void TfrmDocProjectWizard::RefreshPreview() {
  lblPreview_->setText(Q(project_->ExpandFooter(S(mmFooter_->toPlainText()))));
}

void TfrmDocProjectWizard::ShowSources() {
  lbSources_->clear();
  for (const std::string &source : project_->Sources)
    lbSources_->addItem(Q(source));
}

void TfrmDocProjectWizard::AddSources() {
  // An empty list means the dialog was cancelled, and the project is left alone.
  QStringList chosen = ChooseSources ? ChooseSources() : QStringList();
  if (chosen.isEmpty())
    return;
  std::vector<std::string> paths;
  for (const QString &path : chosen)
    paths.push_back(S(path));
  try {
    project_->AddSources(paths);
  } catch (const corvane::Exception &e) {
    Report(Q(e.ToString()));
  }
  // The list is redrawn after an error too, so it matches whatever the project holds at that
  // point.
  ShowSources();
}

void TfrmDocProjectWizard::RemoveSelectedSources() {
  std::vector<int> rows;
  for (QListWidgetItem *item : lbSources_->selectedItems())
    rows.push_back(lbSources_->row(item));
  // Sorting through reverse iterators puts the highest row first. With rows 1 and 3 selected, 3 is
  // erased and then 1; erasing 1 first would shift the rest down and 3 would hit the entry that
  // was row 4. Rows equal positions in Sources because ShowSources adds them in that order.
  std::sort(rows.rbegin(), rows.rend());
  for (int row : rows)
    if (row >= 0 && static_cast<size_t>(row) < project_->Sources.size())
      project_->Sources.erase(project_->Sources.begin() + row);
  ShowSources();
}

void TfrmDocProjectWizard::BrowseOutput(TOutputType type) {
  size_t i = Index(type);
  QFileDialog dialog(this, QString::fromUtf8(kBrowseOutputTitle));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QStringList filters = QString::fromUtf8(kBrowseOutputFilter).split(QStringLiteral(";;"));
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters[static_cast<qsizetype>(i)]);
  dialog.setDefaultSuffix(QString::fromUtf8(kOutputSuffixes[i]));
  std::string folder = project_->ProjectDir();
  QString text = edOutput(type)->text();
  // An existing entry decides where the dialog starts: with project folder "/p" and text
  // "out/Doc.chm", it opens in "/p/out" with "Doc.chm" filled in. An empty box starts in the
  // project folder, if there is one.
  if (!text.isEmpty()) {
    std::string full = corvane::utils::CombinePath(folder, S(text));
    dialog.setDirectory(Q(models::ExtractFileDir(full)));
    // Without a separator find_last_of gives npos, and adding 1 wraps to 0, so the whole text is
    // taken as the file name.
    dialog.selectFile(Q(full.substr(full.find_last_of("\\/") + 1)));
  } else if (!folder.empty()) {
    dialog.setDirectory(Q(folder));
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  // The choice is stored relative to the project folder. Checking the box afterwards switches the
  // output on and, through toggled, colours its edit box.
  edOutput(type)->setText(Q(models::RelativePath(folder, S(dialog.selectedFiles().first()))));
  chkOutput(type)->setChecked(true);
}

void TfrmDocProjectWizard::PreviewLinkActivated(const QString &link) {
  // Only web and mail addresses: the footer is text of the project file, and a file or
  // program link in it must not start anything.
  QString scheme = QUrl(link).scheme().toLower();
  // A link without a scheme, such as "page.htm", has an empty scheme here and is dropped silently
  // like the others.
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
      scheme != QLatin1String("mailto"))
    return;
  try {
    if (OpenLink)
      OpenLink(S(link));
  } catch (const corvane::Exception &e) {
    Report(Q(e.ToString()));
  }
}

void TfrmDocProjectWizard::Report(const QString &message) {
  if (ShowError)
    ShowError(message);
}

QString TfrmDocProjectWizard::ExpandedOutputPath(TOutputType type) const {
  // Variables are expanded before the join, so CombinePath judges the final text rather than the
  // name of a variable.
  std::string text = models::ExpandEnvironmentText(S(edOutput(type)->text()));
  return Q(corvane::utils::CombinePath(project_->ProjectDir(), text));
}

bool TfrmDocProjectWizard::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::ToolTip) {
    for (size_t i = 0; i < outputEdits_.size(); ++i)
      if (watched == outputEdits_[i])
        outputEdits_[i]->setToolTip(ExpandedOutputPath(static_cast<TOutputType>(i)));
  }
  return TBaseForm::eventFilter(watched, event);
}

void TfrmDocProjectWizard::showEvent(QShowEvent *event) {
  TBaseForm::showEvent(event);
  // A window can be shown more than once; only the first time is it centred, so a later show keeps
  // the position the user gave it and the focus.
  if (centred_)
    return;
  centred_ = true;
  if (QScreen *shown_on = screen()) {
    QRect available = shown_on->availableGeometry();
    // Centring uses the area left free by panels and docks. For a free area of 1920 by 1040 at the
    // origin, its centre is (959, 519), and a window of 800 by 600 moves to (559, 219).
    move(available.center() - QPoint(width() / 2, height() / 2));
  }
  edTitle_->setFocus();
}

} // namespace docgen::forms

#include "docgen/forms/moc_doc_project_wizard.cpp"
