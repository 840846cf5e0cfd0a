// The host's tests run inside a QApplication (offscreen in CTest) with the Qt main thread
// installed, as the host program sets them up.
#include <QApplication>

#include <gtest/gtest.h>

#include "corvane/components/qt_main_thread.h"

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  int result = 0;
  {
    corvane::components::TQtMainThread main_thread;
    corvane::threading::SetMainThread(&main_thread);
    result = RUN_ALL_TESTS();
    corvane::threading::SetMainThread(nullptr);
  }
  return result;
}
