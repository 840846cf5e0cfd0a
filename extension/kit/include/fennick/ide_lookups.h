// Lookups in the IDE that the extension's parts share: the project group, modules, source
// editors and edit views, and moving the caret to a line centred in a view.
//
//   host::Module* m = FindOrOpenModule("/p/Unit1.pas");     // opened when it was not open
//   host::EditView* v = GetEditViewForFile("/p/Unit1.pas"); // brought to the front
//   GoToPositionCentered(*v, {.line = 100, .column = 1});
//
// Each lookup answers null when the IDE or the item is not there. Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "fennick/host/editor.h"
#include "fennick/host/projects.h"

namespace fennick::utils {

host::ModuleServices *GetModuleServices();
host::ProjectGroup *GetMainProjectGroup();
host::Project *GetActiveProject();
/// The active project when its file name matches, else the first project of the group
/// whose file name does.
host::Project *FindProjectByFileName(std::string_view file_name);
/// Whether the file is the open group's file, one of its projects, their main sources or
/// modules (compared without case).
bool IsProjectGroupFile(std::string_view file_name);

/// The open module of the file; when there is none, the file is opened.
host::Module *FindOrOpenModule(const std::string &file_name);
/// The module's source editor.
host::SourceEditor *FindSourceEditor(host::Module *module);
host::EditView *GetFirstEditView(host::SourceEditor *editor);
/// The view in front.
host::EditView *GetCurrentEditView();
/// The view in front when it shows the file; else the file's module (opened when needed)
/// is brought to the front and its last view answered.
host::EditView *GetEditViewForFile(const std::string &file_name);

/// Puts the caret at `position` and scrolls so that its line stands in the middle of the
/// visible lines, a folded block counted as the one line that shows.
void GoToPositionCentered(host::EditView &view, host::CaretPosition position);

} // namespace fennick::utils
