// The product as a user meets it in the host: the real libquillstone-ide.so with the real
// server on the sample and on a large group, driven through the host's menu. A product
// menu or command that is missing fails them; only a missing corpus skips a test.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEngineView>

#include "host_fixture.h"

namespace quillstone::host_qt::testing {
namespace {

namespace fs = std::filesystem;

/// The running (not yet reaped or ended) `quillstone` children of this process.
std::vector<pid_t> ServerChildren() {
  // Reads /proc, where each process has a folder named by its number, and keeps those whose parent
  // is this process. The list is taken anew on each call, so callers poll it while servers come
  // and go.
  std::vector<pid_t> out;
  for (const auto &entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line))
      continue;
    // pid (comm) state ppid ...
    size_t close = line.rfind(')');
    if (close == std::string::npos)
      continue;
    // The name in parentheses may itself hold spaces or a closing one, so its end is the last ")"
    // in the line. In "4711 (quillstone) S 4700 ..." the name is "quillstone", and the scan after
    // it reads state S and parent 4700.
    std::string comm = line.substr(line.find('(') + 1, close - line.find('(') - 1);
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) != 2)
      continue;
    // A server that has ended but is not yet reaped still has its entry, in state Z. Counting it
    // would show two servers after a restart when just one runs.
    if (ppid == getpid() && comm == "quillstone" && state != 'Z')
      out.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return out;
}

/// The argument vector a process was started with.
std::vector<std::string> CommandLine(pid_t pid) {
  // The arguments stand in the file one after another, each ended by a zero byte, so they are
  // split there and spaces within one are kept. A process that is gone, or waits to be reaped,
  // gives an empty list.
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0'))
    args.push_back(arg);
  return args;
}

// A process counts as ended once its entry is gone or its state is Z. The parent plays no part, so
// this also works for processes that are not children of this one, such as the detached wizard.
bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line))
    return false;
  return line.find(") Z ") == std::string::npos;
}

// Runs the real extension and its server, with one host per test. A test calls open first, as
// host_ is null until then, and works through the host's menu. Actions it got from the menu have
// to be released before the extension is unloaded, since their code lies in the library.
class ProductTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each test starts with no settings of the product (Debug Logging is one).
    data_home_ = WorkDir() / ("data_home_" + std::to_string(getpid()) + "_" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data_home_);
    fs::create_directories(data_home_);
    // Set before the host is made, so that it holds when the extension loads and the server child
    // inherits it.
    setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
  }
  void TearDown() override {
    // The extension is unloaded while the host with its services still exists, and the variable is
    // removed last, when the host is gone.
    if (host_)
      host_->unload_extension();
    host_.reset();
    unsetenv("XDG_DATA_HOME");
  }
  /// Opens the group with the extension loaded; false when the extension has no menu.
  bool open(const fs::path &group) {
    host_ = MakeHost();
    host_->window()->show();
    auto loaded = host_->load_extension(QS_IDE_LIBRARY);
    EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error().display());
    auto opened = host_->open_group(group.string());
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().display());
    return loaded && opened && host_->menu().find("QuillstoneMenu_Tessaly") != nullptr;
  }
  /// Waits for exactly one server child; answers it (0 when there is none).
  pid_t one_server() {
    // Two servers at once, as may happen during a restart, do not satisfy the wait; it goes on
    // until just one is left or ten seconds have passed.
    std::vector<pid_t> servers;
    ProcessUntil(
        [&] {
          servers = ServerChildren();
          return servers.size() == 1;
        },
        10000);
    EXPECT_EQ(servers.size(), 1u);
    return servers.size() == 1 ? servers[0] : 0;
  }
  fs::path data_home_;
  std::unique_ptr<QtHost> host_;
};

