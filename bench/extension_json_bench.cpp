// The extension's JSON on its largest message: a didOpen of a 1 MB unit, written by the
// record writer and read back, with nlohmann's own dump and parse of the same for scale.
#include <string>

#include <benchmark/benchmark.h>

#include "corvane/json/serializer.h"

namespace {

using namespace corvane::json::serialization;

// The same didOpen message is pushed through TJsonSerializer in both directions and through
// nlohmann's dump, so the figures can be compared. The DescribeJson overloads, picked by record
// type, list the members the serializer handles. Each benchmark builds its message before the
// loop, and all three count the bytes of Text alone, not of the longer escaped JSON.
struct TTextDocumentItem {
  std::string Uri;
  std::string LanguageId;
  int32_t Version = 0;
  std::string Text;
};
RecordFields DescribeJson(TTextDocumentItem *) {
  return {Field("Uri", &TTextDocumentItem::Uri),
          Field("LanguageId", &TTextDocumentItem::LanguageId),
          Field("Version", &TTextDocumentItem::Version), Field("Text", &TTextDocumentItem::Text)};
}
struct TDidOpenParams {
  TTextDocumentItem TextDocument;
};
RecordFields DescribeJson(TDidOpenParams *) {
  return {Field("TextDocument", &TDidOpenParams::TextDocument)};
}

// The line holds quotes, a backslash, a tab, a two-byte character and CR LF, so escaping has real
// work. It is 68 bytes long, so the loop stops after 15421 lines at 1048628 bytes, just past 1
// MiB.
TDidOpenParams MegabyteUnit() {
  TDidOpenParams p;
  p.TextDocument.Uri = "file:///C:/Work/App/Units/Main.pas";
  p.TextDocument.LanguageId = "delphi";
  p.TextDocument.Version = 1;
  const std::string line =
      "  Result := TList<string>.Create; // a \"line\" of C:\\code\tand caf\xC3\xA9\r\n";
  while (p.TextDocument.Text.size() < (1u << 20))
    p.TextDocument.Text += line;
  return p;
}

void BM_SerializeDidOpen(benchmark::State &state) {
  TJsonSerializer s(TJsonNamingMode::LowerFirstLetter);
  TDidOpenParams p = MegabyteUnit();
  for (auto _ : state)
    benchmark::DoNotOptimize(s.Serialize(p));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.TextDocument.Text.size()));
}
BENCHMARK(BM_SerializeDidOpen)->Unit(benchmark::kMillisecond);

void BM_DeserializeDidOpen(benchmark::State &state) {
  TJsonSerializer s(TJsonNamingMode::LowerFirstLetter);
  TDidOpenParams p = MegabyteUnit();
  std::string text = s.Serialize(p);
  // ParseJson runs inside the loop, so the time covers both text to JSON value and value to
  // record.
  for (auto _ : state)
    benchmark::DoNotOptimize(s.Deserialize<TDidOpenParams>(ParseJson(text)));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.TextDocument.Text.size()));
}
BENCHMARK(BM_DeserializeDidOpen)->Unit(benchmark::kMillisecond);

void BM_NlohmannDumpDidOpen(benchmark::State &state) {
  TDidOpenParams p = MegabyteUnit();
  // The ordered type keeps the keys in the order DescribeJson lists them. The tree is built before
  // the loop, which leaves only the dump timed.
  nlohmann::ordered_json j = {{"textDocument",
                               {{"uri", p.TextDocument.Uri},
                                {"languageId", p.TextDocument.LanguageId},
                                {"version", p.TextDocument.Version},
                                {"text", p.TextDocument.Text}}}};
  for (auto _ : state)
    benchmark::DoNotOptimize(j.dump());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(p.TextDocument.Text.size()));
}
BENCHMARK(BM_NlohmannDumpDidOpen)->Unit(benchmark::kMillisecond);

} // namespace
