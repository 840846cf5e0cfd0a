// The browser control on Qt WebEngine: the first load of the process of a 200 KB
// documentation page (engine and renderer start cold), a reload of the same page, a script
// round trip (on an 8 KB page, the size the inspector shows, and on the big one), and the
// big page's outerHTML read back (what a save of the inspector's page costs).
// Runs headless: the offscreen platform and no GPU unless the environment says otherwise,
// and Chromium's sandbox off when run as root, where it cannot start.
//
//   build/bin/browser_bench
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>

#include <QApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include "corvane/components/qt_main_thread.h"
#include "corvane/components/web_browser_ex.h"
#include "percentiles.h"

using corvane::components::TWebBrowserEx;
using corvane::threading::MainThread;

namespace {

/// How long one page answer may take before the benchmark gives up.
constexpr uint32_t kTimeoutMs = 30000;
/// The size of the page the load benchmarks load, and of an inspector's usual page.
constexpr int kPageBytes = 200 * 1024;
constexpr int kSmallPageBytes = 8 * 1024;

// A documentation page of about `bytes`: headings, editable summaries, tables and code.
QString Page(int bytes) {
  QString page = QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'><style>"
                                "table{border-collapse:collapse}td{border:1px solid #ccc}"
                                "</style></head><body>");
  for (int i = 0; page.size() < bytes; ++i) {
    page += QStringLiteral(
                "<h2>TShape.Member%1 Method</h2><div class='memberSummary' contenteditable='true' "
                "data-id='M:Acme.TShape.Member%1'>Resizes the shape around its origin by the "
                "given factor; the sign is ignored.</div><table><tr><td>Factor</td><td>Double"
                "</td><td>The scale factor.</td></tr></table><pre class='code'>procedure "
                "Member%1(const Factor: Double); virtual;</pre>")
                .arg(i);
  }
  return page + QStringLiteral("</body></html>");
}

TWebBrowserEx &Browser() {
  static TWebBrowserEx *browser = [] {
    auto *b = new TWebBrowserEx;
    b->resize(800, 600);
    b->show();
    return b;
  }();
  return *browser;
}

// Loads the page and waits for its end; the milliseconds it took.
double LoadPage(benchmark::State &state, const QString &page) {
  TWebBrowserEx &browser = Browser();
  auto done = std::make_shared<std::optional<bool>>();
  auto connection =
      QObject::connect(&browser, &QWebEngineView::loadFinished, [done](bool ok) { *done = ok; });
  auto start = std::chrono::steady_clock::now();
  browser.setHtml(page);
  MainThread().wait_until([&] { return done->has_value(); }, kTimeoutMs);
  auto end = std::chrono::steady_clock::now();
  QObject::disconnect(connection);
  if (!done->value_or(false))
    state.SkipWithError("the page did not load");
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// A page of `bytes` in the browser, loaded unless it is the one shown.
void EnsurePage(benchmark::State &state, int bytes) {
  static int shown = 0;
  if (shown != bytes)
    LoadPage(state, Page(bytes));
  shown = bytes;
}

// The value of `script`, waited for.
QVariant Run(benchmark::State &state, const QString &script) {
  auto value = std::make_shared<std::optional<QVariant>>();
  Browser().ExecScript(script, [value](const QVariant &v) { *value = v; });
  if (!MainThread().wait_until([&] { return value->has_value(); }, kTimeoutMs))
    state.SkipWithError("no answer from the page");
  return value->value_or(QVariant());
}

// The first page of the process: the engine, its renderer process and the page, cold.
void BM_ColdFirstLoad(benchmark::State &state) {
  QString page = Page(kPageBytes);
  for (auto _ : state)
    state.SetIterationTime(LoadPage(state, page) / 1000.0);
  state.counters["page_kb"] = page.toUtf8().size() / 1024.0;
}
BENCHMARK(BM_ColdFirstLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WarmReload(benchmark::State &state) {
  QString page = Page(kPageBytes);
  std::vector<double> micros;
  for (auto _ : state) {
    double ms = LoadPage(state, page);
    state.SetIterationTime(ms / 1000.0);
    micros.push_back(ms * 1000.0);
  }
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_WarmReload)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// On a page of the argument's size.
void BM_RunJavaScriptRoundTrip(benchmark::State &state) {
  EnsurePage(state, static_cast<int>(state.range(0)));
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Run(state, QStringLiteral("1 + 1")));
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_RunJavaScriptRoundTrip)
    ->Arg(kSmallPageBytes)
    ->Arg(kPageBytes)
    ->Unit(benchmark::kMicrosecond);

void BM_OuterHtmlOfTheBigPage(benchmark::State &state) {
  EnsurePage(state, kPageBytes);
  int64_t bytes = 0;
  for (auto _ : state)
    bytes += Run(state, QStringLiteral("document.documentElement.outerHTML")).toString().size();
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_OuterHtmlOfTheBigPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  if (::geteuid() == 0)
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  corvane::components::TQtMainThread main_thread;
  corvane::threading::SetMainThread(&main_thread);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete &Browser();
  corvane::threading::SetMainThread(nullptr);
  return 0;
}
