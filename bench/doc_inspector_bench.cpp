// The documentation inspector over the real server on Spring.pas, Spring4D's largest
// unit, in the inspector window on Qt WebEngine with the fake IDE: a caret move between
// two types until the other type's page is shown, after the caret's 100 ms rest (the
// fake clock passes it at once) and with the rest waited for in real time; and Ctrl+S's
// save of an edited page until the buffer holds the new comment. p50_us and p95_us of 20
// calls each.
//
//   build/bin/doc_inspector_bench
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "corvane/components/qt_main_thread.h"
#include "corvane/jsonrpc/pipe_connection_factory.h"
#include "fennick/active_editor_provider.h"
#include "fennick/testing/fake_ide.h"
#include "fennick/workspace_sync.h"
#include "group_tables.h"
#include "language_server_protocol/client/server_launcher.h"
#include "language_server_protocol/uri.h"
#include "percentiles.h"
#include "quillstone/client.h"
#include "quillstone/doc_inspector_controller.h"
#include "quillstone/doc_provider.h"
#include "quillstone/documentation_inspector_host_form.h"
#include "quillstone/workspace_host.h"

namespace fs = std::filesystem;
using namespace quillstone;
using namespace quillstone::editor;

namespace {

constexpr uint32_t kTimeoutMs = 30000;
const fs::path kSpring = fs::weakly_canonical(fs::path(QS_CORPUS_DIR) / "spring4d");
const fs::path kUnit = kSpring / "Source" / "Base" / "Spring.pas";
corvane::components::TQtMainThread *g_main = nullptr;

std::string ReadAll(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WaitFor(const std::function<bool()> &done) {
  return corvane::threading::MainThread().wait_until(done, kTimeoutMs);
}

// The fake IDE with Spring4D open, the server behind it, Spring.pas in an editor and the
// inspector window following its caret.
struct TSession {
  TSession() {
    ide = std::make_unique<fennick::testing::FakeIde>();
    corvane::threading::SetMainThread(g_main);
    const char *path = std::getenv("PATH");
    ide->environment_block = {{"PATH", path ? path : "/usr/bin"}};
    std::vector<std::string> problems;
    ide->open_project_group(quillstone::testing::DescribeGroup(
        (kSpring / "Packages" / "Delphi11" / "Spring4D.groupproj").string(), problems));
    auto launcher =
        std::make_shared<language_server_protocol::client::TLanguageServerLauncher>(&factory);
    client = std::make_unique<TQuillstoneClient>(launcher, TCommandLine{QUILLSTONE_EXE, "server"});
    client->Start(workspace::CreateInitializeParams(*ide));
    docs = std::make_shared<TDocProvider>(client.get());
    sync = std::make_unique<fennick::workspace_sync::TWorkspaceSync>(
        *client->LanguageClient(), workspace::WorkspaceDescriber());
    registration = sync->Start();
    buffer = ide->open_file(kUnit.string(), ReadAll(kUnit));
    docs->GetStructure({language_server_protocol::FilePathToUri(kUnit.string())}, {})->Wait();
    fs::path dir = fs::temp_directory_path() / ("qs-inspector-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    host = std::make_unique<TfrmDocumentationViewHost>(QS_CONFIGURATIONS_XML,
                                                       (dir / "Start.html").string());
    host->Presenter().SetSwitchToDesignOnReload(false);
    host->Presenter().SetDocProvider(docs);
    controller = std::make_unique<TDocInspectorController>(
        &host->Presenter(), fennick::editor::TActiveEditorProvider::Create());
    host->resize(820, 600);
    host->ShowForm();
    controller->SetEnabled(true);
    ide->advance(20);
  }
  ~TSession() {
    controller.reset();
    host.reset();
    registration->Dispose();
    sync.reset();
    docs.reset();
    client.reset();
    ide.reset();
    corvane::threading::SetMainThread(g_main);
  }
  /// Moves the caret to (line, column), lets the rest pass (in real time when asked) and
  /// waits until the page of another element is shown; false on a timeout.
  bool MoveAndWait(int line, int column, bool real_rest) {
    std::string before =
        host->Presenter().HasElement() ? host->Presenter().ActiveElement()->ElementId : "";
    auto &view = buffer->view();
    ide->set_top_view(&view);
    view.set_caret({line, column});
    if (real_rest)
      corvane::threading::MainThread().wait_until([] { return false; }, kCaretRestMs);
    ide->advance(kCaretRestMs);
    return WaitFor([&] {
      auto &p = host->Presenter();
      return p.HasElement() && p.ActiveElement()->ElementId != before && p.DocumentLoaded();
    });
  }

  std::unique_ptr<fennick::testing::FakeIde> ide;
  corvane::jsonrpc::TPipeJsonRpcConnectionFactory factory;
  std::unique_ptr<TQuillstoneClient> client;
  std::shared_ptr<IDocProvider> docs;
  std::unique_ptr<fennick::workspace_sync::TWorkspaceSync> sync;
  fennick::host::DisposableRef registration;
  fennick::testing::FakeSourceEditor *buffer = nullptr;
  std::unique_ptr<TfrmDocumentationViewHost> host;
  std::unique_ptr<TDocInspectorController> controller;
};

TSession &Session() {
  static TSession *session = new TSession;
  return *session;
}

double MicrosSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

// The argument: 1 waits for the caret's 100 ms rest in real time, 0 starts the clock after it.
void BM_CaretMoveToPageShown(benchmark::State &state) {
  TSession &session = Session();
  bool real_rest = state.range(0) != 0;
  std::vector<double> micros;
  int n = 0;
  for (auto _ : state) {
    bool first = n++ % 2 == 0;
    // TType and TEnum of Spring.pas.
    auto start = std::chrono::steady_clock::now();
    if (!session.MoveAndWait(first ? 131 : 162, 4, real_rest)) {
      state.SkipWithError("the page was not shown");
      break;
    }
    double us = MicrosSince(start);
    state.SetIterationTime(us / 1e6);
    micros.push_back(us);
  }
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_CaretMoveToPageShown)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CtrlSToBufferUpdated(benchmark::State &state) {
  TSession &session = Session();
  auto &frame = session.host->Frame();
  auto &presenter = session.host->Presenter();
  if (!presenter.IsDesignMode()) {
    presenter.SetMode(TDocEditorMode::Design);
    if (!WaitFor([&] { return presenter.DocumentLoaded(); })) {
      state.SkipWithError("no design page");
      return;
    }
  }
  std::vector<double> micros;
  for (auto _ : state) {
    // One typed letter at the end of the summary (not timed).
    frame.Browser().setFocus();
    bool placed = false;
    frame.Browser().ExecScript(
        "(function(){var e=document.getElementById('summaryContent');e.focus();"
        "var r=document.createRange();r.selectNodeContents(e);r.collapse(false);"
        "var s=getSelection();s.removeAllRanges();s.addRange(r);return 1;})()",
        [&](const QVariant &) { placed = true; });
    WaitFor([&] { return placed; });
    QTest::keyClick(frame.Browser().focusProxy(), Qt::Key_X);
    if (!WaitFor([&] { return presenter.IsModified(); })) {
      state.SkipWithError("the edit did not reach the presenter");
      break;
    }
    std::string before = session.buffer->text();
    auto start = std::chrono::steady_clock::now();
    frame.Action(QStringLiteral("actSave"))->trigger();
    if (!WaitFor([&] { return session.buffer->text() != before; })) {
      state.SkipWithError("the buffer did not change");
      break;
    }
    double us = MicrosSince(start);
    state.SetIterationTime(us / 1e6);
    micros.push_back(us);
  }
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_CtrlSToBufferUpdated)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// What a save asks of the server alone: the page read back as a save reads it, and the
// save request of the unchanged page, whose edit is not applied.
void BM_SaveRequestOnly(benchmark::State &state) {
  TSession &session = Session();
  auto &presenter = session.host->Presenter();
  if (!presenter.IsDesignMode() || !presenter.HasElement()) {
    state.SkipWithError("no design page");
    return;
  }
  std::optional<std::string> html;
  session.host->Frame().Page().eval(
      "document.documentElement.outerHTML",
      [&](kestrine::Result<std::string> r) { html = r.value_or(""); });
  WaitFor([&] { return html.has_value(); });
  TSaveDocumentationParams params;
  params.TextDocument = presenter.ActiveElement()->TextDocument;
  params.ElementId = presenter.ActiveElement()->ElementId;
  params.Html = nlohmann::json::parse(*html).get<std::string>();
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto task = session.docs->SaveDocumentation(params, {});
    corvane::threading::WaitForTask(task, kTimeoutMs);
    double us = MicrosSince(start);
    state.SetIterationTime(us / 1e6);
    micros.push_back(us);
  }
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_SaveRequestOnly)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (!fs::exists(kUnit)) {
    fprintf(stderr, "no corpus at %s\n", kSpring.c_str());
    return 0;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  if (::geteuid() == 0)
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  corvane::components::TQtMainThread main_thread;
  g_main = &main_thread;
  corvane::threading::SetMainThread(&main_thread);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete &Session();
  corvane::threading::SetMainThread(nullptr);
  return 0;
}
