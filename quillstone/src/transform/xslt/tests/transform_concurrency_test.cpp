// Eight threads transform through one engine at once, each with its own processor;
// every page must come out whole and the same as a transform on one thread.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "quillstone/xslt/transform_engine.h"
#include "test_stylesheets.h"

namespace {

using namespace quillstone::transform;

constexpr int kThreads = 8;
constexpr int kTransformsPerThread = 40;

// The number goes into the title alone, so topic 3 differs from topic 4 only in "T3" and "T4". The
// twenty members give each transform enough work to overlap with others.
std::string topic(int i) {
  std::string xml = "<topic><title>T" + std::to_string(i) + "</title><api name=\"T\" fullName=\"U.T\" id=\"T:U.T\" type=\"Class\">"
                    "<prototype>type T = class</prototype></api><groups><group name=\"Methods\">";
  for (int m = 0; m < 20; ++m)
    xml += "<member name=\"M" + std::to_string(m) + "\" type=\"method\" id=\"M:U.T.M" + std::to_string(m) +
           "\" title=\"U.T.M\" visibility=\"public\" inherited=\"false\" static=\"false\"><doc><summary>Does "
           "<b>m</b> <see cref=\"T:U.X\">X</see>.</summary></doc></member>";
  return xml + "</group></groups><doc><summary>A <c>class</c>.</summary><remarks><para>R</para></remarks></doc></topic>";
}

TEST(TransformConcurrency, EightThreadsOneEngine) {
  auto engine = TransformEngine::create("/opt/qs");
  ASSERT_TRUE(engine) << engine.error().display_chain();
  auto links = std::make_shared<xslt_test::RecordingGenerator>();
  TransformOptions options{.header = "<b>H</b>", .footer = "F", .hyperlink_generator = links,
                           .show_syntax_definition = true, .mode = TransformMode::Page};

  // Filled before any thread starts and only read afterwards, so the threads share it without a
  // lock.
  std::vector<std::string> expected;
  {
    auto p = (*engine)->html_processor();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->set_parameters(options));
    for (int i = 0; i < kTransformsPerThread; ++i) {
      std::string out;
      ASSERT_TRUE(p->transform(topic(i), out));
      expected.push_back(std::move(out));
    }
  }

  // Each thread writes only its own slot and the vector is never resized, so no lock is needed.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  // t is captured by value because the loop goes on changing it while the threads run.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      auto p = (*engine)->html_processor();
      if (!p || !p->set_parameters(options)) {
        // -1 marks a processor that could not be set up, apart from a count of 1 to 40 bad pages.
        mismatches[t] = -1;
        return;
      }
      std::string out;
      for (int i = 0; i < kTransformsPerThread; ++i) {
        out.clear();
        if (!p->transform(topic(i), out) || out != expected[static_cast<size_t>(i)])
          ++mismatches[t];
      }
    });
  // Joining first makes the counts final and keeps the captured locals alive until the last thread
  // is done.
  for (auto& t : threads)
    t.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace
