// Eight threads transform through one engine at once, each with its own processor, one
// page at a time or in pairs; every page must come out whole and the same as a
// transform on one thread.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "quillstone/xslt/transform_engine.h"
#include "test_stylesheets.h"

namespace {

using namespace quillstone::transform;

constexpr int kThreads = 8;
// Keep this even: the pair test steps by two, from 0 and 1 up to 38 and 39, and would leave out
// the last page of an odd count.
constexpr int kTransformsPerThread = 40;

// Only the title depends on `i`, so two pages differ in little else, and a page that came from
// another request shows up as a mismatch in the comparison.
std::string topic(int i) {
  std::string xml = "<topic><title>T" + std::to_string(i) +
                    "</title><api name=\"T\" fullName=\"U.T\" id=\"T:U.T\" type=\"Class\">"
                    "<prototype>type T = class</prototype></api><groups><group name=\"Methods\">";
  // Twenty members with nested markup make each transform do more work than a bare title would.
  for (int m = 0; m < 20; ++m)
    xml += "<member name=\"M" + std::to_string(m) + "\" type=\"method\" id=\"M:U.T.M" +
           std::to_string(m) +
           "\" title=\"U.T.M\" visibility=\"public\" inherited=\"false\" "
           "static=\"false\"><doc><summary>Does "
           "<b>m</b> <see cref=\"T:U.X\">X</see>.</summary></doc></member>";
  return xml + "</group></groups><doc><summary>A "
               "<c>class</c>.</summary><remarks><para>R</para></remarks></doc></topic>";
}

// The pages of the single-thread run, expected again from every thread.
std::vector<std::string> single_thread_pages(const std::shared_ptr<TransformEngine> &engine,
                                             const TransformOptions &options) {
  std::vector<std::string> expected;
  auto p = engine->html_processor();
  if (!p || !p->set_parameters(options))
    return expected;
  for (int i = 0; i < kTransformsPerThread; ++i) {
    std::string out;
    // An empty list stands for failure, which the caller notices by comparing its size with
    // kTransformsPerThread.
    if (!p->transform(topic(i), out))
      return {};
    expected.push_back(std::move(out));
  }
  return expected;
}

TEST(TransformConcurrency, EightThreadsTransformPairs) {
  auto engine = TransformEngine::create("/opt/qs");
  ASSERT_TRUE(engine) << engine.error().display_chain();
  TransformOptions options{.header = "<b>H</b>",
                           .footer = "F",
                           .hyperlink_generator = std::make_shared<xslt_test::RecordingGenerator>(),
                           .show_syntax_definition = true,
                           .mode = TransformMode::Page};
  std::vector<std::string> expected = single_thread_pages(*engine, options);
  ASSERT_EQ(expected.size(), static_cast<size_t>(kTransformsPerThread));

  // Each thread writes only its own element, so no lock is needed, and the totals are read after
  // the joins.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  // `t` is captured by value because the loop changes it while the threads start; everything else
  // is shared by reference and outlives the joins.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      auto p = (*engine)->html_processor();
      if (!p) {
        // Minus one marks a thread that never got a processor, as distinct from a count of wrong
        // pages. Either value fails the final check.
        mismatches[t] = -1;
        return;
      }
      for (int i = 0; i + 1 < kTransformsPerThread; i += 2) {
        std::string xml[2] = {topic(i), topic(i + 1)};
        std::string out[2];
        // Each request carries its own options, so this thread does not call set_parameters first.
        const TransformProcessor::Request requests[] = {{xml[0], &options, &out[0]},
                                                        {xml[1], &options, &out[1]}};
        std::vector<kestrine::Result<void>> done = p->transform_all(requests);
        // Request k of the pair starting at i must equal page i + k, so results that were swapped
        // within a pair also count as mismatches.
        for (size_t k = 0; k < 2; ++k)
          if (!done[k] || out[k] != expected[static_cast<size_t>(i) + k])
            ++mismatches[t];
      }
    });
  for (auto &t : threads)
    t.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(TransformConcurrency, EightThreadsOneEngine) {
  auto engine = TransformEngine::create("/opt/qs");
  ASSERT_TRUE(engine) << engine.error().display_chain();
  auto links = std::make_shared<xslt_test::RecordingGenerator>();
  TransformOptions options{.header = "<b>H</b>",
                           .footer = "F",
                           .hyperlink_generator = links,
                           .show_syntax_definition = true,
                           .mode = TransformMode::Page};

  std::vector<std::string> expected;
  {
    // The reference pages come from a processor that is gone before the threads start, so the
    // threads share the engine but not this processor.
    auto p = (*engine)->html_processor();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->set_parameters(options));
    for (int i = 0; i < kTransformsPerThread; ++i) {
      std::string out;
      ASSERT_TRUE(p->transform(topic(i), out));
      expected.push_back(std::move(out));
    }
  }

  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The engine is shared but the processor is not. Its parameters are set once and have to
      // hold for all forty transforms of the thread.
      auto p = (*engine)->html_processor();
      if (!p || !p->set_parameters(options)) {
        mismatches[t] = -1;
        return;
      }
      std::string out;
      for (int i = 0; i < kTransformsPerThread; ++i) {
        // transform appends to the buffer, so without this the second page would follow the first
        // and never match.
        out.clear();
        if (!p->transform(topic(i), out) || out != expected[static_cast<size_t>(i)])
          ++mismatches[t];
      }
    });
  for (auto &t : threads)
    t.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace
