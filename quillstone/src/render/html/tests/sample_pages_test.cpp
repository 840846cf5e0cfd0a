// The topic documents of the bundled sample (the index page, a class, an enumeration and
// a method with a generic parameter type) and the pages the page stylesheet makes of them,
// against goldens in tests/golden/. QS_UPDATE_GOLDEN=1 rewrites the goldens.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "kestrine/parser/parse_queries.h"
#include "quillstone/docgen/analyze_projects.h"
#include "quillstone/docgen/toc_builder.h"
#include "quillstone/manifest/load.h"
#include "quillstone/render/html/hyperlink_generator.h"
#include "quillstone/render/html/topic_xml.h"
#include "quillstone/workspace/workspace.h"
#include "quillstone/xslt/transform_engine.h"

namespace {

namespace analysis = kestrine::analysis;
namespace docgen = quillstone::docgen;
using namespace quillstone::render::html;
using quillstone::transform::TransformEngine;
using quillstone::transform::TransformMode;
using quillstone::transform::TransformOptions;

// Checks the documentation pages of a few sample symbols from end to end against stored goldens. A
// case names a symbol by documentation id, or none for the index; the id is looked up through the
// table of contents, the topic XML is written from the symbol's metadata, and that same XML is
// then transformed into the HTML page. Both results go through one helper that compares them with
// a golden or rewrites it. The analysed sample is shared by the cases and built on first use,
// since lookup, metadata and hyperlinks read from it.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Rewrites only when the variable is exactly "1", and then returns without comparing, so such a
// run says nothing about correctness. A golden that cannot be opened reads as an empty string and
// shows up as a difference. Both directions use binary mode, so line ends count.
void expect_golden(const std::string &name, const std::string &actual) {
  const std::string path = std::string(QS_GOLDEN_DIR) + "/" + name;
  if (const char *update = std::getenv("QS_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  EXPECT_EQ(actual, read_file(path))
      << "golden " << path << " differs (QS_UPDATE_GOLDEN=1 rewrites it)";
}

quillstone::workspace::Workspace load_sample_workspace() {
  auto loaded =
      quillstone::manifest::load_project(std::string(QUILLSTONE_SAMPLE_DIR) + "/Sample.qsproj");
  if (!loaded)
    ADD_FAILURE() << loaded.error().display_chain();
  auto ws = quillstone::workspace::Workspace::create(std::move(loaded->project), loaded->path);
  if (!ws)
    ADD_FAILURE() << ws.error().display_chain();
  return std::move(*ws);
}

// The sample analysed once for all tests, as a classic build analyses it.
struct Sample {
  // Declaration order matters here: members are initialised in this order, and each later one is
  // computed from earlier ones (snapshot from workspace, analyzed from both, toc from
  // analyzed.options, urls from toc).
  quillstone::workspace::Workspace workspace;
  analysis::Analysis snapshot;
  docgen::ProjectAnalysis analyzed;
  docgen::TocBuild toc;
  // A copy of toc.sym_urls under shared ownership, the form the hyperlink generator takes;
  // symbol() reads the table inside toc instead.
  std::shared_ptr<docgen::SymUrls> urls;

  Sample()
      : workspace(load_sample_workspace()), snapshot(workspace.analysis()),
        analyzed(*docgen::analyze_projects(
            snapshot, workspace, false, [](docgen::DocgenEvent) {}, nullptr)),
        toc(docgen::toc_builder::build(snapshot, workspace.project(), analyzed.options)),
        urls(std::make_shared<docgen::SymUrls>(toc.sym_urls)) {}

  // Built on the first call and never deleted, so no destructor of the sample runs at program
  // exit.
  static Sample &get() {
    static Sample *sample = new Sample();
    return *sample;
  }

  // The symbol of the page whose url the build gave `doc_id`.
  std::optional<kestrine::types::SymId> symbol(const std::string &doc_id) const {
    auto url = toc.sym_urls.urls.find(doc_id);
    if (url == toc.sym_urls.urls.end())
      return std::nullopt;
    std::optional<kestrine::types::SymId> found;
    // A std::function, because the lambda has to call itself by name. The walk does not stop at a
    // match, so the last matching node in depth-first order wins.
    std::function<void(const std::vector<docgen::TocNode> &)> walk =
        [&](const std::vector<docgen::TocNode> &nodes) {
          for (const docgen::TocNode &n : nodes) {
            // The tag is tested as well as the URL because kind.id is turned into a SymId, which
            // is only meant for Symbol nodes.
            if (n.url == url->second && n.kind.tag == docgen::TocNodeKind::Tag::Symbol)
              found = kestrine::types::SymId::from_u32(n.kind.id);
            walk(n.children);
          }
        };
    walk(toc.nodes);
    return found;
  }
};

std::string topic_xml(const PageSubject &subject) {
  Sample &s = Sample::get();
  const uint16_t word = analysis::metadata_bits::kAll;
  // The overrides flag is taken from the same word the writer gets, so metadata and output follow
  // one setting.
  analysis::MetadataOptions options(s.analyzed.options, s.analyzed.base_types,
                                    s.analyzed.member_impls,
                                    (word & analysis::metadata_bits::kOverrides) != 0);
  XmlWriter w;
  write_topic_xml(w, {options, s.snapshot.db(), std::nullopt}, subject, word);
  return w.finish();
}

std::string page_html(const std::string &xml, const std::string &uid, bool symbol) {
  // One engine serves all calls; each call asks it for a processor and sets that call's
  // parameters.
  static std::shared_ptr<TransformEngine> engine = *TransformEngine::create("/opt/quillstone");
  auto processor = engine->html_processor();
  EXPECT_TRUE(processor);
  TransformOptions options{
      .header_script = "<script type=\"text/javascript\">var qsTopic = \"" + uid + "\";</script>",
      .header = "<b>Acme Header</b>",
      .footer = "Acme Footer &copy; 2024",
      .hyperlink_generator = std::make_shared<HtmlHyperlinkGenerator>(Sample::get().urls),
      .show_syntax_definition = symbol,
      .mode = TransformMode::Page,
  };
  EXPECT_TRUE(processor->set_parameters(options));
  std::string html;
  auto done = processor->transform(xml, html);
  // The streamed message is evaluated only on failure, so error() is not reached after a success.
  EXPECT_TRUE(done) << done.error().display_chain();
  return html;
}

struct Case {
  const char *name;
  const char *doc_id; ///< null: the index page
};

class SamplePages : public ::testing::TestWithParam<Case> {};

TEST_P(SamplePages, TopicXmlAndPage) {
  const Case &c = GetParam();
  PageSubject subject = IndexSubject{};
  if (c.doc_id) {
    auto sym = Sample::get().symbol(c.doc_id);
    // ASSERT leaves the test here, which keeps the dereference below from reading an empty
    // optional.
    ASSERT_TRUE(sym) << c.doc_id;
    subject = *sym;
  }
  std::string xml = topic_xml(subject);
  expect_golden(std::string("topic_") + c.name + ".xml", xml);
  // The page is made from the XML just produced, not from its golden. The pointer converts to bool
  // as the last argument, so the index page (null) gets the uid "index" and no syntax definition.
  expect_golden(std::string("page_") + c.name + ".html",
                page_html(xml, c.doc_id ? c.doc_id : "index", c.doc_id));
}

INSTANTIATE_TEST_SUITE_P(
    Sample, SamplePages,
    ::testing::Values(Case{"index", nullptr}, Case{"TShape", "T:Acme.Geometry.Shapes.TShape"},
                      Case{"TCoordStyle", "T:Acme.Geometry.Formatting.TCoordStyle"},
                      Case{"ForEach", "M:Acme.Geometry.Collections.TShapeList`1.ForEach"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
