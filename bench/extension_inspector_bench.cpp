// The documentation inspector over `quillstone server` as the IDE runs it, the fake IDE
// holding Spring4D's Delphi 11 group and Source/Base/Spring.ValueConverters.pas in front,
// a page host that reads the page file the server wrote:
//   - caret rest to page: from the rest timer firing (the 100 ms rest itself is on the fake
//     clock and not counted) to the page's navigation, the caret moving between the two
//     `ConvertTo` of IValueConverter (lookup, load into the page file, navigation);
//   - save round trip: from the save timer firing to the edit applied in the buffer, the
//     page's summary edited each time (page read, `quillStone/save`, edit applied).
// Counters p50_us and p95_us per benchmark.
//
//   build/bin/extension_doc_tools_bench [--benchmark_filter=Inspector]
//   QS_SPRING4D_GROUP=/path/Spring4D.groupproj overrides the group file.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "doc_tools_bench_server.h"
#include "fennick/active_editor_provider.h"
#include "language_server_protocol/uri.h"
#include "percentiles.h"
#include "quillstone/doc_editor_presenter.h"
#include "quillstone/doc_inspector_controller.h"

namespace {

using namespace quillstone;
using bench::Clock;
using bench::MicrosecondsSince;
namespace fs = std::filesystem;

class NoView final : public editor::IDocEditorView {
public:
  void RefreshMode() override {}
  void QueueNavigation() override {}
};

struct Inspector {
  explicit Inspector(bench::ServerSession &session)
      : session(session), page_file(session.dir / "Start.html") {
    presenter =
        std::make_unique<editor::TDocEditorPresenter>(QS_CONFIGURATIONS_XML, page_file.string());
    presenter->SetView(&view, &page);
    presenter->SetDocProvider(session.docs);
    presenter->SetSwitchToDesignOnReload(true);
    page.evaluator = [this](const std::string &js) -> kestrine::Result<std::string> {
      if (js.find("outerHTML") == std::string::npos)
        return std::string("null");
      return nlohmann::json(edit(bench::ReadAll(page_file))).dump();
    };
    editors = fennick::editor::TActiveEditorProvider::Create();
    controller = std::make_unique<editor::TDocInspectorController>(presenter.get(), editors);
  }
  ~Inspector() {
    controller.reset();
    presenter.reset();
  }
  /// Serves the main thread until the page navigated `count` times.
  bool WaitNavigations(size_t count) {
    return session.ide.queued_main_thread().wait_until(
        [&] { return page.navigations.size() >= count; }, 20000);
  }

  bench::ServerSession &session;
  fs::path page_file;
  NoView view;
  fennick::testing::FakePageHost page;
  std::function<std::string(std::string)> edit = [](std::string html) { return html; };
  std::unique_ptr<editor::TDocEditorPresenter> presenter;
  std::shared_ptr<fennick::editor::TActiveEditorProvider> editors;
  std::unique_ptr<editor::TDocInspectorController> controller;
};

// The summary of the page replaced by `summary`.
std::string WithSummary(std::string html, const std::string &summary) {
  size_t at = html.find("id=\"summaryContent\"");
  if (at == std::string::npos)
    return html;
  size_t open_end = html.find('>', at) + 1;
  size_t close = html.find("</", open_end);
  return html.substr(0, open_end) + summary + html.substr(close);
}

} // namespace

static void BM_InspectorCaretRestToPage(benchmark::State &state) {
  bench::ServerSession session;
  if (!session.Start(state))
    return;
  auto *buffer = session.OpenUnit("Source/Base/Spring.ValueConverters.pas");
  Inspector inspector(session);
  buffer->view().control().move_caret({56, 15});
  inspector.controller->SetEnabled(true);
  session.ide.advance(editor::kFirstLookupDelayMs);
  if (!inspector.WaitNavigations(1)) {
    state.SkipWithError("the first page never showed");
    return;
  }
  inspector.page.complete_document();
  std::vector<double> micros;
  int n = 0;
  for (auto _ : state) {
    buffer->view().control().move_caret({++n % 2 ? 72 : 56, 15});
    size_t count = inspector.page.navigations.size() + 1;
    auto start = Clock::now();
    session.ide.advance(editor::kCaretRestMs);
    if (!inspector.WaitNavigations(count)) {
      state.SkipWithError("no page");
      return;
    }
    micros.push_back(MicrosecondsSince(start));
    inspector.page.complete_document();
  }
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_InspectorCaretRestToPage)
    ->Iterations(40)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

static void BM_InspectorSaveRoundTrip(benchmark::State &state) {
  bench::ServerSession session;
  if (!session.Start(state))
    return;
  auto *buffer = session.OpenUnit("Source/Base/Spring.ValueConverters.pas");
  Inspector inspector(session);
  editor::TDocElementInfo element;
  element.TextDocument.Uri = language_server_protocol::FilePathToUri(
      session.Unit("Source/Base/Spring.ValueConverters.pas"));
  element.ElementId = "Spring.ValueConverters.IValueConverter.ConvertTo(TValue,PTypeInfo)";
  std::vector<double> micros;
  int n = 0;
  for (auto _ : state) {
    // The element at the buffer's version, its page shown in design (not timed).
    state.PauseTiming();
    element.TextDocument.Version = static_cast<int64_t>(buffer->change_count());
    size_t count = inspector.page.navigations.size() + 1;
    inspector.presenter->SetActiveElement(element);
    if (!inspector.WaitNavigations(count)) {
      state.SkipWithError("no page");
      return;
    }
    inspector.page.complete_document();
    std::string summary = "Converts the value, take " + std::to_string(++n) + ".";
    inspector.edit = [summary](std::string html) { return WithSummary(std::move(html), summary); };
    uint64_t changes = buffer->change_count();
    inspector.presenter->MarkAsModified();
    state.ResumeTiming();
    auto start = Clock::now();
    session.ide.advance(editor::kSaveDelayMs); // the save runs inside the timer's tick
    micros.push_back(MicrosecondsSince(start));
    if (buffer->change_count() == changes) {
      state.SkipWithError("the save changed nothing");
      return;
    }
  }
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_InspectorSaveRoundTrip)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);
