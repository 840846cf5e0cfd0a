/*
 * Evaluates a project file into a build configuration for a given configuration and platform name.
 * The file's text is parsed as XML and run through the MSBuild property evaluation, with the
 * database's environment variables and the globals Config and Platform as input. A failure to read
 * or parse is logged and leaves the properties empty, so callers get a configuration either way
 * and cannot see the failure in it.
 */
#include "kestrine/server/workspace/build_configuration.h"

#include <filesystem>

#include <fmt/format.h>

#include "kestrine/msbuild/property_eval.h"
#include "kestrine/msbuild/xml_document.h"
#include "kestrine/platform/host_files.h"
#include "support/unicode.h"
#include "support/log.h"

namespace kestrine::server::workspace {

std::optional<env::Platform> parse_platform(std::string_view name) {
  return env::platform_from_name(name);
}

env::Platform platform_or_win32(std::string_view name) {
  return parse_platform(name).value_or(env::Platform::Win32);
}

Result<std::string> read_project_text(db::Database &db, std::string_view path) {
  auto host = platform::resolve_host_path(path);
  if (!host)
    return std::unexpected(host.error());
  std::error_code ec;
  // The error_code overload does not throw for a failed lookup; a path that does not exist is no
  // directory and goes on to source_file_for_path.
  if (std::filesystem::is_directory(*host, ec))
    return fail("Failed to read directory as file: {}", path);
  auto file = db.source_file_for_path(*host);
  if (!file)
    return std::unexpected(file.error());
  const std::string &text = db.source_file_text(*file);
  if (!platform::is_valid_utf8(text))
    return fail("Failed to convert text to utf8");
  return text;
}

namespace {

// Leaves out properties that share a name with an environment variable and counts them instead.
// With Config=Debug and one such variable the result is {"Config": "Debug"} (1 environment
// variables not shown).
std::string properties_debug_form(const db::StrMap &properties, const env::EnvVarMap &environment) {
  std::string out = "{";
  size_t hidden = 0;
  bool first = true;
  for (const auto &[name, value] : properties) {
    if (environment.contains(name.view())) {
      ++hidden;
      continue;
    }
    out += fmt::format("{}\"{}\": \"{}\"", first ? "" : ", ", name.view(), value.view());
    first = false;
  }
  return out + fmt::format("}} ({} environment variables not shown)", hidden);
}

} // namespace

db::BuildConfiguration evaluate_build_configuration(db::Database &db,
                                                    types::SourceFileId project_file,
                                                    std::string_view configuration,
                                                    std::string_view platform_name) {
  const std::string path = db.source_file_path(project_file);
  // An unknown platform name becomes Win32 here, while the Platform global below keeps the name as
  // it was given.
  db::BuildConfiguration out{
      compact_text::CompactText(configuration), platform_or_win32(platform_name), {}};

  env::EnvVarMap environment;
  for (const auto &[name, value] : db.env_options().env_vars)
    environment.insert(name.view(), std::string(value.view()));
  env::EnvVarMap globals;
  globals.insert("Config", std::string(configuration));
  globals.insert("Platform", std::string(platform_name));

  DatabaseProjectFiles files(db);
  // The lambda lets the reading and parsing steps return early on failure and still share the one
  // warning below.
  Result<void> evaluated = [&]() -> Result<void> {
    auto text = files.read_text(path);
    if (!text)
      return std::unexpected(text.error());
    auto document = msbuild::XmlDocument::parse(*text);
    if (!document)
      return std::unexpected(document.error());
    // globals is not needed again and moves in; environment is still read by the debug output
    // below.
    msbuild::PropertyEvalInput input{path, files, std::move(globals), environment};
    for (const auto &[name, value] : msbuild::evaluate_properties(std::move(*document), input))
      out.properties.insert_or_assign(name, compact_text::CompactText(value));
    return {};
  }();
  if (!evaluated)
    log::warn(kWorkspaceLogTarget, "Failed to evaluate project file {}: {}", path,
              evaluated.error().display());
  if (log_enabled(Level::Debug, kWorkspaceLogTarget))
    log::debug(kWorkspaceLogTarget, "{} {}", path,
               properties_debug_form(out.properties, environment));
  return out;
}

} // namespace kestrine::server::workspace
