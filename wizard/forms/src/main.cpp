// QuillstoneWizard: creates or edits one documentation project in its window.
#include <string>
#include <vector>

#include <QApplication>

#include "docgen/forms/wizard_startup.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QuillstoneWizard"));
  // The arguments as the system passed them (bytes, not decoded); QApplication has taken
  // out only its own options.
  std::vector<std::string> args(argv + 1, argv + argc);
  docgen::forms::TWizardStartup started = docgen::forms::StartWizard(args, {});
  if (!started.Form)
    return started.ExitCode;
  started.Form->show();
  return app.exec();
}
