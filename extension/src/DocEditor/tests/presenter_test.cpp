// The page presenter: which element is shown, loading its page, saving edits into the
// right element's comment as one undo step, and the waits and guards around a save.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "corvane/threading/main_thread.h"
#include "page_fixture.h"

namespace quillstone::editor::testing {
namespace {

// Every case starts from TFoo at version 7 in Unit1 and then sets a second element. What forces a
// reload and what counts as a new place in the history differ: version 8 of TFoo loads again but
// leaves one history item, while TFoo in Unit2 gives two loads and two items.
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
    // The provider and the page host are shared by the cases. The loads are cleared to count from
    // zero, while the navigations keep growing and are measured against `shown`.
    provider->loads.clear();
    presenter =
        std::make_unique<TDocEditorPresenter>(QS_CONFIGURATIONS_XML, (dir / "Start.html").string());
    presenter->SetView(&view, &page);
    presenter->SetDocProvider(provider);
    presenter->SetActiveElement(Element("T:Unit1.TFoo"));
    size_t shown = page.navigations.size(); // no answer is read before the main thread waits
    presenter->SetActiveElement(c.next);
    // The second load goes out only after the first has answered, so the main thread has to be
    // served before it can be counted.
    if (c.reloads)
      EXPECT_TRUE(WaitLoads(2));
    EXPECT_EQ(provider->loads.size(), c.reloads ? 2u : 1u);
    // A place is the element id together with its document. The version is left out, so the cases
    // with version 8 and with no version expect one history item.
    bool new_place = c.next.ElementId != "T:Unit1.TFoo" ||
                     c.next.TextDocument.Uri != Element("T:Unit1.TFoo").TextDocument.Uri;
    EXPECT_EQ(presenter->History().Items().size(), new_place ? 2u : 1u);
    ASSERT_TRUE(WaitNavigations(shown + 1)); // only the latest load shows
    // The predicate can't become true, so this just serves the main thread for 50 ms. A surplus
    // navigation from the superseded load would arrive here and break the count below.
    ide.queued_main_thread().wait_until([] { return false; }, 50);
    EXPECT_EQ(page.navigations.size(), shown + 1);
    page.complete_document();
  }
}

// The second case sends two loads. SetMode reloads the element of the first case in design mode,
// then the new element is loaded, and only that last one navigates. This gives three loads but two
// page navigations by the end of the loop.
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
    // The latest load belongs to the element just set, since its page is the one the wait above
    // saw. The reload caused by the mode change sits before it in the list.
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
  // Clearing the element shows the blank page at once, without asking the provider, so neither a
  // wait nor a fourth load is expected.
  presenter->SetActiveElement(std::nullopt);
  EXPECT_EQ(page.navigations.back(), "about:blank");
  EXPECT_EQ(provider->loads.size(), 3u); // the mode change reloaded the shown element
}

// The switch to design happens inside SetActiveElement before the load is requested. That is why
// the first load is already editable and the view is refreshed once, with no preview load before
// it.
TEST_F(PageFixture, TheInspectorsFirstPageOpensInDesignAndFocusesTheSummaryOnceLoaded) {
  presenter->SetSwitchToDesignOnReload(true);
  presenter->SetActiveElement(Element("T:Unit1.TFoo"));
  EXPECT_TRUE(presenter->IsDesignMode());
  EXPECT_EQ(view.refreshes, 1);
  ASSERT_TRUE(WaitNavigations(1));
  EXPECT_TRUE(provider->loads[0].ContentEditable);
  // The navigation alone must not run the focus script: the summary can be found only when the
  // document is complete.
  EXPECT_TRUE(page.scripts.empty());
  page.complete_document();
  ASSERT_EQ(page.scripts.size(), 1u);
  EXPECT_NE(page.scripts[0].find("summaryContent"), std::string::npos);
  EXPECT_TRUE(page.has_focus());
  // Only the first reload switches.
  presenter->SetMode(TDocEditorMode::Preview);
  // The switch is used up by the first reload. A later element keeps the preview mode chosen in
  // between, although SetSwitchToDesignOnReload was never turned off.
  presenter->SetActiveElement(Element("T:Unit1.TBar"));
  EXPECT_FALSE(presenter->IsDesignMode());
}

