// The bases of the dialogs and frames: their designed size, margins, caption and font.
#include "corvane/components/base_form.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

namespace corvane::components {
namespace {

TEST(BaseForm, IsADialogOfTheDesignedSizeMarginsCaptionAndFont) {
  TBaseForm form;
  EXPECT_NE(qobject_cast<QDialog *>(&form), nullptr);
  EXPECT_TRUE(form.isWindow());
  EXPECT_EQ(form.size(), QSize(471, 246));
  EXPECT_EQ(form.contentsMargins(), QMargins(2, 2, 2, 2));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("BaseForm"));
  EXPECT_EQ(form.font(), QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  // The client area is the designed one once shown, too: no layout shrinks it.
  form.show();
  EXPECT_EQ(form.size(), QSize(471, 246));
}

TEST(BaseFrame, IsABorderlessFrameOfTheDesignedSizeAndMargins) {
  TBaseForm owner;
  auto *frame = new TBaseFrame(&owner);
  EXPECT_FALSE(frame->isWindow());
  EXPECT_EQ(frame->size(), QSize(160, 120));
  EXPECT_EQ(frame->contentsMargins(), QMargins(2, 2, 2, 2));
  EXPECT_EQ(frame->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(frame->contentsRect(), QRect(2, 2, 156, 116));
}

} // namespace
} // namespace corvane::components
