// The page presenter: which element is shown, loading its page, saving edits into the
// right element's comment as one undo step, and the waits and guards around a save.
#include <gtest/gtest.h>

#include "corvane/threading/main_thread.h"
#include "page_fixture.h"

namespace quillstone::editor::testing {
namespace {

TEST_F(PageFixture, SettingAnElementLoadsItOnceAndAddsItToTheHistoryOnce) {
  struct Case {
    const char *what;
    TDocElementInfo next;
    bool reloads;
  } cases[] = {
      {"same element, version", Element("T:Unit1.TFoo"), false},
      {"changed version", Element("T:Unit1.TFoo", 8), true},
      {"no version", Element("T:Unit1.TFoo", std::nullopt), true},
      {"another element", Element("T:Unit1.TBar"), true},
      {"another document", Element("T:Unit1.TFoo", 7, "/p/Unit2.pas"), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    provider->loads.clear();
    presenter =
        std::make_unique<TDocEditorPresenter>(QS_CONFIGURATIONS_XML, (dir / "Start.html").string());
    presenter->SetView(&view, &page);
    presenter->SetDocProvider(provider);
    presenter->SetActiveElement(Element("T:Unit1.TFoo"));
    presenter->SetActiveElement(c.next);
    EXPECT_EQ(provider->loads.size(), c.reloads ? 2u : 1u);
    bool new_place = c.next.ElementId != "T:Unit1.TFoo" ||
                     c.next.TextDocument.Uri != Element("T:Unit1.TFoo").TextDocument.Uri;
    EXPECT_EQ(presenter->History().Items().size(), new_place ? 2u : 1u);
    ASSERT_TRUE(WaitNavigations(page.navigations.size() + 1)); // only the latest load shows
    page.complete_document();
  }
}

TEST_F(PageFixture, LoadParametersFollowModeAndLayout) {
  struct Case {
    TDocEditorMode mode;
    TDocEditorLayout layout;
    const char *mode_name, *layout_name;
  } cases[] = {{TDocEditorMode::Preview, TDocEditorLayout::Compact, "preview", "compact"},
               {TDocEditorMode::Design, TDocEditorLayout::Normal, "design", "normal"}};
  int n = 0;
  for (const Case &c : cases) {
    presenter->SetLayout(c.layout);
    presenter->SetMode(c.mode);
    presenter->SetActiveElement(Element("T:Unit1.T" + std::to_string(n++)));
    ASSERT_TRUE(WaitNavigations(static_cast<size_t>(n)));
    const auto &load = provider->loads.back();
    EXPECT_EQ(load.Mode, c.mode_name);
    EXPECT_EQ(load.Layout, c.layout_name);
    EXPECT_EQ(load.ContentEditable, c.mode == TDocEditorMode::Design);
    EXPECT_EQ(load.OutputPath, (dir / "Start.html").string());
    EXPECT_TRUE(std::filesystem::path(load.OutputPath).is_absolute());
    EXPECT_EQ(load.TextDocument.Uri, "file:///p/Unit1.pas");
    // The page file as a file URI: three slashes before a POSIX path, not four.
    EXPECT_EQ(page.navigations.back(), language_server_protocol::FilePathToUri(load.OutputPath));
    EXPECT_EQ(page.navigations.back().rfind("file:///", 0), 0u);
    EXPECT_EQ(page.navigations.back().find("file:////"), std::string::npos);
    page.complete_document();
  }
  presenter->SetActiveElement(std::nullopt);
  EXPECT_EQ(page.navigations.back(), "about:blank");
  EXPECT_EQ(provider->loads.size(), 3u); // the mode change reloaded the shown element
}

TEST_F(PageFixture, TheInspectorsFirstPageOpensInDesignAndFocusesTheSummaryOnceLoaded) {
  presenter->SetSwitchToDesignOnReload(true);
  presenter->SetActiveElement(Element("T:Unit1.TFoo"));
  EXPECT_TRUE(presenter->IsDesignMode());
  EXPECT_EQ(view.refreshes, 1);
  ASSERT_TRUE(WaitNavigations(1));
  EXPECT_TRUE(provider->loads[0].ContentEditable);
  EXPECT_TRUE(page.scripts.empty());
  page.complete_document();
  ASSERT_EQ(page.scripts.size(), 1u);
  EXPECT_NE(page.scripts[0].find("summaryContent"), std::string::npos);
  EXPECT_TRUE(page.has_focus());
  // Only the first reload switches.
  presenter->SetMode(TDocEditorMode::Preview);
  presenter->SetActiveElement(Element("T:Unit1.TBar"));
  EXPECT_FALSE(presenter->IsDesignMode());
}

TEST_F(PageFixture, SetModeWithTheCurrentModeDoesNothing) {
  presenter->SetActiveElement(Element("T:Unit1.TFoo"));
  presenter->SetMode(TDocEditorMode::Preview);
  EXPECT_EQ(provider->loads.size(), 1u);
  EXPECT_EQ(view.refreshes, 0);
  presenter->ToggleMode();
  EXPECT_EQ(provider->loads.size(), 2u);
  EXPECT_EQ(view.refreshes, 1);
}

TEST_F(PageFixture, ALoadFailureIsWrittenAsTheEscapedPageAndSavingStaysOff) {
  ShowInDesign(Element("T:Unit1.TFoo"));
  TGate<bool> gate;
  provider->load_answers.push_back(gate.Future());
  presenter->SetActiveElement(Element("T:Unit1.TBar"));
  gate.Fail("No active project <a & b>.");
  ASSERT_TRUE(WaitNavigations(3));
  EXPECT_TRUE(presenter->ErrorPageShown());
  EXPECT_EQ(ReadFile(dir / "Start.html"), "\xEF\xBB\xBFNo active project &lt;a &amp; b&gt;.");
  page.complete_document();
  presenter->MarkAsModified();
  presenter->Save(true);
  EXPECT_TRUE(provider->saves.empty());
}

TEST_F(PageFixture, OnlyTheLatestLoadNavigatesOrWritesAnErrorPage) {
  TGate<bool> first;
  provider->load_answers.push_back(first.Future());
  presenter->SetActiveElement(Element("T:Unit1.TFoo"));
  presenter->SetActiveElement(Element("T:Unit1.TBar"));
  ASSERT_TRUE(WaitNavigations(1));
  first.Fail("stale failure");
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  ide.queued_main_thread().wait_until([] { return false; }, 200);
  (void)until;
  EXPECT_EQ(page.navigations.size(), 1u);
  EXPECT_FALSE(presenter->ErrorPageShown());
  EXPECT_FALSE(std::filesystem::exists(dir / "Start.html"));
}

TEST_F(PageFixture, MarkAsModifiedSavesTheWholePageAfterTheRestAsOneUndoStep) {
  auto *buffer = ide.open_file("/p/Unit1.pas", "unit Unit1;\n/// old\ntype\n");
  ShowInDesign(Element("T:Unit1.TFoo"));
  TWorkspaceEdit edit;
  edit.DocumentChanges.push_back(
      {language_server_protocol::TVersionedTextDocumentIdentifier::Create("file:///p/Unit1.pas", 7),
       {{language_server_protocol::TRange::Create(2, 0, 2, 7), "/// <summary>new</summary>"}}});
  provider->save_answers.push_back(Ready(edit));
  presenter->MarkAsModified();
  ide.advance(399);
  EXPECT_TRUE(provider->saves.empty());
  presenter->MarkAsModified(); // restarts the rest
  ide.advance(399);
  EXPECT_TRUE(provider->saves.empty());
  ide.advance(1);
  ASSERT_EQ(provider->saves.size(), 1u);
  const auto &save = provider->saves[0];
  EXPECT_EQ(save.ElementId, "T:Unit1.TFoo");
  EXPECT_EQ(save.Html, page_html);
  EXPECT_FALSE(save.IsSummary);
  EXPECT_EQ(save.Format.MaxWidth, 80);
  EXPECT_EQ(save.TextDocument.Version, 7);
  EXPECT_EQ(buffer->text(), "unit Unit1;\n/// <summary>new</summary>\ntype\n");
  EXPECT_EQ(buffer->undo_count(), 1u);
  EXPECT_FALSE(presenter->IsModified());
}

TEST_F(PageFixture, NothingIsSavedOutsideDesignMode) {
  presenter->SetActiveElement(Element("T:Unit1.TFoo"));
  ShowPage(1);
  presenter->MarkAsModified();
  EXPECT_FALSE(presenter->IsModified());
  presenter->Save(true);
  ide.advance(1000);
  EXPECT_TRUE(provider->saves.empty());
}

TEST_F(PageFixture, AForcedSaveWithoutAnElementFails) {
  presenter->SetMode(TDocEditorMode::Design);
  page.complete_document();
  try {
    presenter->Save(true);
    FAIL() << "no error";
  } catch (const EDocSaveError &e) {
    EXPECT_STREQ(e.what(), "ActiveElement is not set.");
  }
}

TEST_F(PageFixture, MemberSummariesAreSavedOneAfterTheOther) {
  ShowInDesign(Element("T:Unit1.TFoo"));
  member_html = {{"M:Unit1.TFoo.A", "<div data-id=\"M:Unit1.TFoo.A\">a</div>"},
                 {"Plain", "<div data-id=\"plain\">p</div>"}};
  presenter->NotifyMemberModified("M:Unit1.TFoo.A");
  presenter->NotifyMemberModified("m:unit1.tfoo.a"); // the same member, another case
  EXPECT_TRUE(provider->saves.empty());
  presenter->NotifyMemberModified("Plain");
  ASSERT_EQ(provider->saves.size(), 1u);
  EXPECT_EQ(provider->saves[0].ElementId, "unit1.tfoo.a"); // as last reported
  EXPECT_TRUE(provider->saves[0].IsSummary);
  EXPECT_EQ(provider->saves[0].Html, "<div data-id=\"M:Unit1.TFoo.A\">a</div>");
  EXPECT_TRUE(presenter->SaveTimerRunning());
  ide.advance(400);
  ASSERT_EQ(provider->saves.size(), 2u);
  EXPECT_EQ(provider->saves[1].ElementId, "Plain"); // no prefix: sent unchanged
  EXPECT_FALSE(presenter->IsModified());
}

TEST_F(PageFixture, PendingEditsAreSavedForTheOldElementBeforeTheNewPageIsRequested) {
  ShowInDesign(Element("T:Unit1.TFoo"));
  presenter->MarkAsModified();
  presenter->SetActiveElement(Element("T:Unit1.TBar"));
  ASSERT_EQ(provider->saves.size(), 1u);
  EXPECT_EQ(provider->saves[0].ElementId, "T:Unit1.TFoo");
  ASSERT_EQ(provider->loads.size(), 2u);
  EXPECT_EQ(provider->loads[1].ElementId, "T:Unit1.TBar");
  WaitNavigations(3);
}

TEST_F(PageFixture, EditsMadeBeforeTheNewPageLoadedAreNeverSavedIntoTheNewElement) {
  ShowInDesign(Element("T:Unit1.TFoo"));
  TGate<bool> gate;
  provider->load_answers.push_back(gate.Future());
  presenter->SetActiveElement(Element("T:Unit1.TBar"));
  // The old page still shows while the server renders the new one.
  presenter->MarkAsModified();
  presenter->Save(true);
  gate.Set(true);
  ShowPage(3);
  presenter->Save(false);
  EXPECT_TRUE(provider->saves.empty());
  // Once the new page shows, its edits go to the new element.
  presenter->MarkAsModified();
  presenter->Save(false);
  ASSERT_EQ(provider->saves.size(), 1u);
  EXPECT_EQ(provider->saves[0].ElementId, "T:Unit1.TBar");
}

TEST_F(PageFixture, CallsDuringASaveWaitRunAfterTheEditIsApplied) {
  auto *buffer = ide.open_file("/p/Unit1.pas", "unit Unit1;\n/// old\n");
  ShowInDesign(Element("T:Unit1.TFoo"));
  TGate<TWorkspaceEdit> gate;
  provider->save_answers.push_back(gate.Future());
  TWorkspaceEdit edit;
  edit.DocumentChanges.push_back(
      {language_server_protocol::TVersionedTextDocumentIdentifier::Create("file:///p/Unit1.pas", 7),
       {{language_server_protocol::TRange::Create(2, 0, 2, 7), "/// new"}}});
  size_t loads_during = 0, saves_during = 0;
  // Posted once the request is out: it arrives while the save waits for the answer.
  std::function<void()> during_wait;
  provider->on_save = [&] { corvane::threading::MainThread().post(during_wait); };
  during_wait = [&] {
    // Arrives while the save waits: an element change, a mode change and a link.
    presenter->MarkAsModified();
    presenter->SetActiveElement(Element("T:Unit1.TBar"));
    presenter->NavigateRequested("T:Unit1.TBaz");
    loads_during = provider->loads.size();
    saves_during = provider->saves.size();
    gate.Set(edit);
  };
  presenter->MarkAsModified();
  presenter->Save(false);
  EXPECT_EQ(loads_during, 1u);
  EXPECT_EQ(saves_during, 1u);
  EXPECT_EQ(buffer->undo_count(), 1u);
  ide.run_pending();
  ASSERT_EQ(provider->loads.size(), 2u);
  EXPECT_EQ(provider->loads[1].ElementId, "T:Unit1.TBar");
  EXPECT_EQ(view.navigations, 1);
  // The edit made during the wait was on the old page: it was saved once, for the old
  // element, by the element change, with the text as the first save left it.
  EXPECT_LE(provider->saves.size(), 2u);
  for (const auto &save : provider->saves)
    EXPECT_EQ(save.ElementId, "T:Unit1.TFoo");
  WaitNavigations(3);
}

TEST_F(PageFixture, ALongSaveShowsProgressAndCancelKeepsTheEdit) {
  ShowInDesign(Element("T:Unit1.TFoo"));
  TGate<TWorkspaceEdit> gate;
  provider->save_answers.push_back(gate.Future());
  int shown = 0;
  presenter->SetOnShowProgress(
      [&](const corvane::threading::ITaskRef &,
          const std::shared_ptr<corvane::threading::ICancellationTokenSource> &s) {
        ++shown;
        s->Cancel(); // the user's Cancel: the request is cancelled
      });
  presenter->MarkAsModified();
  EXPECT_ANY_THROW(presenter->Save(false));
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(provider->save_tokens.size(), 1u);
  EXPECT_TRUE(provider->save_tokens[0].IsCancellationRequested());
  EXPECT_TRUE(presenter->IsModified());
}

TEST_F(PageFixture, GoToDeclarationPrefersTheSelectionRange) {
  struct Case {
    std::optional<language_server_protocol::TRange> selection;
    int line, column;
  } cases[] = {{language_server_protocol::TRange::Create(12, 4, 12, 8), 13, 5},
               {std::nullopt, 11, 3}}; // the location counts from 0, the editor from 1
  for (const Case &c : cases) {
    ide.close_file("/p/Unit1.pas");
    auto *buffer = ide.open_file("/p/Unit1.pas", std::string(40, '\n'));
    presenter->SetActiveElement(Element("T:Unit1.TFoo" + std::to_string(c.line)));
    ASSERT_TRUE(WaitNavigations(page.navigations.size() + 1));
    page.complete_document();
    TSymbolLocation location;
    location.Uri = "file:///p/Unit1.pas";
    location.Range = language_server_protocol::TRange::Create(10, 2, 14, 0);
    location.SelectionRange = c.selection;
    provider->resolve_answers.push_back(Ready(std::optional<TSymbolLocation>(location)));
    presenter->GoToDeclaration();
    auto &control = buffer->view().control();
    EXPECT_TRUE(ide.queued_main_thread().wait_until(
        [&] {
          return control.caret() == fennick::host::CaretPosition{c.line, c.column};
        },
        5000));
  }
}

} // namespace
} // namespace quillstone::editor::testing