// With no element the first reload leads to the blank page. The wish to focus the summary has to
// outlast that page and be met by the first real one.
TEST_F(PageFixture, AnInspectorOpenedOverNoEditorFocusesTheSummaryOfItsFirstPage) {
  presenter->SetSwitchToDesignOnReload(true);
  presenter->SetActiveElement(std::nullopt);
  ASSERT_EQ(page.navigations, std::vector<std::string>{"about:blank"});
  page.complete_document();
  EXPECT_TRUE(page.scripts.empty()); // the blank page has no summary
  presenter->SetActiveElement(Element("T:Unit1.TFoo"));
  // The blank page was navigation 1, so the page of TFoo is number 2.
  ShowPage(2);
  ASSERT_EQ(page.scripts.size(), 1u);
  EXPECT_NE(page.scripts[0].find("summaryContent"), std::string::npos);
}

// A new presenter starts in preview, so setting preview again must cause neither a load nor a view
// refresh. ToggleMode then shows the contrast, with one refresh and one more load.
TEST_F(PageFixture, SetModeWithTheCurrentModeDoesNothing) {
  presenter->SetActiveElement(Element("T:Unit1.TFoo"));
  presenter->SetMode(TDocEditorMode::Preview);
  EXPECT_EQ(provider->loads.size(), 1u);
  EXPECT_EQ(view.refreshes, 0);
  presenter->ToggleMode();
  // The load for TFoo may still be unanswered, and the reload in the new mode waits for it.
  EXPECT_TRUE(WaitLoads(2));
  EXPECT_EQ(provider->loads.size(), 2u);
  EXPECT_EQ(view.refreshes, 1);
}

TEST_F(PageFixture, ALoadFailureIsWrittenAsTheEscapedPageAndSavingStaysOff) {
  ShowInDesign(Element("T:Unit1.TFoo"));
  TGate<bool> gate;
  // Queued after ShowInDesign, so the page of TFoo loads normally and the gate holds back the load
  // of TBar.
  provider->load_answers.push_back(gate.Future());
  presenter->SetActiveElement(Element("T:Unit1.TBar"));
  gate.Fail("No active project <a & b>.");
  // Navigation 1 is the blank page of design mode, 2 is TFoo and 3 is the error page.
  ASSERT_TRUE(WaitNavigations(3));
  EXPECT_TRUE(presenter->ErrorPageShown());
  // The file starts with the three bytes of the UTF-8 byte order mark, followed by the message
  // with its markup characters escaped: `<a & b>` becomes `&lt;a &amp; b&gt;`, so the browser
  // shows it as text.
  EXPECT_EQ(ReadFile(dir / "Start.html"), "\xEF\xBB\xBFNo active project &lt;a &amp; b&gt;.");
  page.complete_document();
  // Even a forced save in design mode must send nothing here, or the error text would replace the
  // comment of TBar.
  presenter->MarkAsModified();
  presenter->Save(true);
  EXPECT_TRUE(provider->saves.empty());
}

