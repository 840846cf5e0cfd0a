// The bodies of the project model queries: main-source information, packages of
// projects and of loose files, package units and requirements, search directories, unit
// and file resolution, the package graph, and the toolchain environment.
#include "kestrine/db/project_model.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "kestrine/db/search_paths.h"
#include "kestrine/db/source_text.h"
#include "kestrine/db/storage.h"
#include "kestrine/db/unit_map.h"
#include "kestrine/env/ide_environment.h"
#include "kestrine/env/installation.h"
#include "kestrine/platform/environment.h"
#include "kestrine/platform/host_files.h"
#include "support/unicode.h"
#include "kestrine/platform/windows_path.h"
#include "support/debug_quoted.h"
#include "support/fatal.h"
#include "support/log.h"

namespace kestrine::db {

namespace {

constexpr std::string_view kParse = "kestrine_db::parse";
constexpr std::string_view kProjectModel = "kestrine_db::project_model";
constexpr std::string_view kEnv = "kestrine_db::env";
constexpr std::string_view kResolve = "kestrine_db::resolve";
constexpr std::string_view kUnitMap = "kestrine_db::unit_map";

std::string_view package_name(Database &db, PackageId package) {
  return db.package_data(package).name;
}

/// The file stem of a path as text; "" when it has none.
CompactText stem_of(std::string_view path) {
  return CompactText(platform::windows_file_stem(path).value_or(""));
}

/// The folder of a path; "" when it has none (the path is then taken as it is).
std::string_view parent_of(std::string_view path) {
  return platform::windows_parent(path).value_or("");
}

// An empty `dir` leaves `rel` unchanged, which is how a main source without a folder keeps its
// relative paths as written.
std::string join(std::string_view dir, std::string_view rel) {
  return dir.empty() ? std::string(rel) : platform::join_windows_path(dir, rel);
}

/// `text` split at every ";", empty items kept, nothing trimmed.
std::vector<std::string_view> split_items(std::string_view text) {
  // There is one more item than there are semicolons: "a;;b" gives "a", "" and "b", and an empty
  // text gives one empty item, not an empty list.
  std::vector<std::string_view> items;
  size_t start = 0;
  while (true) {
    size_t semi = text.find(';', start);
    items.push_back(
        text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
    if (semi == std::string_view::npos)
      break;
    start = semi + 1;
  }
  return items;
}

std::string debug_text_list(const std::vector<std::string> &list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i)
    out += (i ? ", " : "") + debug_quoted(list[i]);
  return out + "]";
}

std::string debug_form(const ProjectInfo &info) {
  std::string out = "ProjectInfo { required: [";
  for (size_t i = 0; i < info.required.size(); ++i)
    out += (i ? ", " : "") + debug_quoted(info.required[i]);
  out += "], main_uses: {";
  for (size_t i = 0; i < info.main_uses.size(); ++i) {
    const MainUse &use = info.main_uses[i];
    out += (i ? ", " : "") + debug_quoted(use.name) + ": ";
    out += use.path ? "Some(" + debug_quoted(*use.path) + ")" : std::string("None");
  }
  return out + "} }";
}

// The variables' count and names, sorted: values may hold secrets (tokens, passwords)
// that a log must not keep.
std::string debug_form(const StrMap &vars) {
  std::vector<std::string_view> names;
  names.reserve(vars.size());
  for (const auto &[k, v] : vars)
    names.push_back(k);
  std::sort(names.begin(), names.end());
  std::string out = fmt::format("{} environment variables: [", names.size());
  for (size_t i = 0; i < names.size(); ++i)
    out += (i ? ", " : "") + debug_quoted(names[i]);
  return out + "]";
}

// Walks the field table instead of naming each member, so a field added to
// `env::kLibraryPathFields` shows up here by itself.
std::string debug_form(const LibraryPaths &paths) {
  std::string out = "LibraryPaths {\n";
  for (const env::LibraryPathField &field : env::kLibraryPathFields) {
    std::string name(field.name);
    // Turns the display name into an identifier: spaces become underscores and ASCII capitals move
    // down by 32, so 'S' (83) becomes 's' (115).
    for (char &c : name)
      c = c == ' ' ? '_' : static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    out += "    " + name + ": ";
    // Each table entry points to either a list member or a single text member; a null `list` means
    // that `single` is the one to read.
    out += field.list ? debug_text_list(paths.*(field.list)) : debug_quoted(paths.*(field.single));
    out += ",\n";
  }
  return out + "}";
}

/// `resolve_path` of the compiler options: expanded, joined to `base` unless absolute,
/// normalised.
std::string resolve_path(const StrMap &vars, std::string_view base, std::string_view path) {
  // Expansion has to precede the absolute test, since a path that begins with a variable may turn
  // out absolute only once the variable is replaced.
  std::string expanded = expand_env(std::string(path), vars);
  log::trace(kProjectModel, "Expand path `{}` -> `{}`", path, expanded);
  if (platform::is_absolute_windows_path(expanded))
    return normalize_path(expanded);
  return normalize_path(join(base, expanded));
}

// Keeps the order of `paths`, which later decides which directory is searched first.
std::vector<std::string> resolve_paths(const StrMap &vars, std::string_view base,
                                       const std::vector<std::string> &paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const std::string &p : paths)
    out.push_back(resolve_path(vars, base, p));
  return out;
}

const ProjectInfo &main_source_info(Database &db, PackageId package) {
  return db.parse_project_info(db.package_main_source(package));
}

/// An absolute host path of an existing directory entry, or none.
std::optional<std::string> existing_absolute(std::string_view path) {
  Result<std::string> host = platform::resolve_host_path(path);
  if (!host)
    return std::nullopt;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(*host), ec);
  if (ec)
    return std::nullopt;
  // `lexically_normal` keeps a trailing slash, so the loop strips it: "/a/b/" and "/a/b" then
  // intern as one directory and share one unit map. The size test preserves the root "/".
  std::string out = p.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/')
    out.pop_back();
  return out;
}

} // namespace

