#include "docgen/forms/build_launcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "corvane/exceptions.h"
#include "docgen/models/project_sources.h"
#include "kestrine/platform/child_process.h"
#include "kestrine/platform/program_location.h"

namespace docgen::forms {
namespace {

using kestrine::platform::ChildProcess;

// How long a terminal that fails at once (a bad option, no display) is waited for.
constexpr std::chrono::milliseconds kEarlyFailureWait{500};

std::string FolderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The current folder and PATH of this process changed for the child's start and put back
// after it: the child takes both from its parent.
class ScopedChildSurroundings {
public:
  ScopedChildSurroundings(const std::string &folder, const std::string &path_first) {
    old_folder_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (const char *path = std::getenv("PATH")) {
      old_path_ = path;
      had_path_ = true;
    }
    std::string path = path_first;
    if (had_path_ && !old_path_.empty())
      path += ":" + old_path_;
    ::setenv("PATH", path.c_str(), 1);
    if (::chdir(folder.c_str()) != 0) {
      int err = errno;
      Restore();
      throw corvane::EOSError(
          fmt::format("Cannot change to the project folder {}: {}", folder, std::strerror(err)),
          err);
    }
  }
  ~ScopedChildSurroundings() { Restore(); }
  ScopedChildSurroundings(const ScopedChildSurroundings &) = delete;
  ScopedChildSurroundings &operator=(const ScopedChildSurroundings &) = delete;

private:
  void Restore() {
    if (old_folder_ >= 0) {
      [[maybe_unused]] int ignored = ::fchdir(old_folder_);
      ::close(old_folder_);
      old_folder_ = -1;
    }
    if (had_path_)
      ::setenv("PATH", old_path_.c_str(), 1);
    else
      ::unsetenv("PATH");
  }

  int old_folder_ = -1;
  std::string old_path_;
  bool had_path_ = false;
};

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
  kestrine::Result<ChildProcess> child = [&] {
    ScopedChildSurroundings surroundings(command.WorkingFolder, command.PathFirst);
    return ChildProcess::spawn({.program = command.Program,
                                .args = command.Args,
                                .stdin_mode = kestrine::platform::ChildStream::Null,
                                .own_process_group = false,
                                .search_path = true});
  }();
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
