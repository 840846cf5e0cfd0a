// The project model queries over the fixture group in tests/fixtures/group:
//   App/App.dpr    program, uses Core.Things (in ..\Core), Main, Gone (no file), Plain
//   Core/Core.dpk  package, requires rtl, base; contains Core.Things twice, Core.Loose
//   Base/Base.dpk  package, requires Core (a cycle); contains Base.Util, System
//   lib/, lib2/, global/   search directories
#include "kestrine/db/project_model.h"

#include <atomic>
#include <filesystem>

#include <gtest/gtest.h>

#include "kestrine/db/search_paths.h"
#include "kestrine/db/unit_map.h"
#include "kestrine/platform/memory_registry.h"
#include "support/log.h"
#include "test_db.h"

namespace kestrine::db {
namespace {

namespace fs = std::filesystem;

// Counts parser runs over the whole process and is never reset, so a test must compare it with a
// value saved earlier.
std::atomic<int> g_parses{0};

// Reads the opening clauses of the fixtures' main sources: the lists after `requires`,
// `contains` and `uses`, entries separated by "," and ended by ";", each `Name` or
// `Name in 'path'`.
ProjectInfo scan_main_source(Database &db, const MainSourceParse &request) {
  ++g_parses;
  ProjectInfo info;
  const std::string &text = db.source_file_text(request.file);
  // Finds the word only directly after a line break, so one inside a line is passed over, and a
  // clause that is absent gives an empty list.
  auto clause = [&](std::string_view word) -> std::vector<std::string> {
    size_t at = text.find(std::string("\n") + std::string(word));
    if (at == std::string::npos)
      return {};
    // The extra 1 steps over the line break that was part of the search text, putting `start`
    // right behind the word.
    size_t start = at + word.size() + 1, end = text.find(';', start);
    std::vector<std::string> entries;
    std::string current;
    // Runs up to and including the ";", because a separator is what stores the entry collected so
    // far; stopping before it would lose the last one.
    for (size_t i = start; i <= end; ++i) {
      if (text[i] == ',' || text[i] == ';') {
        size_t b = current.find_first_not_of(" \r\n"), e = current.find_last_not_of(" \r\n");
        // Cuts spaces and line breaks from both ends, since the lists may be spread over lines. An
        // entry of nothing but blanks is kept as an empty string.
        entries.push_back(b == std::string::npos ? "" : current.substr(b, e - b + 1));
        current.clear();
      } else {
        current += text[i];
      }
    }
    return entries;
  };
  for (const std::string &r : clause("requires"))
    info.required.emplace_back(r);
  // Only the unit list depends on the kind of source: packages name their units under `contains`,
  // programs under `uses`.
  std::vector<std::string> listed =
      clause(request.kind == MainSourceKind::Package ? "contains" : "uses");
  for (const std::string &entry : listed) {
    // The search text has 5 characters, and the closing quote is dropped as well. For "A in
    // 'b.pas'", 12 characters long with `in` at 1, the path starts at 6 and has 12 - 1 - 6 = 5
    // characters: "b.pas".
    size_t in = entry.find(" in '");
    if (in == std::string::npos)
      info.add_main_use(CompactText(entry), std::nullopt);
    else
      info.add_main_use(CompactText(entry.substr(0, in)),
                        entry.substr(in + 5, entry.size() - in - 6));
  }
  return info;
}

/// The main-source parser of the group fixture's database; a test may put another in.
MainSourceParser g_main_source_parser = scan_main_source;

// Starts from the current directory, so the tests must run where tests/fixtures/group can be
// found. The path is normalized as text only, which lets a test name a directory that does not
// exist.
std::string fixture(std::string_view rel) {
  return (fs::current_path() / "tests/fixtures/group" / rel).lexically_normal().string();
}

// Properties are stored by key, so a key given twice keeps the last value.
BuildConfiguration config(std::string_view name, Platform platform,
                          std::initializer_list<std::pair<const char *, const char *>> props) {
  BuildConfiguration c{CompactText(name), platform, {}};
  for (const auto &[k, v] : props)
    c.properties.insert_or_assign(CompactText(k), CompactText(v));
  return c;
}

// Holds a database whose group grows by `add` and whose main sources are read by the scanner
// above. Tests make projects first and then ask queries. Those that need another platform or other
// paths set the environment options again, which replaces the whole value, the global search path
// included.
class Group : public ::testing::Test {
protected:
  void SetUp() override {
    LibraryPaths paths;
    paths.search_path = {fixture("global")};
    db.set_env_options(EnvOptions{CompilerVersion::Delphi11, Platform::Win32, {}, paths});
    db.set_open_files(OpenFiles{});
  }
  // The parser is a global that outlives the fixture, so a test that swaps it would otherwise
  // affect the tests after it.
  void TearDown() override { g_main_source_parser = scan_main_source; }

