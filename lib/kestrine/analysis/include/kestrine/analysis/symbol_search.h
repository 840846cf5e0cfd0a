// Workspace symbol search: the declarations of a project and of every unit its units
// use, ranked by how well their names match a query. The unit symbol indexes are walked
// together as one union of FST streams, filtered by a case-blind subsequence automaton;
// each candidate is scored by the fuzzy matcher and the best are kept in a bounded heap.
//
//   auto found = symbols::workspace_symbols(db, {project, "tsh", 256}, nullptr);
//   // TShape, TShapeList, ... best first; none when the stop flag was seen set
//
// Entries with equal scores keep the order the heap operations give them from the order
// in which they were met (index by index, key by key); no other key breaks ties.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kestrine/db/database.h"
#include "kestrine/db/symbol_index.h"

namespace kestrine::analysis::symbols {

/// The heap's room when no limit is given.
inline constexpr size_t kDefaultSymbolLimit = 256;

struct SearchParams {
  types::ProjectId project;
  std::string query;
  std::optional<size_t> limit; ///< none: every match is returned
};

/// An index entry and its score.
struct ScoredItem {
  const db::SymbolItem *item = nullptr;
  int64_t score = 0;
};

/// The matches of the project's indexes, best first (copies); none when `stop` is set
/// (checked before each unit and each candidate key). The engine's cancellation
/// propagates.
std::optional<std::vector<db::SymbolItem>>
workspace_symbols(db::Database &db, const SearchParams &params, const std::atomic<bool> *stop);

/// The search over given indexes: at most `limit` entries, best first; none when `stop`
/// was seen set. The entries point into `indexes`.
std::optional<std::vector<ScoredItem>>
search_scored(std::span<const db::Shared<db::SymbolIndex>> indexes, std::string_view query,
              std::optional<size_t> limit, const std::atomic<bool> *stop);
/// `search_scored` with the entries copied out.
std::optional<std::vector<db::SymbolItem>>
search(std::span<const db::Shared<db::SymbolIndex>> indexes, std::string_view query,
       std::optional<size_t> limit, const std::atomic<bool> *stop);

/// A binary min-heap of scored entries by score alone, with the exact sift rules the
/// search's tie order depends on: the top is the lowest score.
class ScoreHeap {
public:
  explicit ScoreHeap(size_t capacity) { items_.reserve(capacity + 1); }
  /// Appends and sifts up; equal scores stop the sift.
  void push(ScoredItem item);
  /// Removes the lowest score: the last element sinks from the root to the bottom (the
  /// lower child rising, the right one on a tie), then sifts up again. Empty: nothing.
  void pop();
  size_t size() const { return items_.size(); }
  /// Highest score first, by repeated swap-and-sift of the root.
  std::vector<ScoredItem> into_sorted();

private:
  void sift_up(size_t pos);
  std::vector<ScoredItem> items_;
};

} // namespace kestrine::analysis::symbols
