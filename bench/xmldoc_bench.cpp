// Throughput of the documentation-comment code on a typical comment: reading it into
// the element tree, formatting it at width 80, parsing its crefs, and escaping text
// with and without characters to replace.
#include <benchmark/benchmark.h>

#include <string>

#include "support/xml_escape.h"
#include "kestrine/xmldoc/cref.h"
#include "kestrine/xmldoc/format_xml_doc.h"
#include "xml_tree/parse.h"

namespace {

// Shared by the parse and format benchmarks, so their byte rates compare directly. It mixes the
// cases that cost differently: a cref with escaped generic brackets, inline markup, nested
// paragraphs and a code block whose line breaks and indentation are content.
const std::string kComment =
    "<summary>\n  Returns the <see cref=\"System.Classes|TStrings.Add(string)~Integer\" /> value, "
    "or <c>nil</c> when the key is absent; see also\n  <see cref=\"TDictionary&lt;TKey, "
    "TValue&gt;.TryGetValue\" />.\n</summary>\n<param name=\"key\">\n  The key to look up. It "
    "must not be <b>nil</b>.\n</param>\n<returns>\n  <para>The value.</para>\n</returns>\n"
    "<example>\n  <code lang=\"Delphi\">if dict.TryGetValue(key, value) then\n  Use(value);\n"
    "  </code>\n</example>\n";

void BM_ParseElements(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(xml_tree::parse_elements(kComment));
  state.SetBytesProcessed(state.iterations() * kComment.size());
}
BENCHMARK(BM_ParseElements);

// Starts from the default options and changes only the width. Options and context are built once,
// so the loop times the formatting alone.
void BM_FormatXmlDoc(benchmark::State &state) {
  auto options = kestrine::xmldoc::FormatterOptions::default_options();
  options.max_line_length = 80;
  kestrine::xmldoc::FormatContext context{"  /// ", std::nullopt};
  for (auto _ : state)
    benchmark::DoNotOptimize(kestrine::xmldoc::format_xml_doc(kComment, context, options));
  state.SetBytesProcessed(state.iterations() * kComment.size());
}
BENCHMARK(BM_FormatXmlDoc);

void BM_CrefParse(benchmark::State &state) {
  // Plain text with real angle brackets, as a cref reads once its XML escapes are resolved. It has
  // a unit before the bar, generic arguments, a parameter type containing spaces and a result type
  // after the tilde.
  const std::string cref =
      "System.Classes|TDictionary<TKey, TValue>.TryGetValue(TKey, array of const)~Boolean";
  for (auto _ : state)
    benchmark::DoNotOptimize(kestrine::xmldoc::Cref::parse(cref));
  state.SetBytesProcessed(state.iterations() * cref.size());
}
BENCHMARK(BM_CrefParse);

// Argument 0 gives 4096 characters with nothing to replace; argument 1 puts a single < in the
// middle, at index 2048, so the two runs differ by one replacement.
void BM_EscapeText(benchmark::State &state) {
  std::string text(4096, 'a');
  if (state.range(0))
    text[2048] = '<';
  for (auto _ : state)
    benchmark::DoNotOptimize(kestrine::xml_writer::escape_text(text));
  // Counts input bytes, not the escaped output, which keeps the two rates comparable.
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_EscapeText)->Arg(0)->Arg(1);

} // namespace
