/*
 * Carries out the client's workspace messages: loading a project or group, opening the editor's
 * own group, and changing the active project, configuration or toolchain. Both ways of opening end
 * alike: projects are added to the database, the project group is set, state.active_project
 * follows, and target_active_platform then moves the shared target platform. load_workspace reads
 * the project files and evaluates their configurations, while did_open_project_group takes the
 * properties from the client. Later messages find a project by comparing file ids, so identities
 * are reset before any URI is resolved, not after.
 */
#include "kestrine/server/workspace/workspace_methods.h"

#include <fmt/format.h>

#include "kestrine/msbuild/project_model.h"
#include "kestrine/platform/windows_path.h"
#include "kestrine/server/workspace/build_configuration.h"
#include "kestrine/server/workspace/open_documents.h"
#include "kestrine/server/workspace/project_loading.h"

namespace kestrine::server {

using protocol::ProjectInfo;
using protocol::Url;
using types::ProjectId;
using workspace::kWorkspaceLogTarget;

namespace {

constexpr std::string_view kNotUtf8 = "Failed to convert text to utf8";

void warn_with_error(std::string_view message, const Error &e) {
  log::event(Level::Warn, kWorkspaceLogTarget, std::string(message), {{"e", e.display()}});
}

/// The URI cache and the database's path map start over; file ids stay valid.
void reset_file_identities(ServerState &state) {
  // Both are cleared together to stay in step; a URI left in the cache could go on naming an id
  // that the path map no longer gives for its path.
  state.uri_files.clear();
  state.analysis_host().db().clear_file_paths();
}

db::FrameworkType framework_of(const ProjectInfo &p) {
  // A missing name and an unknown one both become None, so NotRecognised is not stored in a
  // project from here.
  if (!p.framework_type)
    return db::FrameworkType::None;
  auto parsed = db::framework_type_parse(*p.framework_type);
  return parsed == db::FrameworkType::NotRecognised ? db::FrameworkType::None : parsed;
}

// Ids 3 and 4 give "[3, 4]", and an empty list gives "[]".
std::string ids_debug_form(const std::vector<ProjectId> &ids) {
  std::string out = "[";
  for (size_t i = 0; i < ids.size(); ++i)
    out += fmt::format("{}{}", i ? ", " : "", ids[i].as_u32());
  return out + "]";
}

std::string project_debug_form(ProjectId project) {
  return project ? fmt::format("Some({})", project.as_u32()) : std::string("None");
}

/// The file stem of `path` by Windows rules, "" when it has none.
std::string file_stem(std::string_view path) {
  return std::string(platform::windows_file_stem(path).value_or(""));
}

/// Makes `platform` the target of every project (the environment keeps its library paths).
void set_target_platform(db::Database &db, env::Platform platform) {
  // An unchanged platform returns before the options are copied and written again.
  if (platform == db.env_options().platform)
    return;
  db::EnvOptions options = db.env_options();
  options.platform = platform;
  db.set_env_options(std::move(options));
}

/// The workspace is analysed for the platform the active project is configured for: a
/// project's configuration counts only on the target platform.
void target_active_platform(ServerState &state) {
  if (!state.active_project)
    return;
  auto &db = state.analysis_host().db();
  const auto &configurations = db.project_data(state.active_project).configurations;
  // With no active project or no configuration the target platform stays as it was. It is passed
  // by value, so nothing refers into the project data while the options are replaced.
  if (!configurations.empty())
    set_target_platform(db, configurations.front().platform);
}

/// The main source the client names, else the one the project file names (the client
/// names none for a project that has no main source editor).
Result<types::SourceFileId> main_source_of(ServerState &state, const ProjectInfo &p,
                                           types::SourceFileId project_file) {
  if (p.main_source)
    return state.file_id_for_owned_uri(*p.main_source);
  auto &db = state.analysis_host().db();
  const std::string project_path =
      db.source_file_path(project_file); // the read below may intern files
  // Reads and parses the project file again under the rules of group entries, so a path that is
  // not a plain project file ends in an error.
  auto loaded = workspace::load_group_project(db, project_path);
  if (!loaded)
    return std::unexpected(loaded.error());
  // project_info sets main_source whenever it succeeds, so no check is needed before the
  // dereference.
  return state.file_id_for_owned_uri(std::move(*loaded->main_source));
}

} // namespace

Result<protocol::LoadWorkspaceResponse> load_workspace(ServerState &state,
                                                       protocol::LoadWorkspaceParams params) {
  // Comes before the first lookup, so the ids below belong to the fresh map. It also happens when
  // the parameters are then refused.
  reset_file_identities(state);
  // An absent list, an empty one and one with two or more URIs are all refused.
  if (!params.uris || params.uris->size() != 1)
    return fail("Single project file is required.");
  const Url uri = params.uris->front();
  auto file = state.file_id_for_owned_uri(uri);
  if (!file)
    return std::unexpected(file.error());
  auto &db = state.analysis_host().db();
  const std::string path = db.source_file_path(*file);
  auto kind = msbuild::project_file_kind_from_path(path);
  if (!kind)
    return fail("Unsupported project file type. '{}'", path);

