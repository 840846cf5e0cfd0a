// `kestrine-probe units`: loads a project group into the project database and resolves
// the units of every project.
//
//   kestrine-probe units --group Packages/Delphi11/Spring4D.groupproj --config Release --platform Win32
//
// For each project, in group order: its package, then every unit it reaches (the units
// its main source lists, and the units those use, as far as they belong to the project)
// with the file each resolves to, then the names it could not resolve. Units of other
// packages are listed but not followed. Exit status 1 when a project file cannot be
// loaded, 2 on a usage error.
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "kestrine/db/project_model.h"
#include "kestrine/msbuild/project_file_system.h"
#include "kestrine/msbuild/project_model.h"
#include "kestrine/msbuild/property_eval.h"
#include "kestrine/parser/parser.h"
#include "kestrine/platform/windows_path.h"

namespace {

namespace db = kestrine::db;
using kestrine::Result;

int usage(std::string_view problem) {
  std::fprintf(stderr,
               "kestrine-probe units: %.*s\nusage: kestrine-probe units --group FILE.groupproj --config NAME "
               "--platform NAME\n",
               static_cast<int>(problem.size()), problem.data());
  return 2;
}

// The parser's view of the database's files, on behalf of one package.
class DbSourceStore final : public kestrine::SourceStore {
public:
  DbSourceStore(db::Database& database, db::PackageId package) : db_(database), package_(package) {}
  std::optional<std::string_view> text(kestrine::SourceFile file) override {
    return std::string_view(db_.source_file_text(db::SourceFileId::from_u32(file.id)));
  }
  std::string path(kestrine::SourceFile file) const override {
    return db_.source_file_path(db::SourceFileId::from_u32(file.id));
  }
  kestrine::SourceFile resolve_include(std::string_view path, kestrine::SourceFile including) override {
    return {db::resolve_include_file(db_, package_, path, db::SourceFileId::from_u32(including.id)).as_u32()};
  }

private:
  db::Database& db_;
  db::PackageId package_;
};

kestrine::CompilerOptions sema_options(const kestrine::types::CompilerOptions& options) {
  kestrine::CompilerOptions out = kestrine::CompilerOptions::defaults();
  out.platform = options.platform;
  out.compiler_version = options.version;
  for (const auto& define : options.conditional_defines) out.defines.push_back(define.str());
  return out;
}

// The main-source parse of the project database, done by the parser's first phase.
db::ProjectInfo parse_main_source(db::Database& database, const db::MainSourceParse& request) {
  DbSourceStore store(database, request.package);
  kestrine::Parser parser(kestrine::Sema(store, kestrine::SourceFile{request.file.as_u32()}, sema_options(request.options)),
                          kestrine::ParseMode::plain(false));
  kestrine::GuardedOutcome outcome = parser.parse_unit_guarded(static_cast<kestrine::MainSourceKind>(request.kind));
  if (outcome.other) std::rethrow_exception(outcome.other);
  kestrine::Parser::FirstPhase first = std::move(parser).finish();
  db::ProjectInfo info;
  for (const std::string& name : first.sema.required_packages) info.required.emplace_back(name);
  for (const kestrine::UsesEntry& use : first.sema.uses) info.add_main_use(db::CompactText(use.name), use.path);
  return info;
}

// The units a unit's uses clauses name, in order.
std::vector<std::string> used_units(db::Database& database, db::PackageId package, db::SourceFileId file) {
  DbSourceStore store(database, package);
  kestrine::Parser parser(
      kestrine::Sema(store, kestrine::SourceFile{file.as_u32()}, sema_options(database.package_options(package))),
      kestrine::ParseMode::plain(false));
  kestrine::GuardedOutcome outcome = parser.parse_file_guarded(kestrine::MainSourceKind::Unit);
  if (outcome.other) std::rethrow_exception(outcome.other);
  return std::move(parser).finish_file().sema.imported_units;
}

struct LoadedProject {
  std::string name;
  std::string dproj;
  std::string main_source;
  kestrine::msbuild::PropertyMap properties;
};

Result<LoadedProject> load_project(const kestrine::msbuild::HostProjectFileSystem& fs, const std::string& path,
                                   std::string_view config, std::string_view platform) {
  auto text = fs.read_text(path);
  if (!text) return std::unexpected(text.error());
  auto model = kestrine::msbuild::project_model::parse_project(*text);
  if (!model) return std::unexpected(model.error());
  if (model->main_source.empty()) return kestrine::fail("{}: the project names no main source", path);
  auto doc = kestrine::msbuild::XmlDocument::parse(*text);
  if (!doc) return std::unexpected(doc.error());
  kestrine::env::EnvVarMap globals, environment;
  globals.insert("Config", std::string(config));
  globals.insert("Platform", std::string(platform));
  kestrine::msbuild::PropertyEvalInput input{path, fs, std::move(globals), environment};
  LoadedProject out;
  out.name = model->name;
  out.dproj = path;
  out.main_source = kestrine::platform::join_windows_path(kestrine::platform::windows_parent(path).value_or(""),
                                                          model->main_source);
  out.properties = kestrine::msbuild::evaluate_properties(std::move(*doc), input);
  return out;
}

std::optional<kestrine::env::Platform> platform_by_name(std::string_view name) {
  for (size_t i = 0; i < kestrine::env::kPlatformCount; ++i)
    if (kestrine::types::ascii_iequals(kestrine::env::kPlatforms[i].name, name))
      return static_cast<kestrine::env::Platform>(i);
  return std::nullopt;
}

} // namespace

