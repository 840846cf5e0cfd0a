// The XSLT host: compiling the shipped stylesheets, and page transforms per second of a
// large topic document (a class with 400 members, every summary with a link) on one
// engine from 1 and 8 threads, each thread with its own processor.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "quillstone/render/html/hyperlink_generator.h"
#include "quillstone/render/html/xml_writer.h"
#include "quillstone/xslt/transform_engine.h"

namespace {

using namespace quillstone;

// Used by both member_urls and large_topic, so the member ids in the page and the keys in the link
// map cover the same range.
constexpr int kMembers = 400;

// Maps symbol ids to page files. The keys must match the ids large_topic writes: for i = 7,
// M:Big.TLarge.Member7 leads to Big.TLarge.Member7.html, without the kind prefix.
std::shared_ptr<docgen::SymUrls> member_urls() {
  auto urls = std::make_shared<docgen::SymUrls>();
  for (int i = 0; i < kMembers; ++i)
    urls->urls["M:Big.TLarge.Member" + std::to_string(i)] =
        "Big.TLarge.Member" + std::to_string(i) + ".html";
  // The target of the link in every member summary; all 400 links resolve through this one entry.
  urls->urls["T:Big.TOther"] = "Big.TOther.html";
  return urls;
}

// Written with the topic writer's rules, as a class page of a large unit.
std::string large_topic() {
  render::html::XmlWriter w;
  w.start_element("topic");
  w.start_element("title");
  // Written raw because the title holds markup, a line-break hint after the unit name, that must
  // reach the document as an element.
  w.raw("Big<wbr />.TLarge Class");
  w.end_element();
  w.start_element("api");
  w.attribute("name", "TLarge");
  w.attribute("fullName", "Big.TLarge");
  w.attribute("id", "T:Big.TLarge");
  w.attribute("type", "Class");
  w.element_with_text("prototype", "type TLarge = class(TOther)");
  w.end_element();
  w.start_element("groups");
  w.start_element("group");
  w.attribute("name", "Methods");
  for (int i = 0; i < kMembers; ++i) {
    w.start_element("member");
    w.attribute("name", "Member" + std::to_string(i));
    w.attribute("type", "method");
    w.attribute("id", "M:Big.TLarge.Member" + std::to_string(i));
    w.attribute("title", "Big.TLarge.Member" + std::to_string(i));
    w.attribute("visibility", "public");
    w.attribute("inherited", "false");
    w.attribute("static", "false");
    w.start_element("doc");
    w.start_element("summary");
    // Raw again, for the b and see elements. The text has to be well-formed by itself, since it
    // goes in as markup. The number makes each summary different.
    w.raw("Does <b>step</b> " + std::to_string(i) + " of <see cref=\"T:Big.TOther\">TOther</see>.");
    // These three ends close summary, doc and member, innermost first; the two after the loop
    // close group and groups.
    w.end_element();
    w.end_element();
    w.end_element();
  }
  w.end_element();
  w.end_element();
  w.start_element("doc");
  w.raw("<summary>A large class.</summary><remarks><para>Many members.</para><code>x := "
        "1;</code></remarks>");
  w.end_element();
  return w.finish();
}

// Creates a new engine in each iteration, so nothing compiled carries over from the one before.
// The engine's destruction at the end of the loop body is timed too.
void BM_CompileStylesheets(benchmark::State &state) {
  for (auto _ : state) {
    auto engine = transform::TransformEngine::create("/opt/quillstone");
    if (!engine)
      state.SkipWithError(engine.error().display().c_str());
    benchmark::DoNotOptimize(engine);
  }
}
BENCHMARK(BM_CompileStylesheets)->Unit(benchmark::kMillisecond);

std::shared_ptr<transform::TransformEngine> shared_engine() {
  // A function-local static is initialised once even when several threads arrive together: one
  // creates the engine and the others wait, then all use the same one.
  static std::shared_ptr<transform::TransformEngine> engine =
      *transform::TransformEngine::create("/opt/quillstone");
  return engine;
}

// Runs once per thread. The topic and the link generator are static and shared by the threads,
// while the processor, options and output string are local to each. All of it is set up before the
// loop and stays out of the timing.
void BM_PageTransform(benchmark::State &state) {
  static const std::string xml = large_topic();
  static const auto links = std::make_shared<render::html::HtmlHyperlinkGenerator>(member_urls());
  auto processor = shared_engine()->html_processor();
  transform::TransformOptions options;
  options.header = "<b>Header</b>";
  options.footer = "Footer";
  options.hyperlink_generator = links;
  options.show_syntax_definition = true;
  (void)processor->set_parameters(options);
  std::string html;
  for (auto _ : state) {
    // Cleared rather than recreated, so the buffer's capacity can serve the next page.
    html.clear();
    if (!processor->transform(xml, html))
      state.SkipWithError("transform failed");
    benchmark::DoNotOptimize(html.data());
  }
  // One item is one page. Each thread reports its own iterations and the library adds them up.
  state.SetItemsProcessed(state.iterations());
  state.counters["page_bytes"] = static_cast<double>(html.size());
}
// Wall-clock time is what makes the rates for 1 and 8 threads comparable: with CPU time, the gain
// from running in parallel would not show.
BENCHMARK(BM_PageTransform)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
