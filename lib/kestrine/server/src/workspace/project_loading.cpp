/*
 * Turns project file paths into absolute, normalized ones and project files into the records sent
 * to the client. load_group_project runs the chain for one path: normalize, check the kind, read
 * through the database, parse, make the URI, then project_info; the first step that fails ends it
 * with an error. load_group_projects runs that chain per group entry and gathers errors beside the
 * projects, so one bad entry does not stop the rest. Paths with a Windows prefix follow Windows
 * rules whatever the host, others go through std::filesystem.
 */
#include "kestrine/server/workspace/project_loading.h"

#include <filesystem>

#include "kestrine/platform/windows_path.h"
#include "kestrine/server/workspace/build_configuration.h"

namespace kestrine::server::workspace {

namespace {

bool has_windows_prefix(std::string_view path) {
  auto kind = platform::parse_windows_path(path).prefix_kind;
  return kind != platform::PathPrefixKind::None;
}

// Windows rules: the prefix and root kept, "." dropped, ".." steps back (never past the root).
std::string normalize_windows(std::string_view path) {
  auto parts = platform::parse_windows_path(path);
  std::vector<std::string_view> kept;
  for (auto c : parts.components) {
    if (c == "..") {
      // With nothing left to drop, ".." is ignored: `C:\a\..\..\b` keeps a, drops it, ignores the
      // second "..", then keeps b, giving `C:\b`.
      if (!kept.empty())
        kept.pop_back();
    } else {
      kept.push_back(c);
    }
  }
  std::string out(parts.prefix);
  for (char &ch : out)
    if (ch == '/')
      ch = '\\';
  // `C:\a` and `C:a` name different places, so a separator follows the prefix only when the input
  // had a root.
  if (parts.has_root)
    out += '\\';
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i)
      out += '\\';
    out += kept[i];
  }
  return out;
}

} // namespace

Result<std::string> normalize_path(std::string_view path) {
  // Windows paths leave here without the current directory being consulted; only the branch below
  // makes a relative path absolute.
  if (has_windows_prefix(path))
    return normalize_windows(path);
  std::filesystem::path p{std::string(path)};
  if (p.is_relative()) {
    // The error_code overload reports a lost current directory as a failed Result instead of
    // throwing.
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    if (ec)
      return fail("Failed to make {} absolute: {}", path, ec.message());
    p = cwd / p;
  }
  // Works on the text alone: the file need not exist and symbolic links are not resolved.
  std::string out = p.lexically_normal().string();
  // lexically_normal can leave a trailing slash, as `/a/b/..` becomes `/a/`; it is cut to `/a`,
  // while the size check keeps the root `/`.
  if (out.size() > 1 && out.back() == '/')
    out.pop_back();
  return out;
}

Result<protocol::ProjectInfo> project_info(std::string_view project_path,
                                           const protocol::Url &project_uri,
                                           const msbuild::ProjectModel &model) {
  std::string folder(platform::windows_parent(project_path).value_or(""));
  std::string joined = has_windows_prefix(project_path)
                           ? platform::join_windows_path(folder, model.main_source)
                           : (std::filesystem::path(folder) / model.main_source).string();
  auto main_source = normalize_path(joined);
  if (!main_source)
    return std::unexpected(main_source.error());
  auto main_uri = protocol::Url::from_file_path(*main_source);
  if (!main_uri)
    return fail("Error file path: {}", *main_source);
  // Filled by position, so the values must stay in the order of the struct's fields.
  protocol::ProjectInfo info{project_uri,          model.name,           model.app_type,
                             model.framework_type, std::move(*main_uri), std::nullopt,
                             model.configurations, model.platforms,      model.config,
                             model.platform,       std::nullopt};
  return info;
}

Result<protocol::ProjectInfo> load_group_project(db::Database &db, std::string_view project_path) {
  auto path = normalize_path(project_path);
  if (!path)
    return std::unexpected(path.error());
  // The kind is optional, and an empty one also compares unequal, so both group files and unknown
  // types stop here.
  if (msbuild::project_file_kind_from_path(*path) != msbuild::ProjectFileKind::Project)
    return fail("Unsupported project file type. '{}'", *path);
  auto text = read_project_text(db, *path);
  if (!text)
    return fail("Failed to read project file {}: {}", *path, text.error().display());
  auto model = msbuild::project_model::parse_project(*text);
  if (!model)
    return fail("Failed to parse project file {}: {}", *path, model.error().display());
  auto uri = protocol::Url::from_file_path(*path);
  if (!uri)
    return fail("Error file path: {}", *path);
  return project_info(*path, *uri, *model);
}

GroupLoad load_group_projects(db::Database &db, std::string_view group_dir,
                              const protocol::Url &group_uri,
                              std::span<const msbuild::GroupProject> entries) {
  GroupLoad out;
  for (const auto &entry : entries) {
    std::string joined =
        has_windows_prefix(group_dir)
            ? platform::join_windows_path(group_dir, entry.path)
            : (std::filesystem::path(std::string(group_dir)) / entry.path).string();
    auto loaded = load_group_project(db, joined);
    if (loaded) {
      out.projects.push_back(std::move(*loaded));
      continue;
    }
    // A failed load returns no path, so the entry is normalized again to give the failure its own
    // URI; if that fails too, the group's URI stands in.
    std::optional<protocol::Url> uri;
    if (auto normalized = normalize_path(joined))
      uri = protocol::Url::from_file_path(*normalized);
    out.failures.push_back({uri.value_or(group_uri), loaded.error().display()});
  }
  return out;
}

void set_project_configuration(db::Database &db, types::ProjectId project,
                               db::BuildConfiguration configuration) {
  // The project is copied, changed and written back whole. It ends with exactly one configuration,
  // the one target_active_platform reads as the front.
  db::Project data = db.project_data(project);
  data.configurations.clear();
  data.configurations.push_back(std::move(configuration));
  db.set_project(project, std::move(data));
}

} // namespace kestrine::server::workspace