  auto text = workspace::read_project_text(db, path);
  if (!text) {
    // Only the conversion failure is logged as well; every read failure goes back to the client as
    // the error of the request.
    if (text.error().display() == kNotUtf8)
      log::event(Level::Warn, kWorkspaceLogTarget,
                 fmt::format("Failed to convert text to utf8: {}", kNotUtf8), {{"path", path}});
    return std::unexpected(text.error());
  }

  protocol::LoadWorkspaceResponse response;
  protocol::WorkspaceInfo &ws = response.workspace;
  if (*kind == msbuild::ProjectFileKind::Project) {
    auto model = msbuild::project_model::parse_project(*text);
    if (!model)
      return std::unexpected(model.error());
    auto info = workspace::project_info(path, uri, *model);
    if (!info)
      return std::unexpected(info.error());
    // The URI has to be copied here, because the next line moves info away.
    ws.active_project = protocol::ProjectIdentifier{info->uri};
    ws.projects.emplace_back(std::move(*info));
  } else {
    auto group = msbuild::project_model::parse_project_group(*text);
    if (!group)
      return std::unexpected(group.error());
    std::string folder(platform::windows_parent(path).value_or(""));
    // Entries that fail do not fail the request; they travel back in response.failures.
    auto loaded = workspace::load_group_projects(db, folder, uri, group->projects);
    protocol::ProjectGroupInfo info{uri, file_stem(path), std::move(loaded.projects), {}};
    // The first project that loaded becomes active, which need not be the first entry: if entry
    // one fails and entry two loads, entry two is active.
    if (!info.projects.empty())
      ws.active_project = protocol::ProjectIdentifier{info.projects.front().uri};
    ws.projects.emplace_back(std::move(info));
    response.failures = std::move(loaded.failures);
  }
  if (log_enabled(Level::Debug, kWorkspaceLogTarget))
    log::debug(kWorkspaceLogTarget, "apply_project_group: {}", protocol::write(ws).dump());
  // The answer uses the returned workspace, since applying it may replace project names.
  response.workspace = apply_project_group(state, std::move(ws));
  return response;
}

protocol::WorkspaceInfo apply_project_group(ServerState &state, protocol::WorkspaceInfo workspace) {
  // Without projects the previous group, active project and target platform all stay in place.
  if (workspace.projects.empty())
    return workspace;
  auto &db = state.analysis_host().db();
  // These point into `workspace`, so a name changed through them is in the returned value. The
  // projects must not be added, removed or moved while the pointers are in use.
  std::vector<ProjectInfo *> infos;
  if (auto *group = std::get_if<protocol::ProjectGroupInfo>(&workspace.projects.front())) {
    for (auto &p : group->projects)
      infos.push_back(&p);
  } else {
    infos.push_back(&std::get<ProjectInfo>(workspace.projects.front()));
  }

