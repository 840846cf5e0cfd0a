// The Documentation Explorer over the real server with the Spring4D group open in the fake
// IDE: the first open, pages of units and methods, page links, the window's place across
// a close, pending edits saved on leaving the window, the wheel over the page, and a new
// server behind the window.
#include <atomic>

#include <QApplication>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "corvane/components/window_placement.h"
#include "corvane/exceptions.h"
#include "corvane/ini_file.h"
#include "corvane/threading/thread_registry.h"
#include "language_server_protocol/client/server_launcher.h"
#include "language_server_protocol/uri.h"
#include "page_session.h"
#include "quillstone/explorer/doc_explorer_command.h"
#include "quillstone/explorer/explorer_logic.h"
#include "quillstone/workspace_host.h"

namespace quillstone::editor::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using explorer::TDocExplorerCommand;
using explorer::TfrmDocExplorer;
using structure::TFileNode;
using structure::TStructureNode;

const fs::path kSpring = fs::weakly_canonical(fs::path(QS_CORPUS_DIR) / "spring4d");
const fs::path kGroup = kSpring / "Packages" / "Delphi11" / "Spring4D.groupproj";
const fs::path kConverters = kSpring / "Source" / "Base" / "Spring.ValueConverters.pas";
const std::string kConvertToId =
    "Spring.ValueConverters.IValueConverter.ConvertTo(TValue,PTypeInfo)";
const QString kConvertToTitle =
    QStringLiteral("IValueConverter.ConvertTo(TValue, PTypeInfo) Method");

// The range at the end of the summary's content.
const QString kSummaryEnd = QStringLiteral(
    "(function(){var e=document.getElementById('summaryContent');var r=document.createRange();"
    "r.selectNodeContents(e);r.collapse(false);return r;})()");

// A provider that forwards to another and counts what it was asked once it is stopped, as
// a client whose server has gone would be asked.
class TStoppableDocs final : public IDocProvider {
public:
  explicit TStoppableDocs(std::shared_ptr<IDocProvider> inner) : inner_(std::move(inner)) {}
  std::atomic<bool> stopped = false;
  std::atomic<int> asked_after_stop = 0;

  std::shared_ptr<ITask<std::vector<TDocumentStructureNode>>>
  GetStructure(const TTextDocumentIdentifier &document, const TCancellationToken &token) override {
    Note();
    return inner_->GetStructure(document, token);
  }
  std::shared_ptr<ITask<TEnclosingElementResponse>>
  GetEnclosingElement(const TTextDocumentPositionParams &params,
                      const TCancellationToken &token) override {
    Note();
    return inner_->GetEnclosingElement(params, token);
  }
  std::shared_ptr<ITask<>> LoadDocumentation(const TLoadDocumentationParams &params,
                                             const TCancellationToken &token) override {
    Note();
    return inner_->LoadDocumentation(params, token);
  }
  std::shared_ptr<ITask<TWorkspaceEdit>>
  SaveDocumentation(const TSaveDocumentationParams &params,
                    const TCancellationToken &token) override {
    Note();
    return inner_->SaveDocumentation(params, token);
  }
  std::shared_ptr<ITask<std::optional<TSymbolLocation>>>
  ResolveElement(const TResolveElementParams &params, const TCancellationToken &token) override {
    Note();
    return inner_->ResolveElement(params, token);
  }
  std::shared_ptr<ITask<std::vector<TRange>>>
  GetDocCommentRanges(const TTextDocumentIdentifier &document,
                      const TCancellationToken &token) override {
    Note();
    return inner_->GetDocCommentRanges(document, token);
  }
  std::shared_ptr<ITask<std::vector<TDocumentDiagnostics>>>
  CheckDoc(const TScope &scope, const TCancellationToken &token) override {
    Note();
    return inner_->CheckDoc(scope, token);
  }
  std::shared_ptr<ITask<TWorkspaceEdit>> FormatDoc(const TScope &scope,
                                                   const TDocCommentFormat &format,
                                                   const TCancellationToken &token) override {
    Note();
    return inner_->FormatDoc(scope, format, token);
  }

private:
  void Note() {
    if (stopped)
      ++asked_after_stop;
  }
  std::shared_ptr<IDocProvider> inner_;
};

