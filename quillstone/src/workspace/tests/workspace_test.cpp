/*
 * Builds workspaces from manifest projects and checks what comes out: resolved source paths,
 * evaluated build configurations, toolchain settings and the filled analysis database. Most tests
 * make a small project in memory with one shared helper and point it at a fixture folder; the
 * others write a temporary project tree or load the bundled sample from disk. Creation either
 * yields a complete workspace or fails with one error, so each test asserts success before it
 * reads anything. Project ids run parallel to the list of projects, and the tests use that to
 * compare both views by index.
 */
#include "quillstone/workspace/workspace.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kestrine/db/project_model.h"
#include "kestrine/db/search_paths.h"
#include "kestrine/parser/parse_queries.h"
#include "kestrine/platform/memory_registry.h"
#include "quillstone/manifest/load.h"

namespace quillstone::workspace {
namespace {

namespace fs = std::filesystem;
using kestrine::env::Platform;

// The path is made absolute from the current directory, so the tests must run from the folder that
// contains tests/fixtures/work. Normalizing works on the text alone and does not need the folder
// to exist.
std::string fixture_dir() {
  return fs::absolute("tests/fixtures/work").lexically_normal().string();
}

// Sets only what these tests depend on; the other fields keep their defaults. The compiler version
// is fixed at Delphi12, which decides the registry key the library path test has to fill.
manifest::DocProject
project_with(std::vector<std::string> sources,
             manifest::TargetPlatform platform = manifest::TargetPlatform::Win32) {
  manifest::DocProject p;
  p.title = "T";
  p.compiler_version = manifest::ProjectCompilerVersion::Delphi12;
  p.target_platform = platform;
  p.sources.source = std::move(sources);
  return p;
}

TEST(Workspace, SourcesResolveAgainstTheProjectFileFolder) {
  std::string docs = fixture_dir() + "/docs/Docs.qsproj";
  // The sources are relative to the folder of Docs.qsproj, not to the current directory:
  // "..\src\App.dpr" leaves docs and lands in src beside it. The third entry names the first file
  // again with forward slashes, so both separators must resolve to the same path.
  auto ws = Workspace::create(
      project_with({"..\\src\\App.dpr", "..\\SRC\\lib.DPK", "../src/App.dpr"}), docs);
  ASSERT_TRUE(ws) << ws.error().display();
  EXPECT_EQ(ws->base_dir(), fixture_dir() + "/docs");
  EXPECT_EQ(ws->manifest_path(), docs);
  EXPECT_EQ(ws->project().title, "T");
  auto projects = ws->projects();
  ASSERT_EQ(projects.size(), 3u);

  EXPECT_EQ(projects[0].name, "App");
  EXPECT_EQ(projects[0].main_source, fixture_dir() + "/src/App.dpr");
  EXPECT_EQ(projects[0].project_file, fixture_dir() + "/src/App.dproj");
  ASSERT_EQ(projects[0].configurations.size(), 1u);
  const BuildConfiguration &config = projects[0].configurations[0];
  EXPECT_EQ(config.name, "Release");
  EXPECT_EQ(config.platform, Platform::Win32);
  EXPECT_EQ(config.defines(), std::vector<std::string>{"RELEASE"});
  // The search path comes back split into entries but still relative, with its backslashes as
  // written; only the main source and project file are turned into full paths.
  EXPECT_EQ(config.unit_search_path(), (std::vector<std::string>{"..\\lib", "Common"}));

  // Spelled in another case: found on disk, named as written, no project file beside it.
  EXPECT_EQ(projects[1].name, "lib");
  EXPECT_EQ(projects[1].main_source, fixture_dir() + "/src/Lib.dpk");
  // With no .dproj to point to, the main source stands in as the project file, and there are no
  // configurations to evaluate.
  EXPECT_EQ(projects[1].project_file, projects[1].main_source);
  EXPECT_TRUE(projects[1].configurations.empty());

  // The same source twice makes two projects, which share one entry of the database: the
  // group lists it once.
  EXPECT_EQ(projects[2].main_source, projects[0].main_source);
  EXPECT_EQ(projects[2].configurations.size(), 1u);
  auto ids = ws->project_ids();
  ASSERT_EQ(ids.size(), 3u);
  // Ids stay parallel to the sources, so the repeat still has its own slot at index 2 but holds
  // the id of index 0.
  EXPECT_EQ(ids[2], ids[0]);
  EXPECT_NE(ids[1], ids[0]);
  EXPECT_EQ(ws->database().project_group().projects,
            (std::vector<kestrine::db::ProjectId>{ids[0], ids[1]}));
}

// Project files are evaluated on several threads: each source gets its own file's
// configuration, in source order, repeated sources share the first one's, and a missing
// source still fails the workspace with its own name.
TEST(Workspace, ProjectFilesEvaluatedOnSeveralThreadsKeepTheirSources) {
  // The process id in the folder name keeps test processes running at the same time from writing
  // into each other's files.
  fs::path dir =
      fs::temp_directory_path() / ("quillstone_workspace_jobs_" + std::to_string(::getpid()));
  fs::create_directories(dir / "docs");
  const size_t n = 9;
  std::vector<std::string> sources;
  for (size_t i = 0; i < n; ++i) {
    std::string name = "P" + std::to_string(i);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // completely written before a workspace reads them.
    std::ofstream(dir / (name + ".dpr")) << "program " << name << "; begin end.";
    std::ofstream(dir / (name + ".dproj"))
        << "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\"><PropertyGroup>"
        << "<DCC_Define>D" << i << "</DCC_Define></PropertyGroup></Project>";
    sources.push_back("..\\" + name + ".dpr");
  }
  // A repeat at index 9 of the project at index 3, giving ten entries over nine distinct files.
  sources.push_back("..\\P3.dpr");
  // One job is the serial case, four jobs must share the ten sources, and sixteen is more than
  // there are sources. All three have to give the same result.
  for (size_t jobs : {size_t{1}, size_t{4}, size_t{16}}) {
    SCOPED_TRACE(jobs);
    auto ws = Workspace::create(project_with(sources), (dir / "docs" / "D.qsproj").string(),
                                kestrine::platform::process_registry(), jobs);
    ASSERT_TRUE(ws) << ws.error().display();
    auto projects = ws->projects();
    ASSERT_EQ(projects.size(), n + 1);
    for (size_t i = 0; i <= n; ++i) {
      // Indices 0 to 8 expect their own file and define; index 9, the repeat, expects those of P3.
      // As each project file defines a different symbol, a result stored in the wrong slot shows
      // up here.
      size_t own = i < n ? i : 3;
      EXPECT_EQ(projects[i].project_file, (dir / ("P" + std::to_string(own) + ".dproj")).string());
      ASSERT_EQ(projects[i].configurations.size(), 1u);
      EXPECT_EQ(projects[i].configurations[0].defines(),
                std::vector<std::string>{"D" + std::to_string(own)});
    }
    EXPECT_EQ(ws->project_ids()[n], ws->project_ids()[3]);
    std::vector<std::string> gone = sources;
    // The missing source goes between P4 and P5, so valid projects stand on both sides of it and
    // the error must still name this one.
    gone.insert(gone.begin() + 5, "..\\Gone.dpr");
    auto failed = Workspace::create(project_with(gone), (dir / "docs" / "D.qsproj").string(),
                                    kestrine::platform::process_registry(), jobs);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "File not found: " + (dir / "Gone.dpr").string());
  }
  fs::remove_all(dir);
}

TEST(Workspace, ConfigurationPlatformFollowsTheProjectFile) {
  struct Case {
    manifest::TargetPlatform platform;
    Platform expected;
    std::vector<std::string> defines;
  };
  // The Win64x row expects an additional define ahead of RELEASE, while OSX32 gets RELEASE alone.
  // The vectors are compared element by element, so the order of the defines counts too.
  const Case cases[] = {
      {manifest::TargetPlatform::Win64x, Platform::Win64x, {"WIN64X", "RELEASE"}},
      {manifest::TargetPlatform::OSX32, Platform::OSX32, {"RELEASE"}},
  };
  for (const auto &c : cases) {
    auto ws = Workspace::create(project_with({"..\\src\\App.dpr"}, c.platform),
                                fixture_dir() + "/docs/D.qsproj");
    ASSERT_TRUE(ws) << ws.error().display();
    EXPECT_EQ(ws->toolchain().platform, c.expected);
    // Unlike an index in brackets, at() throws when the list is empty, so a missing configuration
    // fails the test instead of reading past the end.
    const auto &config = ws->projects()[0].configurations.at(0);
    EXPECT_EQ(config.platform, c.expected);
    EXPECT_EQ(config.defines(), c.defines);
  }
}

// One valid source does not rescue the workspace: a single missing file makes creation fail, and
// the error carries the resolved path.
TEST(Workspace, MissingSourceFailsTheWholeWorkspace) {
  auto ws = Workspace::create(project_with({"..\\src\\App.dpr", "..\\src\\Gone.dpr"}),
                              fixture_dir() + "/docs/Docs.qsproj");
  ASSERT_FALSE(ws);
  EXPECT_EQ(ws.error().display(), "File not found: " + fixture_dir() + "/src/Gone.dpr");
  // A path with a drive letter is not joined to the project folder; the error repeats it exactly
  // as written, backslashes included.
  auto drive = Workspace::create(project_with({"C:\\work\\src\\App.dpr"}),
                                 fixture_dir() + "/docs/Docs.qsproj");
  ASSERT_FALSE(drive);
  EXPECT_EQ(drive.error().display(), "File not found: C:\\work\\src\\App.dpr");
}

// The in-memory registry replaces the machine's own, so the result does not depend on an installed
// Delphi. Version 23.0 is the key of Delphi 12, and the Win64 subkey matches the project's target
// platform.
TEST(Workspace, ToolchainAndLibraryPaths) {
  kestrine::platform::MemoryRegistry registry;
  const std::string key = "Software\\Embarcadero\\BDS\\23.0";
  registry.set_string(kestrine::platform::RegRoot::CurrentUser, key, "RootDir", "C:\\Studio\\");
  registry.set_string(kestrine::platform::RegRoot::CurrentUser, key + "\\Library\\Win64",
                      "Search Path", "$(BDSLIB)\\$(Platform)\\release;X");
  // Both passes see the same registry, so only the project's flag decides whether library paths
  // are present. The project is built anew each time because it is moved into the workspace.
  for (bool global : {false, true}) {
    auto project = project_with({"..\\src\\App.dpr"}, manifest::TargetPlatform::Win64);
    project.global_search_paths = global;
    auto ws = Workspace::create(std::move(project), fixture_dir() + "/docs/Docs.qsproj", registry);
    ASSERT_TRUE(ws) << ws.error().display();
    const ToolchainSettings &t = ws->toolchain();
    EXPECT_EQ(t.compiler_version, kestrine::env::CompilerVersion::Delphi12);
    EXPECT_EQ(t.platform, Platform::Win64);
    EXPECT_EQ(t.use_library_paths, global);
    // Stops the test here on a mismatch, so the optional is read below only when it holds a value.
    ASSERT_EQ(t.library_paths.has_value(), global);
    if (global) {
      // The registry text is split at the semicolon, but the macros in it stay unexpanded.
      EXPECT_EQ(t.library_paths->search_path,
                (std::vector<std::string>{"$(BDSLIB)\\$(Platform)\\release", "X"}));
    }
  }
}

TEST(Workspace, BundledSample) {
  auto loaded = manifest::load_project(QUILLSTONE_SAMPLE_DIR "/Sample.qsproj");
  ASSERT_TRUE(loaded) << loaded.error().display_chain();
  // Normalized because the expected paths below are compared as plain text with those of the
  // workspace.
  std::string dir = fs::path(QUILLSTONE_SAMPLE_DIR).lexically_normal().string();
  auto ws = Workspace::create(std::move(loaded->project), loaded->path);
  ASSERT_TRUE(ws) << ws.error().display();
  EXPECT_EQ(ws->base_dir(), dir);
  EXPECT_EQ(ws->project().title, "Acme Geometry Library");
  EXPECT_EQ(ws->toolchain().compiler_version, kestrine::env::CompilerVersion::Delphi12);
  EXPECT_EQ(ws->toolchain().platform, Platform::Win32);
  EXPECT_FALSE(ws->toolchain().library_paths);

  auto projects = ws->projects();
  ASSERT_EQ(projects.size(), 2u);
  const char *names[] = {"AcmeCore", "SampleApp"};
  const char *sources[] = {"/AcmeCore.dpk", "/SampleApp.dpr"};
  const char *dprojs[] = {"/AcmeCore.dproj", "/SampleApp.dproj"};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(projects[i].name, names[i]);
    EXPECT_EQ(projects[i].main_source, dir + sources[i]);
    EXPECT_EQ(projects[i].project_file, dir + dprojs[i]);
    ASSERT_EQ(projects[i].configurations.size(), 1u);
    const BuildConfiguration &c = projects[i].configurations[0];
    EXPECT_EQ(c.name, "Release");
    EXPECT_EQ(c.platform, Platform::Win32);
    EXPECT_EQ(c.unit_search_path(), std::vector<std::string>{"Source"}) << names[i];
    auto defines = c.defines();
    // Looks for single symbols rather than comparing the whole list, so the sample's projects may
    // define others. Finding RELEASE without DEBUG shows that the Release configuration was the
    // one evaluated.
    EXPECT_NE(std::find(defines.begin(), defines.end(), "RELEASE"), defines.end()) << names[i];
    EXPECT_EQ(std::find(defines.begin(), defines.end(), "DEBUG"), defines.end()) << names[i];
  }
}

