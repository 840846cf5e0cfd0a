// The particulars of this machine that a bug report carries, as Qt knows them.
//
//   TIssueReporter reporter(kAppName, version, ide, tracker, GatherSystemFacts());
//
// The system's name with its kernel, the primary screen's logical dots per inch, the
// number of screens, the input method's locale (the nearest thing to a keyboard layout
// here) and the version of the Chromium inside Qt WebEngine, the engine of the
// extension's pages. Nothing here starts WebEngine. Needs the QGuiApplication; main
// thread only.
#pragma once

#include "corvane/feedback.h"

namespace corvane::components {

/// E.g. {"Debian GNU/Linux 12 (bookworm) (linux 6.1.0-18-amd64)", 96, 1, "en_US",
/// "102.0.5005.177"}. Without a screen the pixels per inch stay 96 and the count is 0.
feedback::TSystemFacts GatherSystemFacts();

} // namespace corvane::components
