// The wizard's window in process (offscreen): how it starts, its lists, a project shown
// and taken back, the coloured, filtered and hinted boxes, the preview's links, the
// source list, Save, Cancel and a failed save, and a screenshot of every page.
#include "docgen/forms/doc_project_wizard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <set>

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include "corvane/exceptions.h"
#include "docgen/forms/wizard_lists.h"
#include "wizard_test_support.h"

namespace docgen::forms {
namespace {

using models::TOutputType;
using testing::ReadAll;
using testing::TempDir;

// The sample's project file with `from` replaced by `to`.
std::string SampleWith(const std::string &from, const std::string &to) {
  // Reads the sample afresh on each call and changes only the first occurrence of `from`. An empty
  // `from` returns the text as it is; one that is not found fails the test, so a case cannot pass
  // on an unchanged sample by accident.
  std::string text = ReadAll(QS_SAMPLE_DIR "/Sample.qsproj");
  if (!from.empty()) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
      text.replace(at, from.size(), to);
  }
  return text;
}

// The form marks boxes through the Base role of their palette, so that role is what the colour
// checks compare.
QColor BaseOf(const QLineEdit *box) { return box->palette().color(QPalette::Base); }

// Pins down the state of a form before a project is opened: its title, size, pages, button menu,
// shortcuts and first focus. The minimum size equals the starting size, so the window can grow but
// not shrink.
TEST(WizardForm, StartsWithTheDesignedWindow) {
  TfrmDocProjectWizard form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Documentation Project Wizard - Quillstone"));
  EXPECT_EQ(form.size(), QSize(664, 464));
  EXPECT_EQ(form.minimumSize(), QSize(664, 464));
  ASSERT_EQ(form.tvNavigation()->topLevelItemCount(), 5);
  QStringList names;
  for (int i = 0; i < 5; ++i)
    names << form.tvNavigation()->topLevelItem(i)->text(0);
  EXPECT_EQ(names, (QStringList{"General", "Source Files", "Options", "Customization", "Publish"}));
  EXPECT_EQ(form.pcPages()->count(), 5);
  EXPECT_EQ(form.CurrentPage(), TfrmDocProjectWizard::TPage::General);
  EXPECT_EQ(form.btnCancel()->text(), "Cancel");
  EXPECT_EQ(form.btnSave()->text(), "Save");
  EXPECT_EQ(form.btnBuild()->text(), "Build");
  // Asserted because the loop below goes through the menu's actions.
  ASSERT_NE(form.btnBuild()->menu(), nullptr);
  QStringList items;
  for (QAction *action : form.btnBuild()->menu()->actions())
    items << action->text();
  EXPECT_EQ(items, (QStringList{"Build", "Build (dry-run)"}));
  EXPECT_EQ(form.actPrevious()->shortcut(), QKeySequence(Qt::Key_PageUp));
  EXPECT_EQ(form.actSave()->shortcut(), QKeySequence(Qt::Key_PageDown));
  EXPECT_EQ(BaseOf(form.edTitle()), QColor(0xFF, 0xFF, 0x9F));

  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_FALSE(form.btnHelp()->isVisible());
  EXPECT_FALSE(form.btnBrowseOutput(TOutputType::otHTML)->isVisible());
  EXPECT_FALSE(form.cbFileNamePolicy()->isVisible());
  // A widget on a page that is not current is never visible, so the page is selected first. The
  // CHM box being visible shows that the page is up, and that the two other boxes are really
  // hidden on it.
  form.SelectPage(TfrmDocProjectWizard::TPage::Publish);
  EXPECT_TRUE(form.chkOutput(TOutputType::otCHM)->isVisible());
  EXPECT_FALSE(form.chkOutput(TOutputType::otMSHELP2)->isVisible());
  EXPECT_FALSE(form.chkOutput(TOutputType::otHelpAndManual)->isVisible());
  form.SelectPage(TfrmDocProjectWizard::TPage::General);
  // Lets pending events run, so that the focus has settled before it is read.
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), form.edTitle());
  // Centred on the screen.
  QRect screen = form.screen()->availableGeometry();
  // Two pixels are allowed, because the centre of a rectangle is rounded to whole pixels.
  EXPECT_LE(std::abs(form.geometry().center().x() - screen.center().x()), 2);
  form.close();
}