// The fake page host, except that once armed, the first question whether it is busy lets
// the page still loading finish from the main thread's queue, as a browser does while the
// presenter waits for it.
class TFinishingPage final : public fennick::host::PageHost {
public:
  // Keeps a reference and owns nothing, so the wrapped host has to outlive this object. All calls
  // but busy() are passed straight on.
  explicit TFinishingPage(fennick::testing::FakePageHost &inner) : inner_(inner) {}
  // Mutable because busy() is const and has to disarm itself. A test can also read it afterwards
  // to see whether the question was asked while a page was loading.
  mutable bool armed = false;
  void navigate(const std::string &url) override { inner_.navigate(url); }
  fennick::host::DisposableRef on_document_complete(std::function<void()> complete) override {
    return inner_.on_document_complete(std::move(complete));
  }
  bool busy() const override {
    // Disarming first means the completion is posted once, however often the presenter asks. It is
    // posted and not called directly, so this call still answers busy and the page finishes only
    // when the waiting presenter serves the queue.
    if (armed && inner_.busy()) {
      armed = false;
      corvane::threading::MainThread().post([this] { inner_.complete_document(); });
    }
    return inner_.busy();
  }
  void stop() override { inner_.stop(); }
  void set_focus() override { inner_.set_focus(); }
  bool has_focus() const override { return inner_.has_focus(); }
  void run_script(const std::string &js) override { inner_.run_script(js); }
  void eval(const std::string &js,
            std::function<void(kestrine::Result<std::string>)> done) override {
    inner_.eval(js, std::move(done));
  }
  fennick::host::PageSelection selection() const override { return inner_.selection(); }
  bool exec(const std::string &command, const std::string &value) override {
    return inner_.exec(command, value);
  }
  void paste_html(const std::string &html) override { inner_.paste_html(html); }
  void set_external(std::shared_ptr<fennick::host::PageExternal> external) override {
    inner_.set_external(std::move(external));
  }
  fennick::host::DisposableRef
  add_input_filter(std::function<bool(const fennick::host::PageInput &)> filter) override {
    return inner_.add_input_filter(std::move(filter));
  }

private:
  fennick::testing::FakePageHost &inner_;
};

// The page before finishes loading while the presenter waits to show the new one: the new
// page counts as loaded only once it has loaded itself, so its summary gets the focus and
// nothing is saved into its element before.
TEST_F(PageFixture, APreviousPageFinishingDuringTheBusyWaitIsNotTheNewPage) {
  // Declared in the test while the presenter belongs to the fixture, so the presenter outlives it.
  // The last line of the test therefore hands the fixture's own page back.
  TFinishingPage finishing(page);
  presenter->SetView(&view, &finishing);
  presenter->SetMode(TDocEditorMode::Design);
  page.complete_document();
  presenter->SetActiveElement(Element("T:Unit1.TFoo"));
  ASSERT_TRUE(WaitNavigations(2)); // the page of TFoo is loading
  // Armed only now, when the page of TFoo has been navigated to but not completed, so that the
  // next busy check finds a page still loading.
  finishing.armed = true;
  presenter->SetActiveElement(Element("T:Unit1.TBar"));
  ASSERT_TRUE(WaitNavigations(3));
  EXPECT_FALSE(finishing.armed); // the wait saw the busy page and let it finish
  // TFoo's page has completed by now, and its completion arrived while TBar was already the active
  // element. It must not be taken for the completion of TBar's page.
  EXPECT_FALSE(presenter->DocumentLoaded());
  EXPECT_TRUE(page.scripts.empty()); // no focus given to a page that is going
  presenter->MarkAsModified();
  presenter->Save(false);
  EXPECT_TRUE(provider->saves.empty());
  page.complete_document();
  EXPECT_TRUE(presenter->DocumentLoaded());
  // One script in all: the completion of TFoo's page ran none, and that of TBar's page ran the
  // focus script.
  ASSERT_EQ(page.scripts.size(), 1u);
  EXPECT_NE(page.scripts[0].find("summaryContent"), std::string::npos);
  presenter->MarkAsModified();
  presenter->Save(false);
  ASSERT_EQ(provider->saves.size(), 1u);
  EXPECT_EQ(provider->saves[0].ElementId, "T:Unit1.TBar");
  // The presenter must let go of `finishing` before it goes out of scope, because TearDown still
  // serves the main thread and destroys the presenter afterwards.
  presenter->SetView(&view, &page);
}

