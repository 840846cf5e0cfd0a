// Showing a file to the user with the application the desktop chose for its type.
//
//   open_with_default_application("/work/docs/Output/Html/index.html");
//     // runs `xdg-open /work/docs/Output/Html/index.html` (one argument, no shell)
//   -> "Failed to start xdg-open" (caused by "No such file or directory") without it,
//      "xdg-open ended with exit status 4" when it could not open the file
//
// On Windows the shell's association opens the file; here it is `xdg-open`, looked up
// on PATH and started with an argument vector, so no character of the path is ever
// interpreted.
#pragma once

#include <string_view>

#include "support/error.h"

namespace kestrine::platform {

/// The program that opens files for the user.
inline constexpr std::string_view kOpenerProgram = "xdg-open";

/// Starts the opener on `path` and waits until it has handed the file on (the opener
/// returns once the viewer runs; the viewer itself is not waited for). Standard input
/// of the opener is /dev/null; it gets no other descriptor of this process, and the
/// signals this process catches or ignores are at their default action (`ChildProcess`).
/// Fails when the opener cannot be started, ends with a status other than 0 or is ended
/// by a signal.
Result<void> open_with_default_application(std::string_view path);

} // namespace kestrine::platform
