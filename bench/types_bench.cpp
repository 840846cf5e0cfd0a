// Symbol-table lookups (case-blind, without building a text) and the database's hot
// paths: interning a name and fetching a memoized query value.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "kestrine/db/database.h"
#include "kestrine/types/sym_table.h"

namespace {

using kestrine::types::SymId;
using kestrine::types::SymTable;

// Fills the table with n generated names and leaves the same names in `names`, in insertion order,
// for the callers to look up later. Ids start at 1: for i = 0 the entry is TMember0Name with id 1,
// for i = 15 it is TMember15Name with id 16.
SymTable make_table(int n, std::vector<std::string> &names) {
  SymTable t;
  for (int i = 0; i < n; ++i) {
    names.push_back(fmt::format("TMember{}Name", i));
    t.insert_replace(names.back(), 0, SymId::from_u32(static_cast<uint32_t>(i + 1)));
  }
  return t;
}

void BM_SymTableGetFolded(benchmark::State &state) {
  std::vector<std::string> names;
  SymTable t = make_table(static_cast<int>(state.range(0)), names);
  // Only a to z are shifted by 32, so digits stay as they are: TMember0Name becomes TMEMBER0NAME,
  // which differs from the inserted spelling.
  for (auto &n : names)
    for (char &c : n)
      c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); // look up in another case
  size_t i = 0;
  // The index wraps round, so successive lookups go through the whole table instead of hitting one
  // entry again and again.
  for (auto _ : state)
    benchmark::DoNotOptimize(t.get(names[i++ % names.size()], 0));
}
BENCHMARK(BM_SymTableGetFolded)->Arg(16)->Arg(1024);

void BM_SymTableGetAttribute(benchmark::State &state) {
  SymTable t;
  // The stored name carries the suffix and capitals, while the timed query has neither.
  t.insert_replace("SerializableAttribute", 0, SymId::from_u32(1));
  for (auto _ : state)
    benchmark::DoNotOptimize(t.get_attribute("serializable"));
}
BENCHMARK(BM_SymTableGetAttribute);

void BM_SymTableInsertMovingLast(benchmark::State &state) {
  std::vector<std::string> names;
  SymTable t = make_table(static_cast<int>(state.range(0)), names);
  size_t i = 0;
  // The names come from make_table, so the timed call meets a name inserted before, not a new one.
  for (auto _ : state)
    benchmark::DoNotOptimize(t.insert_moving(names[i++ % names.size()], 0, SymId::from_u32(7)));
}
BENCHMARK(BM_SymTableInsertMovingLast)->Arg(16)->Arg(256);

void BM_DatabaseInternExisting(benchmark::State &state) {
  kestrine::db::Database db;
  // Interned once before timing, so the loop measures the path for a name that exists already.
  db.intern_sym_name("TStringList");
  for (auto _ : state)
    benchmark::DoNotOptimize(db.intern_sym_name("TStringList"));
}
BENCHMARK(BM_DatabaseInternExisting);

void BM_DatabaseFetchMemoized(benchmark::State &state) {
  kestrine::db::Database db;
  // The first call is made outside the loop; the timed calls repeat it with the same argument.
  db.open_index_type(kestrine::types::OrdRepr::Int32);
  for (auto _ : state)
    benchmark::DoNotOptimize(db.open_index_type(kestrine::types::OrdRepr::Int32));
}
BENCHMARK(BM_DatabaseFetchMemoized);

} // namespace
