// A workspace edit of 500 changes (replacements, insertions and deletions spread over the
// text, given in reverse order) applied to a 1 MB CR LF buffer of the fake IDE in one pass:
// the buffer read, line starts, conversion and sort, the writer's forward pass and commit.
// The buffer is put back outside the timing.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "fennick/testing/fake_ide.h"
#include "fennick/workspace_edits.h"
#include "language_server_protocol/uri.h"

using namespace fennick;
using language_server_protocol::TRange;
using language_server_protocol::TTextEdit;

static void BM_WorkspaceEdit500Into1MB(benchmark::State &state) {
  testing::FakeIde ide;
  std::string text;
  int lines = 0;
  while (text.size() < 1024 * 1024) {
    text += "  Result := TCollections.CreateList<Integer>; // " + std::to_string(lines) + "\r\n";
    ++lines;
  }
  auto *buffer = ide.open_file("/p/Big.pas", text);
  language_server_protocol::TWorkspaceEdit edit;
  edit.DocumentChanges.push_back({{language_server_protocol::FilePathToUri("/p/Big.pas"), {}}, {}});
  auto &edits = edit.DocumentChanges.back().Edits;
  int step = lines / 500;
  for (int i = 499; i >= 0; --i) {
    int line = i * step + 1;
    switch (i % 3) {
    case 0: edits.push_back({TRange::Create(line, 2, line, 8), "Value"}); break;
    case 1:
      edits.push_back({TRange::Create(line, 0, line, 0), "/// <summary>x</summary>\r\n"});
      break;
    default: edits.push_back({TRange::Create(line, 44, line, 47), ""}); break;
    }
  }
  for (auto _ : state) {
    auto refused = utils::ApplyWorkspaceEdit(edit);
    benchmark::DoNotOptimize(refused);
    state.PauseTiming();
    if (!refused.empty() || !buffer->undo())
      state.SkipWithError("the edit was not applied");
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["edits"] = static_cast<double>(edits.size());
}
BENCHMARK(BM_WorkspaceEdit500Into1MB)->Unit(benchmark::kMillisecond);
