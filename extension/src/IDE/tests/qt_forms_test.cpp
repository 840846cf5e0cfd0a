// The product's Qt windows offscreen: the hot-key field, the two option pages over the
// options file as the options dialog drives them, and the About dialog.
#include "quillstone/qt_forms.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "data_home.h"
#include "fennick/testing/fake_ide.h"
#include "quillstone/globals.h"

namespace quillstone::forms {
namespace {

using fennick::keybinding::kCtrl;
using fennick::keybinding::kShift;
using quillstone::testing::ReadFile;

// Resizes the widget to 420 by 300 before grabbing it, so the caller's widget keeps that size
// afterwards. The picture is drawn by the widget itself, which needs no visible window. The result
// of save is not checked, so a picture that cannot be written does not fail the test.
void Screenshot(QWidget &widget, const char *name) {
  QDir().mkpath(QStringLiteral(QS_TEST_WORK_DIR "/screenshots"));
  widget.resize(420, 300);
  widget.grab().save(QStringLiteral(QS_TEST_WORK_DIR "/screenshots/") + QLatin1String(name) +
                     ".png");
}

// Members are built in the order they are declared, so home exists before ide and ui and is
// destroyed after them.
class FormsTest : public ::testing::Test {
protected:
  // Makes a separate provider at each call. A test that edits through a page has to keep one
  // pointer and use it both for the frame and for its checks.
  std::shared_ptr<options::TQuillstoneOptionsProvider> Options() {
    return std::make_shared<options::TQuillstoneOptionsProvider>(
        globals::TLocations::SettingsFile());
  }
  quillstone::testing::ScopedDataHome home;
  fennick::testing::FakeIde ide;
  TQtProductUi ui;
};

TEST_F(FormsTest, HotKeyFieldTakesAKeyWithItsModifiers) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *text; // after the press, starting from Ctrl+K
  } cases[] = {
      {Qt::Key_D, Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+D"},
      {Qt::Key_F5, Qt::NoModifier, "F5"},
      {Qt::Key_1, Qt::AltModifier, "Alt+1"},
      {Qt::Key_Shift, Qt::ShiftModifier, "Ctrl+K"}, // a modifier alone changes nothing
      {Qt::Key_Backspace, Qt::NoModifier, ""},
      {Qt::Key_Delete, Qt::NoModifier, ""},
      {Qt::Key_Space, Qt::NoModifier, ""},
      {Qt::Key_Delete, Qt::ControlModifier, "Ctrl+Del"},
  };
  // A new field for each case, so that one case's key cannot become the next one's starting value.
  for (const Case &c : cases) {
    THotKeyEdit edit;
    // Starting from a non-empty key lets the cases tell "cleared" (empty text) from "left alone"
    // (still Ctrl+K).
    edit.SetHotKey(kCtrl | 'K');
    QTest::keyClick(&edit, c.key, c.modifiers);
    EXPECT_EQ(edit.text().toStdString(), c.text) << c.text;
    // The number must agree with the text shown: the expected value is parsed from the same
    // string, so for Backspace it is whatever the empty text parses to.
    EXPECT_EQ(edit.HotKey(), fennick::keybinding::TextToShortCut(c.text)) << c.text;
  }
}

// Runs the page three times over one options provider: a cancelled edit, an accepted edit and an
// accepted reset. Each run makes its own frame and builds on what the earlier ones stored.
TEST_F(FormsTest, ShortcutsPageShowsLoadsAndStoresOnlyWhenAccepted) {
  quillstone::testing::WriteFile(globals::TLocations::SettingsFile(),
                                 "[Shortcuts]\nDocInspector=Shift+Ctrl+I\n");
  auto options = Options();
  fennick::extension::THostAddinOptions page("Quillstone - Tessaly.Shortcuts",
                                             [&] { return ui.CreateShortcutsFrame(options); });
  // The first call fetches the factory, the second runs it and makes the frame.
  auto frame = page.frame_factory()();
  auto *shortcuts = dynamic_cast<TQtShortcutsFrame *>(frame.get());
  ASSERT_NE(shortcuts, nullptr);
  ASSERT_EQ(frame->native_widget(), shortcuts->Widget());
  // The fields are read after this call, which stands for the dialog announcing its new frame.
  // BuildDoc has no entry in the file and so shows as empty.
  page.frame_created(frame.get());
  EXPECT_EQ(shortcuts->HotKeyField("hkDocInspector")->text().toStdString(), "Shift+Ctrl+I");
  EXPECT_EQ(shortcuts->HotKeyField("hkBuildDoc")->text().toStdString(), "");
  Screenshot(*shortcuts->Widget(), "shortcuts_page");

  QTest::keyClick(shortcuts->HotKeyField("hkBuildDoc"), Qt::Key_D,
                  Qt::ShiftModifier | Qt::ControlModifier);
  page.dialog_closed(false); // Cancel: nothing stored
  EXPECT_EQ(options->GetOptions().Shortcuts.BuildDoc, 0);

  // The assignment destroys the previous frame, so the old shortcuts pointer must not be used
  // again until the cast below has fetched the new one.
  frame = page.frame_factory()();
  shortcuts = dynamic_cast<TQtShortcutsFrame *>(frame.get());
  page.frame_created(frame.get());
  QTest::keyClick(shortcuts->HotKeyField("hkBuildDoc"), Qt::Key_D,
                  Qt::ShiftModifier | Qt::ControlModifier);
  ASSERT_TRUE(page.validate_contents());
  page.dialog_closed(true);
  EXPECT_EQ(options->GetOptions().Shortcuts.BuildDoc, kShift | kCtrl | 'D');
  // DocInspector was not touched on the page, so this checks that storing one changed field keeps
  // the other's value.
  EXPECT_EQ(options->GetOptions().Shortcuts.DocInspector, kShift | kCtrl | 'I');
  // Looks at the file itself, since the checks above would also pass if the change had stayed in
  // the provider's memory.
  EXPECT_NE(ReadFile(globals::TLocations::SettingsFile()).find("BuildDoc=Shift+Ctrl+D"),
            std::string::npos);

  // Reset empties every field; stored when accepted.
  frame = page.frame_factory()();
  shortcuts = dynamic_cast<TQtShortcutsFrame *>(frame.get());
  page.frame_created(frame.get());
  QTest::mouseClick(shortcuts->ResetButton(), Qt::LeftButton);
  EXPECT_EQ(shortcuts->HotKeyField("hkDocInspector")->text().toStdString(), "");
  page.dialog_closed(true);
  EXPECT_EQ(options->GetOptions().Shortcuts, options::TShortcutOptions{});
}

// Covers the case where the widget dies before its frame. A Qt parent deletes its children, so
// leaving the block destroys both page widgets while the two frames are still held.
TEST_F(FormsTest, APageWhoseWidgetTheDialogTookGoesWithoutDeletingItTwice) {
  auto options = Options();
  auto frame = ui.CreateShortcutsFrame(options);
  auto update = ui.CreateUpdateFrame(options);
  {
    QWidget dialog;
    static_cast<QWidget *>(frame->native_widget())->setParent(&dialog);
    static_cast<QWidget *>(update->native_widget())->setParent(&dialog);
  }
  // The frame has to notice that its widget is gone. With a stale pointer here, the resets below
  // would delete the widget a second time.
  EXPECT_EQ(frame->native_widget(), nullptr);
  frame.reset();
  update.reset();
}

TEST_F(FormsTest, UpdatePageShowsAndStoresTheTwoChoices) {
  // AutoDownload is left out of the file on purpose: the page then shows it checked, which is its
  // default, while AutoCheck=0 shows unchecked.
  quillstone::testing::WriteFile(globals::TLocations::SettingsFile(), "[Update]\nAutoCheck=0\n");
  auto options = Options();
  fennick::extension::THostAddinOptions page("Quillstone - Tessaly.Update",
                                             [&] { return ui.CreateUpdateFrame(options); });
  auto frame = page.frame_factory()();
  auto *update = dynamic_cast<TQtUpdateFrame *>(frame.get());
  ASSERT_NE(update, nullptr);
  page.frame_created(frame.get());
  EXPECT_FALSE(update->AutoCheck()->isChecked());
  EXPECT_TRUE(update->AutoDownload()->isChecked());
  EXPECT_EQ(update->AutoCheck()->text().toStdString(), "Check for updates automatically");
  Screenshot(*update->Widget(), "update_page");
  update->AutoCheck()->setChecked(true);
  update->AutoDownload()->setChecked(false);
  page.dialog_closed(true);
  // Both boxes were flipped, from off and on to on and off, so neither value can pass by simply
  // keeping what was loaded.
  EXPECT_EQ(options->GetOptions().Update, (options::TUpdateOptions{true, false}));
  EXPECT_NE(ReadFile(globals::TLocations::SettingsFile()).find("AutoDownload=0"),
            std::string::npos);
}

// Goes through the dialog once per key, with a new form each time because the key closes it.
TEST_F(FormsTest, AboutShowsTheTitleAndCreditsAndClosesOnEnterOrEscape) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    TfrmAbout form;
    form.Load({"Quillstone 2025 - Tessaly (Version 6.2.0.1)", "# Credits\n- fmt"});
    EXPECT_EQ(form.windowTitle().toStdString(), "About");
    EXPECT_EQ(form.lblVersion->text().toStdString(), "Quillstone 2025 - Tessaly (Version 6.2.0.1)");
    EXPECT_EQ(form.mmCredits->toPlainText().toStdString(), "# Credits\n- fmt");
    EXPECT_TRUE(form.mmCredits->isReadOnly());
    // isHidden tells whether the button itself was hidden. isVisible would be false here in any
    // case, as the dialog has not been opened yet.
    EXPECT_TRUE(form.btnCheckUpdates->isHidden());
    // open shows the dialog and returns at once, whereas exec would block before the key could be
    // sent.
    form.open();
    if (key == Qt::Key_Escape)
      Screenshot(form, "about");
    QTest::keyClick(&form, key);
    EXPECT_FALSE(form.isVisible());
    // Escape must end with Accepted too, although a plain QDialog rejects on that key.
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  TfrmAbout empty;
  empty.Load({"T", ""});
  EXPECT_TRUE(empty.mmCredits->toPlainText().isEmpty());
}