  // Dereferences the result unchecked: `rel` has to name a file that the database can find.
  SourceFileId file(std::string_view rel) { return *db.source_file_for_path(fixture(rel)); }
  ProjectId add(std::string_view name, std::string_view main,
                std::vector<BuildConfiguration> configs = {}) {
    ProjectId p = db.new_project(Project{CompactText(name), file(main), file(main),
                                         FrameworkType::None, std::move(configs)});
    projects.push_back(p);
    // Sets the whole list again on each call. Projects therefore stand in the order of the calls,
    // which matters where two of them share a name.
    db.set_project_group(ProjectGroup{projects});
    return p;
  }
  std::string_view name(PackageId p) { return db.package_data(p).name; }
  // `p` is the package that makes the reference, not the one expected to contain the unit; the
  // answer may belong to another package.
  UnitInfoId resolve(PackageId p, std::string_view unit) {
    return db.package_resolve_unit(db.intern_unit_ref(UnitRef{CompactText(unit), p}));
  }
  // Gives the path relative to the group folder, so expectations hold wherever the sources are
  // checked out.
  std::string unit_file(UnitInfoId u) {
    const UnitSource &s = db.unit_info_data(u).source;
    if (s.tag != UnitSource::Tag::File)
      return "(missing)";
    return fs::relative(db.source_file_path(s.file), fixture("")).string();
  }