int run_units_command(int argc, char** argv) {
  std::string group_path, config, platform_name;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (arg == "--group") {
      if (!value(group_path)) return usage("--group needs a value");
    } else if (arg == "--config") {
      if (!value(config)) return usage("--config needs a value");
    } else if (arg == "--platform") {
      if (!value(platform_name)) return usage("--platform needs a value");
    } else {
      return usage(fmt::format("unexpected argument '{}'", arg));
    }
  }
  if (group_path.empty() || config.empty() || platform_name.empty())
    return usage("units needs --group, --config and --platform");
  std::optional<kestrine::env::Platform> platform = platform_by_name(platform_name);
  if (!platform) return usage(fmt::format("unknown platform '{}'", platform_name));

  kestrine::msbuild::HostProjectFileSystem fs;
  auto group_text = fs.read_text(group_path);
  if (!group_text) {
    std::fprintf(stderr, "kestrine-probe units: %s\n", group_text.error().display().c_str());
    return 1;
  }
  auto group = kestrine::msbuild::project_model::parse_project_group(*group_text);
  if (!group) {
    std::fprintf(stderr, "kestrine-probe units: %s: %s\n", group_path.c_str(), group.error().display().c_str());
    return 1;
  }

  db::set_main_source_parser(parse_main_source);
  db::Database database;
  db::load_environment(database, kestrine::env::CompilerVersion::Delphi12, *platform, db::StrMap{}, std::nullopt,
                       false);
  database.set_open_files(db::OpenFiles{});
  int status = 0;
  std::vector<db::ProjectId> projects;
  std::string group_dir(kestrine::platform::windows_parent(group_path).value_or(""));
  for (const auto& entry : group->projects) {
    std::string path = kestrine::platform::join_windows_path(group_dir, entry.path);
    Result<LoadedProject> loaded = load_project(fs, path, config, platform_name);
    Result<db::SourceFileId> main =
        loaded ? database.source_file_for_path(loaded->main_source) : Result<db::SourceFileId>(std::unexpected(loaded.error()));
    Result<db::SourceFileId> file = database.source_file_for_path(path);
    if (!main || !file) {
      std::printf("error: %s: %s\n", path.c_str(), (!main ? main.error() : file.error()).display().c_str());
      status = 1;
      continue;
    }
    db::BuildConfiguration configuration{db::CompactText(config), *platform, {}};
    for (const auto& [name, value] : loaded->properties)
      configuration.properties.insert_or_assign(name, db::CompactText(value));
    projects.push_back(database.new_project(
        db::Project{db::CompactText(loaded->name), *file, *main, db::FrameworkType::None, {std::move(configuration)}}));
  }
  database.set_project_group(db::ProjectGroup{projects});

  size_t total_units = 0, total_missing = 0;
  for (db::ProjectId project : projects) {
    db::PackageId package = database.project_package(project);
    std::printf("project %s (%s)\n", database.project_data(project).name.str().c_str(),
                database.source_file_path(database.project_data(project).main_source).c_str());
    const db::ProjectInfo& info = database.parse_project_info(database.package_main_source(package));
    std::deque<std::string> queue;
    for (const db::MainUse& use : info.main_uses) queue.push_back(use.name.str());
    absl::flat_hash_set<std::string> seen;
    std::vector<std::string> missing;
    while (!queue.empty()) {
      std::string name = std::move(queue.front());
      queue.pop_front();
      std::string key = name;
      for (char& c : key) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      if (!seen.insert(key).second) continue;
      db::UnitInfoId unit = database.package_resolve_unit(database.intern_unit_ref(db::UnitRef{db::CompactText(name), package}));
      const db::UnitInfo& u = database.unit_info_data(unit);
      if (u.source.tag != db::UnitSource::Tag::File) {
        missing.push_back(name);
        continue;
      }
      ++total_units;
      std::printf("  unit %s -> %s (package %s)\n", u.name.str().c_str(), database.source_file_path(u.source.file).c_str(),
                  database.package_data(u.package).name.str().c_str());
      if (u.package != package) continue;
      for (std::string& used : used_units(database, package, u.source.file)) queue.push_back(std::move(used));
    }
    for (const std::string& name : missing) std::printf("  missing %s\n", name.c_str());
    total_missing += missing.size();
  }
  std::printf("projects %zu, resolved units %zu, missing %zu\n", projects.size(), total_units, total_missing);
  db::set_main_source_parser(nullptr);
  return status;
}