  std::vector<ProjectId> ids;
  ProjectId active;
  for (ProjectInfo *p : infos) {
    bool is_active =
        workspace.active_project && workspace.active_project->uri.href() == p->uri.href();
    // A project without a main source, or with a URI that gives no file id, is left out of the
    // database group but stays in the workspace returned to the client.
    if (!p->main_source)
      continue;
    auto main_source = state.file_id_for_uri(*p->main_source);
    if (!main_source)
      continue;
    auto project_file = state.file_id_for_uri(p->uri);
    if (!project_file)
      continue;
    // Configuration and platform are handed over as the project file spells them; the result
    // carries the parsed platform that the active project later sets as target.
    db::BuildConfiguration configuration = workspace::evaluate_build_configuration(
        db, *project_file, p->current_config, p->current_platform);
    // Taken before the name is overwritten: the database keeps the project's own name while the
    // client is shown the output file. A project "App" with the property "App.exe" is stored as
    // "App" and returned as "App.exe".
    compact_text::CompactText name(p->name);
    if (auto it = configuration.properties.find(std::string_view("outputfilename"));
        it != configuration.properties.end())
      p->name = std::string(it->second.view());
    std::vector<db::BuildConfiguration> configurations;
    // The move must follow the property lookup above, which reads from the same object.
    configurations.push_back(std::move(configuration));
    ProjectId id = db.new_project(db::Project{std::move(name), *project_file, *main_source,
                                              framework_of(*p), std::move(configurations)});
    ids.push_back(id);
    if (is_active)
      active = id;
  }
  if (log_enabled(Level::Debug, kWorkspaceLogTarget))
    log::debug(kWorkspaceLogTarget, "{}", ids_debug_form(ids));
  // Reached when no project was named active or the named one was skipped. The last project added
  // wins then: with ids 3 and 4, project 4 becomes active.
  if (!active && !ids.empty())
    active = ids.back();
  db.set_project_group(db::ProjectGroup{ids});
  state.active_project = active;
  // Must follow both the new projects and the new active id, as it reads the platform from that
  // project's stored configuration.
  target_active_platform(state);
  if (log_enabled(Level::Debug, kWorkspaceLogTarget))
    log::debug(kWorkspaceLogTarget, "{}", project_debug_form(state.active_project));
  return workspace;
}

void did_open_project_group(ServerState &state, protocol::DidOpenProjectGroupParams params) {
  reset_file_identities(state);
  auto &db = state.analysis_host().db();
  std::vector<ProjectId> ids;
  for (auto &p : params.project_group.projects) {
    auto project_file = state.file_id_for_owned_uri(p.uri);
    // A project that cannot be resolved is logged and skipped, and the rest of the group still
    // opens.
    if (!project_file) {
      warn_with_error("Failed to add project.", project_file.error());
      continue;
    }
    // Needs the project file's id, because a project sent without a main source is looked up in
    // that file.
    auto main_source = main_source_of(state, p, *project_file);
    if (!main_source) {
      warn_with_error("Failed to add project.", main_source.error());
      continue;
    }
    // The editor's buffer replaces the stored text, and the file joins the open files so that
    // did_close_project_group can restore its saved text. Files already open stay in the set.
    if (p.main_source_document) {
      db.set_source_file_text(*main_source, std::move(p.main_source_document->text));
      db::OpenFiles open = db.open_files();
      open.files.insert(*main_source);
      db.set_open_files(std::move(open));
    }
    // Nothing is evaluated here: the name is taken as sent, an unknown platform counts as Win32,
    // and the properties stay empty unless the client sent some.
    db::BuildConfiguration configuration{compact_text::CompactText(p.current_config),
                                         workspace::platform_or_win32(p.current_platform),
                                         {}};
    if (p.active_configuration && p.active_configuration->properties)
      for (const auto &[name, value] : *p.active_configuration->properties)
        configuration.properties.insert_or_assign(compact_text::CompactText(name),
                                                  compact_text::CompactText(value));
    std::vector<db::BuildConfiguration> configurations;
    configurations.push_back(std::move(configuration));
    ids.push_back(
        db.new_project(db::Project{compact_text::CompactText(p.name), *project_file, *main_source,
                                   framework_of(p), std::move(configurations)}));
  }
  if (log_enabled(Level::Debug, kWorkspaceLogTarget))
    log::debug(kWorkspaceLogTarget, "{}", ids_debug_form(ids));
  // The group has to be set before find_project_by_uri, which searches only the projects of the
  // database's current group.
  db.set_project_group(db::ProjectGroup{ids});
  // Unlike apply_project_group there is no fallback: if no project is named, or the named one is
  // not found, none is active and the target platform stays.
  ProjectId active;
  if (params.active_project)
    if (auto found = find_project_by_uri(state, params.active_project->uri))
      active = *found;
  state.active_project = active;
  target_active_platform(state);
  if (log_enabled(Level::Debug, kWorkspaceLogTarget))
    log::debug(kWorkspaceLogTarget, "{}", project_debug_form(state.active_project));
}

void did_change_active_project(ServerState &state, protocol::DidChangeActiveProjectParams params) {
  auto file = state.file_id_for_uri(params.project.uri);
  if (!file) {
    warn_with_error("Invalid project uri.", file.error());
    return;
  }
  auto &db = state.analysis_host().db();
  // Stays empty when no project of the group has this file as its project file. That clears the
  // active project, and target_active_platform then leaves the platform alone.
  ProjectId active;
  for (ProjectId p : db.project_group().projects) {
    if (db.project_data(p).file == *file) {
      active = p;
      break;
    }
  }
  state.active_project = active;
  target_active_platform(state);
  log::debug(kWorkspaceLogTarget, "Active project changed: {}", project_debug_form(active));
}

void did_close_project_group(ServerState &state, protocol::DidCloseProjectGroupParams) {
  auto &db = state.analysis_host().db();
  // The old set is copied first because the next line replaces it, and the loop still needs its
  // files.
  db::OpenFiles closed = db.open_files();
  db.set_open_files(db::OpenFiles{});
  // The editor stops reporting the group's buffers: their texts would only go stale.
  for (types::SourceFileId file : closed.files)
    restore_saved_text(db, file);
}

void refuse_project_group(ServerState &state, std::string_view why) {
  state.show_message(MessageType::Error, fmt::format("The project group was not opened: {}", why));
}

std::optional<ProjectId> find_project_by_uri(ServerState &state, const Url &uri) {
  auto file = state.file_id_for_uri(uri);
  if (!file) {
    log::warn(kWorkspaceLogTarget, "Failed to get source project from uri: {}",
              file.error().display());
    return std::nullopt;
  }
  auto &db = state.analysis_host().db();
  const auto &projects = db.project_group().projects;
  // Two passes give a project file precedence over a main source anywhere in the group. In a
  // single loop, an earlier project with this file as main source would hide a later one with it
  // as project file.
  for (ProjectId p : projects)
    if (db.project_data(p).file == *file)
      return p;
  for (ProjectId p : projects)
    if (db.project_data(p).main_source == *file)
      return p;
  return std::nullopt;
}

void did_change_project_configuration(ServerState &state,
                                      protocol::DidChangeProjectConfigurationParams params) {
  auto file = state.file_id_for_uri(params.project.uri);
  if (!file) {
    warn_with_error("Invalid project uri.", file.error());
    return;
  }
  auto &db = state.analysis_host().db();
  ProjectId project;
  for (ProjectId p : db.project_group().projects) {
    // The client names the project by its main source here, not by its project file as in
    // did_change_active_project.
    if (db.project_data(p).main_source == *file) {
      project = p;
      break;
    }
  }
  if (!project) {
    log::warn(kWorkspaceLogTarget, "Project not found.");
    return;
  }
  // The platform is shared, so this retargets every project, whether or not this one is active. It
  // is set first, so the evaluation below already runs under the new target.
  set_target_platform(db, workspace::platform_or_win32(params.configuration.platform));
  // The platform goes in as the client's text, not the parsed value, because conditions in the
  // project file see its exact spelling: "win64" stays lower case there.
  auto configuration = workspace::evaluate_build_configuration(
      db, db.project_data(project).file, params.configuration.name, params.configuration.platform);
  workspace::set_project_configuration(db, project, std::move(configuration));
}

void did_change_toolchain(ServerState &state, protocol::DidChangeToolchainParams params) {
  // Read before the switch and handed back, so the new toolchain keeps the current target
  // platform.
  env::Platform platform = state.analysis_host().db().env_options().platform;
  state.set_toolchain(protocol::toolchain_options(params.toolchain), std::nullopt, platform);
}

} // namespace kestrine::server