// Three elements are set while the first load is unanswered. TFoo2 is replaced by TBar before its
// turn comes, so it is never requested, and the late failure of TFoo must leave neither a
// navigation nor an error page.
TEST_F(PageFixture, OnlyTheLatestLoadNavigatesOrWritesAnErrorPage) {
  TGate<bool> first;
  provider->load_answers.push_back(first.Future());
  presenter->SetActiveElement(Element("T:Unit1.TFoo"));
  presenter->SetActiveElement(Element("T:Unit1.TFoo2"));
  presenter->SetActiveElement(Element("T:Unit1.TBar"));
  // The server writes the page file until it answers: the next load waits for the first,
  // and only the latest element's goes out, so an older page can never land last.
  ide.queued_main_thread().wait_until([] { return false; }, 100);
  ASSERT_EQ(provider->loads.size(), 1u);
  EXPECT_TRUE(page.navigations.empty());
  // A failure also counts as an answer: it frees the page file and lets the waiting load go out.
  first.Fail("stale failure");
  ASSERT_TRUE(WaitNavigations(1));
  ASSERT_EQ(provider->loads.size(), 2u);
  EXPECT_EQ(provider->loads[1].ElementId, "T:Unit1.TBar");
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  // Gives a late navigation or error page from the stale failure 200 ms to show up before the
  // counts are checked.
  ide.queued_main_thread().wait_until([] { return false; }, 200);
  (void)until;
  EXPECT_EQ(page.navigations.size(), 1u);
  EXPECT_FALSE(presenter->ErrorPageShown());
  // An error page would have been written to this path, so its absence shows that the stale
  // failure was dropped.
  EXPECT_FALSE(std::filesystem::exists(dir / "Start.html"));
}

// The inspector and the explorer show pages side by side: neither may show, then save into
// its own element, the page the other had rendered.
TEST_F(PageFixture, TheInspectorAndTheExplorerEachShowAndSaveTheirOwnPage) {
  // Makes the fake provider write a page naming the element to the requested output path, so the
  // file contents tell whose page is shown.
  provider->write_pages = true;
  // The page as the browser holds it: the file it last navigated to.
  auto shows_its_file = [](fennick::testing::FakePageHost &host) {
    // The host is captured by reference and its last navigation is looked up at each call, so a
    // save reads the file as it is at that moment, not as it was when the page was shown.
    host.evaluator = [&host](const std::string &js) -> kestrine::Result<std::string> {
      if (js.find("documentElement") == std::string::npos)
        return std::string("null");
      // The evaluator answers with JSON text, as a browser's script result would be passed on.
      // Dumping the string through nlohmann::json adds the quotes and escapes.
      return nlohmann::json(
                 ReadFile(language_server_protocol::UriToFilePath(host.navigations.back())))
          .dump();
    };
  };
  presenter = std::make_unique<TDocEditorPresenter>(QS_CONFIGURATIONS_XML,
                                                    (dir / kInspectorPageFileName).string());
  presenter->SetView(&view, &page);
  presenter->SetDocProvider(provider);
  shows_its_file(page);
  fennick::testing::FakePageHost explorer_page;
  shows_its_file(explorer_page);
  TRecordingView explorer_view;
  // Declared after its page and view, so it is destroyed before them.
  TDocEditorPresenter explorer(QS_CONFIGURATIONS_XML, (dir / kExplorerPageFileName).string());
  explorer.SetView(&explorer_view, &explorer_page);
  explorer.SetDocProvider(provider);
  explorer.SetLayout(TDocEditorLayout::Normal);
  explorer.SetMode(TDocEditorMode::Design);
  explorer_page.complete_document();

  ShowInDesign(Element("T:Unit1.TFoo"));
  explorer.SetActiveElement(Element("T:Unit1.TBar"));
  // The blank page of design mode was navigation 1 of the explorer's page, so TBar's page is
  // number 2.
  ASSERT_TRUE(ide.queued_main_thread().wait_until(
      [&] { return explorer_page.navigations.size() == 2; }, 5000));
  explorer_page.complete_document();
  ASSERT_EQ(provider->loads.size(), 2u);
  EXPECT_EQ(std::filesystem::path(provider->loads[0].OutputPath).filename(), "Start.html");
  EXPECT_EQ(std::filesystem::path(provider->loads[1].OutputPath).filename(), "Explorer.html");

  // Both pages are rendered before either is saved. With one shared file, TBar's page would have
  // overwritten TFoo's and the first save would send the wrong text.
  presenter->MarkAsModified();
  presenter->Save(false);
  explorer.MarkAsModified();
  explorer.Save(false);
  ASSERT_EQ(provider->saves.size(), 2u);
  EXPECT_EQ(provider->saves[0].ElementId, "T:Unit1.TFoo");
  EXPECT_EQ(provider->saves[0].Html, "<html><body>T:Unit1.TFoo</body></html>");
  EXPECT_EQ(provider->saves[1].ElementId, "T:Unit1.TBar");
  EXPECT_EQ(provider->saves[1].Html, "<html><body>T:Unit1.TBar</body></html>");
}

