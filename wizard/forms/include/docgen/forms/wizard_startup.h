// The wizard program's start-up: from the command line to the window to show.
//
//   TWizardStartup started = StartWizard({"New.qsproj", "-import:/p/App.groupproj"}, {});
//   // New.qsproj is written and opened; started.Form is ready to show
//   StartWizard({}, {})   // the usage message; no form, exit code 0
//
// A relative project or import path is taken against the current folder. With `-import`
// a new project is made from the defaults and the imported sources and written at once;
// a project file that already exists is opened instead and never overwritten.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include <QString>

#include "docgen/forms/doc_project_wizard.h"

namespace docgen::forms {

/// The usage message: what the program is, who makes it, and its command line.
QString WizardUsageText();

struct TWizardStartupHooks {
  /// Shows a message box with an OK button; QMessageBox unless given.
  std::function<void(const QString &title, const QString &text, bool error)> ShowMessage;
};

struct TWizardStartup {
  std::unique_ptr<TfrmDocProjectWizard> Form; ///< the window to show; none when it ends
  int ExitCode = 0;                           ///< when there is no window: 0 after the usage
};

/// Runs the start-up for the program's arguments (without the program's own name).
/// A project that cannot be written or opened is shown as an error (exit code 1).
TWizardStartup StartWizard(std::span<const std::string> args, const TWizardStartupHooks &hooks);

} // namespace docgen::forms