// Checks the boxes against the tables behind them. The item data holds the stored number, which
// differs from the position: the compiler at 0 has 6, the one at 1 is Delphi 2005, and the one at
// 20 has 27.
TEST(WizardForm, OffersTheListsWithTheirFirstSelections) {
  TfrmDocProjectWizard form;
  QComboBox *compilers = form.cbCompilerVersion();
  ASSERT_EQ(compilers->count(), 22);
  EXPECT_EQ(compilers->itemText(0), "Delphi 7");
  EXPECT_EQ(compilers->itemData(0).toInt(), 6);
  EXPECT_EQ(compilers->itemText(1), "Delphi 2005");
  EXPECT_EQ(compilers->itemText(20), "Delphi 12 Athens");
  EXPECT_EQ(compilers->itemData(20).toInt(), 27);
  EXPECT_EQ(compilers->currentText(), "Delphi 13 Florence");

  QComboBox *platforms = form.cbTargetPlatform();
  ASSERT_EQ(platforms->count(), 13);
  EXPECT_EQ(platforms->itemText(0), "Win32");
  EXPECT_EQ(platforms->itemText(12), "Win64x");
  EXPECT_EQ(platforms->currentIndex(), 0);

  QComboBox *charsets = form.cbCharset();
  ASSERT_EQ(charsets->count(), 19);
  EXPECT_EQ(charsets->currentText(), "DEFAULT_CHARSET");
  EXPECT_EQ(charsets->itemText(7), "OEM_CHARSET");
  EXPECT_EQ(charsets->itemData(7).toLongLong(), 255);
  EXPECT_EQ(charsets->itemText(18), "BALTIC_CHARSET");

  QComboBox *languages = form.cbLanguage();
  ASSERT_GT(languages->count(), 50);
  ASSERT_GE(languages->findData(QVariant::fromValue<long long>(1033)), 0);
  ASSERT_GE(languages->findData(QVariant::fromValue<long long>(1031)), 0);
  // Keeps the test independent of the machine's locale: the user's own language is expected if the
  // list has it, otherwise 1033.
  uint32_t own = ThreadLanguageId();
  long long expected =
      own != 0 && languages->findData(QVariant::fromValue<long long>(own)) >= 0 ? own : 1033;
  EXPECT_EQ(languages->currentData().toLongLong(), expected);
  // Each id under the name of the locale it stands for, in an English display locale.
  if (QString::fromUtf8(uloc_getDefault()).startsWith("en")) {
    // findData turns the id into an index first, as the position of a language depends on the
    // collation order.
    auto name_of = [&](long long id) {
      return languages->itemText(languages->findData(QVariant::fromValue(id)));
    };
    EXPECT_EQ(name_of(1033), "English (United States)");
    EXPECT_EQ(name_of(2057), "English (United Kingdom)");
    EXPECT_EQ(name_of(1031), "German (Germany)");
  }
  // Every id once.
  std::set<long long> ids;
  // insert() reports false for an id already in the set, so a duplicate fails with its index.
  for (int i = 0; i < languages->count(); ++i)
    EXPECT_TRUE(ids.insert(languages->itemData(i).toLongLong()).second) << i;
}

