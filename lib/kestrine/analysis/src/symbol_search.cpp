/*
 * Finds symbols by fuzzy name across a project's symbol indexes and returns them best score first.
 * Each index is searched with a case-insensitive subsequence automaton, the union of the matches
 * is scored, and a min-heap keeps the survivors, so the weakest sits at the root and is dropped
 * when a limit is exceeded. Scored results point into the indexes and must not outlive them, while
 * the outer entry points copy the items. A raised stop flag gives nullopt, which differs from an
 * empty result.
 */
#include "kestrine/analysis/symbol_search.h"

#include <utility>

#include "fst/automaton.h"
#include "fst/union.h"
#include "fuzzy_match/fuzzy_matcher.h"
#include "support/log.h"

namespace kestrine::analysis::symbols {

namespace {
constexpr const char *kLogTarget = "kestrine_analysis::symbols";

bool is_set(const std::atomic<bool> *stop) { return stop && stop->load(std::memory_order_relaxed); }
} // namespace

void ScoreHeap::sift_up(size_t pos) {
  ScoredItem moving = items_[pos];
  while (pos > 0) {
    size_t parent = (pos - 1) / 2;
    if (moving.score >= items_[parent].score)
      break;
    items_[pos] = items_[parent];
    pos = parent;
  }
  items_[pos] = moving;
}

void ScoreHeap::push(ScoredItem item) {
  items_.push_back(item);
  sift_up(items_.size() - 1);
}

// Removes the lowest score. The hole sinks along the smaller children without looking at the last
// element, which sift_up then moves back up if it landed too deep. Scores [1, 3, 2, 5] become [2,
// 3, 5].
void ScoreHeap::pop() {
  if (items_.empty())
    return;
  ScoredItem last = items_.back();
  items_.pop_back();
  if (items_.empty())
    return;
  // Sink a hole from the root to the bottom, then place the last element there.
  size_t end = items_.size(), pos = 0, child = 1;
  while (child + 1 < end) {
    if (items_[child].score >= items_[child + 1].score)
      ++child;
    items_[pos] = items_[child];
    pos = child;
    child = 2 * pos + 1;
  }
  if (child == end - 1) {
    items_[pos] = items_[child];
    pos = child;
  }
  items_[pos] = last;
  sift_up(pos);
}

// Heapsort in place: each round swaps the current minimum behind the shrinking heap, so scores end
// up descending, e.g. [1, 3, 2] becomes [3, 2, 1]. The storage is moved out at the end.
std::vector<ScoredItem> ScoreHeap::into_sorted() {
  for (size_t end = items_.size(); end > 1;) {
    --end;
    std::swap(items_[0], items_[end]);
    // Sift the new root down within [0, end).
    ScoredItem moving = items_[0];
    size_t pos = 0, child = 1;
    // end is unsigned, so the first test keeps end - 2 from wrapping when end is 1.
    while (end >= 2 && child <= end - 2) {
      if (items_[child].score >= items_[child + 1].score)
        ++child;
      if (moving.score <= items_[child].score)
        break;
      items_[pos] = items_[child];
      pos = child;
      child = 2 * pos + 1;
    }
    if (child == end - 1 && moving.score > items_[child].score) {
      items_[pos] = items_[child];
      pos = child;
    }
    items_[pos] = moving;
  }
  return std::move(items_);
}

std::optional<std::vector<ScoredItem>>
search_scored(std::span<const db::Shared<db::SymbolIndex>> indexes, std::string_view query,
              std::optional<size_t> limit, const std::atomic<bool> *stop) {
  log::info(kLogTarget, "Search '{}' in {} units", query, indexes.size());
  fst::IgnoreCaseSubsequence automaton(query);
  std::vector<fst::Stream> streams;
  streams.reserve(indexes.size());
  // Streams must keep the order of indexes, because v.index below picks the index that a value
  // came from.
  for (const auto &index : indexes)
    streams.push_back(index->map.search(automaton));
  fst::Union all(std::move(streams));

  ScoreHeap heap(limit.value_or(kDefaultSymbolLimit));
  fuzzy_match::FuzzyMatcher matcher(query);
  while (all.next()) {
    for (const fst::IndexedValue &v : all.values()) {
      if (is_set(stop))
        return std::nullopt;
      for (const db::SymbolItem &item : indexes[v.index]->items_for(v.value)) {
        int64_t score = query.empty() ? 0 : matcher.score(item.name).value_or(0);
        heap.push({&item, score});
        // Pushing first lets a new item displace a weaker one. With an empty query every score is
        // 0, so no later item can rank higher and the search ends at item limit + 1.
        if (limit && heap.size() > *limit) {
          heap.pop();
          if (query.empty())
            return heap.into_sorted();
        }
      }
    }
  }
  return heap.into_sorted();
}

std::optional<std::vector<db::SymbolItem>>
search(std::span<const db::Shared<db::SymbolIndex>> indexes, std::string_view query,
       std::optional<size_t> limit, const std::atomic<bool> *stop) {
  std::optional<std::vector<ScoredItem>> scored = search_scored(indexes, query, limit, stop);
  if (!scored)
    return std::nullopt;
  std::vector<db::SymbolItem> result;
  result.reserve(scored->size());
  for (const ScoredItem &s : *scored)
    result.push_back(*s.item);
  return result;
}

std::optional<std::vector<db::SymbolItem>>
workspace_symbols(db::Database &db, const SearchParams &params, const std::atomic<bool> *stop) {
  // The index query takes a reference, so a null stop needs a flag that stays false.
  static const std::atomic<bool> kNeverStop{false};
  std::optional<std::vector<db::Shared<db::SymbolIndex>>> indexes =
      db::project_symbol_indexes(db, params.project, stop ? *stop : kNeverStop);
  if (!indexes)
    return std::nullopt;
  return search(*indexes, params.query, params.limit, stop);
}

} // namespace kestrine::analysis::symbols