// The path must be made absolute against the current directory and its `pages/..` part folded
// away. The provider and the browser have to get the same path, or the page shown would not be the
// one written.
TEST_F(PageFixture, ARelativePageFileIsSentAbsolute) {
  presenter = std::make_unique<TDocEditorPresenter>(QS_CONFIGURATIONS_XML, "pages/../Start.html");
  presenter->SetView(&view, &page);
  presenter->SetDocProvider(provider);
  presenter->SetActiveElement(Element("T:Unit1.TFoo"));
  ASSERT_EQ(provider->loads.size(), 1u);
  EXPECT_EQ(provider->loads[0].OutputPath,
            (std::filesystem::current_path() / "Start.html").string());
  ASSERT_TRUE(WaitNavigations(1));
  EXPECT_EQ(page.navigations[0],
            language_server_protocol::FilePathToUri(provider->loads[0].OutputPath));
}

// Follows an edit from the notification to the buffer. The save waits for 400 ms without a further
// edit, then sends the page with the element's version and applies the returned edit as one undo
// step.
TEST_F(PageFixture, MarkAsModifiedSavesTheWholePageAfterTheRestAsOneUndoStep) {
  auto *buffer = ide.open_file("/p/Unit1.pas", "unit Unit1;\n/// old\ntype\n");
  ShowInDesign(Element("T:Unit1.TFoo"));
  TWorkspaceEdit edit;
  // Lines count from 1 and characters from 0, so the range 2,0 to 2,7 covers exactly the seven
  // characters of `/// old` on the second line.
  edit.DocumentChanges.push_back(
      {language_server_protocol::TVersionedTextDocumentIdentifier::Create("file:///p/Unit1.pas", 7),
       {{language_server_protocol::TRange::Create(2, 0, 2, 7), "/// <summary>new</summary>"}}});
  provider->save_answers.push_back(Ready(edit));
  presenter->MarkAsModified();
  ide.advance(399);
  EXPECT_TRUE(provider->saves.empty());
  presenter->MarkAsModified(); // restarts the rest
  // 798 ms have passed since the first edit but only 399 since the second, so a timer that was not
  // restarted would have saved by now.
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

// In preview the modification is not even recorded, so no timer starts, and a forced save returns
// quietly.
TEST_F(PageFixture, NothingIsSavedOutsideDesignMode) {
  presenter->SetActiveElement(Element("T:Unit1.TFoo"));
  ShowPage(1);
  presenter->MarkAsModified();
  EXPECT_FALSE(presenter->IsModified());
  presenter->Save(true);
  // Well past the 400 ms delay, so a timer started by mistake would have fired.
  ide.advance(1000);
  EXPECT_TRUE(provider->saves.empty());
}

// Design mode passes the mode check, so the missing element is what stops the save. A forced save
// reports it by throwing instead of returning as if the text had been stored.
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

// One member at a time is pending. Reporting the same member again, in whatever case, just
// replaces the pending id, while reporting another saves the pending one at once and then starts
// the delay for the new one.
TEST_F(PageFixture, MemberSummariesAreSavedOneAfterTheOther) {
  ShowInDesign(Element("T:Unit1.TFoo"));
  // The fixture's evaluator looks for these ids in quotes inside the script, ignoring case, and
  // answers with the member's markup.
  member_html = {{"M:Unit1.TFoo.A", "<div data-id=\"M:Unit1.TFoo.A\">a</div>"},
                 {"Plain", "<div data-id=\"plain\">p</div>"}};
  presenter->NotifyMemberModified("M:Unit1.TFoo.A");
  presenter->NotifyMemberModified("m:unit1.tfoo.a"); // the same member, another case
  EXPECT_TRUE(provider->saves.empty());
  presenter->NotifyMemberModified("Plain");
  ASSERT_EQ(provider->saves.size(), 1u);
  // The id went in as `m:unit1.tfoo.a`: the prefix up to the colon is cut off, and the spelling of
  // the latest report is kept.
  EXPECT_EQ(provider->saves[0].ElementId, "unit1.tfoo.a"); // as last reported
  EXPECT_TRUE(provider->saves[0].IsSummary);
  EXPECT_EQ(provider->saves[0].Html, "<div data-id=\"M:Unit1.TFoo.A\">a</div>");
  // The timer now runs for `Plain`; the member before it has already been sent.
  EXPECT_TRUE(presenter->SaveTimerRunning());
  ide.advance(400);
  ASSERT_EQ(provider->saves.size(), 2u);
  EXPECT_EQ(provider->saves[1].ElementId, "Plain"); // no prefix: sent unchanged
  EXPECT_FALSE(presenter->IsModified());
}

TEST_F(PageFixture, PendingEditsAreSavedForTheOldElementBeforeTheNewPageIsRequested) {
  ShowInDesign(Element("T:Unit1.TFoo"));
  presenter->MarkAsModified();
  // Saves synchronously before it changes the element. Done the other way round, the text of
  // TFoo's page would go into the comment of TBar.
  presenter->SetActiveElement(Element("T:Unit1.TBar"));
  ASSERT_EQ(provider->saves.size(), 1u);
  EXPECT_EQ(provider->saves[0].ElementId, "T:Unit1.TFoo");
  ASSERT_EQ(provider->loads.size(), 2u);
  EXPECT_EQ(provider->loads[1].ElementId, "T:Unit1.TBar");
  WaitNavigations(3);
}

// Between the element change and the new page there is a gap in which the active element is TBar
// but the browser still holds TFoo's page. Edits and saves in that gap must be dropped, even
// forced ones.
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
  // The mark set during the gap must not survive the page change, or this save would store an
  // unedited page into TBar.
  presenter->Save(false);
  EXPECT_TRUE(provider->saves.empty());
  // Once the new page shows, its edits go to the new element.
  presenter->MarkAsModified();
  presenter->Save(false);
  ASSERT_EQ(provider->saves.size(), 1u);
  EXPECT_EQ(provider->saves[0].ElementId, "T:Unit1.TBar");
}

