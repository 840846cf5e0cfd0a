// The tests run inside a QApplication (offscreen in CTest) with the Qt main thread as the
// runtime's main thread, as the Qt host sets them up. The fake IDE installs a main thread
// of its own; the tests put this one back (`UseQtMainThread`).
#include <QApplication>

#include <gtest/gtest.h>

#include "corvane/components/qt_main_thread.h"
#include "page_session.h"

namespace quillstone::editor::testing {
namespace {
corvane::components::TQtMainThread *g_main_thread = nullptr;
} // namespace

void UseQtMainThread() { corvane::threading::SetMainThread(g_main_thread); }

} // namespace quillstone::editor::testing

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  int result = 0;
  {
    corvane::components::TQtMainThread main_thread;
    quillstone::editor::testing::g_main_thread = &main_thread;
    corvane::threading::SetMainThread(&main_thread);
    result = RUN_ALL_TESTS();
    corvane::threading::SetMainThread(nullptr);
    quillstone::editor::testing::g_main_thread = nullptr;
  }
  return result;
}
