// The documentation inspector against the real server: the caret rests in a unit, the
// page of the element under it is written and shown, and a summary edited in the page is
// saved back into the unit's comment as one undo step.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fennick/active_editor_provider.h"
#include "language_server_protocol/uri.h"
#include "quillstone/doc_editor_presenter.h"
#include "quillstone/doc_inspector_controller.h"
#include "server_fixture.h"

namespace quillstone::testing {
namespace {

namespace fs = std::filesystem;
using editor::TDocEditorPresenter;
using editor::TDocInspectorController;

class NoView final : public editor::IDocEditorView {
public:
  void RefreshMode() override {}
  void QueueNavigation() override {}
};

// The lines `first`..`last` (1-based) of a text, each with its line break.
std::string Lines(const std::string &text, int first, int last) {
  std::string out;
  int line = 1;
  for (size_t at = 0; at < text.size() && line <= last; ++line) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (line >= first)
      out += text.substr(at, end - at);
    at = end;
  }
  return out;
}

// The inspector as the IDE runs it: the presenter over a page host whose page is the file
// the server wrote, edited by `edit` when the presenter reads it.
class InspectorE2ETest : public ServerFixture {
protected:
  ~InspectorE2ETest() override {
    controller.reset();
    presenter.reset();
  }

  void StartInspector() {
    presenter =
        std::make_unique<TDocEditorPresenter>(QS_CONFIGURATIONS_XML, (dir / "Start.html").string());
    presenter->SetView(&view, &page);
    presenter->SetDocProvider(docs);
    presenter->SetSwitchToDesignOnReload(true);
    page.evaluator = [this](const std::string &js) -> kestrine::Result<std::string> {
      if (js.find("outerHTML") == std::string::npos)
        return std::string("null");
      return nlohmann::json(edit(ReadAll(presenter->PageFile()))).dump();
    };
    editors = fennick::editor::TActiveEditorProvider::Create();
    controller = std::make_unique<TDocInspectorController>(presenter.get(), editors);
    controller->SetEnabled(true);
  }

  /// Serves the main thread and moves the fake clock on in steps of 10 ms until `done`
  /// holds (at most 20 s of real time).
  bool Serve(const std::function<bool()> &done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < until) {
      ide.advance(10);
      ide.queued_main_thread().wait_until(done, 10);
    }
    return done();
  }

  /// Serves the main thread, moving the fake clock on, until the page shows a page file
  /// of `element`, then completes the page's loading.
  void WaitForPage(const std::string &element) {
    bool shown = Serve([&] {
      return !page.navigations.empty() && presenter->ActiveElement() &&
             presenter->ActiveElement()->ElementId == element &&
             page.navigations.back() ==
                 language_server_protocol::FilePathToUri(presenter->PageFile());
    });
    ASSERT_TRUE(shown) << (presenter->ActiveElement() ? presenter->ActiveElement()->ElementId
                                                      : std::string("no element"));
    page.complete_document();
  }

  /// Edits the summary in the page and waits for the save to be applied.
  void SaveSummary(fennick::testing::FakeSourceEditor *buffer, const std::string &summary) {
    edit = [summary](std::string html) {
      const std::string anchor = "id=\"summaryContent\"";
      size_t at = html.find(anchor);
      EXPECT_NE(at, std::string::npos) << html;
      if (at == std::string::npos)
        return html;
      size_t open_end = html.find('>', at) + 1;
      size_t close = html.find("</", open_end);
      return html.substr(0, open_end) + summary + html.substr(close);
    };
    uint64_t changes = buffer->change_count();
    presenter->MarkAsModified();
    ASSERT_TRUE(presenter->SaveTimerRunning());
    bool saved = Serve([&] { return buffer->change_count() != changes; });
    ASSERT_TRUE(saved) << "the buffer was not edited";
  }

  NoView view;
  fennick::testing::FakePageHost page;
  std::function<std::string(std::string)> edit = [](std::string html) { return html; };
  std::unique_ptr<TDocEditorPresenter> presenter;
  std::shared_ptr<fennick::editor::TActiveEditorProvider> editors;
  std::unique_ptr<TDocInspectorController> controller;
};

