/*
 * Resolves the sources of a documentation project and fills the analysis database with them.
 * `Workspace::create` first loads the toolchain, since both the environment of the database and
 * the evaluation of project files depend on it. It then resolves the paths, evaluates the distinct
 * project files in parallel through `for_each_index`, and registers the projects one after another
 * in file order on the calling thread. The workspace is a local until the end, so an error return
 * discards the host and whatever was registered.
 */
#include "quillstone/workspace/workspace.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>

#include <absl/container/flat_hash_map.h>

#include "channel/scope.h"

#include "kestrine/db/project_model.h"
#include "kestrine/env/ide_environment.h"
#include "kestrine/env/installation.h"
#include "kestrine/msbuild/project_file_system.h"
#include "kestrine/msbuild/property_eval.h"
#include "kestrine/msbuild/xml_document.h"
#include "kestrine/platform/host_files.h"
#include "support/unicode.h"
#include "kestrine/platform/windows_path.h"
#include "support/fatal.h"
#include "support/log.h"
#include "kestrine/platform/path_text.h"
#include "quillstone/workspace/main_source_check.h"
#include "quillstone/workspace/toolchain_conversion.h"

namespace quillstone::workspace {
namespace {

using kestrine::Result;
namespace env = kestrine::env;
namespace msbuild = kestrine::msbuild;

// Splits at semicolons, trims each piece and drops the empty ones: `A; B;;` gives `A` and `B`. A
// null `text` gives an empty list.
std::vector<std::string> split_list(const std::string *text) {
  std::vector<std::string> out;
  if (!text)
    return out;
  std::string_view rest = *text;
  while (true) {
    size_t semi = rest.find(';');
    // Without a further semicolon `semi` is `npos`, and `substr` takes all that is left as the
    // last piece.
    std::string_view piece = kestrine::platform::trim_unicode_space(rest.substr(0, semi));
    if (!piece.empty())
      out.emplace_back(piece);
    if (semi == std::string_view::npos)
      break;
    rest.remove_prefix(semi + 1);
  }
  return out;
}

// The final component of a host path.
std::string_view file_name(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// `path` with the extension of its final component replaced by (or extended with) `ext`.
std::string with_extension(std::string_view path, std::string_view ext) {
  std::string_view name = file_name(path);
  size_t dot = name.rfind('.');
  // For `/work/src/App.dpr` the path has 17 characters, the name 7 and the dot is at 3 in it, so
  // 17 - 7 + 3 = 13 are kept: `/work/src/App`. A name whose only dot comes first, such as `.app`,
  // has no extension to replace, and the new one is appended. Searching the name alone keeps dots
  // in folder names out of it.
  size_t keep =
      dot == std::string_view::npos || dot == 0 ? path.size() : path.size() - name.size() + dot;
  return std::string(path.substr(0, keep)) + "." + std::string(ext);
}

// Evaluates a project file for one configuration and platform. Never fails: a file that
// cannot be read or parsed gives empty properties.
BuildConfiguration evaluate_build_configuration(const std::string &project_file,
                                                std::string_view configuration,
                                                env::Platform platform,
                                                const env::EnvVarMap &variables) {
  BuildConfiguration config{std::string(configuration), platform, {}};
  msbuild::HostProjectFileSystem files;
  auto text = files.read_text(project_file);
  if (text) {
    auto document = msbuild::XmlDocument::parse(*text);
    if (document) {
      env::EnvVarMap globals;
      // Conditions in the project file select their property groups by these two values, so they
      // are set before the evaluation starts.
      globals.insert("Config", std::string(configuration));
      globals.insert("Platform", std::string(env::name(platform)));
      msbuild::PropertyEvalInput input{project_file, files, std::move(globals), variables};
      config.properties = std::make_shared<const msbuild::PropertyMap>(
          msbuild::evaluate_properties(std::move(*document), input));
    }
  }
  if (kestrine::log_enabled(kestrine::Level::Debug, kLogTarget)) {
    std::string dump;
    for (const auto &[key, value] : *config.properties) {
      if (!dump.empty())
        dump += ", ";
      dump += fmt::format("\"{}\": \"{}\"", key.view(), value);
    }
    kestrine::log::debug(kLogTarget, "{} {{{}}}", project_file, dump);
  }
  return config;
}

// Calls `f` with each index below `count`, on up to `jobs` threads (this one among them).
// An exception that ends a thread is thrown again here once every thread has ended.
template <class F> void for_each_index(size_t count, size_t jobs, const F &f) {
  std::atomic<size_t> next{0};
  // The shared counter gives each index to exactly one thread. Relaxed order is enough for that;
  // the results become visible to the caller through the joins below.
  auto drain = [&] {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
      f(i);
  };
  // At least one thread and no more than there are indexes: `jobs` 0 with 5 indexes gives 1,
  // `jobs` 8 with 3 gives 3, of which two are helpers. With one or none the work runs right here
  // and exceptions pass straight through.
  size_t threads = std::min(std::max<size_t>(jobs, 1), count);
  if (threads <= 1)
    return drain();
  std::exception_ptr fault = channel::scope([&](channel::Scope &scope) {
    std::vector<channel::ScopedThread<void>> helpers;
    for (size_t t = 1; t < threads; ++t)
      helpers.push_back(scope.spawn(drain));
    std::exception_ptr first;
    // An exception must not leave this block before the helpers are joined, so it is kept and
    // thrown again at the end.
    try {
      drain();
    } catch (...) {
      first = std::current_exception();
      next.store(count, std::memory_order_relaxed); // the others take no new index
    }
    // Joins each helper even when a fault is already known. This thread's own exception takes
    // precedence, then that of the earliest spawned helper that failed.
    for (auto &helper : helpers)
      if (auto ended = helper.join(); !ended && !first)
        first = ended.error().exception;
    return first;
  });
  if (fault)
    std::rethrow_exception(fault);
}

// Gathers what the project file and the registered installation say about the toolchain. Trouble
// with the installation is only logged, so documentation can be built on a machine without one.
ToolchainSettings load_toolchain(const manifest::DocProject &project,
                                 const kestrine::platform::Registry &registry) {
  ToolchainSettings settings;
  settings.compiler_version = to_compiler_version(project.compiler_version);
  settings.platform = to_platform(project.target_platform);
  settings.use_library_paths = project.global_search_paths;
  auto installation =
      env::reg::open_installation_key(registry, settings.compiler_version, std::nullopt);
  // The version, the platform and the search path flag are already set at this point; only the
  // variables and library paths stay empty.
  if (!installation) {
    kestrine::log::debug(kLogTarget, "No installation of {}: {}",
                         env::display_name(settings.compiler_version),
                         installation.error().display());
    return settings;
  }
  if (auto vars = env::fs::read_ide_environment(*installation))
    settings.variables = std::move(*vars);
  else
    kestrine::log::warn(kLogTarget, "{}", vars.error().display());
  // Library paths belong to one platform, so they are read for the one chosen above.
  if (settings.use_library_paths) {
    if (auto paths = installation->library_paths(settings.platform))
      settings.library_paths = std::move(*paths);
    else
      kestrine::log::warn(kLogTarget, "{}", paths.error().display());
  }
  return settings;
}

namespace db = kestrine::db;

db::BuildConfiguration to_db(const BuildConfiguration &config) {
  db::BuildConfiguration out{db::CompactText(config.name), config.platform, {}};
  for (const auto &[name, value] : *config.properties)
    out.properties.insert_or_assign(name, db::CompactText(value));
  return out;
}

// The `Project` input of one resolved project, its files registered with `database`.
Result<db::ProjectId> add_project(db::Database &database, const ResolvedProject &project) {
  // A file unknown to the database is reported as missing before its content is examined; the
  // heading check then runs before any project is created from it.
  auto main_source = database.source_file_for_path(project.main_source);
  if (!main_source)
    return kestrine::fail("File not found: {}", project.main_source);
  if (auto checked = check_main_source(project.main_source, project.main_source); !checked)
    return std::unexpected(checked.error());
  // Without a `.dproj` this is the main source's own path again, so the project input names the
  // same path for both files.
  auto file = database.source_file_for_path(project.project_file);
  if (!file)
    return kestrine::fail("File not found: {}", project.project_file);
  std::vector<db::BuildConfiguration> configurations;
  for (const BuildConfiguration &config : project.configurations)
    configurations.push_back(to_db(config));
  return database.new_project(db::Project{db::CompactText(project.name), *file, *main_source,
                                          db::FrameworkType::None, std::move(configurations)});
}

} // namespace

std::vector<std::string> BuildConfiguration::defines() const {
  return split_list(properties->get("DCC_Define"));
}

std::vector<std::string> BuildConfiguration::unit_search_path() const {
  return split_list(properties->get("DCC_UnitSearchPath"));
}

Result<Workspace> Workspace::create(manifest::DocProject project, std::string manifest_path,
                                    const kestrine::platform::Registry &registry, size_t jobs) {
  // Relative sources are taken against this folder, so nothing can be resolved without it; a
  // manifest path that has no parent is treated as a caller's error and ends the process.
  auto base_dir = kestrine::platform::parent_path_text(manifest_path);
  if (!base_dir)
    kestrine::fatal("Expect parent directory for the manifest file");

  Workspace ws;
  ws.toolchain_ = load_toolchain(project, registry);
  ws.host_ = std::make_unique<kestrine::analysis::AnalysisHost>();
  db::Database &database = ws.host_->db();
  // The workspace's own variables are none: what the installation provides is read there.
  db::load_environment(database, ws.toolchain_.compiler_version, ws.toolchain_.platform,
                       db::StrMap{}, std::nullopt, ws.toolchain_.use_library_paths, registry);
  database.set_open_files(db::OpenFiles{});
  // `first_of_main_source`: the index in `projects_` of the first source with each main
  // source (filled with the evaluations below). The project file and its configuration
  // follow from the main source, so a later source naming the same file is the same
  // project: it shares that entry's `Project` input and adds nothing to the group.
  const std::vector<std::string> &sources = project.sources.source;
  std::vector<std::string> joined;
  std::vector<Result<std::string>> main_sources;
  for (const std::string &source : sources) {
    // Both forms are kept: the joined path is used for error messages and project names, the
    // resolved one for finding the file and recognising repeats.
    joined.push_back(kestrine::platform::absolute_path_text(*base_dir, source));
    main_sources.push_back(kestrine::platform::resolve_host_path(joined.back()));
  }
  // The project file of the first source of each main source, evaluated up front on up to
  // `jobs` threads: each evaluation reads its own file and what that imports.
  absl::flat_hash_map<std::string, size_t> first_of_main_source;
  std::vector<std::optional<std::string>> dprojs(sources.size());
  std::vector<std::optional<BuildConfiguration>> evaluated(sources.size());
  {
    std::vector<size_t> todo;
    // Stops at the first source that did not resolve, because the loop below returns its error
    // there and evaluations of later sources would be wasted.
    for (size_t i = 0; i < sources.size() && main_sources[i]; ++i) {
      // `emplace` keeps the existing entry when the main source was seen before, so the map holds
      // the first index and a repeat is not evaluated again.
      if (!first_of_main_source.emplace(*main_sources[i], i).second)
        continue;
      if (auto dproj =
              kestrine::platform::resolve_host_path(with_extension(*main_sources[i], "dproj"))) {
        dprojs[i] = std::move(*dproj);
        todo.push_back(i);
      }
    }
    // Each `k` stands for a different `i`, so the threads write to separate elements of
    // `evaluated`, which was sized beforehand; the toolchain and `dprojs` are only read. No lock
    // is needed.
    for_each_index(todo.size(), jobs, [&](size_t k) {
      size_t i = todo[k];
      evaluated[i] = evaluate_build_configuration(*dprojs[i], kConfiguration,
                                                  ws.toolchain_.platform, ws.toolchain_.variables);
    });
  }

  std::vector<db::ProjectId> group;
  for (size_t i = 0; i < sources.size(); ++i) {
    Result<std::string> &main_source = main_sources[i];
    if (!main_source)
      return kestrine::fail("File not found: {}", joined[i]);
    // `at` finds an entry for each source that gets here: the map covers all sources before the
    // first unresolved one, and the return above ends the loop at that one.
    if (size_t first = first_of_main_source.at(*main_source); first != i) {
      // `projects_` and `project_ids_` grow by one entry per source, repeats included, so an index
      // into `sources` is valid for both. For sources A, B, A the third has `first` 0 and the ids
      // become a, b, a, while the group holds a, b.
      ResolvedProject same = ws.projects_[first];
      // The name follows this entry's own spelling of the path, so it can differ from the first
      // entry's although the main source is the same.
      same.name = std::string(kestrine::platform::windows_file_stem(joined[i]).value_or(""));
      kestrine::log::debug(kLogTarget, "{} is the project of an earlier source", same.main_source);
      ws.project_ids_.push_back(ws.project_ids_[first]);
      ws.projects_.push_back(std::move(same));
      continue;
    }
    ResolvedProject resolved;
    resolved.name = std::string(kestrine::platform::windows_file_stem(joined[i]).value_or(""));
    resolved.main_source = *main_source;
    resolved.project_file = *main_source;
    if (dprojs[i]) {
      resolved.project_file = std::move(*dprojs[i]);
      resolved.configurations.push_back(std::move(*evaluated[i]));
    }
    auto id = add_project(database, resolved);
    if (!id)
      return std::unexpected(id.error());
    ws.project_ids_.push_back(*id);
    group.push_back(*id);
    ws.projects_.push_back(std::move(resolved));
  }
  database.set_project_group(db::ProjectGroup{std::move(group)});
  // Moved only now, because `sources` refers into `project` and is used throughout the loop above.
  ws.project_ = std::move(project);
  ws.manifest_path_ = std::move(manifest_path);
  ws.base_dir_ = std::move(*base_dir);
  return ws;
}

} // namespace quillstone::workspace
