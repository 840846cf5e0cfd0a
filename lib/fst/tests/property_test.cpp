// Random key sets against std::map.
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fst/automaton.h"
#include "fst/map.h"
#include "fst/union.h"
#include "test_support.h"

namespace fst {
namespace {

using Model = std::map<std::string, uint64_t>;

// Small alphabets make shared prefixes and suffixes likely; 0x00 and 0xFF are edges.
std::string random_key(std::mt19937_64 &rng, int max_len) {
  static const char alphabet[] = {'\0', 'a', 'b', 'c', 'A', 'B', '.', '\x7f', '\x80', '\xff'};
  // Length 0 is possible, so the empty key turns up too.
  const int len = std::uniform_int_distribution<int>(0, max_len)(rng);
  std::string key;
  for (int i = 0; i < len; ++i)
    key += alphabet[rng() % sizeof alphabet];
  return key;
}

// Mixes zeros, small numbers and values near the maximum, so that outputs of very different widths
// meet on shared paths.
uint64_t random_value(std::mt19937_64 &rng) {
  switch (rng() % 4) {
  case 0: return 0;
  case 1: return rng() % 16;
  case 2: return UINT64_MAX - rng() % 4;
  default: return rng();
  }
}

Model random_model(std::mt19937_64 &rng) {
  Model m;
  const int n = std::uniform_int_distribution<int>(0, 300)(rng);
  // Repeated keys overwrite each other, so the model can hold fewer than n entries. The value is
  // drawn before the key, as the right side of an assignment is evaluated first.
  for (int i = 0; i < n; ++i)
    m[random_key(rng, 10)] = random_value(rng);
  return m;
}

// std::map orders strings by unsigned bytes, the same order the builder demands.
Map build(const Model &m) { return testing::build_map({m.begin(), m.end()}); }

// Greedy matching is enough: taking the earliest fitting byte never rules out a later match. Query
// "ab" against "xAcB" advances k at 'A' and at 'B' and succeeds; an empty query matches any key.
bool is_subsequence(std::string_view query, std::string_view key) {
  // Folds ASCII capitals only, as 'A' (65) + 32 = 'a' (97); bytes from 0x80 up pass unchanged.
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
  size_t k = 0;
  for (char c : key)
    if (k < query.size() && fold(c) == fold(query[k]))
      ++k;
  return k == query.size();
}

TEST(FstProperty, MatchesStdMap) {
  // A fixed seed lets a failing round be repeated.
  std::mt19937_64 rng(20261216);
  for (int round = 0; round < 200; ++round) {
    const Model model = random_model(rng);
    const Map map = build(model);
    ASSERT_EQ(map.size(), model.size());
    ASSERT_EQ(testing::collect(map.keys()), testing::Entries(model.begin(), model.end()));
    for (const auto &[k, v] : model)
      ASSERT_EQ(map.get(k), v);
    for (int probe = 0; probe < 200; ++probe) {
      // Model keys have at most 10 bytes, so length 11 also probes past the longest one.
      const std::string k = random_key(rng, 11);
      const auto it = model.find(k);
      ASSERT_EQ(map.get(k), it == model.end() ? std::nullopt : std::optional(it->second));
    }
    const std::string query = random_key(rng, 3);
    testing::Entries expected;
    for (const auto &e : model)
      if (is_subsequence(query, e.first))
        expected.push_back(e);
    // The automaton is a named variable because the stream keeps its address while `collect` reads
    // it.
    const IgnoreCaseSubsequence a(query);
    ASSERT_EQ(testing::collect(map.search(a)), expected) << round;
  }
}

TEST(FstProperty, UnionMatchesMergedMaps) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 50; ++round) {
    std::vector<Model> models(1 + rng() % 4);
    for (Model &m : models)
      m = random_model(rng);
    std::vector<Map> maps;
    for (const Model &m : models)
      maps.push_back(build(m));
    std::map<std::string, std::vector<IndexedValue>> expected;
    // Going through the models by index lists each key's values in ascending stream order, which
    // is how the union must return them.
    for (size_t i = 0; i < models.size(); ++i)
      for (const auto &[k, v] : models[i])
        expected[k].push_back({i, v});
    const AlwaysMatch all;
    std::vector<Stream> streams;
    for (const Map &m : maps)
      streams.push_back(m.search(all));
    Union u(std::move(streams));
    auto it = expected.begin();
    while (u.next()) {
      // Checked before `it` is dereferenced, so a surplus key fails the test cleanly.
      ASSERT_NE(it, expected.end());
      ASSERT_EQ(u.key(), it->first);
      ASSERT_EQ(std::vector<IndexedValue>(u.values().begin(), u.values().end()), it->second);
      ++it;
    }
    // Catches a union that stops early and leaves expected keys unreported.
    ASSERT_EQ(it, expected.end());
  }
}

} // namespace
} // namespace fst