// Opening a project and taking it back without an edit must not change it. Comparing the saved
// text covers all fields that are written to the file, including those with no check of their own
// here.
TEST(WizardForm, ShowsTheSampleAndTakesItBackUnchanged) {
  TempDir dir;
  // Works on a copy in the temporary folder, so the sample itself is not touched.
  std::string path = dir.Write("Sample.qsproj", SampleWith("", ""));
  TfrmDocProjectWizard form;
  form.OpenProject(path);
  EXPECT_EQ(form.windowTitle(), "Quillstone - Tessaly Wizard - Sample.qsproj");
  EXPECT_EQ(form.edTitle()->text(), "Acme Geometry Library");
  EXPECT_EQ(form.edEmail()->text(), "docs@acme.example");
  EXPECT_EQ(form.cbCompilerVersion()->currentText(), "Delphi 12 Athens");
  EXPECT_EQ(form.edDefines()->text(), "ACME_DOCS");
  EXPECT_TRUE(form.chkShowProtected()->isChecked());
  EXPECT_FALSE(form.chkShowInherited()->isChecked());
  EXPECT_EQ(form.edOutput(TOutputType::otHTML)->text(), "Output\\Html");
  ASSERT_EQ(form.lbSources()->count(), 2);
  EXPECT_EQ(form.lbSources()->item(1)->text(), "SampleApp.dpr");
  // "en-US" and "UTF-8" are no numbers: nothing is selected and the fields are kept.
  EXPECT_EQ(form.cbLanguage()->currentIndex(), -1);
  EXPECT_EQ(form.cbCharset()->currentIndex(), -1);
  // This has to be a copy: TakeProject changes the form's project in place, so a reference would
  // compare it with itself.
  models::TDocumentationProject before = form.Project();
  form.TakeProject();
  const models::TDocumentationProject &after = form.Project();
  EXPECT_EQ(after.Language, "en-US");
  EXPECT_EQ(after.Charset, "UTF-8");
  EXPECT_EQ(after.SaveText(), before.SaveText());
}

// A change to the sample's text and what must then hold. The check gets the form with the changed
// project open, and may edit it and take it back.
struct SelectionCase {
  const char *name;
  std::string from, to;
  std::function<void(TfrmDocProjectWizard &)> check;
};

class WizardSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

// The stored number selects the entry. A number without an entry selects nothing, and taking the
// project back must then keep the old value instead of replacing it.
TEST_P(WizardSelectionTest, SelectsByTheStoredNumberAndKeepsWhatNoEntryHolds) {
  TempDir dir;
  std::string path = dir.Write("P.qsproj", SampleWith(GetParam().from, GetParam().to));
  TfrmDocProjectWizard form;
  form.OpenProject(path);
  GetParam().check(form);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WizardSelectionTest,
    ::testing::Values(
        SelectionCase{"LanguageNumber", "<Language>en-US</Language>", "<Language>1031</Language>",
                      [](TfrmDocProjectWizard &f) {
                        EXPECT_EQ(f.cbLanguage()->currentData().toLongLong(), 1031);
                        // Chooses another language by its id; taking the project back stores that
                        // id as decimal text.
                        f.cbLanguage()->setCurrentIndex(
                            f.cbLanguage()->findData(QVariant::fromValue<long long>(1033)));
                        f.TakeProject();
                        EXPECT_EQ(f.Project().Language, "1033");
                      }},
        SelectionCase{"CharsetNumber", "<Charset>UTF-8</Charset>", "<Charset>204</Charset>",
                      [](TfrmDocProjectWizard &f) {
                        EXPECT_EQ(f.cbCharset()->currentText(), "RUSSIAN_CHARSET");
                        f.TakeProject();
                        EXPECT_EQ(f.Project().Charset, "204");
                      }},
        SelectionCase{"CharsetNumberOfNoEntry", "<Charset>UTF-8</Charset>", "<Charset>99</Charset>",
                      [](TfrmDocProjectWizard &f) {
                        // No entry has the number 99, so the box shows nothing and "99" has to
                        // survive.
                        EXPECT_EQ(f.cbCharset()->currentIndex(), -1);
                        f.TakeProject();
                        EXPECT_EQ(f.Project().Charset, "99");
                      }},
        SelectionCase{"EmptyLanguageKeepsTheFirstSelection", "<Language>en-US</Language>",
                      "<Language/>",
                      [](TfrmDocProjectWizard &f) {
                        // An empty field is treated differently from an unknown one: the box keeps
                        // its first selection, and that selection's id is written to the project.
                        EXPECT_GE(f.cbLanguage()->currentIndex(), 0);
                        f.TakeProject();
                        EXPECT_EQ(f.Project().Language,
                                  std::to_string(f.cbLanguage()->currentData().toLongLong()));
                      }},
        SelectionCase{"CompilerNotOffered", "<CompilerVersion>27</CompilerVersion>",
                      "<CompilerVersion>5</CompilerVersion>",
                      [](TfrmDocProjectWizard &f) {
                        // 5 is a valid version, Delphi 6, but the offered list starts at 6. The
                        // box shows nothing and the version is kept.
                        EXPECT_EQ(f.cbCompilerVersion()->currentIndex(), -1);
                        f.TakeProject();
                        EXPECT_EQ(f.Project().CompilerVersion, models::TCompilerVersion::Delphi6);
                      }},
        SelectionCase{"CompilerChosen", "", "",
                      [](TfrmDocProjectWizard &f) {
                        // The empty replacement leaves the sample as it is; index 0 is Delphi 7,
                        // the first offered version.
                        f.cbCompilerVersion()->setCurrentIndex(0);
                        f.TakeProject();
                        EXPECT_EQ(f.Project().CompilerVersion, models::TCompilerVersion::Delphi7);
                      }},
        SelectionCase{
            "PlatformAndDefines", "<TargetPlatform>0</TargetPlatform>",
            "<TargetPlatform>10</TargetPlatform>",
            [](TfrmDocProjectWizard &f) {
              // Platforms are stored by position: counting from Win32 at 0, Linux64 is 10.
              EXPECT_EQ(f.cbTargetPlatform()->currentText(), "Linux64");
              // Commas and spaces both separate defines, and quotes hold one together, so the text
              // gives A, "B C" and D.
              f.edDefines()->setText("A, \"B C\" D");
              f.TakeProject();
              EXPECT_EQ(f.Project().CustomDefines, (std::vector<std::string>{"A", "B C", "D"}));
            }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WizardForm, ColoursTheBoxesOfActiveOutputs) {
  TfrmDocProjectWizard form;
  const QColor yellow(0xFF, 0xFF, 0x9F);
  // The plain colour is taken from the application's palette, so the test does not depend on the
  // theme.
  const QColor window = QApplication::palette().color(QPalette::Base);
  for (TOutputType type : {TOutputType::otHTML, TOutputType::otCHM, TOutputType::otMSHELP2,
                           TOutputType::otHelpAndManual}) {
    SCOPED_TRACE(static_cast<int>(type));
    // Ticking an output colours its box and unticking restores it, both at once and without a
    // save.
    form.chkOutput(type)->setChecked(true);
    EXPECT_EQ(BaseOf(form.edOutput(type)), yellow);
    form.chkOutput(type)->setChecked(false);
    EXPECT_EQ(BaseOf(form.edOutput(type)), window);
  }
  // This output has two more boxes, which take the colour with it; the box of an output that is
  // not ticked stays plain.
  form.chkOutput(TOutputType::otMSHELP2)->setChecked(true);
  EXPECT_EQ(BaseOf(form.edNamespace()), yellow);
  EXPECT_EQ(BaseOf(form.edTitleId()), yellow);
  EXPECT_EQ(BaseOf(form.edOutput(TOutputType::otHTML)), window);
}

TEST(WizardForm, NamespaceAndIdentifierTakeLettersDigitsAndUnderscoreOnly) {
  TfrmDocProjectWizard form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.SelectPage(TfrmDocProjectWizard::TPage::Publish);
  for (QLineEdit *box : {form.edNamespace(), form.edTitleId()}) {
    box->clear();
    // Real key events are sent because the filter is about typing. Of "a-b c_1!Z.9/%" the letters,
    // digits and underscore remain, giving "abc_1Z9".
    QTest::keyClicks(box, QStringLiteral("a-b c_1!Z.9/%"));
    EXPECT_EQ(box->text(), "abc_1Z9");
  }
  EXPECT_EQ(form.edNamespace()->toolTip(),
            "ms-help://[namespace]/[unique identifier]  Only letters, digits and underscore "
            "are allowed.");
  EXPECT_EQ(form.edTitleId()->toolTip(), "Only letters, digits and underscore are allowed.");
  form.close();
}

// The hint shows where an output will really go. The variable is expanded, the backslash becomes a
// slash, and the result is taken against the project's folder, here docs; a path that is already
// absolute is shown unchanged.
TEST(WizardForm, AnOutputsHintIsTheFullPathItWillHave) {
  TempDir dir;
  std::string path = dir.Write("docs/P.qsproj", SampleWith("", ""));
  testing::ScopedEnv env("QS_WIZARD_TEST_OUT", "Generated");
  TfrmDocProjectWizard form;
  form.OpenProject(path);
  QLineEdit *html = form.edOutput(TOutputType::otHTML);
  html->setText("%QS_WIZARD_TEST_OUT%\\Html");
  // The event is built by hand and sent directly, which stands in for the mouse resting on the
  // box, so the hint can be read on the next line without waiting.
  QHelpEvent hint(QEvent::ToolTip, QPoint(2, 2), html->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(html, &hint);
  EXPECT_EQ(html->toolTip().toStdString(), dir / "docs/Generated/Html");
  QLineEdit *chm = form.edOutput(TOutputType::otCHM);
  chm->setText("/abs/Help.chm");
  QHelpEvent chm_hint(QEvent::ToolTip, QPoint(2, 2), chm->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(chm, &chm_hint);
  EXPECT_EQ(chm->toolTip(), "/abs/Help.chm");
}

TEST(WizardForm, PreviewFollowsTheFooterAndOpensOnlyWebAndMailLinks) {
  TempDir dir;
  std::string path = dir.Write("P.qsproj", SampleWith("", ""));
  TfrmDocProjectWizard form;
  form.OpenProject(path);
  EXPECT_EQ(form.lblPreview()->text().toStdString(),
            form.Project().ExpandFooter(form.Project().FooterHtml));
  EXPECT_TRUE(form.lblPreview()->text().contains("mailto:docs@acme.example"));
  // The placeholder is replaced by the project's author, while the lone percent sign is ordinary
  // text and must stay.
  form.mmFooter()->setPlainText("<b><%Author%></b> 100%");
  EXPECT_EQ(form.lblPreview()->text(), "<b>Acme Software</b> 100%");

  std::vector<std::string> opened;
  // The hook collects the links instead of opening them, so the test starts no browser or mail
  // program.
  form.OpenLink = [&](const std::string &link) { opened.push_back(link); };
  // Web and mail schemes are let through whatever their letter case, and the link is passed on as
  // written. File, script and share links and a bare path must not reach the hook.
  for (const char *link :
       {"https://acme.example/a", "HTTP://acme.example/", "mailto:x@y.example",
        "file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "smb://host/share"})
    Q_EMIT form.lblPreview()->linkActivated(QString::fromUtf8(link));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://acme.example/a", "HTTP://acme.example/",
                                              "mailto:x@y.example"}));
}

// Follows the list through remove, add, clear and save. The project's own vector is compared after
// the changes, so a list that only looked right would fail.
TEST(WizardForm, TheSourceListIsTheProjectsSources) {
  TempDir dir;
  std::string path = dir.Write("P.qsproj", SampleWith("", ""));
  std::string extra = dir.Write("Extra.dpr", "program Extra; begin end.");
  TfrmDocProjectWizard form;
  form.OpenProject(path);
  QStringList chosen;
  // `chosen` is captured by reference, so assigning it later decides what the next Add receives.
  form.ChooseSources = [&] { return chosen; };
  form.lbSources()->item(0)->setSelected(true);
  form.btnRemoveSource()->click();
  EXPECT_EQ(form.Project().Sources, (std::vector<std::string>{"SampleApp.dpr"}));
  // An Add brings in what was chosen, and not what was removed.
  chosen = {QString::fromStdString(extra)};
  form.btnAddSource()->click();
  // The chosen file was given by its full path but is stored relative to the project's folder,
  // with a backslash.
  EXPECT_EQ(form.Project().Sources, (std::vector<std::string>{"SampleApp.dpr", ".\\Extra.dpr"}));
  ASSERT_EQ(form.lbSources()->count(), 2);
  EXPECT_EQ(form.lbSources()->item(1)->text(), ".\\Extra.dpr");
  form.btnClearSources()->click();
  EXPECT_EQ(form.lbSources()->count(), 0);
  EXPECT_TRUE(form.SaveAndClose());
  models::TDocumentationProject saved;
  // Loads the file into a separate project, to show that the empty list was written and not just
  // kept in the form.
  saved.LoadFromFile(path);
  EXPECT_TRUE(saved.Sources.empty());
}

// Two forms work on the same file one after the other: the first changes the title and cancels,
// which must leave the file byte for byte as it was, and the second saves.
TEST(WizardForm, SaveWritesAndClosesCancelWritesNothing) {
  TempDir dir;
  std::string path = dir.Write("P.qsproj", SampleWith("", ""));
  std::string original = ReadAll(path);
  {
    TfrmDocProjectWizard form;
    form.OpenProject(path);
    form.show();
    form.edTitle()->setText("Changed");
    form.btnCancel()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ReadAll(path), original);
  }
  {
    TfrmDocProjectWizard form;
    form.OpenProject(path);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.edTitle()->setText("Saved Title");
    form.btnSave()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  models::TDocumentationProject saved;
  saved.LoadFromFile(path);
  EXPECT_EQ(saved.Title, "Saved Title");
  // Fields that were not edited must come through the save. "en-US" matches no entry of the
  // language box, so this also checks that an empty selection does not erase it.
  EXPECT_EQ(saved.Version, "1.1");
  EXPECT_EQ(saved.Language, "en-US");
}

TEST(WizardForm, PageUpSelectsThePreviousPageAndPageDownSaves) {
  TempDir dir;
  std::string path = dir.Write("P.qsproj", SampleWith("", ""));
  TfrmDocProjectWizard form;
  form.OpenProject(path);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.SelectPage(TfrmDocProjectWizard::TPage::Publish);
  form.edOutput(TOutputType::otHTML)->setFocus();
  // The key goes to the edit box that has the focus, showing that the page shortcut works while
  // the user is typing in a field. From Publish, index 4, it leads to Customization, index 3.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
  EXPECT_EQ(form.CurrentPage(), TfrmDocProjectWizard::TPage::Customization);
  EXPECT_EQ(form.pcPages()->currentIndex(), 3);
  form.SelectPage(TfrmDocProjectWizard::TPage::General);
  form.edTitle()->setFocus();
  // There is no page before the first, so the selection stays and does not wrap round to the last.
  QTest::keyClick(form.edTitle(), Qt::Key_PageUp);
  EXPECT_EQ(form.CurrentPage(), TfrmDocProjectWizard::TPage::General);
  form.edTitle()->setText("By Page Down");
  // The title was just typed and the box still has the focus; the save must include it all the
  // same.
  QTest::keyClick(form.edTitle(), Qt::Key_PageDown);
  EXPECT_FALSE(form.isVisible());
  models::TDocumentationProject saved;
  saved.LoadFromFile(path);
  EXPECT_EQ(saved.Title, "By Page Down");
}

TEST(WizardForm, AFailedSaveIsShownAndKeepsTheWindow) {
  TempDir dir;
  std::string path = dir.Write("P.qsproj", SampleWith("", ""));
  TfrmDocProjectWizard form;
  form.OpenProject(path);
  // The project's file now lies below a file, where no folder can be made.
  dir.Write("blocker", "a file");
  // The path is changed only after a successful open, so saving is the one step that fails.
  form.Project().FileName = dir / "blocker/P.qsproj";
  std::vector<QString> errors;
  form.ShowError = [&](const QString &message) { errors.push_back(message); };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.btnSave()->click();
  EXPECT_TRUE(form.isVisible());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(errors[0].isEmpty());
  // The message has to be a single line, with no further details below it.
  EXPECT_FALSE(errors[0].contains('\n')) << errors[0].toStdString();
  form.close();
}

// A failed open must change nothing, so the new file has to be read completely before the form
// takes it over. One file breaks off inside a closing tag and the other does not exist; title,
// file name and boxes must still be those of the good project.
TEST(WizardForm, AMalformedFileLeavesTheFormAsItWas) {
  TempDir dir;
  std::string good = dir.Write("Good.qsproj", SampleWith("", ""));
  std::string bad = dir.Write("Bad.qsproj", "<Project Version=\"1.1\"><Title>x</Tit");
  TfrmDocProjectWizard form;
  form.OpenProject(good);
  EXPECT_THROW(form.OpenProject(bad), corvane::Exception);
  EXPECT_THROW(form.OpenProject(dir / "Missing.qsproj"), corvane::Exception);
  EXPECT_EQ(form.windowTitle(), "Quillstone - Tessaly Wizard - Good.qsproj");
  EXPECT_EQ(form.Project().FileName, good);
  EXPECT_EQ(form.edTitle()->text(), "Acme Geometry Library");
}

// Runs `open` while a timer waits for the file dialog it opens, hands the dialog to
// `answer` and returns whether one was seen.
bool WithFileDialog(const std::function<void()> &open,
                    const std::function<void(QFileDialog &)> &answer) {
  bool seen = false;
  QTimer timer;
  // open() blocks in the dialog's own event loop until the dialog closes, so the answer has to
  // come from a timer that fires inside that loop.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // Until the dialog is up there is no active modal widget or one of another kind; the cast then
    // gives null and the next tick tries again.
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog)
      return;
    // A second tick that still finds a dialog means the answer did not close it. Rejecting it lets
    // open() return, so the test fails instead of hanging.
    if (seen) {
      ADD_FAILURE() << "the dialog did not take the answer";
      dialog->reject();
      return;
    }
    // Set before the answer runs, so a tick that arrives during the answer does not answer a
    // second time.
    seen = true;
    answer(*dialog);
  });
  timer.start(20);
  open();
  timer.stop();
  return seen;
}