TEST_F(FormsTest, ScopeDialogShowsTheModelAndAnswersTheCheckedChoice) {
  int options_opened = 0;
  commands::TScopeDialogModel format = commands::FormatDocDialogModel([&] { ++options_opened; });
  // The preselected choice is part of the model, so it is set before the dialog is built from it.
  format.ItemIndex = 2;
  TfrmScopeDialog dialog(format);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Format Documentation");
  ASSERT_EQ(dialog.rbChoices.size(), 4u);
  EXPECT_EQ(dialog.rbChoices[3]->text().toStdString(), "Project Group");
  EXPECT_EQ(dialog.ItemIndex(), 2);
  ASSERT_NE(dialog.btnOptions, nullptr);
  // The button must run the callback given to the model; the counter shows that one click runs it
  // once.
  QTest::mouseClick(dialog.btnOptions, Qt::LeftButton);
  EXPECT_EQ(options_opened, 1);
  // Checking the first button has to move the answer from 2 to 0, so ItemIndex follows the buttons
  // and not the model's starting value.
  dialog.rbChoices[0]->setChecked(true);
  EXPECT_EQ(dialog.ItemIndex(), 0);
  Screenshot(dialog, "scope_dialog");

  // This model is made without an options callback, and the dialog then has no options button: the
  // pointer is null and must be tested before use.
  TfrmScopeDialog check(commands::CheckDocDialogModel());
  EXPECT_EQ(check.btnOptions, nullptr);
  check.open();
  QTest::keyClick(&check, Qt::Key_Escape);
  // Here Escape means cancel, unlike in the About dialog, so a caller can tell it from a confirmed
  // choice.
  EXPECT_EQ(check.result(), QDialog::Rejected);
}

} // namespace
} // namespace quillstone::forms

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Qt needs the application object before the first widget is made, so it is created ahead of the
  // tests. GoogleTest takes its own flags out of argv first.
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
