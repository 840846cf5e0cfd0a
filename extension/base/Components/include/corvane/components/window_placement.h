// The place of a Qt window as the extension keeps it between sessions (the record and
// its INI form are in corvane/form_placement.h).
//
//   TFormPlacement place = FromWindow(explorer);   // as the window closes
//   place.SaveToIni(ini, "TfrmDocExplorer");
//   ...
//   if (place.LoadFromIni(ini, "TfrmDocExplorer"))
//     ApplyTo(place, explorer);                    // before it is shown
//
// The place is the window's restored (normal) geometry, without the frame the window
// manager adds, so a maximised window keeps the place it returns to. Main thread only.
#pragma once

#include "corvane/form_placement.h"

class QWidget;

namespace corvane::components {

/// The normal geometry of `window` (Left, Top, Width, Height) and WindowState 2 when it
/// is maximised, else 0. A widget that is not a window has no place: all zeros.
forms::TFormPlacement FromWindow(const QWidget &window);

/// Gives `window` the place: its normal geometry becomes Left, Top, Width, Height (which
/// also keeps a dialog from centring itself over its parent), and it is maximised when
/// WindowState is 2, restored otherwise. A width or height that is not positive keeps
/// the window's size. Does nothing to a widget that is not a window.
void ApplyTo(const forms::TFormPlacement &placement, QWidget &window);

} // namespace corvane::components
