// Incremental re-use of the parse queries: a body-only edit of a used unit parses that unit
// again and nothing of its users; an interface edit reaches them; an editor buffer is read
// on the fast path; a thousand edits of one body keep the number of live records where one
// edit leaves it.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestrine/db/model.h"
#include "kestrine/db/storage.h"
#include "kestrine/parser/parse_queries.h"

namespace kestrine {
namespace {

namespace fs = std::filesystem;

// The parse stages that ran, by unit name.
struct StageLog {
  std::vector<std::string> interfaces, modules;
};
StageLog *g_stages = nullptr;

void record_stage(db::Database &db, db::UnitId unit, const SemaResults &) {
  if (!g_stages)
    return;
  bool module = !db.unit_intf(unit).is_null();
  (module ? g_stages->modules : g_stages->interfaces)
      .push_back(db.unit_info_data(db.unit_data(unit).info).name.str());
}

constexpr const char *kUnitC = R"(unit C;
interface
type
  TC = class
    procedure Run;
  end;
function Twice(X: Integer): Integer;
implementation
procedure TC.Run;
begin
end;
function Twice(X: Integer): Integer;
begin
  Result := X * 2;
end;
end.
)";
constexpr const char *kUnitB = R"(unit B;
interface
uses C;
type
  TB = class(TC)
    function Four: Integer;
  end;
implementation
function TB.Four: Integer;
begin
  Result := Twice(2);
end;
end.
)";
constexpr const char *kUnitA = R"(unit A;
interface
uses B, C;
var
  V: TB;
implementation
initialization
  V := TB.Create;
  V.Run;
  Twice(V.Four);
end.
)";

/// Three units on the search path (A uses B and C, B uses C); C is edited as an open
/// editor buffer.
struct Workspace {
  fs::path dir;
  db::Database db{unit_parsers()};
  db::PackageId package;
  StageLog log;
  db::SourceFileId c_file;

  Workspace() {
    dir = fs::temp_directory_path() /
          ("qs_reuse_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    for (auto [name, text] : {std::pair{"A", kUnitA}, {"B", kUnitB}, {"C", kUnitC}})
      std::ofstream(dir / (std::string(name) + ".pas")) << text;
    set_stage_observer(record_stage);
    g_stages = &log;
    db::EnvOptions env;
    env.library_paths.search_path = {dir.string()};
    db.set_env_options(env);
    db.set_open_files(db::OpenFiles{});
    package = db.new_error_package(db.intern_sym_name(db::CompactText("tests")));
    c_file = db.unit_info_data(info("C")).source.file;
  }
  ~Workspace() {
    g_stages = nullptr;
    set_stage_observer(nullptr);
    fs::remove_all(dir);
  }
  db::UnitInfoId info(std::string_view name) {
    return db.package_resolve_unit(db.intern_unit_ref(db::UnitRef{db::CompactText(name), package}));
  }
  /// Both parses of every unit, users first; the log starts empty.
  void analyse() {
    log = {};
    for (const char *name : {"A", "B", "C"})
      (void)db.unit_module(db.unit(info(name)));
  }
  void set_c(std::string text) { db.set_source_file_text(c_file, std::move(text)); }
  /// Every tracked record alive, by table.
  std::map<std::string, size_t> live_records() {
    std::map<std::string, size_t> out;
#define KESTRINE_TRACKED(name, stem, record) out[#name] = db.storage().stem##_table.live_records();
#include "kestrine/db/ingredients.def"
    return out;
  }
};

/// The symbol `name` declared in the interface of `unit`, or null.
db::SymId declared(db::Database &db, db::UnitId unit, std::string_view name) {
  return db.unit_data(unit).decls.get(name, 0);
}

std::string with_body(std::string_view body) {
  std::string text = kUnitC;
  text.replace(text.find("X * 2"), 5, body);
  return text;
}

using Names = std::vector<std::string>;

TEST(IncrementalReuse, ABodyEditOfAUsedUnitParsesOnlyThatUnitAgain) {
  Workspace w;
  w.analyse();
  EXPECT_EQ(w.log.modules, (Names{"A", "B", "C"}));
  db::UnitId c = w.db.unit(w.info("C"));
  db::SymId twice = declared(w.db, c, "Twice");
  ASSERT_FALSE(twice.is_null());

  w.set_c(with_body("X + X"));
  w.analyse();
  EXPECT_EQ(w.log.modules, (Names{"C"})) << "only the edited unit's module parse";
  EXPECT_EQ(w.log.interfaces, (Names{"C"}))
      << "its interface parse reads the new text, to an equal interface";
  EXPECT_EQ(w.db.unit(w.info("C")), c);
  EXPECT_EQ(declared(w.db, c, "Twice"), twice);

  w.set_c(with_body("(X * 2) + 0"));
  w.analyse();
  EXPECT_EQ(w.log.modules, (Names{"C"}));
  EXPECT_EQ(w.log.interfaces, (Names{"C"}));
}

TEST(IncrementalReuse, AnInterfaceEditReachesTheUsers) {
  Workspace w;
  w.analyse();
  std::string text = kUnitC;
  text.replace(text.find("function Twice(X: Integer): Integer;\nimplementation"), 0,
               "const KC = 3;\n");
  w.set_c(text);
  w.analyse();
  EXPECT_EQ(w.log.interfaces, (Names{"C", "B", "A"})) << "parsed again where used, deepest first";
  EXPECT_EQ(w.log.modules, (Names{"A", "B", "C"}));
  EXPECT_FALSE(declared(w.db, w.db.unit(w.info("C")), "KC").is_null());
  // Back to the first text: the users see the change again.
  w.set_c(kUnitC);
  w.analyse();
  EXPECT_EQ(w.log.modules, (Names{"A", "B", "C"}));
  EXPECT_TRUE(declared(w.db, w.db.unit(w.info("C")), "KC").is_null());
}

TEST(IncrementalReuse, AnEditorBufferVerifiesOnTheFastPath) {
  Workspace w;
  w.set_c(with_body("X + X"));
  w.analyse();
  w.db.set_open_files(db::OpenFiles{{w.c_file}}); // a write: the next revision
  uint64_t claims = w.db.runtime().stats().claims;
  EXPECT_EQ(w.db.source_file_text(w.c_file), with_body("X + X"));
  EXPECT_EQ(w.db.runtime().stats().claims, claims) << "no claim, no deep verification";
}

TEST(IncrementalReuse, AThousandBodyEditsKeepTheLiveRecordsFlat) {
  Workspace w;
  w.analyse();
  w.set_c(with_body("X + X"));
  w.analyse();
  std::map<std::string, size_t> after_one = w.live_records();
  uint32_t sym_ids = w.db.storage().sym_table.size();
  for (int i = 0; i < 1000; ++i) {
    w.set_c(with_body(i % 2 ? "X + X" : "X * 2"));
    w.analyse();
    ASSERT_EQ(w.log.modules, (Names{"C"})) << "edit " << i;
  }
  EXPECT_EQ(w.live_records(), after_one);
  EXPECT_EQ(w.db.storage().sym_table.size(), sym_ids) << "no new symbol ids";
  EXPECT_LE(w.db.storage().unit_module_query.retired_count(), 1u)
      << "only this revision's replaced memo waits";
}

} // namespace
} // namespace kestrine
