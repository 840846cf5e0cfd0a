// Starting `quillstone build` on a documentation project in a terminal that stays open.
//
//   MakeBuildCommand({.WizardFolder = "/opt/q/bin", .HoldProgram =
//   "/opt/q/libexec/quillstone/hold"},
//                    "/p/Doc.qsproj", /*dry_run=*/true)
//     -> Program "x-terminal-emulator", Args {"-e", "/opt/q/libexec/quillstone/hold",
//        "/opt/q/bin/quillstone", "build", "--manifest-path", "/p/Doc.qsproj", "--open",
//        "--dry-run"}, WorkingFolder "/p", PathFirst "/opt/q/bin"
//
// Every path is one argument of its own: no shell reads any of them. `hold` runs its
// arguments and waits for Enter, so the terminal stays open over the build's output.
#pragma once

#include <string>
#include <vector>

namespace docgen::forms {

/// The user's terminal (Debian's alternative), found on the search path.
inline constexpr const char *kTerminalProgram = "x-terminal-emulator";

/// Where the programs of the build lie.
struct TBuildPrograms {
  std::string WizardFolder; ///< the folder of the wizard and of `quillstone`
  std::string HoldProgram;  ///< `<installation root>/libexec/quillstone/hold`
};

/// The programs beside the running wizard: its folder, and `hold` under its installation
/// root. `EOSError` when the running program's path cannot be found.
TBuildPrograms InstalledBuildPrograms();

struct TBuildCommand {
  std::string Program; ///< looked up on the search path the child gets
  std::vector<std::string> Args;
  std::string WorkingFolder;
  std::string PathFirst; ///< the folder that leads the child's PATH
};

/// The terminal command that builds `project_file` (a full path) with `--open`, and with
/// `--dry-run` when `dry_run`, in the project's folder.
TBuildCommand MakeBuildCommand(const TBuildPrograms &programs, const std::string &project_file,
                               bool dry_run);

/// Starts `command` and lets it run on after this program ends. `EOSError` naming the
/// terminal when it cannot start, or when it ends at once with a failure.
void LaunchBuild(const TBuildCommand &command);

} // namespace docgen::forms
