// The Qt views' tests share this: the fake IDE on the Qt main thread (the fake IDE installs
// its own queue; the views wait through the host's event loop), and screenshots.
#pragma once

#include <QDir>
#include <QString>
#include <ostream>
#include <QWidget>
#include <filesystem>

#include <gtest/gtest.h>

#include "corvane/clock.h"
#include "corvane/threading/main_thread.h"
#include "corvane/threading/thread_registry.h"
#include "fennick/testing/fake_ide.h"
#include "quillstone/views/structure_forms.h"

// Qt texts in test messages.
inline void PrintTo(const QString &text, std::ostream *out) { *out << text.toStdString(); }

namespace quillstone::testing {

class ViewsTest : public ::testing::Test {
protected:
  ViewsTest() : qt_main_(&corvane::threading::MainThread()) {
    ide = std::make_unique<fennick::testing::FakeIde>();
    corvane::threading::SetMainThread(qt_main_);
  }
  ~ViewsTest() override {
    ide.reset();
    corvane::threading::SetMainThread(qt_main_);
    corvane::SetCurrentClock(nullptr);
    EXPECT_TRUE(
        corvane::threading::ThreadRegistry::Instance().JoinAll(std::chrono::seconds(10)).empty());
  }

  static std::shared_ptr<structure::IImageListProvider> Images() {
    return std::make_shared<structure::TImageListProvider>(views::MakeStructureImages(false));
  }

  /// Saves the widget's picture under the build tree; the file's path.
  static std::string Screenshot(QWidget &widget, const std::string &name) {
    std::filesystem::create_directories(std::string(QS_TEST_WORK_DIR) + "/screenshots");
    std::string path = std::string(QS_TEST_WORK_DIR) + "/screenshots/" + name + ".png";
    EXPECT_TRUE(widget.grab().save(QString::fromStdString(path)));
    return path;
  }

  std::unique_ptr<fennick::testing::FakeIde> ide;

private:
  corvane::threading::MainThreadService *qt_main_;
};

} // namespace quillstone::testing
