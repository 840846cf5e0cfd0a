// Which project of the group owns a file: two projects, a package and a program that
// also names the package's unit.
#include <gtest/gtest.h>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/db/project_model.h"
#include "kestrine/parser/parse_queries.h"

namespace kestrine::analysis {
namespace {

// Each test starts with a fresh host whose group lists A before B. Both projects are made from
// their main source alone, so what else they own has to come from those sources.
class ProjectFiles : public ::testing::Test {
protected:
  ProjectFiles() {
    db::Database &db = host.db();
    db::load_environment(db, env::CompilerVersion::Delphi12, env::Platform::Win32, db::StrMap{},
                         std::nullopt, false);
    db.set_open_files(db::OpenFiles{});
    a = project("A", "tests/fixtures/group/A/A.dpk");
    b = project("B", "tests/fixtures/group/B/B.dpr");
    // The order here is what the tests rely on: swapping `a` and `b` would hand the shared U1.pas
    // to B.
    db.set_project_group(db::ProjectGroup{{a, b}});
  }

  // The lookup result is dereferenced unchecked, so the path must be one the database can resolve.
  types::SourceFileId file(std::string_view path) { return *host.db().source_file_for_path(path); }

  types::ProjectId project(std::string_view name, std::string_view main) {
    // The one main file fills both source fields of the project record.
    types::SourceFileId source = file(main);
    db::BuildConfiguration release{db::CompactText("Release"), types::Platform::Win32, {}};
    return host.db().new_project(
        db::Project{db::CompactText(name), source, source, db::FrameworkType::None, {release}});
  }

  AnalysisHost host;
  types::ProjectId a, b;
};

TEST_F(ProjectFiles, FirstOwningProjectInGroupOrder) {
  types::SourceFileId u1 = file("tests/fixtures/group/A/U1.pas"),
                      u2 = file("tests/fixtures/group/B/U2.pas"),
                      dpk = file("tests/fixtures/group/A/A.dpk"),
                      dpr = file("tests/fixtures/group/B/B.dpr"),
                      stranger = file("tests/fixtures/parsed/Shapes.pas");
  Analysis s = host.snapshot();
  EXPECT_EQ(s.project_of_file(dpk), a);
  EXPECT_EQ(s.project_of_file(dpr), b);
  EXPECT_EQ(s.project_of_file(u2), b);
  EXPECT_EQ(s.project_of_file(u1), a); // B names it too; A comes first
  // Containment is not exclusive: B still contains U1 although `project_of_file` answers A.
  EXPECT_TRUE(s.project_contains_file(b, u1));
  EXPECT_FALSE(s.project_contains_file(a, u2));
  // A file that neither project reaches has no owner, and no project stands in as a fallback.
  EXPECT_EQ(s.project_of_file(stranger), std::nullopt);
}

} // namespace
} // namespace kestrine::analysis
