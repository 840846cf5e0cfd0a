// Re-analysis after a body-only edit of Spring.pas (Spring4D's base unit, used by almost
// every other unit of the group, Release, Win32). The group is analysed once; then each
// iteration edits a comment in the body of the unit's last routine, as typing does, and
// analyses every unit of every package again (interface and module parse of each).
//
//   build/bin/body_edit_bench [--benchmark_filter=Memory]
//   QS_SPRING4D_GROUP=/path/Spring4D.groupproj overrides the group file;
//   QS_BODY_EDITS=N sets the number of edits of the memory case (default 200).
//
// Counters: intf_runs and module_runs per edit (parse stages that really ran), and for the
// memory case the growth of the resident set and of the symbol table's slots over the
// edits, and the tracked records alive at the end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tools/kestrine-probe/group_load.h"
#include "kestrine/db/project_model.h"
#include "kestrine/db/storage.h"
#include "kestrine/parser/parse_queries.h"

namespace {

using namespace kestrine;

constexpr const char *kDefaultGroup =
    "/work/shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj";
constexpr const char *kEditedFile = "Base/Spring.pas";
constexpr int kDefaultMemoryEdits = 200;

int g_intf_runs = 0;
int g_module_runs = 0;

void count_stage(db::Database &db, db::UnitId unit, const SemaResults &) {
  ++(db.unit_intf(unit) ? g_module_runs : g_intf_runs);
}

struct Workspace {
  db::Database db{unit_parsers()};
  std::vector<db::UnitInfoId> units;
  db::SourceFileId file;
  std::string text;   ///< the file's text before any edit
  size_t edit_at = 0; ///< just after the last "begin" line of the file
};

/// Analyses every unit of every package: its interface and its module parse.
void analyse_all(Workspace &w) {
  for (db::UnitInfoId info : w.units)
    (void)w.db.unit_module(w.db.unit(info));
}

/// A body-only edit: the comment after the last "begin" names the edit.
void edit_body(Workspace &w, int n) {
  std::string text = w.text;
  text.insert(w.edit_at, "    // edit " + std::to_string(n) + "\n");
  w.db.set_source_file_text(w.file, std::move(text));
}

Workspace *workspace() {
  static Workspace *w = [] {
    auto *w = new Workspace;
    const char *env = std::getenv("QS_SPRING4D_GROUP");
    std::string group = env ? env : kDefaultGroup;
    std::string source = group.substr(0, group.rfind("/Packages/")) + "/Source/";
    std::vector<std::string> skipped;
    auto projects = probe::load_group_projects(w->db, group, "Release", "Win32", skipped);
    if (!projects || projects->empty()) {
      std::fprintf(stderr, "body_edit_bench: cannot load %s\n", group.c_str());
      std::exit(1);
    }
    for (db::ProjectId project : *projects)
      for (const auto &[name, unit] : w->db.package_units(w->db.project_package(project)))
        w->units.push_back(unit);
    auto file = w->db.source_file_for_path(source + kEditedFile);
    if (!file) {
      std::fprintf(stderr, "body_edit_bench: %s\n", file.error().display().c_str());
      std::exit(1);
    }
    w->file = *file;
    w->text = w->db.source_file_text(w->file);
    w->edit_at = w->text.rfind("begin\n") + 6;
    set_stage_observer(count_stage);
    analyse_all(*w);
    return w;
  }();
  return w;
}

/// The tracked records alive, over every table.
double live_records(db::Database &db) {
  size_t n = 0;
#define KESTRINE_TRACKED(name, stem, record) n += db.storage().stem##_table.live_records();
#include "kestrine/db/ingredients.def"
  return static_cast<double>(n);
}

/// The resident set in bytes.
double resident_bytes() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

void BM_BodyEditReanalysis(benchmark::State &state) {
  Workspace *w = workspace();
  static int edits = 0;
  int intf = 0, module = 0, rounds = 0;
  for (auto _ : state) {
    edit_body(*w, ++edits);
    g_intf_runs = g_module_runs = 0;
    analyse_all(*w);
    intf += g_intf_runs;
    module += g_module_runs;
    ++rounds;
  }
  state.counters["intf_runs"] = static_cast<double>(intf) / rounds;
  state.counters["module_runs"] = static_cast<double>(module) / rounds;
  state.counters["units"] = static_cast<double>(w->units.size());
}
BENCHMARK(BM_BodyEditReanalysis)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BodyEditMemory(benchmark::State &state) {
  Workspace *w = workspace();
  const char *env = std::getenv("QS_BODY_EDITS");
  int n = env ? std::atoi(env) : kDefaultMemoryEdits;
  static int edits = 1'000'000;
  for (auto _ : state) {
    edit_body(*w, ++edits);
    analyse_all(*w);
    double rss_before = resident_bytes();
    double records_before = live_records(w->db);
    uint32_t slots_before = w->db.storage().sym_table.size();
    for (int i = 0; i < n; ++i) {
      edit_body(*w, ++edits);
      analyse_all(*w);
    }
    state.counters["edits"] = n;
    state.counters["rss_growth_mb"] = (resident_bytes() - rss_before) / (1024.0 * 1024.0);
    state.counters["sym_slots_growth"] =
        static_cast<double>(w->db.storage().sym_table.size() - slots_before);
    state.counters["sym_slots"] = static_cast<double>(w->db.storage().sym_table.size());
    state.counters["live_records"] = live_records(w->db);
    state.counters["live_records_growth"] = live_records(w->db) - records_before;
  }
}
BENCHMARK(BM_BodyEditMemory)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