// A save serves the main thread while it waits, so other calls can come in halfway through it.
// They must be held until the returned edit is in the buffer, since they could otherwise change
// the element or the page under the save.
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
  // `during_wait` is read when the request goes out, not here, so it can be assigned after this
  // line.
  provider->on_save = [&] { corvane::threading::MainThread().post(during_wait); };
  during_wait = [&] {
    // Arrives while the save waits: an element change, a mode change and a link.
    presenter->MarkAsModified();
    presenter->SetActiveElement(Element("T:Unit1.TBar"));
    presenter->NavigateRequested("T:Unit1.TBaz");
    // Both counts are taken inside the wait, after the calls above, to prove that those calls were
    // held back and not carried out.
    loads_during = provider->loads.size();
    saves_during = provider->saves.size();
    // Answering from inside the wait is what lets Save return; until then the test is still within
    // the Save call below.
    gate.Set(edit);
  };
  presenter->MarkAsModified();
  presenter->Save(false);
  EXPECT_EQ(loads_during, 1u);
  EXPECT_EQ(saves_during, 1u);
  // Checked before run_pending, so the edit was applied by the save itself, ahead of the held
  // calls.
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

// Tests each kind of call alone, so that one held call can't hide the loss of another. A null
// `loaded_element` marks the link, which queues a navigation on the view and loads nothing.
TEST_F(PageFixture, EachCallArrivingDuringASaveWaitRunsOnceTheSaveEnded) {
  struct Case {
    const char *what;
    std::function<void(TDocEditorPresenter &)> call;
    const char *loaded_element; ///< the load it leads to; none: no load
    const char *loaded_mode;
    int links; ///< navigations queued on the view
  } cases[] = {
      {"element change", [](auto &p) { p.SetActiveElement(Element("T:Unit1.TBar")); },
       "T:Unit1.TBar", "design", 0},
      {"reload", [](auto &p) { p.Reload(); }, "T:Unit1.TFoo", "design", 0},
      {"mode change", [](auto &p) { p.SetMode(TDocEditorMode::Preview); }, "T:Unit1.TFoo",
       "preview", 0},
      {"link", [](auto &p) { p.NavigateRequested("T:Unit1.TBaz"); }, nullptr, nullptr, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    provider->loads.clear();
    provider->saves.clear();
    view.navigations = 0;
    presenter =
        std::make_unique<TDocEditorPresenter>(QS_CONFIGURATIONS_XML, (dir / "Start.html").string());
    presenter->SetView(&view, &page);
    presenter->SetDocProvider(provider);
    ShowInDesign(Element("T:Unit1.TFoo"));
    size_t loads_before = provider->loads.size();
    TGate<TWorkspaceEdit> gate;
    provider->save_answers.push_back(gate.Future());
    size_t loads_during = 0, saves_during = 0;
    int links_during = 0;
    // Set anew in each case because it captures the gate and counters of this iteration by
    // reference.
    provider->on_save = [&] {
      corvane::threading::MainThread().post([&] {
        c.call(*presenter);
        loads_during = provider->loads.size();
        saves_during = provider->saves.size();
        links_during = view.navigations;
        // An empty edit is enough to end the save, as this test looks at the held calls and not at
        // the buffer.
        gate.Set({});
      });
    };
    presenter->MarkAsModified();
    presenter->Save(false);
    EXPECT_EQ(loads_during, loads_before);
    EXPECT_EQ(saves_during, 1u);
    EXPECT_EQ(links_during, 0);
    // Taken before the held calls run, because run_pending may already navigate to the page that
    // ShowPage waits for below.
    size_t shown_before = page.navigations.size();
    ide.run_pending();                     // may already show the held load's page
    EXPECT_EQ(provider->saves.size(), 1u); // nothing was left to save a second time
    EXPECT_EQ(view.navigations, c.links);
    if (c.loaded_element) {
      ASSERT_EQ(provider->loads.size(), loads_before + 1);
      EXPECT_EQ(provider->loads.back().ElementId, c.loaded_element);
      EXPECT_EQ(provider->loads.back().Mode, c.loaded_mode);
      ShowPage(shown_before + 1);
    } else {
      EXPECT_EQ(provider->loads.size(), loads_before);
    }
  }
}

// The gate is never answered, so the save can end only through the progress callback, which
// cancels its source. The cancellation has to reach the token given to the provider and make Save
// throw.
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
  // The edit stays marked as modified, so the text is not taken for stored and a later save can
  // still send it.
  EXPECT_TRUE(presenter->IsModified());
}