TEST_F(ProductTest, TheProductMenuStandsBeforeToolsWithOneServerChild) {
  if (!open(SourceDir() / "examples/sample/Sample.groupproj"))
    FAIL() << "the extension registers no product menu";
  std::vector<std::string> captions = host_->menu().drawn_captions();
  auto tools = std::find(captions.begin(), captions.end(), "Tools");
  ASSERT_NE(tools, captions.end());
  // Without this, tools - 1 below would step before the first caption.
  ASSERT_NE(tools, captions.begin());
  EXPECT_EQ(*(tools - 1), "Quillstone");
  EXPECT_NE(one_server(), 0);
  EXPECT_TRUE(SaveScreenshot(host_->window(), "main_window_product"));
  // The menu as it opens.
  auto *menu = host_->window()->menuBar()->findChild<QMenu *>("QuillstoneMenu_Tessaly");
  ASSERT_NE(menu, nullptr);
  // popup returns at once, unlike exec, so the test goes on and can wait for the menu, picture it
  // and hide it.
  menu->popup(host_->window()->mapToGlobal(QPoint(80, 24)));
  ASSERT_TRUE(ProcessUntil([&] { return menu->isVisible(); }, 2000));
  EXPECT_GE(menu->actions().size(), 10);
  EXPECT_TRUE(SaveScreenshot(menu, "product_menu"));
  menu->hide();
}

TEST_F(ProductTest, RestartingTwiceThenQuittingLeavesNoServer) {
  if (!open(SourceDir() / "examples/sample/Sample.groupproj"))
    FAIL() << "the extension registers no product menu";
  auto restart = host_->menu().find_action("actRestartQuillstoneServer");
  ASSERT_NE(restart, nullptr);
  // Gathers the servers' process numbers. With 100 first and 101 after one restart, the second
  // restart is done only when one server runs that is neither of them, so an old server that stays
  // does not count.
  std::vector<pid_t> seen = {one_server()};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(restart->execute());
    pid_t now = 0;
    ASSERT_TRUE(ProcessUntil(
        [&] {
          auto servers = ServerChildren();
          now = servers.size() == 1 ? servers[0] : 0;
          return now != 0 && std::find(seen.begin(), seen.end(), now) == seen.end();
        },
        10000))
        << "a new server replaces the old one";
    EXPECT_FALSE(Alive(seen.back())) << "the old server ended";
    seen.push_back(now);
  }
  restart.reset(); // the extension's code goes with the library
  host_->unload_extension();
  EXPECT_TRUE(ProcessUntil([&] { return ServerChildren().empty(); }, 10000));
  for (pid_t pid : seen)
    EXPECT_FALSE(Alive(pid)) << pid;
}

TEST_F(ProductTest, OptionsOpensTheShortcutsPageOfTheProduct) {
  if (!open(SourceDir() / "examples/sample/Sample.groupproj"))
    FAIL() << "the extension registers no product menu";
  auto options = host_->menu().find_action("actOptions");
  ASSERT_NE(options, nullptr);
  ASSERT_TRUE(options->execute());
  options.reset();
  QDialog *dialog = host_->options().dialog();
  ASSERT_NE(dialog, nullptr);
  auto *tree = dialog->findChild<QTreeWidget *>("OptionsTree");
  ASSERT_NE(tree->currentItem(), nullptr);
  EXPECT_EQ(tree->currentItem()->text(0), "Shortcuts");
  EXPECT_EQ(tree->currentItem()->parent()->text(0), "Quillstone - Tessaly");
  EXPECT_TRUE(SaveScreenshot(dialog, "options_shortcuts"));
  // The Update page is pictured if there is one. Selecting it changes the current item, but the
  // new one has the same parent, so the loop goes on over the same children.
  for (int i = 0; i < tree->currentItem()->parent()->childCount(); ++i)
    if (tree->currentItem()->parent()->child(i)->text(0) == "Update") {
      tree->setCurrentItem(tree->currentItem()->parent()->child(i));
      EXPECT_TRUE(SaveScreenshot(dialog, "options_update"));
    }
  host_->options().cancel();
}

TEST_F(ProductTest, DebugLoggingRestartsTheServerWithItsLogFile) {
  if (!open(SourceDir() / "examples/sample/Sample.groupproj"))
    FAIL() << "the extension registers no product menu";
  auto logging = host_->menu().find_action("actDebugLogging");
  ASSERT_NE(logging, nullptr);
  pid_t first = one_server();
  std::vector<std::string> quiet = CommandLine(first);
  ASSERT_GE(quiet.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(quiet.begin() + 1, quiet.end()),
            (std::vector<std::string>{"server", "-v"}));
  EXPECT_FALSE(logging->checked);
  ASSERT_TRUE(logging->execute());
  EXPECT_TRUE(logging->checked);
  pid_t second = 0;
  ASSERT_TRUE(ProcessUntil(
      [&] {
        auto servers = ServerChildren();
        second = servers.size() == 1 && servers[0] != first ? servers[0] : 0;
        return second != 0;
      },
      10000));
  std::vector<std::string> logged = CommandLine(second);
  // Program, "server", "-v", then "--log-file" with its path and "--log-level" with its value make
  // seven, which puts the path at index 4.
  ASSERT_EQ(logged.size(), 7u);
  EXPECT_EQ(logged[3], "--log-file");
  EXPECT_EQ(logged[5], "--log-level");
  EXPECT_EQ(logged[6], "debug");
  EXPECT_EQ(fs::path(logged[4]).filename(), "quillstone-server.log");
  // The log lies in the folder that SetUp named through XDG_DATA_HOME, so the test finds it apart
  // from the user's own data.
  EXPECT_TRUE(logged[4].starts_with(data_home_.string())) << logged[4];
  EXPECT_TRUE(ProcessUntil([&] { return fs::exists(logged[4]); }, 10000)) << logged[4];
  logging.reset();
}

