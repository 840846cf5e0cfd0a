#include "docgen/forms/build_launcher.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "corvane/exceptions.h"
#include "docgen/models/project_sources.h"
#include "kestrine/platform/child_process.h"
#include "kestrine/platform/environment.h"
#include "kestrine/platform/program_location.h"

namespace docgen::forms {
namespace {

using kestrine::platform::ChildProcess;

// How long a terminal that fails at once (a bad option, no display) is waited for.
constexpr std::chrono::milliseconds kEarlyFailureWait{500};
// Where a program is looked for when there is no PATH.
constexpr const char *kDefaultSearchPath = "/usr/bin:/bin";

std::string FolderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The child's environment: this process's, with a PATH that `path_first` leads. Without
// a PATH of its own the child would search the system's default folders; they follow.
kestrine::platform::EnvPairs BuildEnvironment(const std::string &path_first) {
  kestrine::platform::EnvPairs env = kestrine::platform::process_environment();
  auto path = std::find_if(env.begin(), env.end(), [](const auto &v) { return v.first == "PATH"; });
  if (path == env.end()) {
    env.emplace_back("PATH", path_first + ":" + kDefaultSearchPath);
  } else if (path->second.empty()) {
    path->second = path_first;
  } else {
    path->second = path_first + ":" + path->second;
  }
  return env;
}

} // namespace

TBuildPrograms InstalledBuildPrograms() {
  auto program = kestrine::platform::program_path();
  if (!program)
    throw corvane::EOSError(program.error().display_line());
  auto root = kestrine::platform::installation_root(*program);
  if (!root)
    throw corvane::EOSError(root.error().display_line());
  std::string libexec = *root == "/" ? "/libexec" : *root + "/libexec";
  return {.WizardFolder = FolderOf(*program), .HoldProgram = libexec + "/quillstone/hold"};
}

TBuildCommand MakeBuildCommand(const TBuildPrograms &programs, const std::string &project_file,
                               bool dry_run) {
  TBuildCommand command;
  command.Program = kTerminalProgram;
  command.Args.reserve(8);
  command.Args.emplace_back("-e");
  command.Args.push_back(programs.HoldProgram);
  command.Args.push_back(programs.WizardFolder == "/" ? std::string("/quillstone")
                                                      : programs.WizardFolder + "/quillstone");
  for (const char *arg : {"build", "--manifest-path"})
    command.Args.emplace_back(arg);
  command.Args.push_back(project_file);
  command.Args.emplace_back("--open");
  if (dry_run)
    command.Args.emplace_back("--dry-run");
  command.WorkingFolder = models::ExtractFileDir(project_file);
  command.PathFirst = programs.WizardFolder;
  if (command.WorkingFolder.empty())
    command.WorkingFolder.push_back('.');
  return command;
}

void LaunchBuild(const TBuildCommand &command) {
  auto failed = [&](const std::string &reason) {
    return corvane::EOSError(
        fmt::format("Cannot open a terminal for the build ({}): {}", command.Program, reason));
  };
  kestrine::Result<ChildProcess> child =
      ChildProcess::spawn({.program = command.Program,
                           .args = command.Args,
                           .stdin_mode = kestrine::platform::ChildStream::Null,
                           .own_process_group = false,
                           .search_path = true,
                           .working_folder = command.WorkingFolder,
                           .environment = BuildEnvironment(command.PathFirst)});
  if (!child)
    throw failed(child.error().display_line());
  auto status = child->wait_for(kEarlyFailureWait);
  if (!status)
    throw failed(status.error().display_line());
  if (*status) {
    if (**status != kestrine::platform::ExitStatus{.code = 0})
      throw failed(fmt::format("it ended with {}", (*status)->describe()));
    return;
  }
  // The terminal runs on: its handle is let go without ending it, and the system reaps
  // it once this program has ended.
  new ChildProcess(std::move(*child));
}

} // namespace docgen::forms
