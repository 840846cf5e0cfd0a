// The structure view, its lazy tree and the hyperlink dialog over the fake IDE and a fake
// documentation provider, offscreen.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWindow>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "corvane/exceptions.h"
#include "quillstone/structure/data_provider.h"
#include "quillstone/views/hyperlink_form.h"
#include "structure_fixture.h"
#include "views_fixture.h"

namespace quillstone::testing {
namespace {

using namespace quillstone::structure;
using namespace quillstone::views;
using fennick::testing::ProjectSpec;
using language_server_protocol::FilePathToUri;
using language_server_protocol::TSymbolKind;

class StructureViewTest : public ViewsTest {
protected:
  // Core has 60 units, Core100 to Core159, so its expanded tree is taller than the small views
  // used here and has to scroll. It is also the active project, index 1. App keeps two units, U
  // with a canned answer and V without.
  StructureViewTest() {
    ProjectSpec app;
    app.file_name = "/g/App.dproj";
    app.modules = {"/s/U.pas", "/s/V.pas"};
    ProjectSpec core;
    core.file_name = "/g/Core.dproj";
    core.project_type = "Package";
    core.options = {{"RuntimeOnly", "true"}};
    for (int i = 0; i < 60; ++i)
      core.modules.push_back("/s/Core" + std::to_string(100 + i) + ".pas");
    ide->open_project_group({"/g/All.groupproj", {app, core}, 1});
    auto foo = Symbol("TFoo", TSymbolKind::skClass, {Symbol("Bar", TSymbolKind::skMethod)});
    foo.Cref = "U.TFoo";
    // Cref is what the dialog puts in as the reference; the ids stay as Symbol() made them, which
    // is why Bar is found as "U.Bar" and gives "U.TFoo.Bar".
    foo.Children[0].Cref = "U.TFoo.Bar";
    docs->answers[FilePathToUri("/s/U.pas")] = {foo};
    provider = std::make_shared<TStructureTreeDataProvider>(docs, ide.get());
  }
  ~StructureViewTest() override { provider.reset(); }

  // Walks from the root, one row per level: {0, 1} is V under App. Rows below a parent that has
  // not been expanded do not exist yet, so expand the parents first.
  QModelIndex Index(std::initializer_list<int> rows) {
    QAbstractItemModel *model = view.tvStructure()->model();
    QModelIndex at;
    for (int row : rows)
      at = model->index(row, 0, at);
    return at;
  }
  QString Text(const QModelIndex &index, int role = Qt::DisplayRole) {
    return view.tvStructure()->model()->data(index, role).toString();
  }