// ---- Values ----

void ProjectInfo::add_main_use(CompactText name, std::optional<std::string> path) {
  // Names are unique without regard to ASCII case. Adding "Foo" and then "FOO" leaves one entry,
  // in its first place and spelling, with the second path, even if that path is none.
  for (MainUse &use : main_uses)
    if (ascii_iequals(use.name, name)) {
      use.path = std::move(path);
      return;
    }
  main_uses.push_back(MainUse{std::move(name), std::move(path)});
}

// The pointer leads into `main_uses`, so a later `add_main_use` that grows the vector may
// invalidate it.
const MainUse *ProjectInfo::find_main_use(std::string_view name) const {
  for (const MainUse &use : main_uses)
    if (ascii_iequals(use.name, name))
      return &use;
  return nullptr;
}

// `required` must match in order, while `main_uses` may be in different orders and differ in the
// case of names. Equal sizes and a one-way lookup are enough because `add_main_use` keeps the
// names unique.
bool operator==(const ProjectInfo &a, const ProjectInfo &b) {
  if (a.required != b.required || a.main_uses.size() != b.main_uses.size())
    return false;
  for (const MainUse &use : a.main_uses) {
    const MainUse *other = b.find_main_use(use.name);
    if (!other || other->path != use.path)
      return false;
  }
  return true;
}

// Follows the rule of `add_main_use`: for a name that differs at most in ASCII case, the later
// project wins and the first spelling stays.
void PackageProjects::insert(CompactText name, ProjectId project) {
  for (auto &entry : entries)
    if (ascii_iequals(entry.first, name)) {
      entry.second = project;
      return;
    }
  entries.emplace_back(std::move(name), project);
}

ProjectId PackageProjects::find(std::string_view name) const {
  for (const auto &[key, project] : entries)
    if (ascii_iequals(key, name))
      return project;
  return {};
}

// ---- Lookups ----

ProjectId project_by_name(Database &db, std::string_view name) {
  const ProjectNames &names = db.project_group_project_names(incr::NoKey{});
  auto it = names.find(name);
  return it == names.end() ? ProjectId() : it->second;
}

// Finds only projects whose main source is a package, by that file's stem; `project_by_name` goes
// by the project's own name and covers every kind.
ProjectId package_project_by_name(Database &db, std::string_view name) {
  return db.project_group_package_projects(incr::NoKey{}).find(name);
}

// Compares file stems without regard to ASCII case and returns the first match in the order of the
// main source's uses. The main source is not added to that list, and a path without a stem cannot
// match.
std::optional<SourceFileId> source_file_by_unit_name(Database &db, ProjectId project,
                                                     std::string_view name) {
  for (SourceFileId file : db.project_contained_source_files(project)) {
    std::optional<std::string_view> stem = platform::windows_file_stem(db.source_file_path(file));
    if (stem && ascii_iequals(*stem, name))
      return file;
  }
  return std::nullopt;
}