class Spring4DExplorer : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (fs::exists(kGroup))
      session = new TServerSession(kGroup, {kConverters});
  }
  static void TearDownTestSuite() {
    delete session;
    session = nullptr;
  }
  Spring4DExplorer()
      : dir(WorkFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {}
  ~Spring4DExplorer() override {
    command.reset();
    Pump(20);
    fs::remove_all(dir);
  }
  void SetUp() override {
    if (!session)
      GTEST_SKIP() << "no corpus at " << kGroup;
    session->Ide().set_top_view(&session->Buffer(kConverters).view());
    command = std::make_unique<TDocExplorerCommand>(
        QS_CONFIGURATIONS_XML, (dir / "Explorer.html").string(), LastRun().string());
    command->SetDocProvider(session->Docs());
  }

  fs::path LastRun() const { return dir / "state" / "LastRun.ini"; }
  TfrmDocExplorer &Open() {
    command->Show();
    TfrmDocExplorer *window = command->Window();
    EXPECT_TRUE(window);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return *window;
  }
  /// Opens the window and waits for the active unit's page, as the user sees it before
  /// picking another element.
  TfrmDocExplorer &OpenOnUnitPage() {
    TfrmDocExplorer &window = Open();
    EXPECT_TRUE(WaitFor([&] {
      return window.Presenter().DocumentLoaded() &&
             Browser(window).title().contains("Spring.ValueConverters");
    })) << Browser(window).title().toStdString();
    return window;
  }
  static TDocEditorControl &Browser(TfrmDocExplorer &window) {
    return window.EditorFrame().Browser();
  }
  static QVariant Js(TfrmDocExplorer &window, const QString &script) {
    return Eval(Browser(window), script);
  }
  /// Waits for a shown page titled `title`.
  static bool WaitTitle(TfrmDocExplorer &window, const QString &title) {
    bool shown = WaitFor(
        [&] { return window.Presenter().DocumentLoaded() && Browser(window).title() == title; });
    if (!shown)
      ADD_FAILURE() << "shown: " << Browser(window).title().toStdString();
    return shown;
  }
  static TStructureNode *Selected(TfrmDocExplorer &window) {
    auto *controller = window.StructureView().TreeController();
    return controller->Selection().empty() ? nullptr : controller->Selection().front();
  }
  static TFileNode *ConvertersUnit(TfrmDocExplorer &window) {
    TStructureNode *node = Selected(window);
    return node ? node->ContainingFile() : nullptr;
  }
  /// Selects and focuses `node` in the tree, as a click on its item does.
  static void Click(TfrmDocExplorer &window, TStructureNode *node) {
    window.StructureView().tvStructure()->setFocus();
    window.StructureView().TreeController()->Reveal(node, structure::roSelect | structure::roFocus);
  }
  static QWidget *FocusedWidget() { return QApplication::focusWidget(); }

  static TServerSession *session;
  fs::path dir;
  std::unique_ptr<TDocExplorerCommand> command;
};
TServerSession *Spring4DExplorer::session = nullptr;

