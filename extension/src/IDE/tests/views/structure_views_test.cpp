// The structure view, its lazy tree and the hyperlink dialog over the fake IDE and a fake
// documentation provider, offscreen.
#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWindow>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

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
    foo.Children[0].Cref = "U.TFoo.Bar";
    docs->answers[FilePathToUri("/s/U.pas")] = {foo};
    provider = std::make_shared<TStructureTreeDataProvider>(docs, ide.get());
  }
  ~StructureViewTest() override { provider.reset(); }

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
  EXPECT_EQ(model->rowCount(app), 0);
  EXPECT_TRUE(model->hasChildren(app));
  EXPECT_TRUE(model->canFetchMore(app));

  view.tvStructure()->expand(app);
  ASSERT_EQ(model->rowCount(app), 2);
  QModelIndex unit = Index({0, 0});
  EXPECT_EQ(Text(unit), "U");
  EXPECT_EQ(Text(unit, Qt::ToolTipRole), "/s/U.pas");
  EXPECT_EQ(docs->Requests("/s/U.pas"), 0) << "showing a unit does not load it";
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
  docs->stalled.insert(FilePathToUri("/s/V.pas"));
  view.Initialize(provider, Images());
  view.tvStructure()->expand(Index({0}));
  QModelIndex unit = Index({0, 1});
  // The host loop runs while the load waits: the timer moves the fake clock past 10 s.
  QTimer clock;
  clock.setSingleShot(true);
  QObject::connect(&clock, &QTimer::timeout, [this] { ide->advance(10000); });
  clock.start(20);
  view.tvStructure()->expand(unit);
  QAbstractItemModel *model = view.tvStructure()->model();
  EXPECT_EQ(model->rowCount(unit), 0);
  EXPECT_TRUE(model->canFetchMore(unit));
  EXPECT_EQ(docs->Requests("/s/V.pas"), 1);

  docs->stalled.clear();
  docs->answers[FilePathToUri("/s/V.pas")] = {Symbol("TBaz", TSymbolKind::skClass)};
  view.tvStructure()->collapse(unit);
  view.tvStructure()->expand(unit);
  EXPECT_EQ(docs->Requests("/s/V.pas"), 2);
  ASSERT_EQ(model->rowCount(unit), 1);
  EXPECT_EQ(Text(Index({0, 1, 0})), "TBaz");
}

TEST_F(StructureViewTest, AnImageListProviderWithoutAListFailsTheAssertion) {
  auto none = std::make_shared<TImageListProvider>(nullptr);
  try {
    view.Initialize(provider, none);
    ADD_FAILURE() << "no assertion";
  } catch (const corvane::EAssertionFailed &e) {
    EXPECT_STREQ(e.what(), "Assertion failure");
  }
  EXPECT_EQ(view.TreeController(), nullptr);
}

TEST_F(StructureViewTest, TypingSearchesCaptionsWithinHalfASecond) {
  view.Initialize(provider, Images());
  view.tvStructure()->expand(Index({1}));
  QTest::keyClicks(view.tvStructure(), "core15");
  EXPECT_EQ(Text(view.tvStructure()->currentIndex()), "Core150");
  QTest::qWait(kIncrementalSearchMs + 150);
  QTest::keyClicks(view.tvStructure(), "a");
  EXPECT_EQ(Text(view.tvStructure()->currentIndex()), "App.exe") << "a new search after 500 ms";
}

TEST_F(StructureViewTest, RevealingTheActiveFileFocusesItsUnitCentred) {
  view.resize(300, 200);
  view.Initialize(provider, Images());
  std::vector<std::string> heard;
  view.TreeController()->OnSelectionChanged([&](TTreeControllerBase &) {
    auto selection = view.TreeController()->Selection();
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
  EXPECT_LT(std::abs(shown.center().y() - middle), shown.height()) << "centred";
  view.RevealActiveFile({"/g/Other.dproj", "/s/U.pas"});
  EXPECT_EQ(heard.size(), 1u) << "a project outside the group changes nothing";
}

// ---- The hyperlink dialog ----

class HyperlinkFormTest : public StructureViewTest {
protected:
  HyperlinkFormTest() {
    dialog.StructureView()->Initialize(provider, Images());
    dialog.FollowStructureSelection();
  }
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
  EXPECT_FALSE(dialog.NavigationPath()->isVisibleTo(&dialog));
}

TEST_F(HyperlinkFormTest, OkFollowsTheCurrentKindsFieldOnTypingAndSelectingOnly) {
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
    dialog.SetLinkKind(c.kind);
    c.act();
    EXPECT_EQ(dialog.btnOK->isEnabled(), c.ok) << c.kind;
  }
  // A kind switch alone keeps what the last change decided.
  dialog.SetLinkKind(0);
  dialog.SetReference("");
  EXPECT_FALSE(dialog.btnOK->isEnabled());
  dialog.SetLinkKind(2);
  dialog.SetAddress("x");
  dialog.SetLinkKind(0);
  EXPECT_TRUE(dialog.btnOK->isEnabled()) << "not re-evaluated by the switch";
  dialog.SetLinkKind(9);
  EXPECT_EQ(dialog.LinkKind(), TLinkKind::Reference);
}

TEST_F(HyperlinkFormTest, TheTargetIsTheCurrentKindsValue) {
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
  dialog.SelectLangword("nothing");
  dialog.SetLinkKind(1);
  EXPECT_EQ(dialog.Target(), "");
}

TEST_F(HyperlinkFormTest, TheStructureSelectionFillsOrClearsTheReference) {
  TFileNode *unit = Project(0)->FindFileByName("U");
  provider->GetChildCount(unit);
  Focus(unit->FindNodeById("U.Bar"));
  EXPECT_EQ(dialog.Reference(), "U.TFoo.Bar");
  EXPECT_TRUE(dialog.btnOK->isEnabled());
  Focus(unit);
  EXPECT_EQ(dialog.Reference(), "U");
  Focus(Project(0));
  EXPECT_EQ(dialog.Reference(), "");
  EXPECT_FALSE(dialog.btnOK->isEnabled());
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
  dialog.SetReference("U.TFoo");
  QTest::keyClick(dialog.StructureView()->tvStructure(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(dialog.isVisible()) << "Ctrl+Enter is not OK";
  QTest::keyClick(dialog.edtReference, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(HyperlinkFormTest, TheWheelScrollsTheTreeUnderThePointerNotTheFocusedField) {
  TTreeView *tree = dialog.StructureView()->tvStructure();
  tree->expand(tree->model()->index(1, 0));
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  dialog.edtReference->setFocus();
  ASSERT_EQ(tree->verticalScrollBar()->value(), 0);
  QPoint at = tree->viewport()->mapTo(&dialog, tree->viewport()->rect().center());
  QWheelEvent wheel(at, dialog.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(dialog.windowHandle(), &wheel);
  EXPECT_GT(tree->verticalScrollBar()->value(), 0);
  EXPECT_EQ(QApplication::focusWidget(), dialog.edtReference);
}

TEST_F(HyperlinkFormTest, WithoutTheOtherKindsOnlyTheReferenceButtonRemains) {
  dialog.HideLangwordKind();
  dialog.HideUriKind();
  dialog.HideDisplayName();
  dialog.show();
  EXPECT_TRUE(dialog.btnReference->isVisible());
  EXPECT_FALSE(dialog.btnLangword->isVisible());
  EXPECT_FALSE(dialog.btnURI->isVisible());
  EXPECT_FALSE(dialog.pnlDisplayName->isVisible());
}

} // namespace
} // namespace quillstone::testing
