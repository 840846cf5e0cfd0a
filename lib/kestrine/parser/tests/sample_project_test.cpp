// The bundled sample project parses without a single diagnostic: its deliberate faults
// are in documentation comments, not in the syntax.
#include "parser_test_util.h"
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "kestrine/parser/parser.h"

using kestrine::testing::TestFiles;

namespace kestrine {
namespace {

TEST(SampleProject, ParsesWithoutDiagnostics) {
  std::filesystem::path root = "../../../examples/sample";
  ASSERT_TRUE(std::filesystem::is_directory(root));
  size_t files = 0;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string ext = entry.path().extension().string();
    MainSourceKind kind;
    if (ext == ".pas")
      kind = MainSourceKind::Unit;
    else if (ext == ".dpr")
      kind = MainSourceKind::Program;
    else if (ext == ".dpk")
      kind = MainSourceKind::Package;
    else
      continue;
    ++files;
    TestFiles store;
    Result<SourceFile> file = store.open(entry.path().string());
    ASSERT_TRUE(file) << file.error().display();
    types::CompilerOptions options = LooseSources::default_options();
    options.version = env::CompilerVersion::Delphi12;
    Parser parser(store.make_sema(*file, options), ParseMode::plain(true));
    ASSERT_TRUE(parser.parse_file_guarded(kind).ok()) << entry.path();
    ParseResults results = std::move(parser).finish_file();
    for (const ReportedDiagnostic &d : results.sema.diagnostics) {
      ADD_FAILURE() << entry.path() << ": " << d.diagnostic.message();
    }
    ASSERT_TRUE(results.tree);
    EXPECT_EQ(verify_syntax_tree(*results.tree), std::nullopt) << entry.path();
    // The shared include file was read: its region exists.
    if (kind == MainSourceKind::Unit) {
      EXPECT_FALSE(results.sema.source_map->regions().empty()) << entry.path();
    }
  }
  EXPECT_EQ(files, 8u);
}

} // namespace
} // namespace kestrine

namespace kestrine {
namespace {

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// A program with a documentation comment, an include that only defines a symbol, a
// disabled branch and a uses clause with a path: every byte of the unit in the tree.
TEST(GoldenTree, ProgramWithIncludeAndDisabledBranch) {
  TestFiles store;
  Result<SourceFile> file = store.open("tests/fixtures/demo.dpr");
  ASSERT_TRUE(file) << file.error().display();
  Parser parser(store.make_sema(*file, LooseSources::default_options()), ParseMode::plain(true));
  ASSERT_TRUE(parser.parse_file_guarded(MainSourceKind::Program).ok());
  ParseResults results = std::move(parser).finish_file();
  EXPECT_TRUE(results.sema.diagnostics.empty());
  ASSERT_TRUE(results.tree);
  const SourceMap &map = *results.sema.source_map;
  std::string dump =
      dump_syntax_tree(*results.tree, [&](uint32_t start, uint32_t len) -> std::string_view {
        FileOffset at = map.resolve_offset(start);
        return store.text(at.file)->substr(at.offset, len);
      });
  EXPECT_EQ(dump, read_all("tests/fixtures/demo.tree"));
  ASSERT_EQ(results.sema.uses.size(), 2u); // Slow and Common
  EXPECT_EQ(results.sema.uses[0].path, "lib/Slow.pas");
}

} // namespace
} // namespace kestrine