TEST(WizardForm, TheBrowseDialogOffersTheOutputsFilterAndStoresARelativePath) {
  TempDir dir;
  std::string path = dir.Write("docs/P.qsproj", SampleWith("", ""));
  TfrmDocProjectWizard form;
  form.OpenProject(path);
  // Unticked first, so that the last check shows that choosing a file ticks the output.
  form.chkOutput(TOutputType::otCHM)->setChecked(false);
  form.edOutput(TOutputType::otCHM)->setText("Out\\Help.chm");
  // The dialog can only start in a folder that exists; "Out" is the one named by the box's current
  // text.
  std::filesystem::create_directories(dir.path / "docs/Out");
  std::filesystem::create_directories(dir.path / "Elsewhere");
  bool seen = WithFileDialog(
      [&] { form.btnBrowseOutput(TOutputType::otCHM)->click(); },
      [&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Specify the target help file name");
        EXPECT_EQ(dialog.nameFilters(), (QStringList{"Web pages (*.htm)", "CHM file (*.chm)",
                                                     "Microsoft Help V2.x File (*.HxS)",
                                                     "Help & Manual Project (*.hmxp)"}));
        EXPECT_EQ(dialog.selectedNameFilter(), "CHM file (*.chm)");
        EXPECT_EQ(dialog.defaultSuffix(), "chm");
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), dir / "docs/Out");
        dialog.setDirectory(QString::fromStdString(dir / "Elsewhere"));
        // "fileNameEdit" is the object name of the name field inside Qt's own file dialog, so this
        // needs the Qt dialog and not a native one.
        auto *name = dialog.findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // Typed without an extension, so the "New.chm" stored later shows the default suffix at
        // work.
        name->setText("New");
        // QFileDialog declares accept() protected while QDialog has it public. The call through
        // the base is virtual and still runs the file dialog's version.
        static_cast<QDialog &>(dialog).accept();
      });
  EXPECT_TRUE(seen);
  // The project lies in docs, so the file in the neighbouring folder is stored as one step up,
  // with backslashes.
  EXPECT_EQ(form.edOutput(TOutputType::otCHM)->text(), "..\\Elsewhere\\New.chm");
  EXPECT_TRUE(form.chkOutput(TOutputType::otCHM)->isChecked());
}