TEST_F(Spring4DExplorer, TheFirstOpenSelectsTheActiveUnitAndAMethodShowsItsPage) {
  TfrmDocExplorer &window = Open();
  // The window as designed.
  EXPECT_EQ(window.windowTitle(), "Documentation Explorer");
  EXPECT_EQ(window.size(), QSize(1037, 749));
  EXPECT_EQ(window.Splitter().sizes().front(), 292);
  EXPECT_EQ(window.Splitter().handleWidth(), 4);
  EXPECT_FALSE(window.TopPanel().isVisible());
  EXPECT_FALSE(window.NavigationBar().isVisible());
  EXPECT_FALSE(window.EditorFrame().GeneralToolbar().isVisible());
  ASSERT_EQ(window.NavigationMenu().actions().size(), 1);
  EXPECT_EQ(window.NavigationMenu().actions().front()->text(), "Go To Declaration");
  // A window, not a dialog: Escape in the tree leaves it open.
  QTest::keyClick(window.StructureView().tvStructure(), Qt::Key_Escape);
  Pump(20);
  EXPECT_TRUE(window.isVisible());
  // Its own page file, never the inspector's.
  EXPECT_EQ(window.Presenter().PageFile(), (dir / "Explorer.html").string());

  // The editor's unit is selected, the tree has the focus and the unit's page shows.
  TStructureNode *unit = Selected(window);
  ASSERT_TRUE(unit);
  ASSERT_EQ(unit->NodeKind(), structure::TNodeKind::nkFile);
  EXPECT_EQ(static_cast<TFileNode *>(unit)->FileName, kConverters.string());
  EXPECT_EQ(FocusedWidget(), window.StructureView().tvStructure());
  ASSERT_TRUE(WaitFor([&] {
    return window.Presenter().DocumentLoaded() &&
           Browser(window).title().contains("Spring.ValueConverters");
  })) << Browser(window).title().toStdString();
  ASSERT_TRUE(window.Presenter().ActiveElement());
  EXPECT_EQ(window.Presenter().ActiveElement()->ElementId, "Spring.ValueConverters");
  EXPECT_TRUE(Browser(window).PageUrl().toLocalFile().endsWith("Explorer.html"));

  // A method of the unit shows its page.
  TStructureNode *convert_to = static_cast<TFileNode *>(unit)->FindNodeById(kConvertToId);
  ASSERT_TRUE(convert_to);
  Click(window, convert_to);
  ASSERT_TRUE(WaitTitle(window, kConvertToTitle));
  EXPECT_EQ(window.Presenter().ActiveElement()->ElementId, kConvertToId);
  Screenshot(window, "explorer-spring4d");

  // "Go To Declaration" of the tree's menu puts the editor's caret on the declaration.
  auto *symbol = static_cast<structure::TSymbolNode *>(convert_to);
  const auto &start = symbol->Location.SelectionRange ? symbol->Location.SelectionRange->Start
                                                      : symbol->Location.Range.Start;
  auto &view = session->Buffer(kConverters).view();
  view.set_caret({1, 1});
  window.NavigationMenu().actions().front()->trigger();
  EXPECT_TRUE(WaitFor([&] { return view.edit_control()->caret().line == start.Line; }))
      << view.edit_control()->caret().line;
}

// The identifiers the page's links navigate to, in page order.
QStringList PageLinks(TfrmDocExplorer &window, const QString &selector) {
  return Eval(window.EditorFrame().Browser(),
              "Array.prototype.map.call(document.querySelectorAll(" + selector +
                  "),function(a){var m=/Navigate\\('([^']*)'\\)/.exec(a.getAttribute('href')"
                  "||'');return m?m[1]:(a.title||'');}).join('\\n')")
      .toString()
      .split('\n', Qt::SkipEmptyParts);
}

TEST(DocExplorerCommand, WithoutAServerNoWindowIsMade) {
  TDocExplorerCommand command(QS_CONFIGURATIONS_XML, "/nowhere/Explorer.html",
                              "/nowhere/LastRun.ini");
  EXPECT_THROW(command.Show(), corvane::EInvalidOpException);
  EXPECT_EQ(command.Window(), nullptr);
}

TEST_F(Spring4DExplorer, ALinkToTheSameUnitSelectsItsElementAndOneToAnotherUnitDoesNothing) {
  TfrmDocExplorer &window = OpenOnUnitPage();
  TFileNode *unit = ConvertersUnit(window);
  ASSERT_TRUE(unit);
  TStructureNode *interface = unit->FindNodeById("Spring.ValueConverters.IValueConverter");
  ASSERT_TRUE(interface);
  Click(window, interface);
  ASSERT_TRUE(WaitFor([&] {
    return window.Presenter().DocumentLoaded() &&
           Browser(window).title().startsWith("IValueConverter ");
  }));

  // The first link of the page to another declaration of the unit.
  const QString selector = QStringLiteral("'a[href*=\"Navigate(\"], a.seecref'");
  QStringList links = PageLinks(window, selector);
  int same = -1;
  for (int i = 0; i < links.size() && same < 0; ++i) {
    TStructureNode *target = explorer::FindLinkTarget(interface, links[i].toStdString());
    if (target && target != interface && target->NodeKind() == structure::TNodeKind::nkSymbol)
      same = i;
  }
  ASSERT_GE(same, 0) << links.join(", ").toStdString();
  TStructureNode *expected = explorer::FindLinkTarget(interface, links[same].toStdString());
  QString before = Browser(window).title();
  Js(window, QStringLiteral("document.querySelectorAll(%1)[%2].click()").arg(selector).arg(same));
  ASSERT_TRUE(WaitFor([&] { return Selected(window) == expected; })) << links[same].toStdString();
  EXPECT_EQ(FocusedWidget(), window.StructureView().tvStructure());
  ASSERT_TRUE(WaitFor(
      [&] { return window.Presenter().DocumentLoaded() && Browser(window).title() != before; }));
  EXPECT_EQ(window.Presenter().ActiveElement()->ElementId,
            static_cast<structure::TSymbolNode *>(expected)->ElementId);

  // A declaration of another unit (the group's TValue helpers live in Spring.pas): tree
  // and page stay.
  QString shown = Browser(window).title();
  window.Presenter().NavigateRequested("T:Spring.TValueHelper");
  Pump(300);
  EXPECT_EQ(Selected(window), expected);
  EXPECT_EQ(Browser(window).title(), shown);
  EXPECT_EQ(window.Presenter().ActiveElement()->ElementId,
            static_cast<structure::TSymbolNode *>(expected)->ElementId);
}

// Selecting quickly, each before the last page has come: the last selection's page shows
// and stays, whichever load ends last (every load writes the one page file, so a load
// waits for the one before it).
TEST_F(Spring4DExplorer, TheLastOfQuickSelectionsIsThePageThatStays) {
  TfrmDocExplorer &window = Open(); // the unit's page is still on its way
  TFileNode *unit = ConvertersUnit(window);
  ASSERT_TRUE(unit);
  TStructureNode *convert_to = unit->FindNodeById(kConvertToId);
  TStructureNode *interface = unit->FindNodeById("Spring.ValueConverters.IValueConverter");
  ASSERT_TRUE(convert_to && interface);
  for (int round = 0; round < 3; ++round) {
    Click(window, interface);
    Click(window, unit);
    Click(window, convert_to);
    ASSERT_TRUE(WaitTitle(window, kConvertToTitle)) << "round " << round;
    Pump(300); // a late answer of an earlier selection would land by now
    EXPECT_EQ(Browser(window).title(), kConvertToTitle) << "round " << round;
    ASSERT_TRUE(window.Presenter().ActiveElement());
    EXPECT_EQ(window.Presenter().ActiveElement()->ElementId, kConvertToId);
    EXPECT_EQ(Selected(window), convert_to);
    Click(window, unit); // the next round starts from another page
  }
}

TEST_F(Spring4DExplorer, ClosingAndOpeningAgainRestoresThePlace) {
  TfrmDocExplorer &window = Open();
  // A second use brings a minimised window back, the same window.
  window.showMinimized();
  Pump(20);
  ASSERT_TRUE(window.isMinimized());
  command->Show();
  EXPECT_EQ(command->Window(), &window);
  EXPECT_FALSE(window.isMinimized());
  window.setGeometry(130, 90, 900, 640);
  Pump(50);
  QPointer<TfrmDocExplorer> first = &window;
  window.close();
  ASSERT_TRUE(WaitFor([&] { return first.isNull(); }));
  EXPECT_EQ(command->Window(), nullptr);

  corvane::ini::TMemIniFile ini(LastRun().string());
  EXPECT_EQ(ini.ReadInteger("TfrmDocExplorer", "Left", -1), 130);
  EXPECT_EQ(ini.ReadInteger("TfrmDocExplorer", "Top", -1), 90);
  EXPECT_EQ(ini.ReadInteger("TfrmDocExplorer", "Width", -1), 900);
  EXPECT_EQ(ini.ReadInteger("TfrmDocExplorer", "Height", -1), 640);
  EXPECT_EQ(ini.ReadInteger("TfrmDocExplorer", "WindowState", -1), 0);

  TfrmDocExplorer &again = Open();
  EXPECT_NE(&again, first.data());
  EXPECT_EQ(again.normalGeometry(), QRect(130, 90, 900, 640));
  // The active unit is selected again in the new window.
  ASSERT_TRUE(ConvertersUnit(again));

  // Maximised, it opens maximised and keeps the place it returns to.
  again.showMaximized();
  Pump(50);
  QPointer<TfrmDocExplorer> second = &again;
  again.close();
  ASSERT_TRUE(WaitFor([&] { return second.isNull(); }));
  EXPECT_EQ(corvane::ini::TMemIniFile(LastRun().string())
                .ReadInteger("TfrmDocExplorer", "WindowState", -1),
            2);
  TfrmDocExplorer &third = Open();
  EXPECT_TRUE(third.isMaximized());
  EXPECT_EQ(third.normalGeometry(), QRect(130, 90, 900, 640));
}

