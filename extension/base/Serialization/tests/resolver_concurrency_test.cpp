// Many threads resolving the same types at once get one contract per type.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/json/serializer.h"
#include "fixture_records.h"

namespace fixture {
namespace {

// A new serializer in each round starts with an empty cache, so the threads compete to build the
// contracts again.
TEST(JsonResolver, EightThreadsResolveEachTypeOnce) {
  for (int round = 0; round < 20; ++round) {
    TJsonSerializer s(TJsonNamingMode::LowerFirstLetter);
    std::vector<const TJsonObjectContract *> seen(8 * 3);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&, t] {
        // Each thread writes its own three elements of a vector sized beforehand, so the results
        // need no lock.
        seen[t * 3] = &s.Resolver().ResolveContract(TypeOf<TEverything>());
        seen[t * 3 + 1] = &s.Resolver().ResolveContract(TypeOf<TPosition>());
        seen[t * 3 + 2] = &s.Resolver().ResolveContract(TypeOf<TNamed>());
        TEverything e;
        e.Pos = {t, t};
        EXPECT_NE(s.Serialize(e).find("\"line\":" + std::to_string(t)), std::string::npos);
      });
    for (auto &t : threads)
      t.join();
    // Equal addresses show that every thread received the same contract; the comparison runs after
    // the joins, when all elements are set.
    for (int t = 1; t < 8; ++t)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(seen[t * 3 + k], seen[k]);
    EXPECT_EQ(seen[0]->Members.size(), 14u); // Skipped is ignored
  }
}

} // namespace
} // namespace fixture
