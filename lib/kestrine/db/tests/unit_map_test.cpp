/*
 * Checks how a directory is turned into a map of unit names: which entries count, how look-up
 * treats letter case, and what is logged on failure. The fixture gives each test a scratch
 * directory, which read_unit_map reads straight from disk, while the Database test reaches it
 * through an interned path. Both end in a UnitMap, whose names are compared as strings. The last
 * test covers the file name rule on its own.
 */
#include "kestrine/db/unit_map.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "kestrine/db/database.h"
#include "support/log.h"

namespace kestrine::db {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_of(const UnitMap &map) {
  std::vector<std::string> out;
  for (const auto &n : map.names)
    out.push_back(n.str());
  return out;
}

class UnitMapDir : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process share the path, so each relies on TearDown to leave nothing behind.
    dir_ = fs::temp_directory_path() / ("kestrine_db_units_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void touch(const char *name) { std::ofstream(dir_ / name) << "unit x;"; }
  fs::path dir_;
};

TEST_F(UnitMapDir, ListsUnitFilesWithTheirSpelling) {
  for (const char *f : {"Beta.pas", "alpha.PAS", "Gamma.inc", "Foo.pas.bak", "App.dpr",
                        "System.SysUtils.pas", ".pas", "Eps.pa", "Zeta.pasx"})
    touch(f);
  // Entry kind counts as well as name: a link to a file is listed under the link's own name, while
  // a directory, or a link to one, is left out despite its ending.
  fs::create_directory(dir_ / "Delta.pas");
  fs::create_symlink(dir_ / "Beta.pas", dir_ / "Linked.Pas");
  fs::create_symlink(dir_ / "Delta.pas", dir_ / "LinkedDir.pas");
  auto map = read_unit_map(dir_.string());
  ASSERT_TRUE(map.has_value());
  // Byte order: uppercase letters before lowercase ones.
  EXPECT_EQ(names_of(*map),
            (std::vector<std::string>{"Beta", "Linked", "System.SysUtils", "alpha"}));
  EXPECT_EQ(map->find("Beta"), "Beta");
  EXPECT_EQ(map->find("BETA"), "Beta");
  EXPECT_EQ(map->find("Alpha"), "alpha");
  EXPECT_EQ(map->find("system.sysutils"), "System.SysUtils");
  EXPECT_EQ(map->find("Gamma"), std::nullopt);
  EXPECT_EQ(map->find("Delta"), std::nullopt);
  EXPECT_EQ(map->find("Bet"), std::nullopt);
}

TEST_F(UnitMapDir, CaseOnlyDuplicatesKeepTheSmallestSpelling) {
  // Needs a case-sensitive file system, or the three spellings would be one file. "FOO" wins
  // because 'O' (0x4F) sorts below 'o' (0x6F).
  for (const char *f : {"foo.pas", "Foo.PAS", "FOO.pas", "Bar.pas"})
    touch(f);
  auto map = read_unit_map(dir_.string());
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(names_of(*map), (std::vector<std::string>{"Bar", "FOO"}));
  EXPECT_EQ(map->find("foo"), "FOO");
  // The pick does not depend on the order in which the names come.
  EXPECT_EQ(names_of(build_unit_map({"foo", "Foo", "FOO"})), std::vector<std::string>{"FOO"});
  EXPECT_EQ(names_of(build_unit_map({"FOO", "foo", "Foo"})), std::vector<std::string>{"FOO"});
}

class WarningSink final : public LogSink {
public:
  Level max_level() const override { return Level::Warn; }
  bool enabled(Level level, std::string_view) const override { return level <= Level::Warn; }
  void write(const LogEvent &event) override { messages.push_back(event.message); }
  std::vector<std::string> messages;
};

TEST_F(UnitMapDir, EmptyAndMissingDirectoriesGiveEmptyMaps) {
  auto sink = std::make_shared<WarningSink>();
  set_log_sink(sink);
  Database db;
  const UnitMap &empty = *db.directory_unit_map(db.intern_dir_path(DirPath{dir_.string()}));
  EXPECT_TRUE(empty.empty());
  EXPECT_TRUE(sink->messages.empty());
  std::string missing = (dir_ / "missing").string();
  const UnitMap &none = *db.directory_unit_map(db.intern_dir_path(DirPath{missing}));
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.find("x"), std::nullopt);
  // Uninstalled before the ASSERT below, which returns from the test on failure and would leave
  // the sink in place for later tests. The local pointer keeps the messages readable.
  set_log_sink(nullptr);
  ASSERT_EQ(sink->messages.size(), 1u);
  EXPECT_EQ(sink->messages[0],
            fmt::format("Failed to read directory '{0}' (\"{0}\"). Error: No such file or "
                        "directory (os error 2)",
                        missing));
}

TEST(UnitFileStem, Rules) {
  EXPECT_EQ(unit_file_stem("A.pas"), "A");
  EXPECT_EQ(unit_file_stem("A.B.PaS"), "A.B");
  EXPECT_EQ(unit_file_stem(".pas"), std::nullopt);
  EXPECT_EQ(unit_file_stem("A.pas.bak"), std::nullopt);
  // A lone 0xFF byte is not valid UTF-8 and gives no stem, whereas the multi-byte letter in the
  // next case is kept.
  EXPECT_EQ(unit_file_stem("\xFF.pas"), std::nullopt);
  EXPECT_EQ(unit_file_stem("Ünit.pas"), "Ünit");
}

} // namespace
} // namespace kestrine::db
