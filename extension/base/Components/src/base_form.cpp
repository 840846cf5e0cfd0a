/*
 * Sets the dialog base's caption, font, margins and size, and the frame base's margins, size and
 * lack of border, all before a derived constructor's body runs, so a subclass can still change
 * them there.
 */
#include "corvane/components/base_form.h"

#include <QFontDatabase>

namespace corvane::components {

TBaseForm::TBaseForm(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
  setWindowTitle(QStringLiteral("BaseForm"));
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  setContentsMargins(kBaseMargin, kBaseMargin, kBaseMargin, kBaseMargin);
  resize(kBaseFormWidth, kBaseFormHeight);
}

TBaseForm::~TBaseForm() = default;

TBaseFrame::TBaseFrame(QWidget *parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  setContentsMargins(kBaseMargin, kBaseMargin, kBaseMargin, kBaseMargin);
  resize(kBaseFrameWidth, kBaseFrameHeight);
}

TBaseFrame::~TBaseFrame() = default;

} // namespace corvane::components

#include "corvane/components/moc_base_form.cpp"