TEST_F(ProductTest, BuildDocumentationStartsTheWizardOnTheGroupsDocumentationProject) {
  if (!open(SourceDir() / "examples/sample/Sample.groupproj"))
    FAIL() << "the extension registers no product menu";
  auto build = host_->menu().find_action("actGenerateDoc");
  ASSERT_NE(build, nullptr);
  ASSERT_TRUE(build->execute());
  build.reset();
  // The shell service is still recording, so no wizard starts; the program and its arguments are
  // read from the record.
  ASSERT_EQ(host_->shell_service().spawned().size(), 1u);
  const SpawnRecord &wizard = host_->shell_service().spawned()[0];
  EXPECT_EQ(fs::path(wizard.program).filename(), "QuillstoneWizard");
  ASSERT_EQ(wizard.args.size(), 1u);
  EXPECT_EQ(fs::path(wizard.args[0]).filename(), "Sample.qsproj");
}

/// The running `QuillstoneWizard` processes of this machine started on `project` (the
/// shell starts programs detached, so they are no children of this process).
std::vector<pid_t> WizardsOn(const fs::path &project) {
  std::vector<pid_t> out;
  for (const auto &entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    pid_t pid = static_cast<pid_t>(std::stol(name));
    std::vector<std::string> args = CommandLine(pid);
    // The command line is compared because the name in the stat entry is cut to 15 characters, one
    // fewer than QuillstoneWizard has. The project path has to match too, so a wizard that
    // somebody has open on another project is not picked, and later not killed.
    if (args.size() == 2 && fs::path(args[0]).filename() == "QuillstoneWizard" &&
        args[1] == project.string() && Alive(pid))
      out.push_back(pid);
  }
  return out;
}

TEST_F(ProductTest, BuildDocumentationOnACopyOfTheSampleOpensTheWizardOnItsProject) {
  fs::path copy = WorkDir() / ("sample_copy_" + std::to_string(getpid()));
  // The copy does not overwrite, so files left by an earlier process with the same number would
  // make it fail. Working on a copy keeps whatever the wizard may write out of the sample.
  fs::remove_all(copy);
  fs::copy(SourceDir() / "examples/sample", copy, fs::copy_options::recursive);
  const fs::path project = copy / "Sample.qsproj";
  if (!open(copy / "Sample.groupproj"))
    FAIL() << "the extension registers no product menu";
  ASSERT_TRUE(fs::exists(fs::path(QS_BIN_DIR) / "QuillstoneWizard")) << "the wizard is not built";
  // From here the shell really starts programs. It is switched after open, just before the one
  // command that needs it.
  host_->shell_service().set_recording(false);
  auto build = host_->menu().find_action("actGenerateDoc");
  ASSERT_NE(build, nullptr);
  ASSERT_TRUE(build->execute());
  build.reset();
  // Message boxes are still recorded, so an error that the product reports in one would be printed
  // here.
  EXPECT_TRUE(host_->message_boxes().shown().empty())
      << ::testing::PrintToString(host_->message_boxes().shown());
  std::vector<pid_t> wizards;
  ASSERT_TRUE(ProcessUntil(
      [&] {
        wizards = WizardsOn(project);
        return !wizards.empty();
      },
      10000))
      << "no QuillstoneWizard started with " << project;
  ASSERT_EQ(wizards.size(), 1u);
  pid_t wizard = wizards[0];
  // The wizard ends at once when it cannot open its window on the project; still running
  // a while later, its window is up.
  ProcessUntil([] { return false; }, 1500);
  EXPECT_TRUE(Alive(wizard)) << "the wizard ended instead of showing its window";
  ::kill(wizard, SIGTERM);
  // The wizard is detached and would stay open after the tests, so it is asked to close and, if it
  // has not done so within ten seconds, killed.
  EXPECT_TRUE(ProcessUntil([&] { return !Alive(wizard); }, 10000)) << "the wizard closes";
  if (Alive(wizard))
    ::kill(wizard, SIGKILL);
  EXPECT_TRUE(fs::exists(project)) << "the project is left in place";
}