// Looks only at units the package's main source lists with a path. Required packages are covered
// by `find_unit_in_packages`, search directories by `package_resolve_unit`.
std::optional<UnitInfoId> package_unit_by_name(Database &db, PackageId package,
                                               std::string_view name) {
  const PackageUnits &units = db.package_units(package);
  auto it = units.find(name);
  return it == units.end() ? std::nullopt : std::optional(it->second);
}

// The name is interned and the package comes from a query keyed by it, so every caller gets the
// same package and units found in global directories share one owner.
PackageId global_package(Database &db) {
  return db.new_error_package(db.intern_sym_name(CompactText(kGlobalPackageName)));
}

// Searches depth first: the package's own units, then each dependency in order with everything
// below it. `visited` is shared by the whole walk, so cycles end and nothing is searched twice. If
// A needs B and C, and both need D, the order is A, B, D, C, and the second arrival at D returns
// at once.
std::optional<UnitInfoId> find_unit_in_packages(Database &db, PackageId package,
                                                std::string_view name,
                                                absl::flat_hash_set<PackageId> &visited) {
  if (!visited.insert(package).second)
    return std::nullopt;
  if (auto found = package_unit_by_name(db, package, name))
    return found;
  // A copy: the recursion may read other values of the same query.
  std::vector<PackageId> deps = db.package_deps(package);
  for (PackageId dep : deps)
    if (auto found = find_unit_in_packages(db, dep, name, visited))
      return found;
  return std::nullopt;
}

// Maps a file back to the unit info that name resolution would give, so that both routes lead to
// one id. It tries the project's main source, then the package's listed units, then full
// resolution by file stem.
UnitInfoId unit_info_for_file(Database &db, ProjectId project, SourceFileId file) {
  PackageId package = db.project_package(project);
  if (file == db.project_data(project).main_source)
    return db.package_main_source(package);
  CompactText name = stem_of(db.source_file_path(file));
  std::optional<UnitInfoId> found = package_unit_by_name(db, package, name);
  // `package_resolve_unit` returns an id even when it finds nothing, so `found` holds a value from
  // here on.
  if (!found)
    found = db.package_resolve_unit(db.intern_unit_ref(UnitRef{name, package}));
  const UnitSource &source = db.unit_info_data(*found).source;
  // Resolution goes by name and may land on a file of the same name in another directory, so a
  // source unit is accepted only if it names this very file. A compiled unit is accepted without
  // that comparison.
  if ((source.tag == UnitSource::Tag::File && source.file == file) ||
      source.tag == UnitSource::Tag::Compiled)
    return *found;
  // The file is hidden by another unit or not reachable by name, so it gets its own info, owned by
  // the project's package.
  return db.intern_unit_info(
      UnitInfo{name, UnitSource::from_file(MainSourceKind::Unit, file), package, false});
}

// The form of `path` decides where to look. An absolute path is taken as it is. One with a folder
// part, such as "inc\a.inc" with two components, is tried only from the folder of `from`. A bare
// "a.inc" is tried there first and then in the package's directories. An empty id means not found.
SourceFileId resolve_include_file(Database &db, PackageId package, std::string_view path,
                                  SourceFileId from) {
  std::optional<std::string_view> dir = platform::windows_parent(db.source_file_path(from));
  if (platform::is_absolute_windows_path(path)) {
    Result<SourceFileId> file = db.source_file_for_path(path);
    return file ? *file : SourceFileId();
  }
  if (platform::parse_windows_path(path).components.size() >= 2) {
    if (!dir)
      return {};
    Result<SourceFileId> file = db.source_file_for_path(platform::join_windows_path(*dir, path));
    return file ? *file : SourceFileId();
  }
  if (dir)
    if (Result<SourceFileId> file =
            db.source_file_for_path(platform::join_windows_path(*dir, path)))
      return *file;
  // This lookup depends only on name and package, so files that include the same name share its
  // result; the folder of `from` had to be tried before it for that reason.
  return db.package_resolve_file(db.intern_name_entry(NameEntry{CompactText(path), package}));
}

// ---- The toolchain environment ----