TEST(WizardForm, TheAddDialogOffersDelphiProjectFiles) {
  TempDir dir;
  std::string path = dir.Write("P.qsproj", SampleWith("", ""));
  // The dialog accepts existing files only, so the file to be added must be there first.
  dir.Write("Extra.dpk", "package Extra; end.");
  TfrmDocProjectWizard form;
  form.OpenProject(path);
  bool seen = WithFileDialog(
      [&] { form.btnAddSource()->click(); },
      [&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Add Delphi project files");
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
        QStringList filters = dialog.nameFilters();
        ASSERT_EQ(filters.size(), 8);
        EXPECT_EQ(filters[0],
                  "All Delphi Project Files (*.dpr *.dpk *.groupproj *.dproj *.bdsgroup "
                  "*.bdsproj *.bdg)");
        EXPECT_EQ(filters[7], "Borland Developer Studio Project (*.bdsproj)");
        dialog.setDirectory(QString::fromStdString(dir.path.string()));
        auto *name = dialog.findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("Extra.dpk");
        static_cast<QDialog &>(dialog).accept();
      });
  EXPECT_TRUE(seen);
  // The new source goes after the two of the sample, relative to the project's folder.
  EXPECT_EQ(form.Project().Sources,
            (std::vector<std::string>{"AcmeCore.dpk", "SampleApp.dpr", ".\\Extra.dpk"}));
}

