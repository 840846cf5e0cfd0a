// The particulars of the machine for the bug report, as Qt gives them.
#include "corvane/components/system_facts.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace corvane::components {
namespace {

TEST(SystemFacts, ComeFromTheSystemTheScreensTheInputMethodAndTheWebEngine) {
  feedback::TSystemFacts facts = GatherSystemFacts();

  QString os = QString::fromStdString(facts.OsDescription);
  // Only the two ends are checked: the product name followed by " (", and the kernel version
  // followed by ")". Text between them is left open.
  EXPECT_TRUE(os.startsWith(QSysInfo::prettyProductName() + " (")) << facts.OsDescription;
  EXPECT_TRUE(os.endsWith(QSysInfo::kernelVersion() + ")")) << facts.OsDescription;

  ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
  // Qt gives the resolution as a floating-point number and the fact is whole, so both sides must
  // round alike: 95.8 becomes 96.
  EXPECT_EQ(facts.PixelsPerInch, qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
  EXPECT_GT(facts.PixelsPerInch, 0);
  EXPECT_EQ(facts.MonitorCount, QGuiApplication::screens().size());
  EXPECT_GE(facts.MonitorCount, 1);
  // The layout is reported as the input method's locale name, of the form en_US.
  EXPECT_EQ(facts.KeyboardLayout, QGuiApplication::inputMethod()->locale().name().toStdString());
  EXPECT_FALSE(facts.KeyboardLayout.empty());
  // Chromium's four-part version, e.g. 102.0.5005.177.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                  .match(QString::fromStdString(facts.BrowserVersion))
                  .hasMatch())
      << facts.BrowserVersion;
}

} // namespace
} // namespace corvane::components
