// The base of the extension's dockable IDE windows: a named section of the IDE desktop
// that keeps the window's own choices between sessions, and showing the window.
//
//   class TInspector : public TDockableFormBase {
//     void SaveSectionState(Desktop &d, const std::string &s, bool) override {
//       d.set_value(s, "Toolbar", "True"); }
//   };
//   form.SetDeskSection("DocumentationView");
//   form.SaveWindowState(*IdeServices()->desktop(), false);
//
// Main thread only.
#pragma once

#include <string>

#include <QAction>
#include <QWidget>

#include "fennick/host/ui.h"

namespace quillstone::editor {

class TDockableFormBase : public QWidget {
  Q_OBJECT

public:
  explicit TDockableFormBase(QWidget *parent = nullptr);
  ~TDockableFormBase() override;

  /// The desktop section of the window; its object name until set.
  const std::string &DeskSection() const { return desk_section_; }
  void SetDeskSection(std::string section) { desk_section_ = std::move(section); }

  /// Shows the window, brings it to the front and gives it the focus.
  void ShowForm();
  void LoadWindowState(fennick::host::Desktop &desktop);
  void SaveWindowState(fennick::host::Desktop &desktop, bool is_project);

  /// The window's own commands: kept above other windows, and dockable (a choice the
  /// host's docking follows; a floating window stays floating).
  QAction &StayOnTopAction() { return *stay_on_top_; }
  QAction &DockableAction() { return *dockable_; }

protected:
  virtual void LoadSectionState(fennick::host::Desktop &, const std::string &) {}
  virtual void SaveSectionState(fennick::host::Desktop &, const std::string &, bool) {}

private:
  std::string desk_section_;
  QAction *stay_on_top_;
  QAction *dockable_;
};

/// "True" or "False", as the desktop keeps a Boolean.
std::string DesktopBoolean(bool value);
/// A desktop Boolean ("True"/"False", "1"/"0", without case); `fallback` for none or
/// another text.
bool ReadDesktopBoolean(const std::optional<std::string> &text, bool fallback);

} // namespace quillstone::editor