void load_environment(Database &db, CompilerVersion version, Platform platform,
                      std::optional<StrMap> env_vars, std::optional<std::string> installation,
                      bool read_library_paths, const platform::Registry &registry) {
  // Both values are collected locally and stored by the single `set_env_options` at the end. That
  // call is made even if no installation opens, in which case the library paths are empty.
  StrMap vars;
  LibraryPaths paths;
  {
    // `installation` has two meanings: with a slash or backslash it is a path to open, otherwise
    // it is a product name for the registry lookup. Without it the lookup goes by version alone.
    Result<env::Installation> ide = [&]() -> Result<env::Installation> {
      if (installation && installation->find_first_of("/\\") != std::string::npos)
        return env::Installation::open(registry, *installation, version);
      std::optional<std::string_view> product;
      if (installation)
        product = *installation;
      return env::reg::open_installation_key(registry, version, product);
    }();

    // The variables come from one source, never a mixture: those passed in, else the IDE's, else
    // the process's own. The flag stays false if the IDE's environment cannot be read, so that
    // failure also leads to the process environment.
    bool have_vars = false;
    if (env_vars) {
      vars = std::move(*env_vars);
      have_vars = true;
    } else if (ide) {
      if (Result<env::EnvVarMap> ide_vars = env::fs::read_ide_environment(*ide)) {
        for (const auto &[name, value] : *ide_vars)
          vars.insert_or_assign(CompactText(name), CompactText(value));
        have_vars = true;
      }
    }
    if (!have_vars)
      for (const auto &[name, value] : platform::process_environment())
        vars.insert_or_assign(CompactText(name), CompactText(value));
    if (log_enabled(Level::Debug, kEnv))
      log::debug(kEnv, "{}", debug_form(vars));

    // Independent of where the variables came from: with `env_vars` given, the paths are still
    // read from the installation. If none opened, they stay empty without a warning.
    if (read_library_paths && ide) {
      if (Result<LibraryPaths> read = ide->library_paths(platform))
        paths = std::move(*read);
      else
        log::warn(kEnv, "Failed to read library paths: {} - {}", env::display_name(version),
                  env::name(platform));
    }
    if (log_enabled(Level::Debug, kEnv))
      log::debug(kEnv, "{}", debug_form(paths));
  } // the installation's key closes here
  db.set_env_options(EnvOptions{version, platform, std::move(vars), std::move(paths)});
}

// ---- Query bodies ----

