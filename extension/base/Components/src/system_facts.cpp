/*
 * Collects facts about the operating system, screens, keyboard locale and web engine into one
 * record, on behalf of feedback.
 */
#include "corvane/components/system_facts.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QScreen>
#include <QSysInfo>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace corvane::components {

feedback::TSystemFacts GatherSystemFacts() {
  feedback::TSystemFacts facts;
  facts.OsDescription =
      QStringLiteral("%1 (%2 %3)")
          .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion())
          .toStdString();
  // Without a primary screen the record keeps its initial value for this field. Otherwise the
  // logical density is rounded to a whole number, so 95.6 becomes 96.
  if (QScreen *screen = QGuiApplication::primaryScreen())
    facts.PixelsPerInch = qRound(screen->logicalDotsPerInch());
  facts.MonitorCount = static_cast<int32_t>(QGuiApplication::screens().size());
  if (QInputMethod *input = QGuiApplication::inputMethod())
    facts.KeyboardLayout = input->locale().name().toStdString();
  facts.BrowserVersion = qWebEngineChromiumVersion();
  return facts;
}

} // namespace corvane::components