TEST_F(Spring4DExplorer, LeavingTheWindowSavesThePendingEditIntoTheBuffer) {
  TfrmDocExplorer &window = OpenOnUnitPage();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  TFileNode *unit = ConvertersUnit(window);
  ASSERT_TRUE(unit);
  Click(window, unit->FindNodeById(kConvertToId));
  ASSERT_TRUE(WaitTitle(window, kConvertToTitle));
  window.Presenter().SetMode(TDocEditorMode::Design);
  auto editable = [&] {
    return Js(window, "(function(){var e=document.getElementById('summaryContent');"
                      "return !!e && e.isContentEditable;})()")
        .toBool();
  };
  ASSERT_TRUE(WaitFor([&] { return window.Presenter().DocumentLoaded() && editable(); }));

  auto &buffer = session->Buffer(kConverters);
  const std::string before = buffer.text();
  Select(window.EditorFrame().Page(), kSummaryEnd);
  Type(Browser(window), " Kept on leaving.");
  ASSERT_TRUE(WaitFor([&] { return window.Presenter().IsModified(); }));
  // Another window comes to the front before the save's delay has run out.
  QWidget other;
  other.resize(200, 100);
  other.show();
  other.activateWindow();
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(WaitFor([&] { return buffer.text() != before; }));
  EXPECT_NE(buffer.text().find("Kept on leaving."), std::string::npos);
  EXPECT_LT(buffer.text().find("Kept on leaving."),
            buffer.text().find("function ConvertTo(const value: TValue;"));
  ASSERT_TRUE(WaitFor([&] { return !window.Presenter().IsModified(); }));
  ASSERT_TRUE(buffer.undo());
  EXPECT_EQ(buffer.text(), before);
}

