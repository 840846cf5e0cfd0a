/*
 * Prepares what is launched and what is shown: the server's command line, the wizard's parameters,
 * the environment of a command prompt and some display strings. The functions keep no state
 * between calls and start no process; they hand plain data back to the caller. WizardParameters
 * relies on DocumentationProjectFile for the target name, and PromptLaunch combines
 * EnvironmentValue with FindOnPath. Missing files, variables or programs come back as an empty
 * optional or an error result.
 */
#include "quillstone/command_lines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace quillstone::bootstrap {

using fennick::versions::TIdeVersion;

std::string_view ServerLogLevelName(TLogLevel level) {
  switch (level) {
  case TLogLevel::Error: return "error";
  case TLogLevel::Warn: return "warn";
  case TLogLevel::Info: return "info";
  case TLogLevel::Debug: return "debug";
  case TLogLevel::Trace: return "trace";
  case TLogLevel::Off: break;
  }
  return {};
}

TCommandLine BuildServerCommandLine(const std::string &server, TLogLevel level,
                                    const std::string &server_log) {
  TCommandLine line = {server, "server", "-v"};
  // With logging off both options are left out, so server_log goes unused and the empty level name
  // never reaches the command line.
  if (level != TLogLevel::Off)
    line.insert(line.end(),
                {"--log-file", server_log, "--log-level", std::string(ServerLogLevelName(level))});
  return line;
}

std::optional<int> CompilerNumber(TIdeVersion version) {
  if (version < TIdeVersion::DelphiXE7)
    return std::nullopt;
  // DelphiXE7 gives 19 and each step in the enum adds one, so the version two steps later gives
  // 21. This holds only while the enumerators stay consecutive.
  return 19 + (static_cast<int>(version) - static_cast<int>(TIdeVersion::DelphiXE7));
}

// Throws std::bad_optional_access if the build's IDE version is older than DelphiXE7.
int GetCompilerNumber() { return CompilerNumber(fennick::versions::kBuildIdeVersion).value(); }

namespace {

bool FileExists(const std::string &file) {
  std::error_code error;
  // The error_code overload turns a failed lookup, such as an unreadable folder, into false
  // instead of an exception.
  return !file.empty() && std::filesystem::is_regular_file(file, error);
}

} // namespace

// The group's own file wins; the active project is asked only if the group has no file on disk.
std::optional<std::string> DocumentationSourceFile(fennick::host::ProjectGroup *group) {
  if (!group)
    return std::nullopt;
  if (std::string file = group->file_name(); FileExists(file))
    return file;
  fennick::host::Project *project = group->active_project();
  if (!project)
    return std::nullopt;
  // A new project that was never saved has no file to import yet.
  if (std::string file = project->file_name(); FileExists(file))
    return file;
  return std::nullopt;
}

std::string DocumentationProjectFile(std::string_view project_file) {
  size_t name = project_file.find_last_of("/\\");
  name = name == std::string_view::npos ? 0 : name + 1;
  size_t dot = project_file.rfind('.');
  // A dot before the last separator belongs to a folder: "/p/App.dproj" becomes "/p/App.qsproj",
  // while "/p.1/App" keeps its whole name and becomes "/p.1/App.qsproj".
  std::string_view stem =
      dot == std::string_view::npos || dot < name ? project_file : project_file.substr(0, dot);
  return std::string(stem) + ".qsproj";
}

std::vector<std::string> WizardParameters(const std::string &project_file, bool qsproj_exists,
                                          int compiler) {
  std::string qsproj = DocumentationProjectFile(project_file);
  if (qsproj_exists)
    return {qsproj};
  return {qsproj, "-import:" + project_file, "-compiler:" + std::to_string(compiler)};
}

std::optional<std::string> EnvironmentValue(const std::vector<TEnvironmentPair> &environment,
                                            std::string_view name) {
  for (const auto &[key, value] : environment)
    if (key == name)
      return value;
  return std::nullopt;
}

std::optional<std::string> FindOnPath(std::string_view program, std::string_view path) {
  while (true) {
    size_t colon = path.find(':');
    std::string_view folder = path.substr(0, colon);
    // Empty entries, as in "/a::/b", are skipped and do not stand for the current folder.
    if (!folder.empty()) {
      std::string candidate = std::string(folder) + "/" + std::string(program);
      struct stat info {};
      if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (colon == std::string_view::npos)
      return std::nullopt;
    path.remove_prefix(colon + 1);
  }
}

kestrine::Result<TProgramLaunch> PromptLaunch(const std::string &bin_folder, const std::string &cwd,
                                              std::vector<TEnvironmentPair> environment) {
  std::optional<std::string> path = EnvironmentValue(environment, "PATH");
  std::optional<std::string> terminal = FindOnPath(kTerminalProgram, path.value_or(""));
  if (!terminal)
    return std::unexpected(
        kestrine::Error("Cannot open a command prompt: " + std::string(kTerminalProgram) +
                        " was not found on the PATH; install a terminal that provides it"));
  // bin_folder goes first so its programs win. Without a PATH no colon is added, because a
  // trailing one would mean the current folder.
  std::string prompt_path = path && !path->empty() ? bin_folder + ":" + *path : bin_folder;
  bool replaced = false;
  // Only the first PATH pair changes, the same one EnvironmentValue read above.
  for (auto &[key, value] : environment)
    if (key == "PATH" && !replaced) {
      value = prompt_path;
      replaced = true;
    }
  if (!replaced)
    environment.emplace_back("PATH", prompt_path);
  return TProgramLaunch{*terminal, {}, cwd, std::move(environment)};
}

std::string IdeDescription(std::string_view ide_name, const std::optional<std::string> &language,
                           const std::optional<std::string> &app,
                           std::string_view program_version) {
  std::string text(ide_name);
  if (language && !language->empty())
    text += " " + *language;
  if (app && !app->empty())
    text += " (Version " + std::string(program_version) + ")";
  return text;
}

std::string ProductTitle(std::string_view product_name, std::string_view version) {
  return std::string(product_name) + " (Version " + std::string(version) + ")";
}

} // namespace quillstone::bootstrap
