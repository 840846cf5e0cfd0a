/*
 * Walks from the host's services to projects, modules, editors and views. Each lookup gives null
 * (or false) at the first missing link, so a caller tests just the final result. Project lookups
 * go through the main project group; the lookup of a view by file tries the top view before it
 * finds or opens the module.
 */
#include "fennick/ide_lookups.h"

#include "fennick/editor_control_support.h"
#include "fennick/host/host.h"
#include "support/ascii.h"

namespace fennick::utils {

using kestrine::ascii_iequals;

host::ModuleServices *GetModuleServices() {
  host::Host *ide = host::IdeServices();
  return ide ? ide->module_services() : nullptr;
}

host::ProjectGroup *GetMainProjectGroup() {
  host::ModuleServices *modules = GetModuleServices();
  return modules ? modules->project_group() : nullptr;
}

host::Project *GetActiveProject() {
  host::ProjectGroup *group = GetMainProjectGroup();
  return group ? group->active_project() : nullptr;
}

// Compares names exactly, case included, unlike `IsProjectGroupFile`. The active project is tested
// first, so it wins if two projects carry the same name.
host::Project *FindProjectByFileName(std::string_view file_name) {
  host::ProjectGroup *group = GetMainProjectGroup();
  if (!group)
    return nullptr;
  if (host::Project *active = group->active_project(); active && active->file_name() == file_name)
    return active;
  for (host::Project *project : group->projects())
    if (project->file_name() == file_name)
      return project;
  return nullptr;
}

bool IsProjectGroupFile(std::string_view file_name) {
  host::ProjectGroup *group = GetMainProjectGroup();
  if (!group)
    return false;
  if (ascii_iequals(group->file_name(), file_name))
    return true;
  // A file also belongs to the group as a project file, as a project's main source or as one of
  // its modules. The main source is tested separately and may be absent.
  for (host::Project *project : group->projects()) {
    if (ascii_iequals(project->file_name(), file_name))
      return true;
    if (host::SourceEditor *main = project->main_source_editor();
        main && ascii_iequals(main->file_name(), file_name))
      return true;
    for (const std::string &module : project->module_files())
      if (ascii_iequals(module, file_name))
        return true;
  }
  return false;
}

// Has a side effect: a file that is not yet loaded gets opened.
host::Module *FindOrOpenModule(const std::string &file_name) {
  host::ModuleServices *modules = GetModuleServices();
  if (!modules)
    return nullptr;
  if (host::Module *module = modules->find_module(file_name))
    return module;
  return modules->open_module(file_name);
}

host::SourceEditor *FindSourceEditor(host::Module *module) {
  return module ? module->source_editor() : nullptr;
}

host::EditView *GetFirstEditView(host::SourceEditor *editor) {
  if (!editor)
    return nullptr;
  std::vector<host::EditView *> views = editor->views();
  return views.empty() ? nullptr : views.front();
}

host::EditView *GetCurrentEditView() {
  host::Host *ide = host::IdeServices();
  host::EditorServices *editors = ide ? ide->editor_services() : nullptr;
  return editors ? editors->top_view() : nullptr;
}

host::EditView *GetEditViewForFile(const std::string &file_name) {
  if (host::EditView *current = GetCurrentEditView();
      current && current->source_editor() && current->source_editor()->file_name() == file_name)
    return current;
  host::SourceEditor *editor = FindSourceEditor(FindOrOpenModule(file_name));
  if (!editor)
    return nullptr;
  std::vector<host::EditView *> views = editor->views();
  if (views.empty())
    return nullptr;
  // The last view is brought to the front here, whereas a current view that already shows the file
  // is returned above without another `show`.
  views.back()->show();
  return views.back();
}

void GoToPositionCentered(host::EditView &view, host::CaretPosition position) {
  host::EditControl *control = view.edit_control();
  view.set_caret(position);
  // Both end lines count: top 10 and bottom 39 give 30 visible lines and a half of 15. Without a
  // control the half is 0, so the loop below never passes a null control to the folding lookup and
  // the caret line becomes the top line.
  int visible = control ? control->bottom_line() - control->top_line() + 1 : 0;
  int half = visible / 2;
  int line = position.line;
  // The host answers a line itself when it shows, so each step starts one line up.
  auto &folding = editor::TEditControlSupport::Instance();
  for (int step = 0; step < half && line > 1; ++step)
    line = folding.GetPreviousUnElidedLine(control, line - 1);
  if (line > 0)
    view.set_top_line(line);
  view.repaint();
}

} // namespace fennick::utils