namespace queries {

// Valid for source units only; a caller must rule out missing and compiled units first, as they
// end in `fatal`.
ParseMode unit_parse_mode::execute(Database &db, UnitInfoId info) {
  const UnitSource &source = db.unit_info_data(info).source;
  if (source.tag != UnitSource::Tag::File)
    kestrine::fatal("Expect source unit kind.");
  bool open = db.open_files().files.contains(source.file);
  return ParseMode::plain(open, true, db.parse_flag());
}

ProjectInfo parse_project_info::execute(Database &db, UnitInfoId key) {
  UnitInfo info = db.unit_info_data(key);
  if (info.source.tag != UnitSource::Tag::File)
    kestrine::fatal("Expect source file");
  log::debug(kParse, "Parsing project info: {} '{}'", main_source_kind_text(info.source.kind),
             info.name.view());
  // A unit lists neither packages nor contained units, and parsing it here would resolve
  // its uses through this package's units, which ask for this very value.
  if (is_unit(info.source.kind))
    return {};
  // Checked after the return for units, so a database without this parser can still answer for
  // them.
  MainSourceParser parser = db.parsers().main_source;
  if (!parser)
    kestrine::fatal(
        "not yet implemented: parse_project_info (a database built without a main-source parser)");
  // These options must not depend on the project info computed here, or the two queries would wait
  // on each other; `project_compiler_options` reads only the environment, the project's data and
  // the main source's path.
  CompilerOptions options = db.package_options(info.package);
  MainSourceParse request{key,
                          info.source.file,
                          info.source.kind,
                          info.name.view(),
                          info.package,
                          options,
                          ParseMode::plain(false, true, db.parse_flag())};
  ProjectInfo result = parser(db, request);
  if (log_enabled(Level::Debug, kParse))
    log::debug(kParse, "{}", debug_form(result));
  return result;
}

std::string source_file_text::execute(Database &db, SourceFileId file) {
  return read_source_file(db, file);
}

// If two projects have the same name, the one later in the group replaces the earlier.
ProjectNames project_group_project_names::execute(Database &db, incr::NoKey) {
  ProjectNames names;
  std::vector<ProjectId> projects = db.project_group().projects;
  for (ProjectId project : projects)
    names.insert_or_assign(db.project_data(project).name, project);
  if (log_enabled(Level::Debug, kProjectModel)) {
    std::string out = "{";
    for (const auto &[name, project] : names)
      out += fmt::format("{}: {}, ", debug_quoted(name), project);
    log::debug(kProjectModel, "project_names: {}}}", out);
  }
  return names;
}

PackageProjects project_group_package_projects::execute(Database &db, incr::NoKey) {
  PackageProjects out;
  std::vector<ProjectId> projects = db.project_group().projects;
  for (ProjectId project : projects) {
    const std::string &path = db.source_file_path(db.project_data(project).main_source);
    // Programs and libraries are left out, so a required package name cannot resolve to a program
    // that happens to share it.
    if (is_package(main_source_kind(path))) {
      std::string_view stem = platform::windows_file_stem(path).value_or("");
      // `project_package` derives the package's name in the same way, fallback included, so the
      // key here and that name agree.
      out.insert(CompactText(platform::is_valid_utf8(stem) ? stem : ""), project);
    }
  }
  return out;
}

// Combines three sources: the environment gives version, platform and library paths, the first
// build configuration for that platform gives the project's own properties, and the main source's
// folder is the base for relative paths.
CompilerOptions project_compiler_options::execute(Database &db, ProjectId project_id) {
  const EnvOptions &env = db.env_options();
  Platform platform = env.platform;
  Project project = db.project_data(project_id);
  const BuildConfiguration *config = nullptr;
  for (const BuildConfiguration &c : project.configurations)
    if (c.platform == platform) {
      config = &c;
      break;
    }
  // With no configuration for the platform, "Debug" serves as the configuration name for the
  // variables, and the options below that come from properties keep their initial values.
  StrMap vars = package_variables(env.env_vars, platform, config ? config->name.view() : "Debug");
  std::string main_path = db.source_file_path(project.main_source);
  // `base` is a view into `main_path`, so that local string has to live as long as `base` is used.
  std::optional<std::string_view> base = platform::windows_parent(main_path);
  if (!base)
    log::warn(kProjectModel,
              "The main source `{}` of project '{}' has no parent folder; its relative paths are "
              "taken as they are",
              main_path, project.name.view());
  CompilerOptions options(env.compiler_version, platform);
  if (config && !config->properties.empty()) {
    const StrMap &props = config->properties;
    // Tells an absent property (none) from a present one, which yields at least one item even if
    // its text is empty. `texts` drops the distinction and gives an empty list for an absent
    // property.
    auto items = [&](std::string_view name) -> std::optional<std::vector<std::string_view>> {
      auto it = props.find(name);
      if (it == props.end())
        return std::nullopt;
      return split_items(it->second);
    };
    auto texts = [&](std::string_view name) {
      std::vector<CompactText> out;
      for (std::string_view item : items(name).value_or(std::vector<std::string_view>{}))
        out.emplace_back(item);
      return out;
    };
    // `use_packages` stays unset unless the switch reads "true" in any case; `package_deps` takes
    // unset to mean that a program has no package dependencies.
    if (auto use = props.find("usepackages");
        use != props.end() && ascii_iequals(use->second, "true"))
      options.use_packages = texts("DCC_UsePackage");
    options.conditional_defines = texts("dcc_define");
    if (auto paths = items("dcc_unitsearchpath"))
      for (std::string_view item : *paths)
        options.unit_search_paths.push_back(resolve_path(vars, base.value_or(""), item));
    options.unit_scopes = texts("dcc_namespace");
    if (auto aliases = items("dcc_unitalias"))
      for (std::string_view item : *aliases) {
        // The split is at the first "=": "A=B=C" maps "A" to "B=C". An item without "=" is
        // skipped.
        size_t eq = item.find('=');
        if (eq == std::string_view::npos)
          continue;
        CompactText alias(item.substr(0, eq));
        CompactText target(item.substr(eq + 1));
        // `emplace` leaves an existing entry alone, so the old one is erased first to let the last
        // definition win: "A=B;A=C" ends with A mapped to C.
        options.unit_aliases.erase(alias.view());
        options.unit_aliases.emplace(std::move(alias), std::move(target));
      }
  }
  // Outside the configuration block on purpose of scope: these lists come from the environment and
  // are filled even when the project has no matching configuration. Relative entries are still
  // joined to the project's folder.
  options.library_paths = resolve_paths(vars, base.value_or(""), env.library_paths.search_path);
  options.browsing_paths = resolve_paths(vars, base.value_or(""), env.library_paths.browsing_path);
  if (log_enabled(Level::Debug, kProjectModel))
    log::debug(kProjectModel, "Project ({} - {}) {}", project.name.view(), env::name(platform),
               options.debug());
  return options;
}

// The order follows the ids: the main unit's info contains the package's id, so the package is
// created first. Options and main source are then specified on it, because `package_options` and
// `package_main_source` are read by nearly every query on a package below. The main source is not
// parsed here.
PackageId project_package::execute(Database &db, ProjectId project) {
  SourceFileId file = db.project_data(project).main_source;
  std::string path = db.source_file_path(file);
  CompilerOptions options = db.project_compiler_options(project);
  MainSourceKind kind = main_source_kind(path);
  std::string_view stem = platform::windows_file_stem(path).value_or("");
  CompactText name(platform::is_valid_utf8(stem) ? stem : "");
  // The flag records whether this is a program or library, which decides in `package_deps` where
  // the dependencies are read from.
  PackageId package = db.new_package(
      Package{name, PackageSource{PackageSource::Tag::Project, is_program_or_library(kind), file}});
  db.specify_package_options(package, std::move(options));
  UnitInfoId main =
      db.intern_unit_info(UnitInfo{name, UnitSource::from_file(kind, file), package, true});
  db.specify_package_main_source(package, main);
  return package;
}

// Lists the files that the main source names with a path, relative to its own folder. Entries that
// yield no source file are logged and dropped, so the result can be shorter than the list of uses.
std::vector<SourceFileId> project_contained_source_files::execute(Database &db, ProjectId project) {
  PackageId package = db.project_package(project);
  ProjectInfo info = main_source_info(db, package);
  std::string dir(parent_of(db.source_file_path(db.project_data(project).main_source)));
  std::vector<SourceFileId> files;
  for (const MainUse &use : info.main_uses) {
    // A use without a path names a unit to be found by searching, so it does not make a file part
    // of the project.
    if (!use.path)
      continue;
    std::string path = join(dir, *use.path);
    Result<SourceFileId> file = db.source_file_for_path(path);
    if (file)
      files.push_back(*file);
    else
      log::debug(kProjectModel, "Failed to get source_file for path `{}`. {}", path,
                 file.error().display());
  }
  return files;
}

// Represents a package name that no project in the group provides. It has no main source, units or
// dependencies, but it does get full options, so that references made from its units can still be
// resolved through the library paths and the default scopes.
PackageId new_error_package::execute(Database &db, SymNameId name) {
  const EnvOptions &env = db.env_options();
  StrMap vars = package_variables(env.env_vars, env.platform, "Release");
  CompilerOptions options(env.compiler_version, env.platform);
  options.library_paths = expand_search_path(env.library_paths.search_path, vars, kParse);
  options.browsing_paths = expand_search_path(env.library_paths.browsing_path, vars, kParse);
  for (std::string_view scope : split_items(kDefaultUnitScopes))
    options.unit_scopes.emplace_back(scope);
  PackageId package = db.new_package(
      Package{db.sym_name_data(name), PackageSource{PackageSource::Tag::Error, false, {}}});
  db.specify_package_options(package, std::move(options));
  return package;
}

// A program or library takes its dependencies from the `use_packages` option, a package from the
// `required` list of its main source. An error package has none, which ends the walk in
// `find_unit_in_packages`.
std::vector<PackageId> package_deps::execute(Database &db, PackageId package) {
  PackageSource source = db.package_data(package).source;
  if (source.tag == PackageSource::Tag::Error)
    return {};
  if (source.tag == PackageSource::Tag::Compiled)
    kestrine::fatal("not yet implemented: package_deps");
  std::vector<CompactText> names;
  if (source.is_program) {
    const CompilerOptions &options = db.package_options(package);
    if (!options.use_packages)
      return {};
    names = *options.use_packages;
  } else {
    names = main_source_info(db, package).required;
  }
  std::vector<PackageId> deps;
  deps.reserve(names.size());
  // Each name yields one entry, in order and with duplicates kept. A name without a package
  // project becomes an error package, and the same name gives the same one each time, since that
  // query is keyed by the interned name.
  for (const CompactText &name : names) {
    ProjectId project = package_project_by_name(db, name);
    deps.push_back(project ? db.project_package(project)
                           : db.new_error_package(db.intern_sym_name(name)));
  }
  return deps;
}

// Indexes the uses that carry a path by the name written in the main source, not by the file's
// stem. Uses without a path, and files that cannot be obtained, are left out, so such names fall
// through to the directory search in `package_resolve_unit`.
PackageUnits package_units::execute(Database &db, PackageId package) {
  PackageSource source = db.package_data(package).source;
  if (source.tag == PackageSource::Tag::Error)
    return {};
  if (source.tag == PackageSource::Tag::Compiled)
    kestrine::fatal("not yet implemented: package_units");
  std::string dir(parent_of(db.source_file_path(source.main_source)));
  ProjectInfo info = main_source_info(db, package);
  PackageUnits units;
  for (const MainUse &use : info.main_uses) {
    if (!use.path)
      continue;
    Result<SourceFileId> file = db.source_file_for_path(join(dir, *use.path));
    if (!file)
      continue;
    UnitInfoId unit = db.intern_unit_info(
        UnitInfo{use.name, UnitSource::from_file(MainSourceKind::Unit, *file), package, false});
    // A repeated name takes the later unit but keeps the key's first spelling.
    auto [it, inserted] = units.try_emplace(use.name, unit);
    if (!inserted)
      it->second = unit;
  }
  return units;
}

// The result is never null: a directory that cannot be read is reported and answered with an empty
// map, so the search treats it as having no units and callers can dereference at once.
Shared<UnitMap> directory_unit_map::execute(Database &db, DirPathId dir) {
  std::string path = db.dir_path_data(dir).path;
  Result<UnitMap> map = read_unit_map(path);
  if (!map) {
    log::warn(kUnitMap, "Failed to read directory '{}' ({}). Error: {}", path, debug_quoted(path),
              map.error().display());
    return std::make_shared<const UnitMap>(build_unit_map({}));
  }
  return std::make_shared<const UnitMap>(std::move(*map));
}

// The order is the search precedence: the project's own paths, then library paths, then browsing
// paths. Empty entries and paths that do not resolve on the host are dropped; duplicates stay.
// `global` decides who owns a unit found there, the shared global package or the requesting one.
std::vector<SearchPathEntry> package_unit_search_paths::execute(Database &db, PackageId package) {
  CompilerOptions options = db.package_options(package);
  std::vector<SearchPathEntry> out;
  auto walk = [&](const std::vector<std::string> &paths, bool global) {
    for (const std::string &path : paths) {
      if (path.empty())
        continue;
      if (std::optional<std::string> dir = existing_absolute(path))
        out.push_back(SearchPathEntry{db.intern_dir_path(DirPath{std::move(*dir)}), global});
    }
  };
  walk(options.unit_search_paths, false);
  walk(options.library_paths, true);
  walk(options.browsing_paths, true);
  return out;
}

// Resolves a name in fixed order: alias, then for each candidate name the package and its
// dependencies, then the search directories. The first hit wins, and a name without one still
// yields an id, marked missing.
UnitInfoId package_resolve_unit::execute(Database &db, UnitRefId ref_id) {
  UnitRef ref = db.unit_ref_data(ref_id);
  PackageId package = ref.package;
  CompilerOptions options = db.package_options(package);
  CompactText name = ref.name;
  // The alias is applied once and not followed further: with A mapped to B and B to C, a reference
  // to A looks for B.
  if (!options.unit_aliases.empty())
    if (auto it = options.unit_aliases.find(name.view()); it != options.unit_aliases.end())
      name = it->second;

  std::vector<SearchPathEntry> dirs = db.package_unit_search_paths(package);
  std::vector<Shared<UnitMap>> maps;
  maps.reserve(dirs.size());
  // `maps[i]` belongs to `dirs[i]`; the loop below relies on the two lists staying in step.
  for (const SearchPathEntry &entry : dirs)
    maps.push_back(db.directory_unit_map(entry.dir));

  // The name as written goes first, then one form for each scope. "Classes" with the scopes
  // "System" and "Vcl" gives "Classes", "System.Classes", "Vcl.Classes". One candidate is tried
  // everywhere before the next, so a plain match in the last directory beats a scoped match in the
  // first.
  std::vector<std::string> candidates{name.str()};
  for (const CompactText &scope : options.unit_scopes)
    candidates.push_back(fmt::format("{}.{}", scope.view(), name.view()));
  // Tested on the name after aliasing. These units skip the package search and are looked up in
  // the directories only.
  bool special = is_system_unit_name(name) || is_sysinit_unit_name(name);

  auto resolved = [&](UnitInfoId result, PackageId owner) {
    log::debug(kResolve, "Resolved unit reference '{}' ({}) in package '{}' to unit '{}' ({})",
               ref.name.view(), ref_id.index(), package_name(db, owner),
               db.unit_info_data(result).name.view(), result.index());
    return result;
  };
  // The `break` at a bad hit leaves only the directory loop; this flag also stops the remaining
  // candidates, so the reference ends as missing instead of matching a scoped name.
  bool unreadable_hit = false;
  for (const std::string &candidate : candidates) {
    if (unreadable_hit)
      break;
    if (!special) {
      absl::flat_hash_set<PackageId> visited;
      if (auto found = find_unit_in_packages(db, package, candidate, visited))
        return resolved(*found, package);
    }
    for (size_t i = 0; i < maps.size(); ++i) {
      // The text returned by the map, not the candidate, names both the file and the unit, so the
      // result does not depend on how the reference was spelled.
      std::optional<std::string_view> key = maps[i]->find(candidate);
      if (!key)
        continue;
      std::string dir = db.dir_path_data(dirs[i].dir).path;
      Result<SourceFileId> file =
          db.source_file_for_path(platform::join_windows_path(dir, fmt::format("{}.pas", *key)));
      if (!file) {
        unreadable_hit = true; // a hit that is no file ends the search
        break;
      }
      // The owner is part of the interned info. With the shared package as owner, two projects
      // that reach the same library file get the same unit; with their own packages they would get
      // two.
      PackageId owner = dirs[i].global ? global_package(db) : package;
      UnitInfoId unit = db.intern_unit_info(UnitInfo{
          CompactText(*key), UnitSource::from_file(MainSourceKind::Unit, *file), owner, false});
      return resolved(unit, owner);
    }
  }
  log::debug(kResolve, "[Error] Cannot resolve unit '{}' in '{}'", name.view(),
             package_name(db, package));
  // The info keeps the name after aliasing but without a scope, and belongs to the requesting
  // package.
  return db.intern_unit_info(UnitInfo{name, UnitSource::missing(), package, false});
}

// Only a project's package has a main source folder to start from, so other packages get an empty
// id at once.
SourceFileId package_resolve_file::execute(Database &db, NameEntryId entry_id) {
  NameEntry entry = db.name_entry_data(entry_id);
  PackageSource source = db.package_data(entry.package).source;
  if (source.tag != PackageSource::Tag::Project)
    return {};
  log::debug(kResolve, "Resolving file '{}' in package '{}'", entry.name.view(),
             package_name(db, entry.package));
  CompilerOptions options = db.package_options(entry.package);
  // The main source's folder comes first, followed by the lists in the same order as for units.
  std::vector<std::string> dirs{std::string(parent_of(db.source_file_path(source.main_source)))};
  for (const auto *list :
       {&options.unit_search_paths, &options.library_paths, &options.browsing_paths})
    dirs.insert(dirs.end(), list->begin(), list->end());
  // These directories have not been filtered for existence; a failed lookup just moves on to the
  // next.
  for (const std::string &dir : dirs)
    if (Result<SourceFileId> file = db.source_file_for_path(join(dir, entry.name)))
      return *file;
  return {};
}

// Each project's package becomes a node even without dependencies, and a dependency is added as a
// node before the edge that needs it. Dependencies outside the group appear as error packages,
// without edges of their own.
Shared<PackageDepGraph> package_dep_graph::execute(Database &db, incr::NoKey) {
  auto graph = std::make_shared<PackageDepGraph>();
  std::vector<ProjectId> projects = db.project_group().projects;
  for (ProjectId project : projects) {
    PackageId package = db.project_package(project);
    const std::string &path = db.source_file_path(db.project_data(project).main_source);
    // The flag describes the dependent side, true if it is not a package, so one value serves all
    // edges leaving this project.
    msbuild::PackageEdge edge{!is_package(main_source_kind(path))};
    graph->add_node(package);
    std::vector<PackageId> deps = db.package_deps(package);
    for (PackageId dep : deps) {
      graph->add_node(dep);
      graph->add_edge(package, dep, edge);
    }
  }
  return graph;
}

} // namespace queries
} // namespace kestrine::db