/// Lines of `text` (1-based) that a fold of its documentation comments hides: each `///`
/// line below another line comment (the first line of a block heads its fold), outside
/// conditional code.
std::vector<int> FoldedDocLines(const std::string &text) {
  std::vector<int> hidden;
  std::istringstream in(text);
  std::string line;
  bool above_is_comment = false;
  // Depth of nested conditionals; the test for {$IF also matches {$IFDEF and {$IFNDEF. It never
  // goes below zero, so an {$ENDIF without a start has no effect.
  int conditional = 0;
  for (int number = 1; std::getline(in, line); ++number) {
    size_t start = line.find_first_not_of(" \t");
    // The view points into line, so it holds just until the next line is read. A blank line gives
    // an empty view, which ends a block.
    std::string_view code = start == std::string::npos ? "" : std::string_view(line).substr(start);
    // Code that a conditional may leave out is not folded: the server reports none of
    // its comments.
    if (code.starts_with("{$IF"))
      ++conditional;
    else if (code.starts_with("{$ENDIF") && conditional > 0)
      --conditional;
    if (code.starts_with("///") && above_is_comment && conditional == 0)
      hidden.push_back(number);
    // True for // as well as ///: a plain comment line can head a fold, though it is never listed
    // as hidden itself.
    above_is_comment = code.starts_with("//");
  }
  return hidden;
}

// Drives the product's commands on a unit. front comes first, since it makes the host whose menu
// run searches.
class ProductCommandTest : public ProductTest {
protected:
  /// Opens `unit` of the group in front; null when the product is not there.
  QtSourceEditor *front(const fs::path &group, const fs::path &unit) {
    if (!open(group))
      return nullptr;
    QtSourceEditor *editor = host_->open_editor(unit.string());
    if (editor != nullptr)
      editor->view()->show();
    return editor;
  }
  /// Runs the product's command; false when it does nothing yet. A scope dialog it opens
  /// is answered with "Current File", as a user would.
  bool run(std::string_view name) {
    auto action = host_->menu().find_action(name);
    // A modal dialog can keep execute from returning, so it has to be answered from inside: the
    // timer goes on firing in the dialog's own event loop and looks every 20 ms. It is local, so
    // it stops when run returns.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [] {
      QWidget *modal = QApplication::activeModalWidget();
      if (modal == nullptr || modal->objectName() != "frmScope")
        return;
      for (auto *choice : modal->findChildren<QRadioButton *>())
        if (choice->text() == "Current File")
          choice->setChecked(true);
      for (auto *button : modal->findChildren<QPushButton *>())
        if (button->text() == "OK")
          button->click();
    });
    answer.start();
    return action && action->execute();
  }
};

TEST_F(ProductCommandTest, FoldHidesTheLinesAfterEachDocumentationHeaderAndUnfoldShowsThem) {
  QtSourceEditor *editor = front(SourceDir() / "examples/sample/Sample.groupproj",
                                 SourceDir() / "examples/sample/Source/Acme.Geometry.Shapes.pas");
  if (editor == nullptr)
    FAIL() << "the extension registers no product menu";
  std::vector<int> hidden = FoldedDocLines(editor->text());
  // Guards against an empty or nearly empty expectation, with which the loop below would say
  // little.
  ASSERT_GT(hidden.size(), 10u);
  if (!run("actFoldDoc"))
    FAIL() << "the fold command did not run";
  QtEditView &view = *editor->view();
  // The command may return before the folds are there, so the first hidden line is waited for. The
  // loop after it runs no events, which means that the other folds have to be there by then too.
  ASSERT_TRUE(ProcessUntil([&] { return !view.line_visible(hidden.front()); }, 10000));
  int lines = static_cast<int>(editor->widget()->lines());
  for (int line = 1; line <= lines; ++line) {
    bool expected_hidden = std::find(hidden.begin(), hidden.end(), line) != hidden.end();
    EXPECT_EQ(view.line_visible(line), !expected_hidden) << "line " << line;
  }
  EXPECT_TRUE(SaveScreenshot(host_->window(), "folded_unit"));
  ASSERT_TRUE(run("actUnfoldDoc"));
  ASSERT_TRUE(ProcessUntil([&] { return view.line_visible(hidden.front()); }, 10000));
  for (int line = 1; line <= lines; ++line)
    EXPECT_TRUE(view.line_visible(line)) << "line " << line;
}