// What the analysis sees of the sample: the environment, the group of both projects with
// their files, the Release configuration and the search path it gives.
TEST(Workspace, BundledSampleInTheDatabase) {
  namespace db = kestrine::db;
  auto loaded = manifest::load_project(QUILLSTONE_SAMPLE_DIR "/Sample.qsproj");
  ASSERT_TRUE(loaded) << loaded.error().display_chain();
  std::string dir = fs::path(QUILLSTONE_SAMPLE_DIR).lexically_normal().string();
  auto ws = Workspace::create(std::move(loaded->project), loaded->path);
  ASSERT_TRUE(ws) << ws.error().display();
  db::Database &database = ws->database();

  const db::EnvOptions &env = database.env_options();
  EXPECT_EQ(env.compiler_version, kestrine::env::CompilerVersion::Delphi12);
  EXPECT_EQ(env.platform, Platform::Win32);
  EXPECT_TRUE(env.env_vars.empty());
  // The sample does not ask for library paths, so the toolchain's absent value arrives in the
  // database as an empty list.
  EXPECT_TRUE(env.library_paths.search_path.empty());
  EXPECT_TRUE(database.open_files().files.empty());

  ASSERT_EQ(database.project_group().projects.size(), 2u);
  // The ids are copied into a vector to compare them with the group, order included. The sample
  // repeats no source, so neither list is shorter than the other.
  EXPECT_EQ(std::vector<db::ProjectId>(ws->project_ids().begin(), ws->project_ids().end()),
            database.project_group().projects);
  const char *names[] = {"AcmeCore", "SampleApp"};
  const char *sources[] = {"/AcmeCore.dpk", "/SampleApp.dpr"};
  const char *dprojs[] = {"/AcmeCore.dproj", "/SampleApp.dproj"};
  for (size_t i = 0; i < 2; ++i) {
    db::ProjectId id = ws->project_ids()[i];
    const db::Project &project = database.project_data(id);
    EXPECT_EQ(project.name.view(), names[i]);
    EXPECT_EQ(database.source_file_path(project.main_source), dir + sources[i]);
    EXPECT_EQ(database.source_file_path(project.file), dir + dprojs[i]);
    ASSERT_EQ(project.configurations.size(), 1u);
    EXPECT_EQ(project.configurations[0].name.view(), "Release");
    EXPECT_EQ(project.configurations[0].platform, Platform::Win32);

    db::PackageId package = database.project_package(id);
    EXPECT_EQ(database.package_data(package).name.view(), names[i]);
    // Both list the six units of Source\ with their files.
    std::vector<std::string> units;
    for (const auto &[name, info] : database.package_units(package)) {
      units.push_back(name.str());
      const db::UnitInfo &unit = database.unit_info_data(info);
      // Both projects list the same six files, yet each package has unit records of its own that
      // point back to it.
      EXPECT_EQ(unit.package, package);
      // The file member is read only after the tag confirms that the unit's source is a file.
      ASSERT_EQ(unit.source.tag, db::UnitSource::Tag::File);
      EXPECT_EQ(database.source_file_path(unit.source.file),
                dir + "/Source/" + name.str() + ".pas");
    }
    // Sorted first, so the comparison does not rely on the order in which the package hands out
    // its units.
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units,
              (std::vector<std::string>{"Acme.Geometry.Collections", "Acme.Geometry.Formatting",
                                        "Acme.Geometry.Polygons", "Acme.Geometry.Shapes",
                                        "Acme.Geometry.Transforms", "Acme.Geometry.Types"}))
        << names[i];
    const kestrine::types::CompilerOptions &options = database.project_compiler_options(id);
    // "Source;$(DCC_UnitSearchPath)": the Source folder, then the empty rest (the project's own
    // folder).
    ASSERT_FALSE(options.unit_search_paths.empty());
    // Here the relative "Source" has become a full path, taken from the project's folder and
    // normalized, unlike the raw entry that the configuration itself returns.
    EXPECT_EQ(options.unit_search_paths[0], db::normalize_path(dir + "/Source")) << names[i];
    std::vector<std::string> defines;
    for (const auto &d : options.conditional_defines)
      defines.push_back(d.str());
    EXPECT_NE(std::find(defines.begin(), defines.end(), "RELEASE"), defines.end()) << names[i];
    EXPECT_EQ(std::find(defines.begin(), defines.end(), "DEBUG"), defines.end()) << names[i];
  }
}

} // namespace
} // namespace quillstone::workspace
