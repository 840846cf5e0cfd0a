/*
 * Decides what a start of the program leads to: a usage message, an error with exit code 1, or a
 * form with its project open. StartWizard parses the arguments, makes the project path absolute,
 * writes a new project first when an import asks for one, and then has the form load the file. An
 * imported project therefore goes through the same loading as an existing one. The form is handed
 * over only after loading succeeds; otherwise Form stays null and main returns ExitCode.
 */
#include "docgen/forms/wizard_startup.h"

#include <filesystem>
#include <system_error>

#include <QMessageBox>

#include "corvane/exceptions.h"
#include "corvane/file_utils.h"
#include "docgen/forms/wizard_command_line.h"

namespace docgen::forms {
namespace {

constexpr const char *kMakerNotice = "Made by the Quillstone developers.";
constexpr const char *kMakerAddress = "https://quillstone.example/";

// A path relative on this machine taken against the current folder; Windows drive and
// share paths, and absolute ones, as they are.
std::string FullPath(const std::string &path) {
  if (!corvane::utils::IsRelativePath(path))
    return path;
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  if (ec)
    return path;
  // The "." and ".." parts are resolved on the text alone, so the file need not exist:
  // "../a/D.qsproj" in /home/u gives /home/a/D.qsproj.
  return (here / path).lexically_normal().string();
}

bool FileExists(const std::string &path) {
  std::error_code ec;
  // With an error code the query does not throw; a path that cannot be examined counts as no file.
  return std::filesystem::is_regular_file(path, ec);
}

// A new project at `path` from the defaults and the imported sources, written at once.
void WriteImportedProject(const std::string &path, const TWizardCommandLine &line) {
  models::TDocumentationProject project;
  project.FileName = path;
  project.InitNew(path);
  if (line.Compiler)
    project.CompilerVersion = *line.Compiler;
  std::string import = FullPath(*line.ImportFile);
  // When the import file is missing, the project is still saved, just without sources from it.
  if (FileExists(import))
    project.AddSources({import});
  project.SaveToFile(path);
}

} // namespace

QString WizardUsageText() {
  QString title = QString::fromUtf8(kProductTitle);
  return title + QStringLiteral(" Project Wizard\n") + QString::fromUtf8(kMakerNotice) +
         QStringLiteral("\n") + QString::fromUtf8(kMakerAddress) +
         QStringLiteral("\n\nUsage:\n  QuillstoneWizard filename\n\nOptions: \n"
                        "  filename\tThe full path of the documentation project file (.qsproj)");
}

TWizardStartup StartWizard(std::span<const std::string> args, const TWizardStartupHooks &hooks) {
  // A ShowMessage hook replaces the modal message boxes, which would otherwise wait for a user.
  auto show = [&](const QString &text, bool error) {
    QString title = QString::fromUtf8(kProductTitle);
    if (hooks.ShowMessage)
      hooks.ShowMessage(title, text, error);
    else if (error)
      QMessageBox::critical(nullptr, title, text);
    else
      QMessageBox::information(nullptr, title, text);
  };
  TWizardStartup started;
  auto form = std::make_unique<TfrmDocProjectWizard>();
  TWizardCommandLine line = ParseWizardCommandLine(args);
  if (line.Empty) {
    show(WizardUsageText(), false);
    return started;
  }
  std::string path = FullPath(line.ProjectFile);
  try {
    // A project already on disk is not overwritten: the import and its compiler version are then
    // ignored and the existing file is opened.
    if (line.ImportFile && !FileExists(path))
      WriteImportedProject(path, line);
    form->OpenProject(path);
  } catch (const corvane::Exception &e) {
    show(QString::fromStdString(e.ToString()), true);
    started.ExitCode = 1;
    return started;
  }
  started.Form = std::move(form);
  return started;
}

} // namespace docgen::forms
