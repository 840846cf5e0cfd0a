// A database for the concurrency tests: queries whose bodies are test hooks (so a test can
// make a body wait, fail or ask for another query), two queries that recover from cycles,
// and a random DAG of derived queries over a table of numbers.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "kestrine/incr/derived.h"
#include "kestrine/incr/input.h"

namespace conc {

namespace incr = kestrine::incr;
using NumId = incr::TypedId<struct NumTag>;
struct ConcDb;
using Hook = std::function<int(ConcDb &, NumId)>;

#define CONC_QUERY(Name)                                                                           \
  struct Name {                                                                                    \
    using Db = ConcDb;                                                                             \
    using Key = NumId;                                                                             \
    using Value = int;                                                                             \
    static constexpr std::string_view kName = #Name;                                               \
    static int execute(ConcDb &db, NumId key);                                                     \
  };
CONC_QUERY(HookA)
CONC_QUERY(HookB)
CONC_QUERY(Node) // nums(i) plus the nodes it depends on, modulo kModulus
#undef CONC_QUERY

#define CONC_RECOVERING_QUERY(Name, fallback)                                                      \
  struct Name {                                                                                    \
    using Db = ConcDb;                                                                             \
    using Key = NumId;                                                                             \
    using Value = int;                                                                             \
    static constexpr std::string_view kName = #Name;                                               \
    static constexpr incr::CycleRecovery kCycleRecovery = incr::CycleRecovery::Fallback;           \
    static int execute(ConcDb &db, NumId key);                                                     \
    static int recover(ConcDb &, const incr::Cycle &, NumId) { return fallback; }                  \
  };
CONC_RECOVERING_QUERY(RecA, -1)
CONC_RECOVERING_QUERY(RecB, -2)
#undef CONC_RECOVERING_QUERY

inline constexpr int kModulus = 1000003;

struct ConcStorage : incr::DatabaseStorage {
  incr::InputIngredient<int, NumId> nums{*this, "nums"};
  incr::DerivedIngredient<HookA> hook_a{*this};
  incr::DerivedIngredient<HookB> hook_b{*this};
  incr::DerivedIngredient<Node> node{*this};
  incr::DerivedIngredient<RecA> rec_a{*this};
  incr::DerivedIngredient<RecB> rec_b{*this};
  // Set before any thread starts.
  Hook a, b, ra, rb;
  std::vector<std::vector<uint32_t>> deps; // node i (0-based) reads the nodes deps[i], all < i
  std::atomic<int> runs_a{0}, runs_b{0}, runs_node{0};
};

struct ConcDb : incr::DatabaseOf<ConcDb, ConcStorage> {
  using DatabaseOf::DatabaseOf;
  ConcStorage &s() { return storage(); }
};

/// The value of node `i` computed from scratch from the numbers as they stand (no tracking).
int oracle(ConcStorage &s, uint32_t i, std::vector<int> &memo);

} // namespace conc

extern template class kestrine::incr::DerivedIngredient<conc::HookA>;
extern template class kestrine::incr::DerivedIngredient<conc::HookB>;
extern template class kestrine::incr::DerivedIngredient<conc::Node>;
extern template class kestrine::incr::DerivedIngredient<conc::RecA>;
extern template class kestrine::incr::DerivedIngredient<conc::RecB>;
