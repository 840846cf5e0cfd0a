// Finding and running the HTML Help compiler (`hhc.exe`, or on Linux our wrapper that
// keeps its contract around our CHM writer or Free Pascal's `chmcmd`): exit code 1 means
// compiled.
//
//   find_help_compiler(getenv("QUILLSTONE_HHC_TOOL"), process_registry(), "/opt/quillstone")
//     -> "/opt/quillstone/libexec/quillstone/hhc" (no variable, no registry entry)
//   run_help_compiler("/opt/quillstone/libexec/quillstone/hhc", "/docs/Html/Help.hhp",
//                     on_line, &interrupt)
//     -> ok after exit code 1; "HHC5003: Error: Compilation failed. (hhc.exe exited with
//        code 0)"; "The operation was canceled"
//
// The compiler runs with the project file as its only argument, in a process group of
// its own, standard input from /dev/null, standard error inherited, and its standard
// output read line by line on a second thread. A set interrupt flag ends
// the whole group: SIGTERM, and SIGKILL when it has not ended after `kTerminateGrace`.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kestrine/platform/registry.h"
#include "support/error.h"
#include "quillstone/docgen/interrupt_flag.h"

namespace quillstone::render::chm {

inline constexpr std::string_view kLogTarget = "quillstone::render::chm";

/// The variable whose value, when it is set (even empty), is the compiler's path.
inline constexpr std::string_view kHhcToolVariable = "QUILLSTONE_HHC_TOOL";
/// The registry key (under HKEY_CURRENT_USER) and value of HTML Help Workshop's folder.
inline constexpr std::string_view kHelpWorkshopKey = "Software\\Microsoft\\HTML Help Workshop";
inline constexpr std::string_view kHelpWorkshopValue = "InstallDir";
/// Our compiler beside the program: this path below the installation root (the parent
/// of the program's folder), so build/bin/quillstone uses build/libexec/quillstone/hhc.
inline constexpr std::string_view kBundledCompiler = "libexec/quillstone/hhc";
/// The help page named by the not-found error.
inline constexpr std::string_view kHelpCompilerUrl =
    "https://learn.microsoft.com/en-us/previous-versions/windows/desktop/htmlhelp/"
    "microsoft-html-help-downloads";

/// The compiler's exit code for a compiled file.
inline constexpr int kHhcSuccess = 1;
/// The Windows status of a process ended by Ctrl+C.
inline constexpr uint32_t kStatusControlCExit = 0xC000013A;
/// How long an interrupted compiler has between SIGTERM and SIGKILL, and how long its
/// output is still read after that (or after it ended) before the reader gives up.
inline constexpr std::chrono::milliseconds kTerminateGrace{2000};

/// "<InstallDir>/hhc.exe" from HKEY_CURRENT_USER\Software\Microsoft\HTML Help Workshop,
/// or the registry's error (key or value missing, value not a text).
kestrine::Result<std::string> hhc_path_from_registry(const kestrine::platform::Registry &registry);

/// `lookup` unchanged when it holds a path; otherwise "CHM Compiler (hhc.exe) not
/// found.\n\nHTML Help Workshop is required to build CHM output. See:\n<kHelpCompilerUrl>"
/// caused by the lookup's error.
kestrine::Result<std::string> with_hhc_not_found_context(kestrine::Result<std::string> lookup);

/// The compiler to run: `tool_variable` when set (used unchanged, even empty); else the
/// registry's; else, when the registry has none and `installation_root` is not empty,
/// the bundled compiler below it if that file exists; else the not-found error, caused
/// by the registry's error and the missing bundled path. Reads the disk only for the
/// bundled compiler.
kestrine::Result<std::string> find_help_compiler(const std::optional<std::string> &tool_variable,
                                                 const kestrine::platform::Registry &registry,
                                                 std::string_view installation_root);

/// Runs `compiler` on `project_file` and judges its exit: success for code 1;
/// `canceled()` when `interrupt` was set while it ran (the group is then ended) or it was
/// ended by SIGINT; otherwise the compiler's own reason, "<line> (hhc.exe exited with
/// code <code>)" (a signed 32-bit number; "... (hhc.exe was ended by signal <n>
/// (<name>))"), the line being its last output line that speaks of a failure ("error",
/// "not found", "cannot", "can't", "unable", in any case), else its last line that is not
/// blank, and without one "hhc.exe exited with code <code>" alone; the system's error when it
/// cannot be started or waited for. Every output line goes to `on_line`, from the
/// reading thread; invalid UTF-8 is replaced and the output is read to its end.
kestrine::Result<void> run_help_compiler(const std::string &compiler,
                                         const std::string &project_file,
                                         const std::function<void(std::string_view)> &on_line,
                                         const docgen::InterruptFlag *interrupt);

} // namespace quillstone::render::chm
