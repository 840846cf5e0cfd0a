// The bundled sample project parses without a single diagnostic: its deliberate faults
// are in documentation comments, not in the syntax.
#include <filesystem>

#include <gtest/gtest.h>

#include "kestrine/parser/parser.h"

namespace kestrine {
namespace {

TEST(SampleProject, ParsesWithoutDiagnostics) {
  std::filesystem::path root = "../../../examples/sample";
  ASSERT_TRUE(std::filesystem::is_directory(root));
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string ext = entry.path().extension().string();
    MainSourceKind kind;
    if (ext == ".pas") kind = MainSourceKind::Unit;
    else if (ext == ".dpr") kind = MainSourceKind::Program;
    else if (ext == ".dpk") kind = MainSourceKind::Package;
    else continue;
    ++files;
    DiskSourceStore store;
    Result<SourceFile> file = store.open(entry.path().string());
    ASSERT_TRUE(file) << file.error().display();
    CompilerOptions options = CompilerOptions::defaults();
    options.compiler_version = env::CompilerVersion::Delphi12;
    Parser parser(Sema(store, *file, options), ParseMode::plain(true));
    ASSERT_TRUE(parser.parse_file_guarded(kind).ok()) << entry.path();
    ParseResults results = std::move(parser).finish_file();
    for (const ReportedDiagnostic& d : results.sema.diagnostics) {
      ADD_FAILURE() << entry.path() << ": " << d.diagnostic.message;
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
