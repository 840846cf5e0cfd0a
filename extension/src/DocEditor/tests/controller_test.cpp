// The inspector following the caret: rest intervals on the fake clock, cancellation of
// superseded lookups, and suspension dropping the lookup in flight.
#include "quillstone/doc_inspector_controller.h"

#include <gtest/gtest.h>

#include "corvane/log/log.h"
#include "fennick/host/disposable.h"
#include "page_fixture.h"
#include "support/log.h"

namespace quillstone::editor::testing {
namespace {

using fennick::editor::TDocumentPosition;

// Stands in for the IDE's editors: the test sets the position and Move notifies the subscribed
// handlers synchronously.
class TFakeEditors final : public fennick::editor::IActiveEditorProvider {
public:
  std::optional<TDocumentPosition> position;
  std::map<int, fennick::editor::TNotifyEvent> handlers;
  int next = 0;

  std::optional<TDocumentPosition> ActivePosition() override { return position; }
  fennick::host::DisposableRef OnChanged(fennick::editor::TNotifyEvent handler) override {
    int id = next++;
    handlers[id] = handler;
    // The handler is called during subscription, so SetEnabled(true) already counts as a first
    // position change.
    handler(*this);
    // Holds a plain pointer to the fake, which must therefore outlive the subscription. Disposing
    // twice is harmless, as erasing an absent id does nothing.
    struct Remove final : fennick::host::Disposable {
      TFakeEditors *self;
      int id;
      Remove(TFakeEditors *s, int i) : self(s), id(i) {}
      void Dispose() override { self->handlers.erase(id); }
    };
    return std::make_shared<Remove>(this, id);
  }
  // The position is set before the handlers run because they read it back through ActivePosition.
  // With the default version, repeated moves in one file count as caret moves, not typing.
  void Move(std::string file, int line, int character, int64_t version = 100) {
    position = TDocumentPosition{std::move(file), version, {line, character}};
    // Iterates over a copy, so a handler may subscribe or unsubscribe while it is being called.
    auto copy = handlers;
    for (auto &[id, h] : copy)
      h(*this);
  }
};

TEnclosingElementResponse Enclosing(const std::string &id) {
  TEnclosingElementResponse response;
  response.Element = TElementInfo{id, {}};
  return response;
}

class ControllerFixture : public PageFixture {
protected:
  size_t Lookups() {
    // Lookups are recorded on the task's thread, so the count is read under the provider's lock.
    std::lock_guard lock(provider->mu);
    return provider->lookups.size();
  }
  bool WaitLookups(size_t n) {
    // Returns as soon as there are n or more lookups; a test that must rule out extra ones
    // compares Lookups() itself.
    return ide.queued_main_thread().wait_until([&] { return Lookups() >= n; }, 5000);
  }
  /// Serves the main thread until the presenter shows `id`.
  bool WaitElement(const std::string &id) {
    return ide.queued_main_thread().wait_until(
        [&] { return presenter->HasElement() && presenter->ActiveElement()->ElementId == id; },
        5000);
  }
  std::shared_ptr<TFakeEditors> editors = std::make_shared<TFakeEditors>();
};

TEST_F(ControllerFixture, LookupsWaitForTheCaretToRest) {
  editors->position = TDocumentPosition{"/p/Unit1.pas", 100, {5, 2}};
  TDocInspectorController controller(presenter.get(), editors);
  controller.SetEnabled(true);
  EXPECT_EQ(controller.Interval(), kFirstLookupDelayMs); // first change keeps 10 ms
  ide.advance(9);
  EXPECT_EQ(Lookups(), 0u);
  ide.advance(1);
  ASSERT_TRUE(WaitLookups(1));
  EXPECT_EQ(provider->lookups[0].TextDocument.Uri, "file:///p/Unit1.pas");
  EXPECT_EQ(provider->lookups[0].Position.Line, 5);
  // The cases build on each other, since each first move is compared with the position the
  // previous case left. Typing goes from version 100 to 101 and then 102, so both moves choose 350
  // ms; the next case starts at 102 again and is a plain caret move.
  struct Case {
    const char *what;
    std::string file;
    int64_t version, then; ///< at the first move and at the move that restarts the rest
    uint32_t rest;
  } cases[] = {{"caret move", "/p/Unit1.pas", 100, 100, 100},
               {"typing", "/p/Unit1.pas", 101, 102, 350},
               {"caret move after typing", "/p/Unit1.pas", 102, 102, 100},
               {"another file", "/p/Unit2.pas", 102, 102, 100}};
  size_t n = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    editors->Move(c.file, 6, 0, c.version);
    EXPECT_EQ(controller.Interval(), c.rest);
    // Stops 1 ms short of the rest. With a rest of 100 ms, 99 + 99 = 198 ms pass without a lookup
    // because the second move starts the wait anew, and 1 ms more completes it.
    ide.advance(c.rest - 1);
    editors->Move(c.file, 7, 0, c.then); // restarts the rest
    EXPECT_EQ(controller.Interval(), c.rest);
    ide.advance(c.rest - 1);
    // No lookup can start before the timer fires; wait a little for a wrong one.
    ide.queued_main_thread().wait_until([&] { return Lookups() > n; }, 20);
    EXPECT_EQ(Lookups(), n);
    ide.advance(1);
    ASSERT_TRUE(WaitLookups(++n));
    EXPECT_EQ(provider->lookups.back().Position.Line, 7);
  }
}

TEST_F(ControllerFixture, OnlyTheLastLookupReachesThePresenter) {
  TGate<TEnclosingElementResponse> first;
  // Answers are handed out in the order they are queued: the first lookup hangs on the gate and
  // the second is answered at once.
  provider->lookup_answers.push_back(first.Future());
  provider->lookup_answers.push_back(Ready(Enclosing("T:Unit1.TSecond")));
  editors->position = TDocumentPosition{"/p/Unit1.pas", 100, {5, 2}};
  TDocInspectorController controller(presenter.get(), editors);
  controller.SetEnabled(true);
  ide.advance(10);
  ASSERT_TRUE(WaitLookups(1));
  editors->Move("/p/Unit1.pas", 9, 0); // cancels the first lookup
  ide.advance(100);
  ASSERT_TRUE(WaitElement("T:Unit1.TSecond"));
  // Released after its token was cancelled: the fake has either stopped waiting already, or the
  // answer is dropped by the token test before it reaches the presenter.
  first.Set(Enclosing("T:Unit1.TFirst"));
  // The condition never holds, so this serves the main thread for the full time and gives a wrong
  // update the chance to show up.
  ide.queued_main_thread().wait_until([] { return false; }, 100);
  EXPECT_EQ(presenter->ActiveElement()->ElementId, "T:Unit1.TSecond");
  EXPECT_EQ(presenter->ActiveElement()->TextDocument.Version, 100);
  // A single load shows that the first element did not even start a page.
  ASSERT_EQ(provider->loads.size(), 1u);
  EXPECT_EQ(provider->loads[0].ElementId, "T:Unit1.TSecond");
  EXPECT_TRUE(WaitNavigations(1)) << page.navigations.size();
}

TEST_F(ControllerFixture, SuspendingOrDisablingDropsTheLookupInFlight) {
  for (bool suspend : {true, false}) {
    SCOPED_TRACE(suspend ? "suspend" : "disable");
    TGate<TEnclosingElementResponse> gate;
    provider->lookup_answers.push_back(gate.Future());
    editors->position = TDocumentPosition{"/p/Unit1.pas", 100, {5, 2}};
    TDocInspectorController controller(presenter.get(), editors);
    controller.SetEnabled(true);
    ide.advance(10);
    ASSERT_TRUE(WaitLookups(provider->lookups.size() > 0 ? provider->lookups.size() : 1));
    if (suspend)
      controller.Suspend();
    else
      controller.SetEnabled(false);
    // The answer comes only after the controller has let go of the lookup, so it must not set an
    // element.
    gate.Set(Enclosing("T:Unit1.TLate"));
    ide.queued_main_thread().wait_until([] { return false; }, 100);
    EXPECT_FALSE(presenter->HasElement());
    editors->Move("/p/Unit1.pas", 6, 0); // not followed any more
    // Longer than the 10, 100 and 350 ms rests, so a timer left running would have fired.
    ide.advance(1000);
    // The controller is still alive here, so it was Suspend or SetEnabled(false) that removed the
    // handler, not the destructor.
    EXPECT_EQ(editors->handlers.size(), 0u);
  }
}

TEST_F(ControllerFixture, ACaretRestCutShortBySuspendingStartsNoLookup) {
  editors->position = TDocumentPosition{"/p/Unit1.pas", 100, {5, 2}};
  TDocInspectorController controller(presenter.get(), editors);
  controller.SetEnabled(true);
  ide.advance(kFirstLookupDelayMs);
  // No answer is queued yet, so this lookup finds no element and leaves the presenter empty.
  ASSERT_TRUE(WaitLookups(1));
  ASSERT_TRUE(WaitNavigations(1));
  page.complete_document();
  // Queued before the move: a lookup that started despite the suspension would take this answer
  // and show the element.
  provider->lookup_answers.push_back(Ready(Enclosing("T:Unit1.TMoved")));
  editors->Move("/p/Unit1.pas", 9, 0);
  ide.advance(kCaretRestMs - 1);
  controller.Suspend(); // the inspector window became active before the caret rested
  ide.advance(1000);
  ide.queued_main_thread().wait_until([] { return false; }, 50);
  EXPECT_EQ(Lookups(), 1u);
  EXPECT_FALSE(presenter->HasElement());
  // Enabled again, it catches up with the caret at once.
  controller.SetEnabled(true);
  // Suspend forgets the last position but not the timer's interval. The first change after
  // enabling keeps the interval too, so the 100 ms set by the move still apply here, not the first
  // 10 ms.
  ide.advance(kCaretRestMs);
  ASSERT_TRUE(WaitElement("T:Unit1.TMoved"));
  WaitNavigations(2);
}

TEST_F(ControllerFixture, SuspendingDropsTheLookupThatWaitsForTheRest) {
  struct Case {
    const char *what;
    bool moved; ///< the caret moved after enabling: the 100 ms rest, else the first 10 ms
  } cases[] = {{"first lookup", false}, {"after a caret move", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    editors->position = TDocumentPosition{"/p/Unit1.pas", 100, {5, 2}};
    TDocInspectorController controller(presenter.get(), editors);
    controller.SetEnabled(true);
    // Both cases share one provider, so the count is compared with its value before the suspension
    // and not with zero.
    size_t before = Lookups();
    if (c.moved) {
      // The first lookup has to be out of the way, so that the move starts a 100 ms rest of its
      // own for Suspend to cut short.
      ide.advance(10);
      ASSERT_TRUE(WaitLookups(before + 1));
      before = Lookups();
      editors->Move("/p/Unit1.pas", 7, 1);
    }
    controller.Suspend();
    ide.advance(1000);
    ide.queued_main_thread().wait_until([] { return false; }, 50);
    EXPECT_EQ(Lookups(), before);
  }
}

TEST_F(ControllerFixture, NoEditorShowsABlankPageAndAFailedLookupChangesNothing) {
  TDocInspectorController controller(presenter.get(), editors);
  controller.SetEnabled(true);
  ide.advance(10);
  // Without a position there is no lookup task: the timer's tick clears the element directly, so
  // the page has navigated by the time the clock has advanced.
  ASSERT_FALSE(page.navigations.empty());
  EXPECT_EQ(page.navigations.back(), "about:blank");
  page.complete_document();
  provider->lookup_answers.push_back(Ready(Enclosing("T:Unit1.TFoo")));
  TGate<TEnclosingElementResponse> failing;
  // The failure is stored before the request is made, so the second lookup throws as soon as it
  // reads its answer.
  failing.Fail("No active project.");
  provider->lookup_answers.push_back(failing.Future());
  editors->Move("/p/Unit1.pas", 5, 0);
  // The previous position was empty, so the interval is still 10 ms and 100 ms are more than
  // enough.
  ide.advance(100);
  ASSERT_TRUE(WaitElement("T:Unit1.TFoo"));
  // Going from version 100 to 200 in the same file counts as typing, hence the 350 ms below.
  editors->Move("/p/Unit1.pas", 6, 0, 200);
  ide.advance(350);
  ASSERT_TRUE(WaitLookups(2));
  ide.queued_main_thread().wait_until([] { return false; }, 100);
  // An element from the second lookup would carry version 200; 100 shows that the first one is
  // still in place.
  EXPECT_EQ(presenter->ActiveElement()->TextDocument.Version, 100);
  WaitNavigations(2);
}

// What the page and the inspector write to the log at Debug, under "DocEditor", in order.
TEST_F(ControllerFixture, TheDebugLinesTellWhatThePageDid) {
  auto sink = std::make_shared<kestrine::TestLogSink>();
  kestrine::set_log_sink(sink);
  corvane::log::SetLogLevel(corvane::log::TLogLevel::Debug);
  // Captures `sink` by reference, so it reads whichever sink is current after a case has replaced
  // it.
  auto lines = [&] {
    std::vector<std::string> out;
    for (const auto &record : sink->records())
      if (record.target == "DocEditor") {
        EXPECT_EQ(record.level, kestrine::Level::Debug) << record.message;
        out.push_back(record.message);
      }
    return out;
  };
  auto *buffer = ide.open_file("/p/Unit1.pas", "unit Unit1;\n");
  (void)buffer;
  // Declared outside the cases, so that the controller made by the last one lives on while its
  // lines are compared.
  std::unique_ptr<TDocInspectorController> controller;
  // The order matters: the second case is discarded because the first has already set the same
  // element, and the third needs an element to clear.
  struct Case {
    const char *what;
    std::function<void()> act;
    std::vector<std::string> lines;
  } cases[] = {
      {"a new element",
       [&] { presenter->SetActiveElement(Element("T:Unit1.TFoo")); },
       {"Enter SetActiveElement", "Set active element: `T:Unit1.TFoo`", "Reload documentation"}},
      {"the same element again",
       [&] { presenter->SetActiveElement(Element("T:Unit1.TFoo")); },
       {"Enter SetActiveElement", "SetActiveElement Discarded"}},
      {"no element",
       [&] { presenter->SetActiveElement(std::nullopt); },
       {"Enter SetActiveElement", "Set active element: nil.", "Reload documentation"}},
      {"a save of the page",
       [&] {
         ShowInDesign(Element("T:Unit1.TBar"));
         // Showing the element writes lines of its own; a new sink leaves those of the save alone.
         sink = std::make_shared<kestrine::TestLogSink>();
         kestrine::set_log_sink(sink);
         presenter->MarkAsModified();
         ide.advance(kSaveDelayMs);
       },
       {"Saving documentation", "Saved documentation"}},
      {"a caret move and its lookup",
       [&] {
         provider->lookup_answers.push_back(Ready(Enclosing("T:Unit1.TBaz")));
         editors->position = TDocumentPosition{"/p/Unit1.pas", 100, {5, 2}};
         controller = std::make_unique<TDocInspectorController>(presenter.get(), editors);
         controller->SetEnabled(true);
         // Enabling has just logged 5:2 through the call made on subscription. This move replaces
         // that wait with a 100 ms rest, so two positions are logged but one lookup follows.
         editors->Move("/p/Unit1.pas", 6, 3);
         ide.advance(kCaretRestMs);
         // A failure here leaves just this lambda; the loop still goes on to compare the lines.
         ASSERT_TRUE(WaitElement("T:Unit1.TBaz"));
       },
       {"DoEditorPositionChanged: /p/Unit1.pas:5:2", "DoEditorPositionChanged: /p/Unit1.pas:6:3",
        "GetEnclosingElement: `T:Unit1.TBaz`", "Enter SetActiveElement",
        "Set active element: `T:Unit1.TBaz`", "Reload documentation"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sink = std::make_shared<kestrine::TestLogSink>();
    kestrine::set_log_sink(sink);
    c.act();
    EXPECT_EQ(lines(), c.lines);
  }
  // The sink and the log level are set outside the fixture, so they are reset by hand for the
  // tests that follow, after the controller is gone.
  controller.reset();
  kestrine::set_log_sink(nullptr);
  corvane::log::SetLogLevel(corvane::log::TLogLevel::Info);
}

} // namespace
} // namespace quillstone::editor::testing
