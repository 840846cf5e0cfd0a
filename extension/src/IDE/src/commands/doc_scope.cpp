/*
 * Turns the user's choice in the scope dialog into the documents or projects that a check or
 * format request covers. The dialog models for both commands share one list of choices, and
 * BuildScope maps the chosen number to a TScopeChoice. It then collects URIs from the editor or
 * module services.
 */
#include "quillstone/commands/doc_scope.h"

#include <filesystem>

#include "language_server_protocol/uri.h"
#include "support/ascii.h"

namespace quillstone::commands {

using language_server_protocol::FilePathToUri;
using language_server_protocol::TProjectIdentifier;
using language_server_protocol::TTextDocumentIdentifier;

namespace {

TScopeDialogModel ScopeDialog(std::string caption) {
  TScopeDialogModel model;
  model.Caption = std::move(caption);
  // BuildScope casts the chosen number to TScopeChoice, so for a dialog that answers with the
  // position in this list, the captions must keep the enum's order.
  for (std::string_view choice : kScopeChoiceCaptions)
    model.Choices.emplace_back(choice);
  return model;
}

// A unit, program or package source; include files and form files are not checked alone.
bool IsDelphiSource(const std::string &file_name) {
  std::string extension = std::filesystem::path(file_name).extension().string();
  for (std::string_view wanted : {".pas", ".dpr", ".dpk"})
    if (kestrine::ascii_iequals(extension, wanted))
      return true;
  return false;
}

TTextDocumentIdentifier Document(const std::string &file_name) {
  TTextDocumentIdentifier document;
  document.Uri = FilePathToUri(file_name);
  return document;
}

} // namespace

TScopeDialogModel CheckDocDialogModel() { return ScopeDialog("Check Documentation"); }

TScopeDialogModel FormatDocDialogModel(std::function<void()> open_options) {
  TScopeDialogModel model = ScopeDialog("Format Documentation");
  model.OpenOptions = std::move(open_options);
  return model;
}

// A missing service, view or project, or a number outside the enum, leads to an empty scope rather
// than an error.
TScope BuildScope(int choice, fennick::host::Host &host) {
  TScope scope;
  fennick::host::EditorServices *editors = host.editor_services();
  fennick::host::ModuleServices *modules = host.module_services();
  fennick::host::ProjectGroup *group = modules ? modules->project_group() : nullptr;
  switch (static_cast<TScopeChoice>(choice)) {
  case TScopeChoice::CurrentFile:
    // The current file is taken whatever its extension, unlike the open files below.
    if (fennick::host::EditView *view = editors ? editors->top_view() : nullptr)
      if (fennick::host::SourceEditor *buffer = view->source_editor())
        scope.Documents.push_back(Document(buffer->file_name()));
    break;
  case TScopeChoice::OpenFiles:
    if (editors)
      for (fennick::host::SourceEditor *buffer : editors->buffers())
        if (!buffer->views().empty() && IsDelphiSource(buffer->file_name()))
          scope.Documents.push_back(Document(buffer->file_name()));
    break;
  case TScopeChoice::ActiveProject:
    if (fennick::host::Project *project = group ? group->active_project() : nullptr)
      scope.Projects.push_back(TProjectIdentifier::Create(FilePathToUri(project->file_name())));
    break;
  case TScopeChoice::ProjectGroup:
    if (group)
      for (fennick::host::Project *project : group->projects())
        if (kestrine::ascii_iequals(project->personality(), host::kDelphiPersonality))
          scope.Projects.push_back(TProjectIdentifier::Create(FilePathToUri(project->file_name())));
    break;
  }
  return scope;
}

} // namespace quillstone::commands
