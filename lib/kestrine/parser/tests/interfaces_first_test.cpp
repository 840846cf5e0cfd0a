// The uses scan, and interfaces parsed deepest first: on a small stack however long the
// chain, each once, with uses cycles reported where the parse alone reports them.
#include "kestrine/parser/interfaces_first.h"

#include <pthread.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kestrine/db/model.h"
#include "kestrine/parser/parse_queries.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

struct ScanCase {
  const char *text;
  std::vector<std::string> interface_uses;
  std::vector<std::string> implementation_uses;
};

TEST(ScanUnitUses, NamesOfBothClauses) {
  const ScanCase cases[] = {
      {"unit A; interface uses B, C.D; implementation uses E; end.", {"B", "C.D"}, {"E"}},
      {"unit A;\ninterface\n{ uses X; }\nuses\n  {$IFDEF MSWINDOWS} Winapi.Windows, {$ELSE} "
       "Posix.Unistd, {$ENDIF}\n"
       "  // Z,\n  &Type in 'src\\Type.pas', (* Q *) B;\nconst K = 1;\nimplementation\nend.",
       {"Winapi.Windows", "Posix.Unistd", "Type", "B"},
       {}},
      {"unit A platform; interface type I = interface end; implementation uses B; end.", {}, {"B"}},
      {"unit A; interface uses B", {"B"}, {}},
      {"program P; uses A in 'a.pas'; begin end.", {}, {}},
      {"", {}, {}},
  };
  for (const ScanCase &c : cases) {
    ScannedUses uses = scan_unit_uses(c.text);
    EXPECT_EQ(uses.interface_uses, c.interface_uses) << c.text;
    EXPECT_EQ(uses.implementation_uses, c.implementation_uses) << c.text;
  }
}

// The interface parses in the order they ran, and their semantic diagnostics.
struct ParseLog {
  std::vector<std::string> interfaces;
  std::vector<std::string> semantic;
};
ParseLog *g_log = nullptr;

void record_stage(db::Database &db, db::UnitId unit, const SemaResults &results) {
  if (!g_log || db.unit_intf(unit))
    return;
  std::string name = db.unit_info_data(db.unit_data(unit).info).name.str();
  g_log->interfaces.push_back(name);
  for (const ReportedDiagnostic &d : results.diagnostics)
    if (d.origin == DiagnosticOrigin::Semantic)
      g_log->semantic.push_back(name + ": " + d.diagnostic.message());
}

/// Units written to a fresh folder on the search path: (name, interface uses).
struct Units {
  fs::path dir;
  db::Database db{unit_parsers()};
  db::PackageId package;
  ParseLog log;

  explicit Units(const std::vector<std::pair<std::string, std::string>> &units) {
    dir = fs::temp_directory_path() /
          ("qs_first_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    for (const auto &[name, uses] : units)
      std::ofstream(dir / (name + ".pas")) << "unit " << name << ";\ninterface\n"
                                           << (uses.empty() ? "" : "uses " + uses + ";\n")
                                           << "const K" << name << " = 1;\nimplementation\nend.\n";
    set_stage_observer(record_stage);
    g_log = &log;
    db::EnvOptions env;
    env.library_paths.search_path = {dir.string()};
    db.set_env_options(env);
    db.set_open_files(db::OpenFiles{});
    package = db.new_error_package(db.intern_sym_name(db::CompactText("tests")));
  }
  ~Units() {
    g_log = nullptr;
    set_stage_observer(nullptr);
    fs::remove_all(dir);
  }
  db::UnitInfoId info(std::string_view name) {
    return db.package_resolve_unit(db.intern_unit_ref(db::UnitRef{db::CompactText(name), package}));
  }
};

/// Runs `work` on a thread with a stack of `bytes`; false when no such thread starts.
bool run_on_small_stack(size_t bytes, std::function<void()> work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto body = [](void *arg) -> void * {
    (*static_cast<std::function<void()> *>(arg))();
    return nullptr;
  };
  bool started = pthread_create(&thread, &attr, body, &work) == 0;
  pthread_attr_destroy(&attr);
  if (started)
    pthread_join(thread, nullptr);
  return started;
}

TEST(InterfacesFirst, ALongChainParsesDeepestFirstOnASmallStack) {
  // U0 uses U1 uses ... U2999: alone, the parse of U0 nests 3,000 interface parses.
  constexpr int kUnits = 3000;
  std::vector<std::pair<std::string, std::string>> units;
  for (int i = 0; i < kUnits; ++i)
    units.emplace_back(fmt::format("U{}", i),
                       i + 1 < kUnits ? fmt::format("U{}", i + 1) : std::string());
  Units u(units);
  std::vector<db::UnitInfoId> roots{u.info("U0"), u.info("U1500")};
  db::UnitId first;
  ASSERT_TRUE(run_on_small_stack(1 << 20, [&] {
    parse_interfaces_first(u.db, roots, false);
    first = u.db.unit(roots[0]);
  }));
  ASSERT_EQ(u.log.interfaces.size(), size_t{kUnits});
  EXPECT_EQ(u.log.interfaces.front(), "U2999");
  EXPECT_EQ(u.log.interfaces.back(), "U0");
  EXPECT_EQ(u.log.semantic, std::vector<std::string>{});
  // U0 sees U1 (and, through it, what U1 declares).
  EXPECT_TRUE(db::unit_find_in_used_units(u.db, first, "KU1", 0));
}

TEST(InterfacesFirst, CyclesAreReportedWhereTheParseAloneReportsThem) {
  // A -> B -> C -> A closes a cycle; E, used by A after B, uses B again; D is outside.
  std::vector<std::pair<std::string, std::string>> units = {
      {"A", "B, E"}, {"B", "D, C"}, {"C", "A"}, {"D", ""}, {"E", "B"}};
  std::vector<std::string> alone_order, alone_semantic;
  {
    Units u(units);
    (void)u.db.unit(u.info("A"));
    alone_order = u.log.interfaces;
    alone_semantic = u.log.semantic;
  }
  ASSERT_EQ(alone_semantic, std::vector<std::string>{"C: F2047 Circular unit reference to 'A'"});
  Units u(units);
  std::vector<db::UnitInfoId> roots{u.info("C"), u.info("A")};
  parse_interfaces_first(u.db, std::span(roots).subspan(1), false);
  parse_interfaces_first(u.db, roots, false);
  EXPECT_EQ(u.log.interfaces, alone_order);
  EXPECT_EQ(u.log.semantic, alone_semantic);
}

} // namespace
} // namespace kestrine
