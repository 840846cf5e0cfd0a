// Opening a document, folder or web address for the user with the desktop's choice of
// application.
//
//   ShellOpen("https://tracker.example/issues/new?body=...");   // xdg-open <that text>
//
// The target is one argument of the opener, never interpreted by a shell.
#pragma once

#include <string_view>

namespace corvane::shell {

/// Hands `target` to the desktop's opener and returns once the opener has passed it on.
/// `EOSError` when the opener cannot be started or reports a failure.
void ShellOpen(std::string_view target);

} // namespace corvane::shell