TEST_F(Spring4DExplorer, TheWheelOverThePageScrollsItWhileTheTreeKeepsTheFocus) {
  TfrmDocExplorer &window = Open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(WaitFor([&] {
    return window.Presenter().DocumentLoaded() &&
           Browser(window).title().contains("Spring.ValueConverters");
  }));
  QWidget *tree = window.StructureView().tvStructure();
  ASSERT_EQ(FocusedWidget(), tree);
  ASSERT_GT(Js(window, "document.documentElement.scrollHeight - window.innerHeight").toInt(), 100);
  ASSERT_EQ(Js(window, "window.scrollY").toInt(), 0);

  // The wheel turns where the pointer is: over the middle of the page.
  TDocEditorControl &browser = Browser(window);
  QPoint centre = browser.rect().center();
  QPoint global = browser.mapToGlobal(centre);
  QWidget *under = window.childAt(window.mapFromGlobal(global));
  ASSERT_TRUE(under);
  EXPECT_TRUE(under == &browser || browser.isAncestorOf(under)) << under->metaObject()->className();
  // The page takes input once its first frame is up: turn until it scrolls.
  QString targets;
  auto turn = [&] {
    under = window.childAt(window.mapFromGlobal(global));
    targets = QString::fromLatin1(under->metaObject()->className());
    QPointF at = under->mapFromGlobal(QPointF(global));
    // The pointer comes over the page before the wheel turns.
    QMouseEvent move(QEvent::MouseMove, at, QPointF(global), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(under, &move);
    QWheelEvent wheel(at, QPointF(global), QPoint(0, -120), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(under, &wheel);
    Pump(50);
    return Js(window, "window.scrollY").toInt() > 0;
  };
  EXPECT_TRUE(WaitFor(turn)) << targets.toStdString();
  EXPECT_EQ(FocusedWidget(), tree);

  // And over the tree it scrolls the tree, not the page.
  int page_at = Js(window, "window.scrollY").toInt();
  auto *view = window.StructureView().tvStructure();
  view->expandAll();
  Pump(50);
  int tree_at = view->verticalScrollBar()->value();
  QPoint tree_point = view->viewport()->rect().center();
  QWheelEvent tree_wheel(QPointF(tree_point), QPointF(view->viewport()->mapToGlobal(tree_point)),
                         QPoint(0, -120), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &tree_wheel);
  Pump(100);
  EXPECT_GT(view->verticalScrollBar()->value(), tree_at);
  EXPECT_EQ(Js(window, "window.scrollY").toInt(), page_at);
  EXPECT_EQ(FocusedWidget(), tree);
}

TEST_F(Spring4DExplorer, AfterARestartSelectingShowsPagesFromTheNewServerOnly) {
  auto old_docs = std::make_shared<TStoppableDocs>(session->Docs());
  command->SetDocProvider(old_docs);
  TfrmDocExplorer &window = OpenOnUnitPage();
  TFileNode *unit = ConvertersUnit(window);
  ASSERT_TRUE(unit);
  TStructureNode *convert_to = unit->FindNodeById(kConvertToId);
  Click(window, convert_to);
  ASSERT_TRUE(WaitTitle(window, kConvertToTitle));

  // A new server; the old client is stopped.
  corvane::jsonrpc::TPipeJsonRpcConnectionFactory factory;
  auto launcher =
      std::make_shared<language_server_protocol::client::TLanguageServerLauncher>(&factory);
  auto client =
      std::make_unique<TQuillstoneClient>(launcher, TCommandLine{QS_QUILLSTONE, "server"});
  client->Start(workspace::CreateInitializeParams(session->Ide()));
  fennick::workspace_sync::TWorkspaceSync sync(*client->LanguageClient(),
                                               workspace::WorkspaceDescriber());
  fennick::host::DisposableRef synced = sync.Start();
  auto new_docs = std::make_shared<TDocProvider>(client.get());
  old_docs->stopped = true;
  // Between the stop and the new start the window asks nobody.
  command->SetDocProvider(nullptr);
  TStructureNode *offline = Selected(window);
  ASSERT_TRUE(offline);
  EXPECT_EQ(offline->NodeKind(), structure::TNodeKind::nkFile); // its declarations cannot load
  command->SetDocProvider(new_docs);
  EXPECT_EQ(window.DocProvider(), new_docs);
  EXPECT_EQ(window.Presenter().DocProvider(), new_docs);
  // The tree is new, the same element selected in it.
  TStructureNode *again = Selected(window);
  ASSERT_TRUE(again);
  EXPECT_EQ(explorer::PathOf(again).Id, kConvertToId) << explorer::PathOf(again).File;

  // Another declaration and the unit itself: their pages come from the new server.
  TFileNode *new_unit = again->ContainingFile();
  TStructureNode *interface = new_unit->FindNodeById("Spring.ValueConverters.IValueConverter");
  ASSERT_TRUE(interface);
  Click(window, interface);
  ASSERT_TRUE(WaitFor([&] {
    return window.Presenter().DocumentLoaded() &&
           Browser(window).title().startsWith("IValueConverter ");
  })) << Browser(window).title().toStdString();
  Click(window, new_unit);
  ASSERT_TRUE(WaitFor([&] {
    return window.Presenter().DocumentLoaded() &&
           Browser(window).title().contains("Spring.ValueConverters");
  }));
  EXPECT_EQ(old_docs->asked_after_stop, 0);
  command.reset();
  synced->Dispose();
  Pump(50);
}

} // namespace
} // namespace quillstone::editor::testing
