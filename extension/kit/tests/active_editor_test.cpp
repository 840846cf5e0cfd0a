// Following the caret of the fake IDE's front editor, the navigation history, and a line
// centred in a view.
#include "fennick/active_editor_provider.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "corvane/file_utils.h"
#include "corvane/log/log.h"
#include "fennick/ide_lookups.h"
#include "fennick/navigation_history.h"
#include "fennick/testing/fake_ide.h"
#include "support/log.h"

namespace fennick {
namespace {

using editor::IActiveEditorProvider;
using editor::TActiveEditorProvider;
using editor::TDocumentPosition;

// Matches only the start of an event, so whatever follows the prefix in the text does not matter,
// and "editnotifier+" and "editnotifier-" are tallied apart.
size_t CountStarting(const std::vector<std::string> &events, std::string_view prefix) {
  return static_cast<size_t>(std::count_if(events.begin(), events.end(),
                                           [&](const auto &e) { return e.starts_with(prefix); }));
}

TEST(DocumentPosition, TextAndEquality) {
  TDocumentPosition p{"/p/Unit1.pas", 1767225600, {12, 4}};
  EXPECT_EQ(p.ToString(), "/p/Unit1.pas:12:4");
  // File names compare without regard to case, while version and position must match exactly: one
  // more in the version or the column is enough to make two positions differ.
  EXPECT_TRUE(p.Equals({"/P/UNIT1.pas", 1767225600, {12, 4}}));
  EXPECT_FALSE(p.Equals({"/p/Unit1.pas", 1767225601, {12, 4}}));
  EXPECT_FALSE(p.Equals({"/p/Unit1.pas", 1767225600, {12, 5}}));
  EXPECT_FALSE(p.Equals({"/p/Unit2.pas", 1767225600, {12, 4}}));
}

class ActiveEditor : public ::testing::Test {
protected:
  void SetUp() override {
    kestrine::set_log_sink(sink);
    corvane::log::SetLogLevel(corvane::log::TLogLevel::Debug);
    // The order of opening matters: B is opened last and so is the view the provider meets first.
    // Tests that start by moving B's caret depend on this.
    a = ide.open_file("/p/A.pas", "unit A;\n");
    b = ide.open_file("/p/B.pas", "unit B;\n"); // in front
  }
  // Log level and sink are process-wide, so both are put back here; otherwise the next test in the
  // same run would start with Debug level and this fixture's sink.
  void TearDown() override {
    corvane::log::SetLogLevel(corvane::log::TLogLevel::Info);
    kestrine::set_log_sink(nullptr);
  }
  // The handler holds a reference to the caller's counter, so the counter must outlive the
  // subscription. The tests declare the counter first for that reason. The handler also runs
  // during OnChanged, which is why expected counts begin at 1 and not 0.
  host::DisposableRef Listen(int &calls) {
    return provider->OnChanged([&calls](IActiveEditorProvider &) { ++calls; });
  }
  std::shared_ptr<kestrine::TestLogSink> sink = std::make_shared<kestrine::TestLogSink>();
  // Declared before the provider, so it is destroyed after it: the provider can still reach the
  // IDE while it goes away.
  testing::FakeIde ide;
  testing::FakeSourceEditor *a = nullptr, *b = nullptr;
  std::shared_ptr<TActiveEditorProvider> provider = TActiveEditorProvider::Create();
};

TEST_F(ActiveEditor, OneIdeNotifierWhileHandlersExist) {
  int first = 0, second = 0;
  EXPECT_EQ(CountStarting(ide.events, "editnotifier+"), 0u);
  auto one = Listen(first);
  EXPECT_EQ(first, 1); // called at once
  auto two = Listen(second);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(CountStarting(ide.events, "editnotifier+"), 1u);
  // One handler is left, so the notifier has to stay; only the disposal of the last one removes
  // it.
  one->Dispose();
  EXPECT_EQ(CountStarting(ide.events, "editnotifier-"), 0u);
  two->Dispose();
  two->Dispose(); // a second disposal changes nothing
  EXPECT_EQ(CountStarting(ide.events, "editnotifier-"), 1u);
  b->view().control().move_caret({2, 1}); // no longer watched
  // Still the two calls made on subscribing: the caret move just above reached neither handler.
  EXPECT_EQ(first + second, 2);

  auto again = Listen(first);
  EXPECT_EQ(CountStarting(ide.events, "editnotifier+"), 2u);
  // Enabled for the first handler and again for the one added after all had gone. It is disabled
  // once only, because the latest subscription is still alive here.
  EXPECT_EQ(sink->count_containing("Enable active editor monitor"), 2u);
  EXPECT_EQ(sink->count_containing("Disable active editor monitor"), 1u);
  for (const auto &record : sink->records())
    EXPECT_EQ(record.target, "ActiveEditor");
}

TEST_F(ActiveEditor, ATabSwitchMovesTheWatchToTheNewView) {
  int calls = 0;
  // Calls add up as 1 on subscribing, 2 after B's caret moves, 3 after the switch and 4 after A's
  // caret moves.
  auto sub = Listen(calls);
  b->view().control().move_caret({2, 3});
  EXPECT_EQ(calls, 2);
  ide.set_top_view(&a->view()); // the user switches tabs
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(sink->count_containing("EditorViewActivated: /p/A.pas"), 1u);
  EXPECT_EQ(sink->count_containing("Detach caret events"), 1u);
  // Attached to B on subscribing and to A on the switch; the single detach is B's.
  EXPECT_EQ(sink->count_containing("Attach caret events"), 2u);
  a->view().control().move_caret({1, 5});
  EXPECT_EQ(calls, 4);
  b->view().control().move_caret({1, 2}); // the old tab is not heard
  EXPECT_EQ(calls, 4);

  auto position = provider->ActivePosition();
  ASSERT_TRUE(position);
  EXPECT_EQ(position->FileName, "/p/A.pas");
  // The caret was put at {1, 5}. The line is passed on as it is, while the column goes down by
  // one, giving {1, 4}.
  EXPECT_EQ(position->Position, (language_server_protocol::TPosition{1, 4}));
  EXPECT_EQ(position->Version, corvane::utils::DateTimeToUnixUtc(a->modified_time()));
}

TEST_F(ActiveEditor, ACaretEventWithoutAMoveNotifiesNobody) {
  int calls = 0;
  auto sub = Listen(calls);
  auto &control = b->view().control();
  control.move_caret({4, 2});
  // This event arrives but equals the last known position, so the count stays at 2: one call on
  // subscribing and one for the first move.
  control.move_caret({4, 2}); // the same line and column again
  EXPECT_EQ(calls, 2);
  // A change of column alone, then of line alone, each counts as a move.
  control.move_caret({4, 3});
  control.move_caret({5, 3});
  EXPECT_EQ(calls, 4);
  // All four caret events reach the provider, and three of them lead to a notification. With the
  // call made on subscribing, which does not log this message, that gives the four calls above.
  EXPECT_EQ(sink->count_containing("DoCaretChanged"), 4u);
  EXPECT_EQ(sink->count_containing("Notify active editor listeners"), 3u);
}

TEST_F(ActiveEditor, AWatchedBufferThatClosesIsLetGo) {
  int calls = 0;
  auto sub = Listen(calls);
  ide.close_file("/p/B.pas"); // its control goes with it, unannounced to the provider
  // The provider has to drop the closed control here without relying on it still being there.
  // Closing and switching together add just one call.
  ide.set_top_view(&a->view());
  EXPECT_EQ(calls, 2);
  a->view().control().move_caret({3, 1});
  EXPECT_EQ(calls, 3);
  sub->Dispose();
  EXPECT_EQ(CountStarting(ide.events, "editnotifier-"), 1u);
}

TEST_F(ActiveEditor, NoFrontViewNoPosition) {
  ide.close_file("/p/A.pas");
  ide.close_file("/p/B.pas");
  EXPECT_FALSE(provider->ActivePosition());
  int calls = 0;
  auto sub = Listen(calls);
  // The immediate call on subscribing happens even when there is no view to report, so a handler
  // must cope with an empty position.
  EXPECT_EQ(calls, 1);
}

// ---- Navigation history ----

using navigation::ILocation;
using navigation::ILocationRef;
using navigation::TNavigationHistory;

std::vector<ILocationRef> Places(size_t n) {
  std::vector<ILocationRef> places;
  // Each place is its own object with default content, so the comparisons in these tests go by
  // identity: p[0] and p[1] differ only as pointers.
  for (size_t i = 0; i < n; ++i)
    places.push_back(std::make_shared<ILocation>());
  return places;
}

TEST(NavigationHistory, ElevenAdditionsKeepTheLastTen) {
  auto p = Places(11);
  TNavigationHistory history;
  for (auto &place : p)
    history.Add(place);
  // The history holds ten places. The eleventh addition pushes out p[0], leaving p[1] to p[10]
  // with the current index at 9, and the back list is everything before it, p[1] to p[9].
  EXPECT_EQ(history.Items(), std::vector<ILocationRef>(p.begin() + 1, p.end()));
  EXPECT_EQ(history.BackList(), std::vector<ILocationRef>(p.begin() + 1, p.end() - 1));
  EXPECT_EQ(history.Current(), p[10]);
  EXPECT_EQ(history.CurrentIndex(), 9);
  EXPECT_FALSE(history.CanGoForward());
}

TEST(NavigationHistory, ANewPlaceAfterGoingBackDropsTheForwardOnes) {
  auto p = Places(3);
  TNavigationHistory history;
  EXPECT_EQ(history.Current(), nullptr);
  history.Add(p[0]);
  history.Add(p[1]);
  history.GoBack();
  EXPECT_EQ(history.Current(), p[0]);
  EXPECT_EQ(history.ForwardList(), std::vector<ILocationRef>{p[1]});
  EXPECT_FALSE(history.CanGoBack());
  history.GoBack(); // nothing further back
  EXPECT_EQ(history.Current(), p[0]);
  // The current place is p[0], so p[1] ahead of it is dropped before p[2] is appended.
  history.Add(p[2]);
  EXPECT_EQ(history.Items(), (std::vector<ILocationRef>{p[0], p[2]}));
  EXPECT_TRUE(history.ForwardList().empty());
  EXPECT_EQ(history.BackList(), std::vector<ILocationRef>{p[0]});
  EXPECT_EQ(history.Current(), p[2]);
}

TEST(NavigationHistory, APickFromTheBackListSplitsAroundIt) {
  auto p = Places(4);
  TNavigationHistory history;
  for (auto &place : p)
    history.Add(place);
  // A place already in the history is not appended and cuts nothing off: the current index just
  // moves to 1, and the items on both sides become the back and forward lists.
  history.Add(p[1]); // picked from the back list
  EXPECT_EQ(history.Current(), p[1]);
  EXPECT_EQ(history.Items(), p);
  EXPECT_EQ(history.BackList(), std::vector<ILocationRef>{p[0]});
  EXPECT_EQ(history.ForwardList(), (std::vector<ILocationRef>{p[2], p[3]}));
  history.GoForward();
  EXPECT_EQ(history.Current(), p[2]);
  EXPECT_EQ(history.BackList(), (std::vector<ILocationRef>{p[0], p[1]}));
  EXPECT_EQ(history.ForwardList(), std::vector<ILocationRef>{p[3]});
}

// ---- Centring ----

TEST(GoToPositionCentered, HalfTheVisibleLinesAboveCountingAFoldAsOneLine) {
  struct Case {
    int line;
    std::map<int, int> folds;
    int top;
  } cases[] = {
      {100, {{80, 90}}, 70}, // 20 lines that show: 70..80 and 91..99
      {100, {}, 80},
      {5, {}, 1},
      {95, {{60, 93}}, 42}, // 94, 93 folded into 60, then 18 lines further up
  };
  for (const auto &c : cases) {
    // A new IDE for each case keeps folds and the repaint count from carrying over.
    testing::FakeIde ide;
    auto *buffer = ide.open_file("/p/A.pas", "unit A;\n");
    auto &view = buffer->view();
    view.control().set_visible_lines(1, 40);
    for (auto [start, end] : c.folds) {
      // The region is described by its first and last line, then marked as closed by its first
      // line, which still shows.
      view.control().foldable[start] = end;
      view.control().folded.insert(start);
    }
    utils::GoToPositionCentered(view, {c.line, 3});
    EXPECT_EQ(view.control().top_line(), c.top) << c.line;
    // Plain arithmetic on line numbers, folds not considered: the first case ends at 70 + 39 =
    // 109.
    EXPECT_EQ(view.control().bottom_line(), c.top + 39);
    EXPECT_EQ(view.control().caret(), (host::CaretPosition{c.line, 3}));
    EXPECT_EQ(view.repaints, 1);
  }
}

} // namespace
} // namespace fennick