TEST_F(ProductCommandTest, AKeySetOnTheShortcutsPageIsSavedAndRunsItsCommandInTheEditor) {
  QtSourceEditor *editor = front(SourceDir() / "examples/sample/Sample.groupproj",
                                 SourceDir() / "examples/sample/Source/Acme.Geometry.Shapes.pas");
  if (editor == nullptr)
    FAIL() << "the extension registers no product menu";
  ASSERT_TRUE(run("actOptions"));
  QDialog *dialog = host_->options().dialog();
  ASSERT_NE(dialog, nullptr);
  auto *field = dialog->findChild<QWidget *>("hkFoldDoc");
  if (field == nullptr)
    FAIL() << "the Shortcuts page has no hot-key field of Fold";
  field->setFocus();
  QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(host_->options().accept());
  fs::path settings;
  // The folder below the data home is the product's choice, so the file is searched by name.
  for (const auto &entry : fs::recursive_directory_iterator(data_home_))
    if (entry.path().filename() == "Settings.ini")
      settings = entry.path();
  ASSERT_FALSE(settings.empty()) << "no Settings.ini under " << data_home_;
  EXPECT_NE(ReadFile(settings).find("Shift+Ctrl+D"), std::string::npos) << ReadFile(settings);

  std::vector<int> hidden = FoldedDocLines(editor->text());
  ASSERT_FALSE(hidden.empty());
  editor->view()->show();
  // The options dialog had the focus; the editor needs it back before a key pressed there can run
  // the command.
  ASSERT_TRUE(ProcessUntil([&] { return editor->widget()->hasFocus(); }, 2000));
  std::string before = editor->text();
  QTest::keyClick(editor->widget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(ProcessUntil([&] { return !editor->view()->line_visible(hidden.front()); }, 10000))
      << "the key folds the unit's comments";
  EXPECT_EQ(editor->text(), before) << "the editor did not take the key as text";
}

TEST_F(ProductCommandTest, FormatChangesTheUnitAndOneUndoRestoresIt) {
  fs::path group = SourceDir() / "../shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj";
  if (!fs::exists(group))
    GTEST_SKIP() << "no corpus at " << group;
  // The unit is opened where it lies in the corpus, not from a copy, so the test must not save it.
  fs::path unit = SourceDir() / "../shared/corpus/spring4d/Source/Base/Spring.ValueConverters.pas";
  QtSourceEditor *editor = front(group, unit);
  if (editor == nullptr)
    FAIL() << "the extension registers no product menu";
  std::string before = editor->text();
  std::string on_disk = ReadFile(unit);
  if (!run("actFormatDoc"))
    FAIL() << "the format command did not run";
  ASSERT_TRUE(ProcessUntil([&] { return editor->text() != before; }, 20000));
  EXPECT_EQ(ReadFile(unit), on_disk) << "nothing reaches the disk before Save";
  editor->widget()->undo();
  EXPECT_EQ(editor->text(), before) << "one undo step";
}

/// The product's windows that show documentation pages (each starts WebEngine; CTest runs
/// them apart, under the WebEngine lock).
class ProductPageTest : public ProductCommandTest {
protected:
  /// The page view of the frame whose object name is `frame`, once a window shows one.
  static QWebEngineView *PageOf(const QString &frame) {
    // Hidden frames are passed over, so callers can poll this from the moment a window is asked
    // for until its page is up.
    for (QWidget *widget : QApplication::allWidgets())
      if (widget->objectName() == frame && widget->isVisible())
        if (auto *view = widget->findChild<QWebEngineView *>("Browser"))
          return view;
    return nullptr;
  }
  /// Runs `script` in `view`'s page; its answer.
  static QVariant Js(QWebEngineView *view, const QString &script) {
    // The answer comes later, through the event loop. The callback owns a share of the slot, so an
    // answer after the ten seconds still has somewhere to go once this function has returned. The
    // optional tells no answer yet from an answer that is itself an invalid value.
    auto value = std::make_shared<std::optional<QVariant>>();
    view->page()->runJavaScript(script, [value](const QVariant &v) { *value = v; });
    EXPECT_TRUE(ProcessUntil([&] { return value->has_value(); }, 10000))
        << "no answer to " << script.toStdString();
    return value->value_or(QVariant());
  }
  static bool TitleHas(QWebEngineView *view, const QString &part) {
    return view != nullptr && view->title().contains(part);
  }
};

TEST_F(ProductPageTest, TheInspectorFollowsTheCaretAndItsSaveIsOneUndoInTheEditor) {
  fs::path group = SourceDir() / "../shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj";
  if (!fs::exists(group))
    GTEST_SKIP() << "no corpus at " << group;
  fs::path unit = SourceDir() / "../shared/corpus/spring4d/Source/Base/Spring.ValueConverters.pas";
  if (!open(group))
    GTEST_SKIP() << "the extension registers no product menu";
  ASSERT_TRUE(run("actDocumentationInspector"));
  QWebEngineView *page = nullptr;
  ASSERT_TRUE(
      ProcessUntil([&] { return (page = PageOf("DocumentationEditorFrame")) != nullptr; }, 10000))
      << "the inspector shows no page";
  QtSourceEditor *editor = host_->open_editor(unit.string());
  ASSERT_NE(editor, nullptr);
  editor->view()->show();
  // The user goes back to the code: the inspector follows the caret while it is not the
  // active window.
  host_->window()->activateWindow();
  ASSERT_TRUE(ProcessUntil([&] { return QApplication::activeWindow() == host_->window(); }, 5000));
  const std::string before = editor->text();
  const std::string on_disk = ReadFile(unit);
  // The caret on the name of the first ConvertTo of IValueConverter (line 56).
  editor->view()->set_caret({56, 15});
  ASSERT_TRUE(ProcessUntil([&] { return TitleHas(page, "IValueConverter.ConvertTo"); }, 10000))
      << "shown: " << page->title().toStdString();
  EXPECT_TRUE(SaveScreenshot(host_->window(), "inspector_convert_to"));
  EXPECT_GE(page->height(), 300) << "the inspector's page is a strip";
  // The condition never holds, so this is a plain wait of half a second.
  ProcessUntil([] { return false; }, 500); // the view paints the page
  for (QWidget *top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->findChild<QWebEngineView *>("Browser") == page)
      EXPECT_TRUE(SaveScreenshot(top, "inspector_window"));

  // Design mode, then a summary set by script, then Save.
  QWidget *frame = page->parentWidget();
  while (frame != nullptr && frame->objectName() != "DocumentationEditorFrame")
    frame = frame->parentWidget();
  ASSERT_NE(frame, nullptr);
  // Asks the page itself whether its summary can be edited. The answer is also false while the
  // page has no such element.
  auto editable = [&] {
    return Js(page, "(function(){var e=document.getElementById('summaryContent');"
                    "return !!e && e.isContentEditable;})()")
        .toBool();
  };
  // The action is triggered only if the summary cannot be edited yet, so a page that is already in
  // design mode is left in it.
  if (!editable()) {
    auto *mode = frame->findChild<QAction *>("actSwitchEditorMode");
    ASSERT_NE(mode, nullptr);
    mode->trigger();
  }
  ASSERT_TRUE(ProcessUntil(editable, 10000)) << "the page is not in design mode";
  ASSERT_TRUE(TitleHas(page, "IValueConverter.ConvertTo"));
  const QString summary = "Converts a value to the given type.";
  // Setting textContent from a script raises no key event as typing would, so one is sent along
  // and bubbles up to listeners above the element.
  ASSERT_TRUE(Js(page, "(function(){var e=document.getElementById('summaryContent');"
                       "e.focus();e.textContent='" +
                           summary +
                           "';e.dispatchEvent(new KeyboardEvent('keydown',{bubbles:true}));"
                           "return true;})()")
                  .toBool());
  auto *save = frame->findChild<QAction *>("actSave");
  ASSERT_NE(save, nullptr);
  // Save is triggered again on each poll until the buffer differs, so a trigger that wrote nothing
  // is followed by another.
  ASSERT_TRUE(ProcessUntil(
      [&] {
        save->trigger();
        return editor->text() != before;
      },
      10000))
      << "Save wrote nothing into the editor";
  const std::string saved = editor->text();
  EXPECT_NE(saved.find("/// <summary>"), std::string::npos);
  size_t at = saved.find(summary.toStdString());
  ASSERT_NE(at, std::string::npos) << "the summary is not in the buffer";
  // When no line break comes before the summary, rfind gives npos, and adding 1 wraps it to 0, the
  // start of the text.
  size_t line_start = saved.rfind('\n', at) + 1;
  EXPECT_NE(saved.substr(line_start, at - line_start).find("///"), std::string::npos)
      << "the summary stands in a documentation comment";
  EXPECT_LT(saved.find(summary.toStdString()), saved.find("function ConvertTo"))
      << "the comment stands above the first ConvertTo";
  EXPECT_EQ(ReadFile(unit), on_disk) << "the disk is the editor's to write";
  EXPECT_TRUE(SaveScreenshot(host_->window(), "inspector_saved"));
  editor->widget()->undo();
  EXPECT_EQ(editor->text(), before) << "one undo restores the old text";
}

/// The first row under `parent` of `tree` whose text starts with `start`, its children
/// fetched as an expanding user would have them; invalid when there is none in `ms`.
QModelIndex ChildStarting(QTreeView *tree, const QModelIndex &parent, const QString &start,
                          int ms) {
  QAbstractItemModel *model = tree->model();
  QModelIndex found;
  ProcessUntil(
      [&] {
        if (parent.isValid())
          tree->expand(parent);
        // Rows may arrive only after events have run, so fetching and searching are repeated on
        // each poll.
        if (model->canFetchMore(parent))
          model->fetchMore(parent);
        // The check of found keeps the first match when several rows start alike, as overloads do.
        for (int row = 0; row < model->rowCount(parent); ++row)
          if (!found.isValid() && model->index(row, 0, parent).data().toString().startsWith(start))
            found = model->index(row, 0, parent);
        return found.isValid();
      },
      ms);
  return found;
}

/// The row of `tree` whose text starts with `start`, searched breadth first from the top.
QModelIndex RowStarting(QTreeView *tree, const QString &start, int depth) {
  QAbstractItemModel *model = tree->model();
  // The search starts from an invalid index, the model's root. A depth of 4 looks through five
  // levels, 0 to 4, and a whole level is tried before the next.
  std::vector<QModelIndex> level = {QModelIndex()};
  for (int d = 0; d <= depth; ++d) {
    std::vector<QModelIndex> next;
    for (const QModelIndex &parent : level) {
      // Each parent without a match costs the full 300 ms: twenty of them take six seconds. The
      // call also fetches the parent's rows, which the loop below then collects for the next
      // level.
      QModelIndex hit = ChildStarting(tree, parent, start, 300);
      if (hit.isValid())
        return hit;
      for (int row = 0; row < model->rowCount(parent); ++row)
        next.push_back(model->index(row, 0, parent));
    }
    level = std::move(next);
  }
  return {};
}

TEST_F(ProductPageTest, TheExplorerShowsTheUnitAndAMethodsPageAfterTheServerRestarts) {
  fs::path group = SourceDir() / "../shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj";
  if (!fs::exists(group))
    GTEST_SKIP() << "no corpus at " << group;
  fs::path unit = SourceDir() / "../shared/corpus/spring4d/Source/Base/Spring.ValueConverters.pas";
  QtSourceEditor *editor = front(group, unit);
  if (editor == nullptr)
    GTEST_SKIP() << "the extension registers no product menu";
  ASSERT_TRUE(run("actDocumentationExplorer"));
  QWidget *explorer = nullptr;
  ASSERT_TRUE(ProcessUntil(
      [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
          if (top->objectName() == "frmDocExplorer" && top->isVisible())
            explorer = top;
        return explorer != nullptr;
      },
      10000))
      << "no explorer window";
  auto *page = explorer->findChild<QWebEngineView *>("Browser");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(ProcessUntil([&] { return TitleHas(page, "Spring.ValueConverters"); }, 15000))
      << "shown: " << page->title().toStdString();
  EXPECT_TRUE(SaveScreenshot(explorer, "explorer_unit"));

  // The explorer stays open over the restart, so what follows shows that it goes on with a server
  // that did not exist when it opened.
  pid_t first = one_server();
  ASSERT_TRUE(run("actRestartQuillstoneServer"));
  ASSERT_TRUE(ProcessUntil(
      [&] {
        auto servers = ServerChildren();
        return servers.size() == 1 && servers[0] != first;
      },
      10000))
      << "a new server replaces the old one";

  auto *tree = explorer->findChild<QTreeView *>();
  ASSERT_NE(tree, nullptr);
  QModelIndex type = RowStarting(tree, "IValueConverter", 4);
  ASSERT_TRUE(type.isValid()) << "no IValueConverter in the explorer's tree";
  QModelIndex method = ChildStarting(tree, type, "ConvertTo", 10000);
  ASSERT_TRUE(method.isValid()) << "no ConvertTo under IValueConverter";
  tree->setFocus();
  tree->setCurrentIndex(method);
  ASSERT_TRUE(ProcessUntil([&] { return TitleHas(page, "IValueConverter.ConvertTo"); }, 15000))
      << "shown after the restart: " << page->title().toStdString();
  EXPECT_TRUE(ProcessUntil(
      [&] {
        // The title can change before the text is there, so the body is read again until it names
        // the method; a page without a body yet gives an empty string.
        return Js(page, "document.body ? document.body.innerText : ''")
            .toString()
            .contains("ConvertTo");
      },
      5000))
      << "the page's text is not the method's";
  ProcessUntil([] { return false; }, 500); // the view paints the new page
  EXPECT_TRUE(SaveScreenshot(explorer, "explorer_method_after_restart"));
}

/// Check (Current File) on a unit: the message view's product group gets the item, under
/// a node of the unit with the given ending when one is given.
class CheckTest : public ProductCommandTest {
protected:
  // Skipping and failing in here end this function and not the test that called it, so a test
  // calls it as its last step.
  void check(const fs::path &group, const fs::path &unit, const std::string &node_end,
             const std::string &item) {
    if (!fs::exists(group))
      GTEST_SKIP() << "no corpus at " << group;
    if (front(group, unit) == nullptr)
      FAIL() << "the extension registers no product menu";
    if (!run("actCheckDoc"))
      FAIL() << "the check command did not run";
    const std::string product = "Quillstone - Tessaly";
    auto lines = [&] { return host_->messages().lines(product); };
    auto has = [&](const std::function<bool(const std::string &)> &match) {
      auto all = lines();
      return std::any_of(all.begin(), all.end(), match);
    };
    ASSERT_TRUE(ProcessUntil(
        [&] {
          return has([&](const std::string &l) { return l.find(item) != std::string::npos; });
        },
        30000))
        << ::testing::PrintToString(lines());
    // An empty node_end leaves this out, as the sample's test does. For " [2]" the line has to
    // start with "**", name the unit's file and end with " [2]**".
    if (!node_end.empty())
      EXPECT_TRUE(has([&](const std::string &l) {
        // A node is bold: "**<file> [n]**".
        return l.find(unit.filename().string()) != std::string::npos && l.starts_with("**") &&
               l.ends_with(node_end + "**");
      })) << ::testing::PrintToString(lines());
    EXPECT_TRUE(SaveScreenshot(host_->message_dock(), "check_" + unit.stem().string()));
  }
};

TEST_F(CheckTest, AnUnresolvedCrefOfTheSample) {
  check(SourceDir() / "examples/sample/Sample.groupproj",
        SourceDir() / "examples/sample/Source/Acme.Geometry.Shapes.pas", "",
        "Acme.Geometry.Shapes.pas(148): Cref unresolved 'TShapeRenderer.Paint'");
}

TEST_F(CheckTest, AMismatchedEndTagOfSpring) {
  check(SourceDir() / "../shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj",
        SourceDir() / "../shared/corpus/spring4d/Source/Base/Spring.ValueConverters.pas", " [2]",
        "Spring.ValueConverters.pas(733): Mismatched end tag: expected </Byte>, found </summary>");
}

TEST_F(ProductTest, TheSpringGroupRunsOneServer) {
  fs::path group = SourceDir() / "../shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj";
  if (!fs::exists(group))
    GTEST_SKIP() << "no corpus at " << group;
  if (!open(group))
    FAIL() << "the extension registers no product menu";
  // Several projects in the group must not mean several servers: one_server passes only when there
  // is exactly one.
  EXPECT_NE(one_server(), 0);
}

} // namespace
} // namespace quillstone::host_qt::testing
