// Workspace symbol search over hand-built indexes: the ranking against a brute-force
// sort of every candidate, the limit, the empty query and the stop flag; and over the
// parsed fixture package through the project's indexes.
#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fst/automaton.h"
#include "fuzzy_match/fuzzy_matcher.h"
#include "kestrine/analysis/symbol_search.h"

namespace kestrine::analysis::symbols {
namespace {

using db::Shared;
using db::SymbolIndex;
using db::SymbolItem;

SymbolItem item(std::string_view name, std::optional<std::string_view> container = std::nullopt) {
  SymbolItem i;
  i.name = db::CompactText(name);
  if (container)
    i.container = db::CompactText(*container);
  return i;
}

// Two indexes of names that share parts, so many queries have many candidates with
// equal and unequal scores; `extra` more generated names in the second.
std::vector<Shared<SymbolIndex>> make_indexes(size_t extra = 0) {
  std::vector<SymbolItem> a{item("TButton"),
                            item("TBitBtn"),
                            item("Click", "TButton"),
                            item("OnClick", "TButton"),
                            item("TabOrder", "TButton"),
                            item("TStringList"),
                            item("Add", "TStringList"),
                            item("IndexOf", "TStringList"),
                            item("tb_helper"),
                            item("TB")};
  std::vector<SymbolItem> b{
      item("TButton"),     item("TToolButton"), item("ButtonStyle", "TToolButton"),
      item("GetTabOrder"), item("TextBuffer"),  item("Click")};
  for (size_t i = 0; i < extra; ++i)
    b.push_back(item("TGenerated" + std::to_string(i) + (i % 3 ? "Button" : "Bits")));
  return {std::make_shared<const SymbolIndex>(SymbolIndex::build(std::move(a))),
          std::make_shared<const SymbolIndex>(SymbolIndex::build(std::move(b)))};
}

// Every entry whose key the automaton accepts, with the matcher's score (0 for no
// match), best first; equal scores in any order.
std::vector<int64_t> brute_force_scores(const std::vector<Shared<SymbolIndex>> &indexes,
                                        std::string_view query) {
  fst::IgnoreCaseSubsequence automaton(query);
  fuzzy_match::FuzzyMatcher matcher(query);
  std::vector<int64_t> scores;
  for (const auto &index : indexes)
    for (const SymbolItem &i : index->items) {
      std::string key = db::symbol_item_key(i);
      uint64_t state = automaton.start();
      for (char c : key)
        state = automaton.next(state, static_cast<uint8_t>(c));
      if (automaton.is_match(state))
        scores.push_back(query.empty() ? 0 : matcher.score(i.name).value_or(0));
    }
  std::sort(scores.begin(), scores.end(), std::greater<>());
  return scores;
}

TEST(SymbolSearch, RanksLikeABruteForceSort) {
  std::vector<Shared<SymbolIndex>> indexes = make_indexes(40);
  struct Case {
    std::string query;
    std::optional<size_t> limit;
  } cases[] = {{"tb", std::nullopt},
               {"TB", 3},
               {"click", std::nullopt},
               {"btn", 2},
               {"tbut", 5},
               {"tabord", std::nullopt},
               {"xyz", 4},
               {"tgb", 10},
               {"Button", 7},
               {"t", 1}};
  for (const Case &c : cases) {
    std::vector<int64_t> expected = brute_force_scores(indexes, c.query);
    if (c.limit && expected.size() > *c.limit)
      expected.resize(*c.limit);
    std::optional<std::vector<ScoredItem>> got = search_scored(indexes, c.query, c.limit, nullptr);
    ASSERT_TRUE(got.has_value());
    std::vector<int64_t> scores;
    for (const ScoredItem &s : *got)
      scores.push_back(s.score);
    EXPECT_EQ(scores, expected) << c.query;
  }
}

TEST(SymbolSearch, KeepsTheHighestOfManyUnderTheLimit) {
  std::vector<Shared<SymbolIndex>> indexes = make_indexes(1000);
  std::vector<int64_t> expected = brute_force_scores(indexes, "tgbutton");
  ASSERT_GT(expected.size(), 600u);
  expected.resize(256);
  std::optional<std::vector<ScoredItem>> got = search_scored(indexes, "tgbutton", 256, nullptr);
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), 256u);
  for (size_t i = 0; i < 256; ++i)
    EXPECT_EQ((*got)[i].score, expected[i]) << i;
}

TEST(SymbolSearch, EmptyQueryStopsWhenTheLimitIsExceeded) {
  std::vector<Shared<SymbolIndex>> indexes = make_indexes();
  // The union meets keys in byte order across both indexes; the first L + 1 entries
  // met, less the first (the heap's top when all scores are 0), come back.
  {
    std::optional<std::vector<ScoredItem>> all = search_scored(indexes, "", std::nullopt, nullptr);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->size(), 16u); // every entry of both indexes
  }
  std::vector<std::pair<std::string, const SymbolItem *>> order;
  for (const auto &index : indexes)
    for (const SymbolItem &i : index->items)
      order.emplace_back(db::symbol_item_key(i), &i);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto &x, const auto &y) { return x.first < y.first; });
  for (size_t limit : {size_t{0}, size_t{1}, size_t{4}}) {
    std::optional<std::vector<ScoredItem>> got = search_scored(indexes, "", limit, nullptr);
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->size(), limit);
    std::set<const SymbolItem *> expected, actual;
    for (size_t i = 1; i <= limit; ++i)
      expected.insert(order[i].second);
    for (const ScoredItem &s : *got) {
      EXPECT_EQ(s.score, 0);
      actual.insert(s.item);
    }
    EXPECT_EQ(actual, expected) << limit;
  }
}

TEST(SymbolSearch, StopFlagGivesNone) {
  std::vector<Shared<SymbolIndex>> indexes = make_indexes();
  std::atomic<bool> stop{true};
  EXPECT_EQ(search(indexes, "tb", std::nullopt, &stop), std::nullopt);
  stop = false;
  EXPECT_TRUE(search(indexes, "tb", std::nullopt, &stop).has_value());
}

TEST(ScoreHeap, SortsDescendingAndPopsTheLowest) {
  ScoreHeap heap(8);
  SymbolItem dummy;
  for (int64_t s : {5, 1, 9, 3, 3, 7, 0, 9})
    heap.push({&dummy, s});
  heap.pop();
  heap.pop();
  std::vector<int64_t> scores;
  for (const ScoredItem &s : heap.into_sorted())
    scores.push_back(s.score);
  EXPECT_EQ(scores, (std::vector<int64_t>{9, 9, 7, 5, 3, 3}));
}

} // namespace
} // namespace kestrine::analysis::symbols
