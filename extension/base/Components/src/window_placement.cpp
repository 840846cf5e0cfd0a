#include "corvane/components/window_placement.h"

#include <QWidget>

namespace corvane::components {

forms::TFormPlacement FromWindow(const QWidget &window) {
  forms::TFormPlacement placement;
  if (!window.isWindow())
    return placement;
  QRect normal = window.normalGeometry();
  placement.Left = normal.x();
  placement.Top = normal.y();
  placement.Width = normal.width();
  placement.Height = normal.height();
  placement.WindowState = window.isMaximized() ? forms::kWindowStateMaximized : 0;
  return placement;
}

void ApplyTo(const forms::TFormPlacement &placement, QWidget &window) {
  if (!window.isWindow())
    return;
  // Restored first: the geometry set below is then the normal one.
  window.setWindowState(window.windowState() & ~Qt::WindowMaximized);
  // A size that is not positive (a damaged file) keeps the window's own size.
  QSize size(placement.Width, placement.Height);
  if (size.width() <= 0 || size.height() <= 0)
    size = window.size();
  window.setGeometry(QRect(QPoint(placement.Left, placement.Top), size));
  if (placement.WindowState == forms::kWindowStateMaximized)
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

} // namespace corvane::components