// A save started by the timer has no caller to throw to. A failure is therefore handed to the
// IDE's exception report, while a cancellation stays silent because the user asked for it. The
// edit is kept in both cases.
TEST_F(PageFixture, ATimedSaveThatFailsIsReportedAndOneTheUserCancelledIsNot) {
  struct Case {
    const char *what;
    bool cancel;
    std::vector<std::string> reported;
  } cases[] = {{"failed", false, {"No document for file:///p/Unit1.pas."}},
               {"cancelled", true, {}}};
  ShowInDesign(Element("T:Unit1.TFoo"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ide.exceptions.clear();
    TGate<TWorkspaceEdit> gate;
    provider->save_answers.push_back(gate.Future());
    // Ending the save from the progress callback makes sure that it was already waiting when it
    // failed or was cancelled.
    presenter->SetOnShowProgress(
        [&](const corvane::threading::ITaskRef &,
            const std::shared_ptr<corvane::threading::ICancellationTokenSource> &s) {
          if (c.cancel)
            s->Cancel();
          else
            gate.Fail("No document for file:///p/Unit1.pas.");
        });
    presenter->MarkAsModified();
    ide.advance(kSaveDelayMs); // the timer saves; nothing escapes it
    EXPECT_EQ(ide.exceptions, c.reported);
    EXPECT_TRUE(presenter->IsModified());
  }
}

TEST_F(PageFixture, BackAndForwardOpenTheDeclarationsOfTheElementsShownBefore) {
  auto *buffer = ide.open_file("/p/Unit1.pas", std::string(40, '\n'));
  auto at_line = [](const std::string &id, int line) {
    TDocElementInfo element = Element(id);
    element.Location.Range = language_server_protocol::TRange::Create(line, 2, line, 9);
    return element;
  };
  presenter->SetActiveElement(at_line("T:Unit1.TFoo", 10));
  presenter->SetActiveElement(at_line("T:Unit1.TBar", 20));
  EXPECT_TRUE(presenter->CanGoBack());
  EXPECT_FALSE(presenter->CanGoForward());
  auto &control = buffer->view().control();
  presenter->GoBack();
  EXPECT_EQ(control.caret(), (fennick::host::CaretPosition{10, 3}));
  EXPECT_TRUE(presenter->CanGoForward());
  presenter->GoForward();
  EXPECT_EQ(control.caret(), (fennick::host::CaretPosition{20, 3}));
  EXPECT_FALSE(presenter->CanGoForward());
  WaitNavigations(1);
}

TEST_F(PageFixture, GoToDeclarationPrefersTheSelectionRange) {
  struct Case {
    std::optional<language_server_protocol::TRange> selection;
    int line, column;
  } cases[] = {{language_server_protocol::TRange::Create(12, 4, 12, 8), 12, 5},
               {std::nullopt, 10, 3}}; // lines 1-based on both sides, characters from 0
  for (const Case &c : cases) {
    // Reopening the file gives each case a fresh buffer, so a caret left by the case before can't
    // satisfy the check.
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
    // The declaration is resolved asynchronously, so the caret moves only once the main thread has
    // been served.
    EXPECT_TRUE(ide.queued_main_thread().wait_until(
        [&] {
          return control.caret() == fennick::host::CaretPosition{c.line, c.column};
        },
        5000));
  }
}

// The load of TBar is held back by one that the old provider may never answer. Setting a new
// provider must send it at once, and the old answer must have no effect when it does come.
TEST_F(PageFixture, ANewProviderSendsTheLoadThatWaitedOnTheOldOne) {
  TGate<bool> stalled;
  provider->load_answers.push_back(stalled.Future());
  presenter->SetActiveElement(Element("T:Unit1.TFoo"));
  presenter->SetActiveElement(Element("T:Unit1.TBar"));
  ASSERT_EQ(provider->loads.size(), 1u);
  // The server was restarted: its stalled load holds the page file back no longer.
  auto restarted = std::make_shared<TFakeDocProvider>();
  presenter->SetDocProvider(restarted);
  ASSERT_EQ(restarted->loads.size(), 1u);
  EXPECT_EQ(restarted->loads[0].ElementId, "T:Unit1.TBar");
  ASSERT_TRUE(WaitNavigations(1));
  // The late failure belongs to a load that no longer counts, so it must not replace TBar's page
  // with an error page.
  stalled.Fail("the old server went away");
  ide.queued_main_thread().wait_until([] { return false; }, 100);
  EXPECT_EQ(page.navigations.size(), 1u);
  EXPECT_FALSE(presenter->ErrorPageShown());
}

} // namespace
} // namespace quillstone::editor::testing
