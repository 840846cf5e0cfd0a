// The bases of the extension's dialogs and frames. They add no behaviour of their own:
// they give every window of the extension one place where shared behaviour goes, and
// their designed size, margins and font.
//
//   class TfrmAbout : public TBaseForm { ... };   // a 471 x 246 dialog in the desktop font
//   class TOptionsPage : public TBaseFrame { ... };
//
// Main thread only, as every widget.
#pragma once

#include <QDialog>
#include <QFrame>

namespace corvane::components {

/// The designed client size of a form and the margin on each of its sides.
inline constexpr int kBaseFormWidth = 471;
inline constexpr int kBaseFormHeight = 246;
/// The designed size of a frame.
inline constexpr int kBaseFrameWidth = 160;
inline constexpr int kBaseFrameHeight = 120;
/// The margin on every side of a form or a frame.
inline constexpr int kBaseMargin = 2;

/// A dialog: client size 471 x 246, margins of 2, caption "BaseForm", the desktop's
/// general font and the window colour of the style.
class TBaseForm : public QDialog {
  Q_OBJECT

public:
  explicit TBaseForm(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
  ~TBaseForm() override;
};

/// A frame without a border: 160 x 120, margins of 2.
class TBaseFrame : public QFrame {
  Q_OBJECT

public:
  explicit TBaseFrame(QWidget *parent = nullptr);
  ~TBaseFrame() override;
};

} // namespace corvane::components