  // The lambda reads the global at each parse instead of copying it now, so a parser put in after
  // the database was built still takes effect.
  Database db{DatabaseParsers{
      nullptr, [](Database &d, const MainSourceParse &r) { return g_main_source_parser(d, r); }}};
  std::vector<ProjectId> projects;
};

TEST_F(Group, CompilerOptionsFromTheConfigurationOfTheTargetPlatform) {
  // Both configurations below are called Release; only the platform set here decides between them.
  // Were the first taken, the defines would be WRONG.
  db.set_env_options(EnvOptions{CompilerVersion::Delphi11, Platform::Win64, {}, {}});
  ProjectId app =
      add("App", "App/App.dpr",
          {config("Release", Platform::Win32, {{"DCC_Define", "WRONG"}}),
           config("Release", Platform::Win64,
                  {{"UsePackages", "TRUE"},
                   {"DCC_UsePackage", "rtl;;vcl"},
                   {"DCC_Define", "RELEASE;;X"},
                   {"DCC_UnitSearchPath", "..\\lib;$(Config)\\$(Platform);C:\\abs\\.\\p\\..\\q"},
                   {"DCC_Namespace", "System;Vcl"},
                   {"DCC_UnitAlias", "WinTypes=Winapi.Windows;Broken;A=B=C;wintypes=Windows"}})});
  const CompilerOptions &o = db.project_compiler_options(app);
  EXPECT_EQ(o.platform, Platform::Win64);
  ASSERT_TRUE(o.use_packages.has_value());
  // Empty entries between separators survive: "rtl;;vcl" gives three elements. The option itself
  // was written "TRUE", so its case does not count.
  EXPECT_EQ(*o.use_packages, (std::vector<CompactText>{"rtl", "", "vcl"}));
  EXPECT_EQ(o.conditional_defines, (std::vector<CompactText>{"RELEASE", "", "X"}));
  std::string base = normalize_path(fixture("App"));
  // Variables are replaced first, then relative entries are joined to the folder of the main
  // source and normalized: "..\\lib" becomes the lib folder beside App. The absolute entry keeps
  // its root and only loses its dots, ending as C:\\abs\\q.
  EXPECT_EQ(o.unit_search_paths,
            (std::vector<std::string>{normalize_path(fixture("lib")), base + "\\Release\\Win64",
                                      "C:\\abs\\q"}));
  EXPECT_EQ(o.unit_scopes, (std::vector<CompactText>{"System", "Vcl"}));
  // Of four entries two remain. "Broken" has no "=" and is dropped, "A=B=C" splits at the first
  // "=", and "wintypes" replaces the value of "WinTypes" because the names match without case.
  ASSERT_EQ(o.unit_aliases.size(), 2u);
  EXPECT_EQ(o.unit_aliases.find("WINTYPES")->second.view(), "Windows");
  EXPECT_EQ(o.unit_aliases.find("a")->second.view(), "B=C");
}

TEST_F(Group, WithoutAConfigurationForThePlatformOnlyTheEnvironmentCounts) {
  LibraryPaths paths;
  paths.search_path = {"$(Config)\\lib"};
  db.set_env_options(EnvOptions{CompilerVersion::Delphi11, Platform::Win64, {}, paths});
  ProjectId app =
      add("App", "App/App.dpr",
          {config("Release", Platform::Win32, {{"UsePackages", "true"}, {"DCC_Define", "X"}})});
  // The Win32 configuration must contribute nothing here: neither its defines nor its package
  // option may leak into a Win64 build.
  const CompilerOptions &o = db.project_compiler_options(app);
  EXPECT_FALSE(o.use_packages.has_value());
  EXPECT_TRUE(o.conditional_defines.empty());
  EXPECT_TRUE(o.unit_aliases.empty());
  // With no configuration chosen, $(Config) becomes Debug. The environment's relative path is
  // joined to the project's folder just like the project's own paths.
  EXPECT_EQ(o.library_paths,
            std::vector<std::string>{normalize_path(fixture("App")) + "\\Debug\\lib"});
}

TEST_F(Group, UsePackagesOnlyWhenTheOptionIsTrue) {
  ProjectId app = add(
      "App", "App/App.dpr",
      {config("Debug", Platform::Win32, {{"UsePackages", "false"}, {"DCC_UsePackage", "rtl"}})});
  // A package list alone has no effect: "rtl" is given but the option is false, so the value stays
  // unset rather than becoming an empty list.
  EXPECT_FALSE(db.project_compiler_options(app).use_packages.has_value());
  EXPECT_TRUE(db.package_deps(db.project_package(app)).empty()); // a program's uses are no packages
}

TEST_F(Group, ProjectNamesAndPackageNames) {
  ProjectId a = add("Main", "App/App.dpr");
  ProjectId b = add("MAIN", "Core/Core.dpk");
  ProjectId c = add("Base", "Base/Base.dpk");
  // Main and MAIN are the same name without case, and the project added later wins.
  EXPECT_EQ(project_by_name(db, "main"), b);
  EXPECT_EQ(project_by_name(db, "base"), c);
  EXPECT_EQ(project_by_name(db, "App"), ProjectId());
  // Packages go by their main source, Core.dpk, although this project is called MAIN. The project
  // lookup above works the other way round: it does not know App, which is only a file name there.
  EXPECT_EQ(package_project_by_name(db, "CORE"), b);
  EXPECT_EQ(package_project_by_name(db, "App"), ProjectId()); // a program is no package
  (void)a;
}

TEST_F(Group, PackageOfAProject) {
  ProjectId core = add("Core", "Core/Core.dpk");
  ProjectId app = add("App", "App/App.dpr");
  PackageId p = db.project_package(core);
  EXPECT_EQ(name(p), "Core");
  EXPECT_EQ(db.package_data(p).source.tag, PackageSource::Tag::Project);
  EXPECT_FALSE(db.package_data(p).source.is_program);
  EXPECT_TRUE(db.package_data(db.project_package(app)).source.is_program);
  // The main source has a UnitInfo too, marked as such and owned by the package it defines.
  const UnitInfo &main = db.unit_info_data(db.package_main_source(p));
  EXPECT_TRUE(main.is_main_source);
  EXPECT_EQ(main.source.kind, MainSourceKind::Package);
  EXPECT_EQ(main.package, p);
  // Asking through the package or through its project must give equal options.
  EXPECT_EQ(db.package_options(p), db.project_compiler_options(core));
}

TEST_F(Group, PackageUnitsAndContainedFiles) {
  ProjectId core = add("Core", "Core/Core.dpk");
  PackageId p = db.project_package(core);
  const PackageUnits &units = db.package_units(p);
  // The second Core.Things replaces the file and keeps the first spelling; Core.Loose has
  // no file.
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units.begin()->first.view(), "Core.Things");
  EXPECT_EQ(unit_file(units.begin()->second), "Core/sub/Other.pas");
  EXPECT_EQ(package_unit_by_name(db, p, "core.things"), units.begin()->second);
  EXPECT_EQ(package_unit_by_name(db, p, "Core.Loose"), std::nullopt);