TEST_F(InspectorE2ETest, Spring4DCaretToPageAndSummarySavedWithLfEndings) {
  fs::path group = SpringDir() / "Packages" / "Delphi11" / "Spring4D.groupproj";
  if (!fs::exists(group))
    GTEST_SKIP() << "no corpus at " << group;
  OpenGroup(group);
  StartServer();
  fs::path unit = SpringDir() / "Source" / "Base" / "Spring.ValueConverters.pas";
  const std::string disk = ReadAll(unit);
  ASSERT_EQ(disk.find('\r'), std::string::npos);
  auto *buffer = OpenUnit(unit);
  StartSync();
  buffer->view().control().move_caret({56, 15}); // in `ConvertTo`'s name
  StartInspector();
  const std::string element = "Spring.ValueConverters.IValueConverter.ConvertTo(TValue,PTypeInfo)";
  WaitForPage(element);
  EXPECT_TRUE(presenter->IsDesignMode());
  const std::string written = ReadAll(presenter->PageFile());
  EXPECT_NE(written.find("ConvertTo"), std::string::npos);
  EXPECT_NE(written.find("contenteditable=\"true\""), std::string::npos);
  // Go to declaration puts the caret on the name in line 56, from wherever it is.
  controller->Suspend();
  buffer->view().control().move_caret({10, 1});
  presenter->GoToDeclaration();
  auto &control = buffer->view().control();
  EXPECT_TRUE(Serve([&] { return control.caret().line != 10; }));
  EXPECT_EQ(control.caret().line, 56);
  EXPECT_EQ(control.caret().column, 14);
  controller->SetEnabled(true);

  size_t undo = buffer->undo_count();
  SaveSummary(buffer, "Converts a value to the target type.");
  const std::string text = buffer->text();
  EXPECT_EQ(buffer->undo_count(), undo + 1);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // The comment of lines 46-55 gets the summary in front; its parameters and result stay
  // as they were, with the link of line 53 keeping its text.
  EXPECT_EQ(Lines(text, 1, 45), Lines(disk, 1, 45));
  EXPECT_EQ(Lines(text, 46, 48), "    /// <summary>\n"
                                 "    ///   Converts a value to the target type.\n"
                                 "    /// </summary>\n");
  EXPECT_EQ(Lines(text, 49, 58), Lines(disk, 46, 55));
  EXPECT_EQ(Lines(disk, 53, 53),
            "    ///   Returns <paramref name=\"value\">converted</paramref> to type pointing\n");
  EXPECT_EQ(Lines(text, 59, 100000), Lines(disk, 56, 100000));
  ASSERT_TRUE(buffer->undo());
  EXPECT_EQ(buffer->text(), disk);
}

TEST_F(InspectorE2ETest, SampleSummarySavedWithCrLfEndings) {
  OpenGroup(SampleDir() / "Sample.groupproj");
  StartServer();
  fs::path unit = SampleDir() / "Source" / "Acme.Geometry.Shapes.pas";
  const std::string disk = ReadAll(unit);
  auto *buffer = OpenUnit(unit);
  StartSync();
  buffer->view().control().move_caret({151, 16}); // in `Draw`'s name
  StartInspector();
  WaitForPage("Acme.Geometry.Shapes.TShape.Draw");
  size_t undo = buffer->undo_count();
  SaveSummary(buffer, "Writes a picture of the shape as text.");
  const std::string text = buffer->text();
  EXPECT_EQ(buffer->undo_count(), undo + 1);
  EXPECT_EQ(Lines(text, 1, 144), Lines(disk, 1, 144));
  EXPECT_EQ(Lines(text, 145, 145),
            "    /// <summary>Writes a picture of the shape as text.</summary>\r\n");
  EXPECT_EQ(Lines(text, 146, 100000), Lines(disk, 146, 100000));
}

} // namespace
} // namespace quillstone::testing
