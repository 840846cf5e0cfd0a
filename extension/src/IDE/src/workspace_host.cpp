/*
 * Turns the IDE's project group, projects, build configurations, editors and product facts into
 * the plain structures of the language server protocol side. Group info is built from project
 * info, which in turn draws on document and configuration info, and WorkspaceDescriber() wraps the
 * group and document functions as callbacks. The functions read the host objects anew on each call
 * and keep no state. A null project, editor or configuration set raises EArgumentNilException,
 * while a null group gives an empty result.
 */
#include "quillstone/workspace_host.h"

#include <fmt/format.h>

#include "corvane/exceptions.h"
#include "corvane/file_utils.h"
#include "corvane/log/log.h"
#include "fennick/host/editor.h"
#include "fennick/host/platform.h"
#include "fennick/ide.h"
#include "fennick/versions.h"
#include "language_server_protocol/uri.h"
#include "support/ascii.h"

namespace quillstone::workspace {

using fennick::host::BuildConfiguration;
using language_server_protocol::FilePathToUri;
using language_server_protocol::messages::TClientInfo;

namespace {

// Marked noreturn because callers go on to dereference the pointer right after their null check.
[[noreturn]] void RaiseNil(std::string_view argument) {
  throw corvane::EArgumentNilException(
      fmt::format("Specified argument cannot be nil: {}", argument));
}

bool Is64BitIde() { return fennick::ide::kIdeArchitecture == "x64"; }

std::string OptionOf(const fennick::host::Project &project, const std::string &name) {
  return project.option(name).value_or("");
}

// The base configuration: the root of the inheritance (it has no parent).
BuildConfiguration *BaseConfiguration(const std::vector<BuildConfiguration *> &all) {
  for (BuildConfiguration *configuration : all)
    if (configuration && !configuration->parent())
      return configuration;
  return nullptr;
}

// Walks from the configuration up through its parents and appends names not yet listed, compared
// without regard to case. Entries already in names are kept, so a second call merges another chain
// into the same list.
void CollectNames(BuildConfiguration *configuration, std::vector<std::string> &names) {
  for (BuildConfiguration *c = configuration; c; c = c->parent())
    for (const std::string &name : c->property_names()) {
      bool known = false;
      for (const std::string &have : names)
        known = known || kestrine::ascii_iequals(have, name);
      if (!known)
        names.push_back(name);
    }
}

} // namespace

// Cuts the first "Delphi", in any letter case, out of the id and joins what is left: "Delphi12"
// gives "12". An id without it comes back whole.
std::string ToolchainVersion(std::string_view ide_version_id) {
  constexpr std::string_view prefix = "Delphi";
  // The bound is written as a sum because size() - 6 would wrap around for an id shorter than the
  // prefix.
  for (size_t at = 0; at + prefix.size() <= ide_version_id.size(); ++at)
    if (kestrine::ascii_iequals(ide_version_id.substr(at, prefix.size()), prefix))
      return std::string(ide_version_id.substr(0, at)) +
             std::string(ide_version_id.substr(at + prefix.size()));
  return std::string(ide_version_id);
}

TToolchainOptions GetToolchainOptions(fennick::host::Host &host) {
  TToolchainOptions toolchain;
  toolchain.Kind = "delphi";
  toolchain.Version =
      ToolchainVersion(fennick::versions::IdeVersionId(fennick::versions::kBuildIdeVersion));
  toolchain.Arch = std::string(fennick::ide::kIdeArchitecture);
  if (fennick::host::ProductInfo *info = host.product_info())
    toolchain.RegKey = info->base_key();
  return toolchain;
}

TInitializeParams CreateInitializeParams(fennick::host::Host &host) {
  TInitializeParams params;
  TClientInfo client;
  client.Name = std::string(fennick::versions::IdeVersionName(fennick::versions::kBuildIdeVersion));
  if (Is64BitIde())
    client.Name += " (x64)";
  if (fennick::host::ProductInfo *info = host.product_info())
    client.Version = info->program_version();
  params.ClientInfo = std::move(client);
  params.InitializationOptions.Toolchain = GetToolchainOptions(host);
  std::vector<corvane::utils::TEnvironmentPair> block =
      host.environment() ? host.environment()->block() : corvane::utils::GetEnvironmentVariables();
  params.InitializationOptions.EnvironmentVariables.assign(block.begin(), block.end());
  return params;
}

TProjectGroupInfo CreateProjectGroupInfo(fennick::host::ProjectGroup *group) {
  TProjectGroupInfo info;
  if (!group)
    return info;
  corvane::log::LogDebug(corvane::log::category::Workspace, "CreateProjectGroupInfo: {}",
                         group->file_name());
  info.Name = corvane::utils::ExtractFileNameWithoutExt(group->file_name());
  info.Uri = FilePathToUri(group->file_name());
  // A null entry raises from CreateProjectInfo(), so the whole group fails instead of silently
  // losing one project.
  for (fennick::host::Project *project : group->projects())
    info.Projects.push_back(CreateProjectInfo(project));
  return info;
}

TProjectInfo CreateProjectInfo(fennick::host::Project *project) {
  if (!project)
    RaiseNil("project");
  return CreateProjectInfo(*project);
}

TProjectInfo CreateProjectInfo(fennick::host::Project &project) {
  TProjectInfo info;
  info.Name = corvane::utils::ExtractFileNameWithoutExt(project.file_name());
  info.Uri = FilePathToUri(project.file_name());
  info.Personality = OptionOf(project, "Personality");
  info.ProjectType = project.project_type();
  info.ApplicationType = OptionOf(project, "ApplicationType");
  info.FrameworkType = OptionOf(project, "FrameworkType");
  info.ProjectGuid = project.guid();
  if (fennick::host::SourceEditor *main = project.main_source_editor()) {
    info.MainSource = FilePathToUri(main->file_name());
    info.MainSourceDocument = CreateTextDocumentItem(main);
  }
  fennick::host::BuildConfigurations *configurations = project.configurations();
  BuildConfiguration *active = configurations ? configurations->active() : nullptr;
  info.CurrentConfig = active ? active->name() : "";
  info.CurrentPlatform = project.active_platform();
  info.Platforms = project.platforms();
  // Keeps Platforms from ever being empty in the result.
  if (info.Platforms.empty())
    info.Platforms = {"Win32"};
  // Without an active configuration, both the list of names and the active details stay empty,
  // even if the project has configurations.
  if (active) {
    std::vector<BuildConfiguration *> all = configurations->all();
    BuildConfiguration *base = BaseConfiguration(all);
    // The base is left out because it is only the root the others inherit from: Base, Debug and
    // Release give Debug and Release.
    for (BuildConfiguration *configuration : all)
      if (configuration && configuration != base)
        info.Configurations.push_back(configuration->name());
    info.ActiveConfiguration =
        CreateBuildConfigurationInfo(configurations, info.CurrentPlatform, info.CurrentConfig);
  }
  return info;
}

// An empty platform or name is taken from the active configuration. If the name is unknown, or the
// named configuration or the base has no variant for the platform, the result is an empty info and
// not an exception.
TBuildConfigurationInfo
CreateBuildConfigurationInfo(fennick::host::BuildConfigurations *configurations,
                             std::string platform, std::string name) {
  if (!configurations)
    RaiseNil("configurations");
  BuildConfiguration *active = configurations->active();
  if (platform.empty() && active)
    platform = active->platform();
  if (name.empty() && active)
    name = active->name();
  std::vector<BuildConfiguration *> all = configurations->all();
  BuildConfiguration *base = BaseConfiguration(all);
  BuildConfiguration *b = base ? base->for_platform(platform) : nullptr;
  BuildConfiguration *found = FindConfiguration(all, name);
  BuildConfiguration *n = found ? found->for_platform(platform) : nullptr;
  TBuildConfigurationInfo info;
  if (!n || !b)
    return info;
  std::vector<std::string> names;
  // The two chains supply names only; every value is asked of n. A property known only to the base
  // chain therefore gets n's answer, or an empty string when n has none.
  CollectNames(n, names);
  CollectNames(b, names);
  for (const std::string &property : names)
    info.Properties.emplace_back(property, n->property(property).value_or(""));
  info.Name = n->name();
  info.Platform = n->platform();
  return info;
}

TTextDocumentItem CreateTextDocumentItem(fennick::host::SourceEditor *editor) {
  if (!editor)
    RaiseNil("editor");
  TTextDocumentItem item;
  item.Uri = FilePathToUri(editor->file_name());
  item.LanguageId = "pascal";
  // The modification time serves as the version number, so two states with the same time have the
  // same version.
  item.Version = corvane::utils::DateTimeToUnixUtc(editor->modified_time());
  item.Text = editor->text();
  return item;
}

fennick::workspace_sync::TWorkspaceDescriber WorkspaceDescriber() {
  return {[](fennick::host::ProjectGroup *group) { return CreateProjectGroupInfo(group); },
          [](fennick::host::SourceEditor *editor) { return CreateTextDocumentItem(editor); }};
}

// Letter case is ignored, null entries are skipped and the first match wins; null means that
// nothing matched.
BuildConfiguration *FindConfiguration(const std::vector<BuildConfiguration *> &configurations,
                                      std::string_view name) {
  for (BuildConfiguration *configuration : configurations)
    if (configuration && kestrine::ascii_iequals(configuration->name(), name))
      return configuration;
  return nullptr;
}

} // namespace quillstone::workspace