  std::shared_ptr<TStructureDocProvider> docs = std::make_shared<TStructureDocProvider>();
  // Holds a plain pointer to the IDE, which lives in the base class and so outlives this member
  // and the view.
  std::shared_ptr<TStructureTreeDataProvider> provider;
  TfrmStructureView view;
};

TEST_F(StructureViewTest, TheTreeIsMadeLazilyAndAUnitIsAskedForOnce) {
  view.Initialize(provider, Images());
  QAbstractItemModel *model = view.tvStructure()->model();
  ASSERT_EQ(model->rowCount(), 2);
  QModelIndex app = Index({0});
  EXPECT_EQ(Text(app), "App.exe");
  EXPECT_FALSE(model->data(app, Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_TRUE(model->data(Index({1}), Qt::FontRole).value<QFont>().bold()) << "the active project";
  // Not fetched yet: no rows, but hasChildren() is true. Without that the view would offer no
  // branch to open and the user could not ask for the rows.
  EXPECT_EQ(model->rowCount(app), 0);
  EXPECT_TRUE(model->hasChildren(app));
  EXPECT_TRUE(model->canFetchMore(app));

  view.tvStructure()->expand(app);
  ASSERT_EQ(model->rowCount(app), 2);
  QModelIndex unit = Index({0, 0});
  EXPECT_EQ(Text(unit), "U");
  EXPECT_EQ(Text(unit, Qt::ToolTipRole), "/s/U.pas");
  EXPECT_EQ(docs->Requests("/s/U.pas"), 0) << "showing a unit does not load it";
  // Collapsing keeps the rows, so the three rounds cost one request.
  for (int i = 0; i < 3; ++i) {
    view.tvStructure()->expand(unit);
    view.tvStructure()->collapse(unit);
  }
  EXPECT_EQ(docs->Requests("/s/U.pas"), 1);
  ASSERT_EQ(model->rowCount(unit), 1);
  EXPECT_EQ(Text(Index({0, 0, 0})), "TFoo");
  EXPECT_EQ(docs->Requests("/s/V.pas"), 0);
  EXPECT_EQ(view.CollapsedIndex(), 0);
  EXPECT_EQ(view.ExpandedIndex(), 1);
}

TEST_F(StructureViewTest, AStalledUnitShowsNoChildrenAndIsAskedAgainAtTheNextExpand) {
  // The fake leaves requests for a stalled URI unanswered, so the load ends by its timeout.
  docs->stalled.insert(FilePathToUri("/s/V.pas"));
  view.Initialize(provider, Images());
  view.tvStructure()->expand(Index({0}));
  QModelIndex unit = Index({0, 1});
  // The host loop runs while the load waits: the timer moves the fake clock past 10 s.
  QTimer clock;
  clock.setSingleShot(true);
  QObject::connect(&clock, &QTimer::timeout, [this] { ide->advance(10000); });
  // Must start before expand(), which blocks until the load is over. One shot is enough for the
  // single request.
  clock.start(20);
  view.tvStructure()->expand(unit);
  QAbstractItemModel *model = view.tvStructure()->model();
  EXPECT_EQ(model->rowCount(unit), 0);
  // Still true after the failure, or the user could not try again.
  EXPECT_TRUE(model->hasChildren(unit));
  EXPECT_EQ(docs->Requests("/s/V.pas"), 1);
  // The fold back is looked for after a turn of the event loop, not directly after expand()
  // returns.
  QTest::qWait(10);
  EXPECT_FALSE(view.tvStructure()->isExpanded(unit)) << "folded back";
  EXPECT_TRUE(model->canFetchMore(unit));

  docs->stalled.clear();
  docs->answers[FilePathToUri("/s/V.pas")] = {Symbol("TBaz", TSymbolKind::skClass)};
  view.tvStructure()->collapse(unit);
  view.tvStructure()->expand(unit);
  // The failed load was not kept as an empty answer: the new expand makes the second request.
  EXPECT_EQ(docs->Requests("/s/V.pas"), 2);
  ASSERT_EQ(model->rowCount(unit), 1);
  EXPECT_EQ(Text(Index({0, 1, 0})), "TBaz");
}

// On a shown tree Qt lays out expanded items again and again (an expand, rows inserted
// elsewhere): a unit that got no answer must not be asked again by those, only when the
// user expands it anew, so it folds back after the failed load.
TEST_F(StructureViewTest, AShownStalledUnitFoldsBackAndOnlyANewExpandAsksAgain) {
  docs->stalled.insert(FilePathToUri("/s/V.pas"));
  view.resize(300, 400);
  view.Initialize(provider, Images());
  view.show();
  TTreeView *tree = view.tvStructure();
  tree->expand(Index({0}));
  QTest::qWait(10);
  QModelIndex unit = Index({0, 1});
  // Every wait of a load is moved past its 10 s by the fake clock.
  QTimer clock;
  QObject::connect(&clock, &QTimer::timeout, [this] { ide->advance(10000); });
  // Repeats, unlike a single shot: if a layout did ask again, that wait would end too and the
  // count would show it, rather than the test hanging.
  clock.start(5);
  tree->expand(unit);
  QTest::qWait(30);
  EXPECT_EQ(docs->Requests("/s/V.pas"), 1) << "one expand, one request";
  EXPECT_FALSE(tree->isExpanded(unit)) << "the unit folds back";
  EXPECT_TRUE(tree->model()->hasChildren(unit)) << "and still offers to expand";
  // Layouts caused by other items do not ask again.
  tree->expand(Index({0, 0}));
  tree->expand(Index({1}));
  // Forces a full layout on top of those the two expands cause.
  tree->doItemsLayout();
  QTest::qWait(30);
  EXPECT_EQ(docs->Requests("/s/V.pas"), 1);

  // Stopped before the answer is set, so that the next load cannot be timed out by the clock
  // moving under it.
  clock.stop();
  docs->stalled.clear();
  docs->answers[FilePathToUri("/s/V.pas")] = {Symbol("TBaz", TSymbolKind::skClass)};
  tree->expand(unit);
  QTest::qWait(10);
  EXPECT_EQ(docs->Requests("/s/V.pas"), 2);
  EXPECT_TRUE(tree->isExpanded(unit));
  ASSERT_EQ(tree->model()->rowCount(unit), 1);
  EXPECT_EQ(Text(Index({0, 1, 0})), "TBaz");
}

// The branch of an item with children is drawn with the list's "Collapsed" and "Expanded"
// pictures (the light triangles are #828790), not with the style's own.
TEST_F(StructureViewTest, BranchesShowTheCollapsedAndExpandedImages) {
  view.resize(300, 200);
  view.Initialize(provider, Images());
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  TTreeView *tree = view.tvStructure();
  // The points of the row's branch area in the triangles' colour.
  auto triangle_pixels = [&](const QModelIndex &index) {
    // The points are taken from a real rendering and matched by exact colour, so blended edge
    // pixels do not count.
    QImage shot = tree->viewport()->grab().toImage();
    QRect row = tree->visualRect(index);
    std::vector<std::pair<int, int>> points;
    // The item's rectangle starts after its indentation; what lies left of it is the branch area.
    for (int x = 0; x < row.left(); ++x)
      for (int y = row.top(); y <= row.bottom(); ++y)
        if (shot.pixelColor(x, y) == QColor(0x82, 0x87, 0x90))
          points.emplace_back(x, y - row.top());
    return points;
  };
  QModelIndex app = Index({0});
  auto collapsed = triangle_pixels(app);
  EXPECT_GT(collapsed.size(), 4u);
  tree->expand(app);
  QTest::qWait(10);
  auto expanded = triangle_pixels(app);
  EXPECT_GT(expanded.size(), 4u);
  // Compares positions, not just counts, so two triangles of equal size still differ.
  EXPECT_NE(collapsed, expanded) << "the open picture differs from the closed one";
  // Null icons hand the drawing back to the style.
  tree->SetBranchIcons(QIcon(), QIcon());
  QTest::qWait(10);
  EXPECT_TRUE(triangle_pixels(app).empty()) << "the style's own branch";
}

TEST_F(StructureViewTest, AnImageListProviderWithoutAListFailsTheAssertion) {
  // The provider itself is not null; the list inside it is.
  auto none = std::make_shared<TImageListProvider>(nullptr);
  try {
    view.Initialize(provider, none);
    ADD_FAILURE() << "no assertion";
  } catch (const corvane::EAssertionFailed &e) {
    EXPECT_STREQ(e.what(), "Assertion failure");
  }
  // The check comes before a controller is made, so the view is left without one instead of half
  // set up.
  EXPECT_EQ(view.TreeController(), nullptr);
}

TEST_F(StructureViewTest, TypingSearchesCaptionsWithinHalfASecond) {
  view.Initialize(provider, Images());
  view.tvStructure()->expand(Index({1}));
  // Ten captions start with "core15" when case is ignored, Core150 to Core159; the first of them
  // wins.
  QTest::keyClicks(view.tvStructure(), "core15");
  EXPECT_EQ(Text(view.tvStructure()->currentIndex()), "Core150");
  // Waits past the search interval. Were the letters still joined, the next key would look for
  // "core15a", which matches nothing.
  QTest::qWait(kIncrementalSearchMs + 150);
  QTest::keyClicks(view.tvStructure(), "a");
  EXPECT_EQ(Text(view.tvStructure()->currentIndex()), "App.exe") << "a new search after 500 ms";
}

TEST_F(StructureViewTest, RevealingTheActiveFileFocusesItsUnitCentred) {
  // 200 pixels high, too low for 60 units, so centring has to scroll.
  view.resize(300, 200);
  view.Initialize(provider, Images());
  std::vector<std::string> heard;
  view.TreeController()->OnSelectionChanged([&](TTreeControllerBase &) {
    auto selection = view.TreeController()->Selection();
    // "-" stands for no selection or a null entry. The cast holds because this test reveals units.
    heard.push_back(
        selection.empty() || !selection[0] ? "-" : static_cast<TFileNode *>(selection[0])->Name);
  });
  view.show();
  view.RevealActiveFile({"/G/CORE.dproj", "/s/Core130.pas"});
  QModelIndex current = view.tvStructure()->currentIndex();
  EXPECT_EQ(Text(current), "Core130");
  EXPECT_EQ(heard, (std::vector<std::string>{"Core130"}));
  EXPECT_TRUE(view.tvStructure()->isExpanded(current.parent()));
  QRect shown = view.tvStructure()->visualRect(current);
  int middle = view.tvStructure()->viewport()->height() / 2;
  // Scrolling need not hit the exact middle; less than one row's height away is accepted.
  EXPECT_LT(std::abs(shown.center().y() - middle), shown.height()) << "centred";
  view.RevealActiveFile({"/g/Other.dproj", "/s/U.pas"});
  EXPECT_EQ(heard.size(), 1u) << "a project outside the group changes nothing";
}

TEST_F(StructureViewTest, MovingFromAnItemToEmptySpaceTakesTheTooltipAway) {
  view.resize(300, 300);
  view.Initialize(provider, Images());
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QWidget *viewport = view.tvStructure()->viewport();
  QRect item = view.tvStructure()->visualRect(Index({0}));
  QPoint over_item = item.center();
  // Five pixels above the bottom edge; with two top rows in 300 pixels nothing lies there, which
  // the next assertion makes sure of.
  QPoint empty(item.center().x(), viewport->height() - 5);
  ASSERT_FALSE(view.tvStructure()->indexAt(empty).isValid());
  auto move = [&](QPoint at) {
    // Delivered to the viewport directly, so the result does not depend on where the real pointer
    // is.
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(viewport->mapToGlobal(at)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  };
  // Put up by hand to skip the hover delay.
  QToolTip::showText(viewport->mapToGlobal(over_item), "/g/App.dproj", viewport);
  ASSERT_TRUE(QToolTip::isVisible());
  move(over_item);
  QTest::qWait(400); // a tooltip being hidden goes within 300 ms
  EXPECT_TRUE(QToolTip::isVisible()) << "still over the item";
  move(empty);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

TEST_F(StructureViewTest, AMenuItemOfTheAttachedPathRevealsItsNode) {
  view.Initialize(provider, Images());
  TfrmNavigationPath path;
  view.AttachNavigationPath(&path);
  EXPECT_EQ(view.NavigationPath(), &path);
  // Attaching fills the path's callback; calling it below stands for a click in the path's menu.
  ASSERT_TRUE(path.OnMenuItemClick);
  auto *app = static_cast<TProjectNode *>(provider->GetChild(nullptr, 0));
  path.OnMenuItemClick(app->FindFileByName("V"));
  // value(0) gives an invalid index if nothing is selected, so a failure shows as an empty
  // caption, not a crash.
  QModelIndex selected = view.tvStructure()->selectionModel()->selectedRows().value(0);
  EXPECT_EQ(Text(selected), "V");
  EXPECT_TRUE(view.tvStructure()->isExpanded(selected.parent()));
  EXPECT_EQ(docs->Requests("/s/V.pas"), 0);
  // path is a local and is destroyed before the view, a fixture member, so the view must let go of
  // it here.
  view.AttachNavigationPath(nullptr);
  EXPECT_EQ(view.NavigationPath(), nullptr);
}

// Qt's warnings while a test runs (a model signal out of order, say).
class QtWarnings {
public:
  // The handler is process-wide. The previous one is kept so the destructor can put it back, even
  // when an assertion leaves the test early.
  QtWarnings() { previous_ = qInstallMessageHandler(&QtWarnings::Handle); }
  ~QtWarnings() { qInstallMessageHandler(previous_); }
  // Static because Qt takes a plain function without an object. The list outlives the guard, so
  // clear it before use.
  static std::vector<std::string> &Heard() {
    static std::vector<std::string> heard;
    return heard;
  }

private:
  static void Handle(QtMsgType type, const QMessageLogContext &, const QString &text) {
    // Debug and info messages are dropped; warnings and graver ones are kept and not passed on to
    // the previous handler.
    if (type != QtDebugMsg && type != QtInfoMsg)
      Heard().push_back(text.toStdString());
  }
  QtMessageHandler previous_;
};

TEST_F(StructureViewTest, ASecondInitializeShowsTheNewTreeAndSelectsInIt) {
  view.Initialize(provider, Images());
  view.show();
  auto *old_app = static_cast<TProjectNode *>(provider->GetChild(nullptr, 0));
  // Leaves a selection, a current item and loaded rows in the old tree, so that remains of them
  // would show after the second Initialize().
  view.TreeController()->Reveal(old_app->FindFileByName("U"), roSelect | roFocus);
  view.tvStructure()->expand(Index({0, 0}));
  ASSERT_EQ(Text(view.tvStructure()->currentIndex()), "U");

  QtWarnings warnings;
  QtWarnings::Heard().clear();
  // A new provider makes its own nodes, so a node from old_app is not part of the new tree.
  auto again = std::make_shared<TStructureTreeDataProvider>(docs, ide.get());
  view.Initialize(again, Images());
  std::vector<std::string> heard;
  // Registered after the second Initialize(), on the controller the view has from then on.
  view.TreeController()->OnSelectionChanged([&](TTreeControllerBase &) {
    auto selection = view.TreeController()->Selection();
    heard.push_back(
        selection.empty() || !selection[0] ? "-" : static_cast<TFileNode *>(selection[0])->Name);
  });
  QAbstractItemModel *model = view.tvStructure()->model();
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(Text(Index({0})), "App.exe");
  EXPECT_EQ(model->rowCount(Index({0})), 0) << "the new tree is made lazily again";
  EXPECT_TRUE(view.tvStructure()->selectionModel()->selectedRows().empty());

  auto *app = static_cast<TProjectNode *>(again->GetChild(nullptr, 0));
  view.TreeController()->Reveal(app->FindFileByName("V"), roSelect | roFocus);
  QModelIndex selected = view.tvStructure()->selectionModel()->selectedRows().value(0);
  EXPECT_EQ(Text(selected), "V");
  EXPECT_EQ(Text(view.tvStructure()->currentIndex()), "V");
  // Compares node addresses, so a V of the old provider would fail although its caption is the
  // same.
  EXPECT_EQ(view.TreeController()->Selection(),
            (std::vector<TStructureNode *>{app->FindFileByName("V")}));
  EXPECT_EQ(heard, (std::vector<std::string>{"V"}));
  // front() is evaluated only when the expectation fails, which means the list is not empty.
  EXPECT_TRUE(QtWarnings::Heard().empty()) << QtWarnings::Heard().front();
}

// ---- The hyperlink dialog ----

class HyperlinkFormTest : public StructureViewTest {
protected:
  // The dialog gets its own tree over the same provider; the inherited view stays uninitialised
  // and serves as the bare one to compare with.
  HyperlinkFormTest() {
    dialog.StructureView()->Initialize(provider, Images());
    dialog.FollowStructureSelection();
  }
  // Selects as well as focuses: the dialog reads the selection, and focus alone would clear the
  // reference.
  void Focus(TStructureNode *node) {
    dialog.StructureView()->TreeController()->Reveal(node, roSelect | roFocus);
  }
  TProjectNode *Project(int i) {
    return static_cast<TProjectNode *>(provider->GetChild(nullptr, i));
  }
  TfrmHyperlink dialog;
};

TEST_F(HyperlinkFormTest, TheDialogIsLaidOutAsDesigned) {
  EXPECT_EQ(dialog.windowTitle(), "Hyperlink");
  EXPECT_EQ(dialog.size(), QSize(617, 465));
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(dialog.btnReference->text(), "Reference");
  EXPECT_EQ(dialog.btnLangword->text(), "Langword");
  EXPECT_EQ(dialog.btnURI->text(), "URI");
  EXPECT_EQ(dialog.tsMember->windowTitle(), "Member");
  EXPECT_EQ(dialog.tsLangword->windowTitle(), "Langword");
  EXPECT_EQ(dialog.tsURI->windowTitle(), "URI");
  QStringList words;
  for (int i = 0; i < dialog.lstLangWords->count(); ++i)
    words << dialog.lstLangWords->item(i)->text();
  EXPECT_EQ(words, (QStringList{"nil", "sealed", "static", "abstract", "virtual"}));
  EXPECT_EQ(dialog.lstLangWords->font().family(), "Tahoma");
  EXPECT_EQ(dialog.LinkKind(), TLinkKind::Reference);
  EXPECT_TRUE(dialog.btnReference->isChecked());
  EXPECT_FALSE(dialog.btnOK->isEnabled());
  // The dialog is not shown here, so isVisible() would be false for its children regardless;
  // isVisibleTo() tells whether the path would appear with it.
  EXPECT_FALSE(dialog.NavigationPath()->isVisibleTo(&dialog));
  // The dialog's tree scrolls vertically with a bar; a bare structure view has none.
  TTreeView *tree = dialog.StructureView()->tvStructure();
  EXPECT_EQ(tree->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(tree->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_NE(tree->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(view.tvStructure()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(view.tvStructure()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(view.tvStructure()->frameShape(), QFrame::NoFrame);
}

TEST_F(HyperlinkFormTest, OkFollowsTheCurrentKindsFieldOnTypingAndSelectingOnly) {
  // The rows run in order on one dialog, and each starts from what the earlier ones left: the "X"
  // typed in the first is what the second clears.
  struct Case {
    int kind;
    std::function<void()> act;
    bool ok;
  } cases[] = {
      {0, [&] { QTest::keyClicks(dialog.edtReference, "X"); }, true},
      {0, [&] { dialog.edtReference->clear(); }, false},
      {1, [&] { dialog.lstLangWords->setCurrentRow(2); }, true},
      {1, [&] { dialog.lstLangWords->clearSelection(); }, false},
      {2, [&] { QTest::keyClicks(dialog.edtUri, "https://example.org"); }, true},
      {0, [&] { dialog.SetReference("Spring.TNullable"); }, true},
      {2, [&] { dialog.edtUri->clear(); }, false},
      {1, [&] { dialog.SelectLangword("virtual"); }, true},
      {1, [&] { dialog.SelectLangword("override"); }, false},
  };
  for (const Case &c : cases) {
    // The kind comes first, because OK is decided by the field of the kind in force when the
    // change happens.
    dialog.SetLinkKind(c.kind);
    c.act();
    EXPECT_EQ(dialog.btnOK->isEnabled(), c.ok) << c.kind;
  }
  // A kind switch alone keeps what the last change decided.
  dialog.SetLinkKind(0);
  dialog.SetReference("");
  EXPECT_FALSE(dialog.btnOK->isEnabled());
  dialog.SetLinkKind(2);
  // The address enables OK while URI is the kind. Going back to Reference, whose field is empty,
  // leaves it enabled.
  dialog.SetAddress("x");
  dialog.SetLinkKind(0);
  EXPECT_TRUE(dialog.btnOK->isEnabled()) << "not re-evaluated by the switch";
  // A number outside the three kinds is ignored and the current kind stays.
  dialog.SetLinkKind(9);
  EXPECT_EQ(dialog.LinkKind(), TLinkKind::Reference);
}

TEST_F(HyperlinkFormTest, TheTargetIsTheCurrentKindsValue) {
  // All three fields are filled, so Target() has to pick by kind and not by whichever is set.
  dialog.SetReference("Spring.TNullable");
  dialog.SetAddress("https://example.org");
  dialog.SelectLangword("static");
  struct Case {
    int kind;
    TLinkKind link;
    QString target;
  } cases[] = {{0, TLinkKind::Reference, "Spring.TNullable"},
               {1, TLinkKind::Langword, "static"},
               {2, TLinkKind::Uri, "https://example.org"}};
  for (const Case &c : cases) {
    dialog.SetLinkKind(c.kind);
    EXPECT_EQ(dialog.LinkKind(), c.link);
    EXPECT_EQ(dialog.Target(), c.target);
  }
  // An unknown word deselects "static" instead of keeping it, so the target becomes empty.
  dialog.SelectLangword("nothing");
  dialog.SetLinkKind(1);
  EXPECT_EQ(dialog.Target(), "");
}

TEST_F(HyperlinkFormTest, TheStructureSelectionFillsOrClearsTheReference) {
  TFileNode *unit = Project(0)->FindFileByName("U");
  // Loads the unit; before that Bar has no node to find.
  provider->GetChildCount(unit);
  Focus(unit->FindNodeById("U.Bar"));
  EXPECT_EQ(dialog.Reference(), "U.TFoo.Bar");
  EXPECT_TRUE(dialog.btnOK->isEnabled());
  // A unit's reference is its name; a project has none.
  Focus(unit);
  EXPECT_EQ(dialog.Reference(), "U");
  Focus(Project(0));
  EXPECT_EQ(dialog.Reference(), "");
  EXPECT_FALSE(dialog.btnOK->isEnabled());
}

// A click makes the item current before Qt selects it: the reference must follow the item
// clicked, not the one selected before.
TEST_F(HyperlinkFormTest, ClickingItemsOneAfterAnotherFillsTheClickedOnesReference) {
  TTreeView *tree = dialog.StructureView()->tvStructure();
  tree->expand(tree->model()->index(0, 0));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto click = [&](std::initializer_list<int> rows) {
    QModelIndex at;
    for (int row : rows)
      at = tree->model()->index(row, 0, at);
    // A mouse click, not Reveal(), so that Qt's own order of current item and selection applies.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualRect(at).center());
  };
  click({0, 0});
  EXPECT_EQ(dialog.Reference(), "U");
  click({0, 1});
  EXPECT_EQ(dialog.Reference(), "V");
  click({1});
  EXPECT_EQ(dialog.Reference(), "");
  EXPECT_FALSE(dialog.btnOK->isEnabled());
  click({0, 0});
  EXPECT_EQ(dialog.Reference(), "U");
  EXPECT_TRUE(dialog.btnOK->isEnabled());
}

TEST_F(HyperlinkFormTest, FocusWithoutSelectionClearsTheReference) {
  TFileNode *unit = Project(0)->FindFileByName("U");
  Focus(unit);
  EXPECT_EQ(dialog.Reference(), "U");
  // Reveal clears U's selection and makes V current without selecting it. Falling back on the
  // current item would give "V" here.
  dialog.StructureView()->TreeController()->Reveal(Project(0)->FindFileByName("V"), roFocus);
  EXPECT_EQ(dialog.Reference(), "") << "the first selected node decides: none is selected";
}

TEST_F(HyperlinkFormTest, TabLeavesTheReferenceForTheTreeAndEnterClicksOk) {
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  EXPECT_EQ(QApplication::focusWidget(), dialog.StructureView()->tvStructure())
      << "the tree is the active control on activation";
  dialog.edtReference->setFocus();
  QTest::keyClick(dialog.edtReference, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), dialog.StructureView()->tvStructure());
  dialog.edtReference->setFocus();
  QTest::keyClick(dialog.edtReference, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_NE(QApplication::focusWidget(), dialog.StructureView()->tvStructure());
  EXPECT_NE(QApplication::focusWidget(), dialog.edtReference) << "Shift+Tab moves back as usual";

  QTest::keyClick(dialog.StructureView()->tvStructure(), Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible()) << "OK is disabled";
  // Enables OK, so that the next key press is refused for its modifier and not for a disabled
  // button.
  dialog.SetReference("U.TFoo");
  QTest::keyClick(dialog.StructureView()->tvStructure(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(dialog.isVisible()) << "Ctrl+Enter is not OK";
  QTest::keyClick(dialog.edtReference, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The editor fills the reference before the dialog opens; the tree taking the focus on
// activation (where Qt makes its first item current) must not clear it.
TEST_F(HyperlinkFormTest, OpeningWithAReferenceKeepsIt) {
  dialog.SetReference("Spring.TNullable");
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  ASSERT_EQ(QApplication::focusWidget(), dialog.StructureView()->tvStructure());
  EXPECT_EQ(dialog.Reference(), "Spring.TNullable");
  EXPECT_TRUE(dialog.btnOK->isEnabled());
  // Qt has made an item current by now, but that must not count as a choice, or the reference
  // would be overwritten.
  EXPECT_TRUE(dialog.StructureView()->TreeController()->Selection().empty());
  // The user's own moves still count.
  QTest::keyClick(dialog.StructureView()->tvStructure(), Qt::Key_Down);
  EXPECT_FALSE(dialog.StructureView()->TreeController()->Selection().empty());
}

TEST_F(HyperlinkFormTest, EnterIsOkWhereverTheFocusIs) {
  struct Case {
    const char *where;
    std::function<QWidget *()> widget;
    int kind;
  } cases[] = {
      {"display name", [&] { return dialog.edtDisplayName; }, 0},
      {"Cancel", [&] { return dialog.btnCancel; }, 0},
      {"kind button", [&] { return dialog.btnURI; }, 2},
      {"keyword list", [&] { return dialog.lstLangWords; }, 1},
  };
  for (const Case &c : cases) {
    // Filled again for each row, so OK is enabled whichever kind the row picks.
    dialog.SetReference("U.TFoo");
    dialog.SetAddress("https://example.org");
    dialog.SelectLangword("nil");
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.SetLinkKind(c.kind);
    // In a QDialog a focused push button normally takes Enter for itself; with the focus on Cancel
    // that would reject the dialog.
    c.widget()->setFocus();
    QTest::keyClick(c.widget(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible()) << c.where;
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.where;
    // Without this a later row could pass on the Accepted left by the one before.
    dialog.setResult(QDialog::Rejected);
  }
}

TEST_F(HyperlinkFormTest, TheWheelScrollsTheTreeUnderThePointerNotTheFocusedField) {
  TTreeView *tree = dialog.StructureView()->tvStructure();
  // Core's 60 units make the tree overflow, otherwise the bar has nothing to scroll.
  tree->expand(tree->model()->index(1, 0));
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  dialog.edtReference->setFocus();
  ASSERT_EQ(tree->verticalScrollBar()->value(), 0);
  QPoint at = tree->viewport()->mapTo(&dialog, tree->viewport()->rect().center());
  // -120 is one notch of a standard wheel towards the user, which scrolls down; the pixel delta is
  // left empty.
  QWheelEvent wheel(at, dialog.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // Sent to the window, not to the tree, so that Qt itself picks the receiver from the pointer's
  // position.
  QApplication::sendEvent(dialog.windowHandle(), &wheel);
  EXPECT_GT(tree->verticalScrollBar()->value(), 0);
  EXPECT_EQ(QApplication::focusWidget(), dialog.edtReference);
}

TEST_F(HyperlinkFormTest, WithoutTheOtherKindsOnlyTheReferenceButtonRemains) {
  dialog.HideLangwordKind();
  dialog.HideUriKind();
  dialog.HideDisplayName();
  // isVisible() is false for children of a hidden dialog, so the checks need it shown.
  dialog.show();
  EXPECT_TRUE(dialog.btnReference->isVisible());
  EXPECT_FALSE(dialog.btnLangword->isVisible());
  EXPECT_FALSE(dialog.btnURI->isVisible());
  EXPECT_FALSE(dialog.pnlDisplayName->isVisible());
}

} // namespace
} // namespace quillstone::testing
