/*
 * Holds the server's mutable state around the analysis database: the client's settings, the active
 * project and the cache from document uri to file id. A request for a document goes from uri to
 * file id to project, and the resulting FileRef names both for the analysis. initialize settles
 * the position encoding, loads the toolchain environment and then empties the workspace, so ids
 * cached before it are looked up again afterwards.
 */
#include "kestrine/server/server_state.h"

#include "kestrine/db/project_model.h"

namespace kestrine::server {

using types::ProjectId;
using types::SourceFileId;

namespace {
constexpr std::string_view kDelphiPrefix = "Delphi ";
constexpr std::string_view kIdentifierPrefix = "Delphi";
constexpr env::CompilerVersion kDefaultCompiler = env::CompilerVersion::Delphi12;
} // namespace

// Cuts the seven characters of "Delphi " off the display name, so "Delphi X" gives "X". The prefix
// is not checked: every display name must start with it, and one shorter than seven characters
// would make substr throw.
std::string_view compiler_short_name(env::CompilerVersion version) {
  std::string_view display = env::display_name(version);
  return display.substr(kDelphiPrefix.size());
}

std::optional<env::CompilerVersion> compiler_from_short_name(std::string_view name) {
  // Walks the enum by index, which needs its values to run from 0 to kCompilerVersionCount - 1
  // without gaps. A version matches by its display name or its identifier, both without their
  // prefix; the comparison is exact and the first match wins.
  for (size_t i = 0; i < env::kCompilerVersionCount; ++i) {
    auto v = static_cast<env::CompilerVersion>(i);
    if (compiler_short_name(v) == name || env::name(v).substr(kIdentifierPrefix.size()) == name)
      return v;
  }
  return std::nullopt;
}

ServerState::ServerState(ServerSettings settings)
    : trace(std::make_shared<const TraceValue>(settings.initial_trace)),
      settings_(std::move(settings)), host_(std::make_unique<analysis::AnalysisHost>()) {
  // The workspace inputs exist from the start, so that no request meets an unset one.
  host_->db().set_project_group(db::ProjectGroup{});
  host_->db().set_open_files(db::OpenFiles{});
}

Result<SourceFileId> ServerState::file_for_path_of(const whatwg_url::Url &uri,
                                                   std::string_view error_prefix) {
  // Keyed by the uri text, so two different uris for one path get an entry each. Only successes
  // are stored; a uri that failed is tried again on the next call.
  if (auto it = uri_files.find(uri.href()); it != uri_files.end())
    return it->second;
  auto path = uri.to_file_path();
  if (!path)
    return fail("{}`{}`", error_prefix, uri.href());
  auto &db = host_->db();
  auto file = db.source_file_for_document(*path);
  if (!file)
    return std::unexpected(file.error());
  uri_files.emplace(uri.href(), *file);
  db.register_file_path(*path, *file);
  return *file;
}

Result<SourceFileId> ServerState::file_id_for_uri(const whatwg_url::Url &uri) {
  return file_for_path_of(uri, "Failed to convert url to file path: ");
}

Result<SourceFileId> ServerState::file_id_for_owned_uri(whatwg_url::Url uri) {
  return file_for_path_of(uri, "Failed to convert uri to file path. ");
}

// The active project wins if it contains the file, then whichever project the snapshot reports for
// it. A file in no project is still paired with the active one, so a FileRef does not prove
// membership. The call fails only when there is neither an owner nor an active project.
Result<FileRef> ServerState::project_for_file(SourceFileId file) {
  {
    auto snapshot = analysis();
    if (active_project && snapshot.project_contains_file(active_project, file))
      return FileRef{active_project, file};
    if (auto project = snapshot.project_of_file(file))
      return FileRef{*project, file};
  } // the snapshot is gone before the caller can write
  if (active_project)
    return FileRef{active_project, file};
  return fail("No active project.");
}

Result<FileRef> ServerState::project_file_for_uri(const TextDocumentIdentifier &document) {
  auto file = file_id_for_uri(document.uri);
  if (!file)
    return std::unexpected(file.error());
  return project_for_file(*file);
}

void ServerState::set_toolchain(const protocol::ToolchainOptions &toolchain,
                                std::optional<protocol::TextMap> env_vars, env::Platform platform) {
  env::CompilerVersion version = kDefaultCompiler;
  if (toolchain.kind != protocol::ToolchainKind::Delphi) {
    log::warn(kServerLogTarget, "Unsupported toolchain kind: {}. Fallback to {}.",
              protocol::debug_name(toolchain.kind), env::display_name(kDefaultCompiler));
  } else if (auto v = compiler_from_short_name(toolchain.version)) {
    version = *v;
  } else {
    log::warn(kServerLogTarget, "Failed to parse Delphi version string: {}. Fallback to {}.",
              toolchain.version, env::display_name(kDefaultCompiler));
  }
  // No map and an empty map stay distinct: without env_vars, load_environment receives nullopt.
  std::optional<db::StrMap> vars;
  if (env_vars) {
    vars.emplace();
    for (auto &[name, value] : *env_vars)
      vars->insert_or_assign(compact_text::CompactText(name), compact_text::CompactText(value));
  }
  db::load_environment(host_->db(), version, platform, std::move(vars), toolchain.reg_key, true);
}

// Without a notify_client callback the message is dropped.
void ServerState::show_message(MessageType type, std::string message) {
  if (!notify_client)
    return;
  json params = json::object();
  params["type"] = static_cast<int>(type);
  params["message"] = std::move(message);
  notify_client(lsp_transport::Notification{"window/showMessage", std::move(params)});
}

json ServerState::initialize(InitializeParams params) {
  if (params.client_info)
    log::info(kServerLogTarget, "Client '{}' {}", params.client_info->name,
              params.client_info->version.value_or(""));
  utf16_positions = !offers_utf8_positions(params.capabilities);
  if (params.trace)
    trace = std::make_shared<const TraceValue>(*params.trace);

  protocol::InitializationOptions options;
  // Options that cannot be read are logged and the defaults are used; the handshake itself still
  // succeeds.
  if (params.initialization_options) {
    auto read = protocol::read_initialization_options(*params.initialization_options);
    if (read)
      options = std::move(*read);
    else
      log::warn(kServerLogTarget, "Initialization options are not read: {}", read.error());
  }
  if (log_enabled(Level::Debug, kServerLogTarget))
    log::debug(kServerLogTarget, "Initialization options: {}", protocol::describe(options));

  protocol::ToolchainOptions toolchain = options.toolchain.value_or(protocol::ToolchainOptions{
      protocol::ToolchainKind::Delphi, std::string(compiler_short_name(kDefaultCompiler)),
      std::nullopt, std::nullopt});
  set_toolchain(toolchain, std::move(options.env_vars), env::Platform::Win32);

  // A (re-)initialised server starts from an empty workspace.
  auto &db = host_->db();
  db.set_open_files(db::OpenFiles{});
  db.set_project_group(db::ProjectGroup{});
  uri_files.clear();
  active_project = ProjectId();

  // Moved only now, because the client log line and the choice of encoding above still read these
  // params.
  client_info = std::move(params.client_info);
  client_capabilities = std::move(params.capabilities);

  json capabilities = json::object();
  capabilities["positionEncoding"] = encoding_text(position_encoding());
  // The encoding chosen for this client must survive, so a positionEncoding among the configured
  // capabilities is skipped rather than copied over it.
  for (auto it = settings_.capabilities.begin(); it != settings_.capabilities.end(); ++it)
    if (it.key() != "positionEncoding")
      capabilities[it.key()] = it.value();
  json server_info = json::object();
  server_info["name"] = settings_.display_name;
  server_info["version"] = settings_.version;
  json result = json::object();
  result["capabilities"] = std::move(capabilities);
  result["serverInfo"] = std::move(server_info);
  return result;
}

} // namespace kestrine::server