  ProjectId app = add("App", "App/App.dpr");
  // App lists four units, but Gone has no file and Plain has no path, so two files remain, in the
  // order of the uses clause. Core.Things counts even though it lies outside the App folder.
  std::vector<SourceFileId> files = db.project_contained_source_files(app);
  EXPECT_EQ(files, (std::vector<SourceFileId>{file("Core/Core.Things.pas"), file("App/Main.pas")}));
  EXPECT_EQ(source_file_by_unit_name(db, app, "main"), file("App/Main.pas"));
  EXPECT_EQ(source_file_by_unit_name(db, app, "Gone"), std::nullopt);
}

TEST_F(Group, PackageDepsAndTheGraph) {
  ProjectId app = add("App", "App/App.dpr",
                      {config("Release", Platform::Win32,
                              {{"UsePackages", "true"}, {"DCC_UsePackage", "Core;rtl"}})});
  ProjectId core = add("Core", "Core/Core.dpk");
  ProjectId base = add("Base", "Base/Base.dpk");
  PackageId pa = db.project_package(app), pc = db.project_package(core),
            pb = db.project_package(base);
  std::vector<PackageId> core_deps = db.package_deps(pc);
  // An unknown requirement is not dropped. No project provides rtl, so a package of that name
  // marked Error takes its place, and the list keeps the length and order of the clause.
  ASSERT_EQ(core_deps.size(), 2u);
  EXPECT_EQ(name(core_deps[0]), "rtl");
  EXPECT_EQ(db.package_data(core_deps[0]).source.tag, PackageSource::Tag::Error);
  EXPECT_EQ(core_deps[1], pb); // "base" names the Base project's package
  EXPECT_EQ(db.package_deps(pb), std::vector<PackageId>{pc});
  PackageId rtl = core_deps[0];
  EXPECT_EQ(db.package_deps(pa), (std::vector<PackageId>{pc, rtl})); // the same error package again
  EXPECT_TRUE(db.package_deps(rtl).empty());
  EXPECT_TRUE(db.package_units(rtl).empty());

  const PackageDepGraph &g = *db.package_dep_graph(incr::NoKey{});
  // Each package appears once, in the order in which the edges first mention it. The cycle between
  // Core and Base must neither repeat a node nor keep the construction from ending.
  EXPECT_EQ(g.nodes(), (std::vector<PackageId>{pa, pc, rtl, pb}));
  using Edge = PackageDepGraph::Edge;
  // The flag is true on the two edges that come from the program's package option and false on
  // those from a `requires` clause. Both directions of the cycle are present.
  EXPECT_EQ(g.edges(), (std::vector<Edge>{{pa, pc, {true}},
                                          {pa, rtl, {true}},
                                          {pc, rtl, {false}},
                                          {pc, pb, {false}},
                                          {pb, pc, {false}}}));
}

TEST_F(Group, ThePackageGraphOfAnEmptyGroupIsEmpty) {
  // Set explicitly, because the fixture gives the group a value only when a project is added.
  db.set_project_group(ProjectGroup{});
  EXPECT_TRUE(db.package_dep_graph(incr::NoKey{})->nodes().empty());
}

TEST_F(Group, DefaultPackageForLooseFiles) {
  StrMap vars;
  vars.insert_or_assign(CompactText("LIBROOT"), CompactText("c:\\tools\\lib"));
  // Variable names ignore case: the paths below write $(Config) and find this entry.
  vars.insert_or_assign(CompactText("CONFIG"), CompactText("Debug"));
  LibraryPaths paths;
  paths.search_path = {"$(LIBROOT)\\$(Platform)\\release", "$(Config)\\..\\x", "$(NOPE)\\lib"};
  paths.browsing_path = {"$(LIBROOT)\\src"};
  db.set_env_options(EnvOptions{CompilerVersion::Delphi12, Platform::Win64, vars, paths});
  PackageId g = global_package(db);
  EXPECT_EQ(name(g), "__GLOBAL");
  EXPECT_EQ(db.package_data(g).source.tag, PackageSource::Tag::Error);
  EXPECT_EQ(global_package(db), g);
  const CompilerOptions &o = db.package_options(g);
  EXPECT_EQ(o.version, CompilerVersion::Delphi12);
  EXPECT_EQ(o.platform, Platform::Win64);
  // $(Platform) comes from the options, as no such variable is given. "Debug\\..\\x" collapses to
  // "x", which stays relative because this package has no project folder to join it to. The
  // unknown $(NOPE) becomes empty text, leaving "\\lib".
  EXPECT_EQ(o.library_paths,
            (std::vector<std::string>{"c:\\tools\\lib\\Win64\\release", "x", "\\lib"}));
  EXPECT_EQ(o.browsing_paths, std::vector<std::string>{"c:\\tools\\lib\\src"});
  // No scopes were given in this test, so these are the defaults that loose files get. Their order
  // matters, since scopes are tried in turn.
  ASSERT_EQ(o.unit_scopes.size(), 20u);
  EXPECT_EQ(o.unit_scopes.front().view(), "Data.Win");
  EXPECT_EQ(o.unit_scopes.back().view(), "System.Win");
  // A file that is not found gives the null id; it does not stop the query.
  EXPECT_EQ(db.package_resolve_file(db.intern_name_entry(NameEntry{"x.inc", g})), SourceFileId());
}

class Resolution : public Group {
protected:
  // A package of its own with these options, made inside a pretend query.
  PackageId package_with(CompilerOptions options, PackageSource source = {}) {
    PackageId p;
    // Packages can be made and their options specified only inside a query. Call this once per
    // test: a second call would be another run of query 99, whose records take the ids of the
    // first.
    testing::in_query(db, 99, [&] {
      p = db.new_package(Package{"Test", source});
      db.specify_package_options(p, std::move(options));
    });
    return p;
  }
  CompilerOptions options() { return CompilerOptions(CompilerVersion::Delphi11, Platform::Win32); }
};

TEST_F(Resolution, AliasesCandidatesAndDirectories) {
  CompilerOptions o = options();
  o.unit_search_paths = {fixture("lib"), fixture("missing"), "", fixture("lib2"), fixture("lib")};
  o.library_paths = {fixture("global")};
  o.unit_scopes = {"Winapi", "System"};
  o.unit_aliases.emplace("WinTypes", "Windows");
  // Makes a chain, WinTypes to Windows to Never, which would show up if an alias were applied to
  // the result of another.
  o.unit_aliases.emplace("Windows", "Never");
  PackageId p = package_with(o);

  std::vector<SearchPathEntry> dirs = db.package_unit_search_paths(p);
  ASSERT_EQ(dirs.size(), 4u); // the missing and the empty entries are skipped, duplicates kept
  EXPECT_EQ(dirs[0], dirs[2]);
  // An entry counts as global when it comes from the library paths, and those follow the package's
  // own search paths.
  EXPECT_FALSE(dirs[0].global);
  EXPECT_TRUE(dirs[3].global);

  struct Case {
    const char *ref;
    const char *name;
    const char *file;
  };
  const Case cases[] = {
      {"Classes", "Classes", "lib/Classes.pas"},
      {"sysutils", "SysUtils",
       "lib/SysUtils.pas"},          // file stems ignore case, keep the disk's spelling
      {"Foo", "Foo", "lib/Foo.pas"}, // the earlier directory wins
      {"WinTypes", "Windows", "lib/Windows.pas"}, // one alias step, not two
      {"Windows", "Never", "(missing)"},
      {"Nowhere", "Nowhere", "(missing)"},
      {"GlobalUnit", "GlobalUnit", "global/GlobalUnit.pas"},
  };
  // Shows both halves of a result: the name the unit ends up with and the file behind it. For
  // Windows the alias leads to Never, so the unit is missing although lib/Windows.pas exists.
  for (const Case &c : cases) {
    UnitInfoId u = resolve(p, c.ref);
    EXPECT_EQ(db.unit_info_data(u).name.view(), c.name) << c.ref;
    EXPECT_EQ(unit_file(u), c.file) << c.ref;
  }
  // Ownership follows the place of discovery. A unit from a library path belongs to the global
  // package, one from the package's own paths to the asking package, and so does one that was not
  // found at all.
  EXPECT_EQ(db.unit_info_data(resolve(p, "GlobalUnit")).package, global_package(db));
  EXPECT_EQ(db.unit_info_data(resolve(p, "Classes")).package, p);
  EXPECT_EQ(db.unit_info_data(resolve(p, "Nowhere")).package, p);
  EXPECT_EQ(resolve(p, "Classes"), resolve(p, "classes")); // equal fields, one UnitInfo
}

TEST_F(Resolution, ScopesAreTriedAfterTheNameItself) {
  CompilerOptions o = options();
  o.unit_search_paths = {fixture("lib2")};
  o.unit_scopes = {"System", "Winapi"};
  PackageId p = package_with(o);
  // With only lib2 to search, "windows" itself fails, then System.Windows, and Winapi.Windows
  // matches. The unit takes the full name with its scope, so later comparisons must not expect the
  // name as it was written.
  UnitInfoId u = resolve(p, "windows");
  EXPECT_EQ(db.unit_info_data(u).name.view(), "Winapi.Windows");
  EXPECT_EQ(unit_file(u), "lib2/Winapi.Windows.pas");
}

TEST_F(Resolution, PackagesBeforeDirectoriesPerCandidate) {
  ProjectId core = add("Core", "Core/Core.dpk");
  ProjectId base = add("Base", "Base/Base.dpk");
  PackageId pc = db.project_package(core);
  // Base requires Core and Core requires Base: the cycle still ends.
  UnitInfoId things = resolve(db.project_package(base), "CORE.things");
  // The unit belongs to the package that contains it, not to Base, which asked for it.
  EXPECT_EQ(db.unit_info_data(things).package, pc);
  EXPECT_EQ(unit_file(things), "Core/sub/Other.pas");
  EXPECT_EQ(db.unit_info_data(resolve(pc, "Base.Util")).package, db.project_package(base));

  // System is never taken from a package, even when a required package contains one.
  CompilerOptions o = options();
  o.unit_search_paths = {fixture("lib")};
  // Clears the library paths of the fixture, so that App can find units only through its package
  // and its own search path.
  db.set_env_options(EnvOptions{CompilerVersion::Delphi11, Platform::Win32, {}, {}});
  ProjectId app = add("App", "App/App.dpr",
                      {config("R", Platform::Win32,
                              {{"UsePackages", "true"},
                               {"DCC_UsePackage", "Base"},
                               {"DCC_UnitSearchPath", "..\\lib"}})});
  PackageId pa = db.project_package(app);
  // Base contains a System as well, and packages normally come before directories; the file from
  // lib shows that this name skips them. Base.Util below still comes from the package.
  EXPECT_EQ(unit_file(resolve(pa, "system")), "lib/System.pas");
  EXPECT_EQ(unit_file(resolve(pa, "Base.Util")), "Base/Base.Util.pas");
  // A package without units, requirements or directories finds nothing.
  PackageId empty = package_with(options());
  UnitInfoId missing = resolve(empty, "Anything");
  EXPECT_EQ(db.unit_info_data(missing).source.tag, UnitSource::Tag::Missing);
  EXPECT_EQ(db.unit_info_data(missing).name.view(), "Anything");
}

TEST_F(Resolution, IncludeFiles) {
  // The search path leads to lib, which has an x.inc of its own. That makes the first check below
  // a real choice between two files.
  ProjectId core = add("Core", "Core/Core.dpk",
                       {config("R", Platform::Win32, {{"DCC_UnitSearchPath", "..\\lib"}})});
  PackageId p = db.project_package(core);
  SourceFileId from = file("Core/Core.dpk");
  auto rel = [&](SourceFileId f) {
    return f ? fs::relative(db.source_file_path(f), fixture("")).string() : std::string("(none)");
  };
  EXPECT_EQ(rel(resolve_include_file(db, p, "x.inc", from)), "Core/x.inc"); // beside wins
  EXPECT_EQ(rel(resolve_include_file(db, p, "z.inc", from)), "lib/z.inc");  // then the search path
  EXPECT_EQ(rel(resolve_include_file(db, p, "sub\\y.inc", from)), "Core/sub/y.inc");
  EXPECT_EQ(rel(resolve_include_file(db, p, "sub\\z.inc", from)), "(none)"); // only beside
  // An absolute path is taken as it stands, so it reaches lib/x.inc although a file of that name
  // lies beside the including one.
  EXPECT_EQ(rel(resolve_include_file(db, p, fixture("lib/x.inc"), from)), "lib/x.inc");
  EXPECT_EQ(rel(resolve_include_file(db, p, "X.INC", from)), "Core/x.inc"); // names ignore case
}

TEST_F(Group, UnitInfoForFile) {
  ProjectId core = add("Core", "Core/Core.dpk");
  ProjectId base = add("Base", "Base/Base.dpk");
  PackageId p = db.project_package(core);
  // The main source's file leads to the same UnitInfo that the package uses for it, not to a
  // second one for the same file.
  EXPECT_EQ(unit_info_for_file(db, core, file("Core/Core.dpk")), db.package_main_source(p));
  EXPECT_EQ(unit_info_for_file(db, base, file("Base/Base.Util.pas")),
            *package_unit_by_name(db, db.project_package(base), "base.util"));
  // The package's Core.Things lives in another file: this one is a unit of its own.
  UnitInfoId other = unit_info_for_file(db, core, file("Core/Core.Things.pas"));
  // The match needs the same file, not just the same name. Otherwise this file would be mistaken
  // for Core/sub/Other.pas, which the package lists as Core.Things.
  EXPECT_NE(other, *package_unit_by_name(db, p, "Core.Things"));
  EXPECT_EQ(db.unit_info_data(other).name.view(), "Core.Things");
  UnitInfoId loose = unit_info_for_file(db, core, file("lib/Foo.pas"));
  const UnitInfo &info = db.unit_info_data(loose);
  // A file that the package does not list gets its name from the file stem and is assigned to the
  // project's package.
  EXPECT_EQ(info.name.view(), "Foo");
  EXPECT_EQ(info.package, p);
  EXPECT_EQ(info.source, UnitSource::from_file(MainSourceKind::Unit, file("lib/Foo.pas")));
}

TEST_F(Group, UnitParseMode) {
  ProjectId core = add("Core", "Core/Core.dpk");
  UnitInfoId u = *package_unit_by_name(db, db.project_package(core), "Core.Things");
  // Over the three checks the first argument turns true when the file is among the open ones, and
  // the third turns false once the flag is cleared and the unit's mode reset. The second stays
  // true.
  EXPECT_EQ(db.unit_parse_mode(u), ParseMode::plain(false, true, true));
  db.set_open_files(OpenFiles{{db.unit_info_data(u).source.file}});
  EXPECT_EQ(db.unit_parse_mode(u), ParseMode::plain(true, true, true));
  db.clear_parse_flag();
  db.reset_unit_parse_mode(u);
  EXPECT_EQ(db.unit_parse_mode(u), ParseMode::plain(true, true, false));
}

TEST(ParseModeDeathTest, OnlySourceUnitsHaveAParseMode) {
  Database db;
  testing::UnitFixture u;
  // This UnitInfo has no source file behind it, which both calls below require; each must stop
  // with its own message instead of returning a default.
  testing::in_query(db, 1, [&] { u = testing::make_unit(db, "Gone"); });
  EXPECT_DEATH(db.unit_parse_mode(u.info), "Expect source unit kind.");
  EXPECT_DEATH(db.parse_project_info(u.info), "Expect source file");
}

TEST_F(Group, ProjectInfoIsEqualAfterAnEditOutsideTheClauses) {
  ProjectId core = add("Core", "Core/Core.dpk");
  PackageId p = db.project_package(core);
  // Keeps the address, not a copy. The comparison at the end can then tell a kept value from an
  // equal one computed anew.
  const PackageUnits *before = &db.package_units(p);
  int parses = g_parses;
  SourceFileId main = file("Core/Core.dpk");
  // The text is appended behind the clauses, so the file differs while the lists read from it do
  // not.
  db.set_source_file_text(main, db.source_file_text(main) + "\n{ an edit }\n");
  const PackageUnits *after = &db.package_units(p);
  EXPECT_EQ(g_parses, parses + 1); // parsed again ...
  EXPECT_EQ(after, before);        // ... to an equal value: the units were not computed again
}

TEST(ProjectInfo, EqualityIgnoresTheOrderOfTheListedUnits) {
  ProjectInfo a, b;
  a.required = {"rtl"};
  b.required = {"rtl"};
  a.add_main_use("A", "a.pas");
  a.add_main_use("B", std::nullopt);
  b.add_main_use("b", std::nullopt);
  b.add_main_use("A", "a.pas");
  // The two were filled in opposite order, and one spells "b" in lower case. Neither makes a
  // difference for the listed units, only their names without case and their paths do.
  EXPECT_EQ(a, b);
  b.add_main_use("a", "other.pas"); // replaces the path, keeps the place and spelling
  EXPECT_NE(a, b);
  EXPECT_EQ(b.main_uses[1].name.view(), "A");
  EXPECT_EQ(b.main_uses.size(), 2u);
  ProjectInfo c = a;
  c.required = {"RTL"};
  EXPECT_NE(a, c); // required names compare byte for byte
}

// Collects the messages of warnings and anything more severe, so a test can check what was
// reported. It takes effect only while installed by `set_log_sink`, and a test must take it out
// again when done.
class WarningSink final : public LogSink {
public:
  Level max_level() const override { return Level::Warn; }
  // More severe levels compare lower, so "<=" admits Warn and whatever is graver. The second
  // argument is ignored: messages from any source are kept.
  bool enabled(Level level, std::string_view) const override { return level <= Level::Warn; }
  void write(const LogEvent &event) override { messages.push_back(event.message); }
  std::vector<std::string> messages;
};

TEST_F(Group, AMainSourceWithoutAParentFolderDegrades) {
  auto sink = std::make_shared<WarningSink>();
  set_log_sink(sink);
  for (const char *path : {"C:\\", "Bare.dpr"}) {
    SourceFileId bare = db.intern_source_file(SourceFilePath{path});
    // Made directly and not through `add`, which needs a file from the fixture folder.
    ProjectId p =
        db.new_project(Project{"Bare",
                               bare,
                               bare,
                               FrameworkType::None,
                               {config("R", Platform::Win32, {{"DCC_UnitSearchPath", "lib"}})}});
    // There is no folder to join the relative entry to, so it stays "lib" as written and the query
    // still gives a value.
    EXPECT_EQ(db.project_compiler_options(p).unit_search_paths, std::vector<std::string>{"lib"})
        << path;
    EXPECT_TRUE(db.project_contained_source_files(p).empty());
  }
  set_log_sink(nullptr);
  // Only the root has no parent at all (the other messages: the files cannot be read).
  EXPECT_EQ(std::count_if(sink->messages.begin(), sink->messages.end(),
                          [](const std::string &m) {
                            // Two paths are tried and one warning is expected, from "C:\\".
                            // "Bare.dpr" has an empty parent, which is not the same as having
                            // none.
                            return m.find("has no parent folder") != std::string::npos;
                          }),
            1);
}

TEST(LoadEnvironment, SourcesOfVariablesAndLibraryPaths) {
  platform::MemoryRegistry registry;
  // With no product named, Delphi 11 is looked up under this key, so the key and the version
  // passed to the calls below belong together.
  std::string key = "Software\\Embarcadero\\BDS\\22.0";
  registry.set_string(platform::RegRoot::CurrentUser, key, "RootDir", "C:\\Studio");
  registry.set_string(platform::RegRoot::CurrentUser, key + "\\Library\\Win64", "Search Path",
                      "$(BDSLIB)\\$(Platform);x");
  registry.set_string(platform::RegRoot::CurrentUser, "Software\\Custom\\Key", "RootDir",
                      "C:\\Other");
  StrMap given;
  given.insert_or_assign(CompactText("BDS"), CompactText("C:\\Studio"));

  Database db;
  load_environment(db, CompilerVersion::Delphi11, Platform::Win64, given, std::nullopt, true,
                   registry);
  EXPECT_EQ(db.env_options().env_vars, given);
  // The list is split at ";" but its variables are stored unreplaced. They are filled in later,
  // when the options of a project or package are computed.
  EXPECT_EQ(db.env_options().library_paths.search_path,
            (std::vector<std::string>{"$(BDSLIB)\\$(Platform)", "x"}));
  EXPECT_EQ(db.env_options().platform, Platform::Win64);

  // The registry still holds the search path, but the flag is now false, so the paths must come
  // out empty and those from the first call must be gone.
  load_environment(db, CompilerVersion::Delphi11, Platform::Win64, given, std::nullopt, false,
                   registry);
  EXPECT_EQ(db.env_options().library_paths, LibraryPaths{});

  // A key path: opened as written; it has no library settings, so the paths stay empty.
  auto sink = std::make_shared<WarningSink>();
  set_log_sink(sink);
  load_environment(db, CompilerVersion::Delphi11, Platform::Win64, given, "Software\\Custom\\Key",
                   true, registry);
  set_log_sink(nullptr);
  EXPECT_EQ(db.env_options().library_paths, LibraryPaths{});
  EXPECT_EQ(sink->messages,
            std::vector<std::string>{"Failed to read library paths: Delphi 11 - Win64"});

  // No installation and no variables given: the variables of this process.
  load_environment(db, CompilerVersion::Delphi12, Platform::Win32, std::nullopt, "NoSuchProduct",
                   true, registry);
  EXPECT_EQ(db.env_options().library_paths, LibraryPaths{});
  // PATH may be unset, in which case there is nothing to compare. Looking it up as "Path" again
  // relies on names that ignore case.
  if (const char *path = std::getenv("PATH")) {
    EXPECT_EQ(db.env_options().env_vars.find("Path")->second.view(), path);
  }
}

} // namespace
} // namespace kestrine::db

namespace kestrine::db {
namespace {

// A unit given as a project's main source lists nothing, and reading it must not resolve
// its uses through the package's units (which ask for this very value).
TEST_F(Group, AUnitAsMainSourceListsNothingAndIsNotParsed) {
  // Any call to this parser fails the test, so the equal empty value below cannot come from a
  // parse that merely found nothing. The fixture puts the scanner back afterwards.
  g_main_source_parser = [](Database &, const MainSourceParse &) -> ProjectInfo {
    ADD_FAILURE() << "a unit main source was parsed";
    return {};
  };
  ProjectId p = add("Util", "Base/Base.Util.pas");
  PackageId package = db.project_package(p);
  EXPECT_EQ(db.parse_project_info(db.package_main_source(package)), ProjectInfo{});
  // The package's units are built from the listing, so an empty listing has to end here without
  // asking for the main source again.
  EXPECT_TRUE(db.package_units(package).empty());
}

} // namespace
} // namespace kestrine::db