// One screenshot of each page with the sample open, kept under the build tree.
TEST(WizardForm, ScreenshotOfEveryPage) {
  TempDir dir;
  std::string path = dir.Write("Sample.qsproj", SampleWith("", ""));
  TfrmDocProjectWizard form;
  form.OpenProject(path);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QString folder = QStringLiteral(QS_TEST_WORK_DIR "/screenshots");
  // mkpath also succeeds when the folder is already there, so repeated runs overwrite the earlier
  // images.
  QDir().mkpath(folder);
  // The names follow the order of the pages, since the loop index serves as page number, stack
  // index and file name.
  const char *names[] = {"general", "source_files", "options", "customization", "publish"};
  for (int page = 0; page < 5; ++page) {
    form.SelectPage(static_cast<TfrmDocProjectWizard::TPage>(page));
    // Lets the new page be laid out and painted before it is grabbed.
    QApplication::processEvents();
    EXPECT_EQ(form.pcPages()->currentIndex(), page);
    QImage shot = form.grab().toImage();
    // The image is measured in device pixels: on a display with a ratio of 2, a 664 by 464 window
    // gives 1328 by 928.
    EXPECT_EQ(shot.size(), form.size() * form.devicePixelRatio());
    EXPECT_TRUE(shot.save(folder + "/wizard_" + names[page] + ".png"));
  }
  form.close();
  // A new project's first page, with the first selections of its lists.
  TfrmDocProjectWizard fresh;
  fresh.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
  EXPECT_TRUE(fresh.grab().toImage().save(folder + "/wizard_general_new.png"));
  fresh.close();
}

} // namespace
} // namespace docgen::forms
