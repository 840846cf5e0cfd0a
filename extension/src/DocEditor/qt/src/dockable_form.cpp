/*
 * Base for the tool windows that can float or dock: it owns the two window options as checkable
 * actions and passes the window's state to and from the IDE desktop. Loading and saving choose the
 * section name in the same way, and the two boolean helpers define the text form used there.
 */
#include "quillstone/dockable_form.h"

#include "support/ascii.h"

namespace quillstone::editor {

TDockableFormBase::TDockableFormBase(QWidget *parent) : QWidget(parent, Qt::Window) {
  stay_on_top_ = new QAction(QStringLiteral("StayOnTop"), this);
  stay_on_top_->setObjectName(QStringLiteral("actStayOnTop"));
  stay_on_top_->setCheckable(true);
  // The toggled signal also fires when code calls setChecked, so a restored state applies the flag
  // just as a click does.
  connect(stay_on_top_, &QAction::toggled, this, [this](bool on) {
    // Visibility has to be read before the flag changes, since afterwards isVisible would report
    // false.
    bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
      show(); // changing a window's flags hides it
  });
  dockable_ = new QAction(QStringLiteral("Dockable"), this);
  dockable_->setObjectName(QStringLiteral("actDockable"));
  dockable_->setCheckable(true);
  dockable_->setChecked(true);
}

TDockableFormBase::~TDockableFormBase() = default;

void TDockableFormBase::ShowForm() {
  show();
  raise();
  activateWindow();
}

void TDockableFormBase::LoadWindowState(fennick::host::Desktop &desktop) {
  LoadSectionState(desktop, desk_section_.empty() ? objectName().toStdString() : desk_section_);
}

void TDockableFormBase::SaveWindowState(fennick::host::Desktop &desktop, bool is_project) {
  // This must match the choice in LoadWindowState. With an empty desk_section_, renaming the
  // widget object also moves its saved state to another section.
  std::string section = desk_section_.empty() ? objectName().toStdString() : desk_section_;
  desktop.set_value(section, "Visible", DesktopBoolean(isVisible()));
  SaveSectionState(desktop, section, is_project);
}

std::string DesktopBoolean(bool value) { return value ? "True" : "False"; }

// Accepts true and false in any letter case as well as 1 and 0. A missing value or other text,
// such as "yes", gives the fallback.
bool ReadDesktopBoolean(const std::optional<std::string> &text, bool fallback) {
  if (!text)
    return fallback;
  if (kestrine::ascii_iequals(*text, "true") || *text == "1")
    return true;
  if (kestrine::ascii_iequals(*text, "false") || *text == "0")
    return false;
  return fallback;
}

} // namespace quillstone::editor

#include "quillstone/moc_dockable_form.cpp"
