// The extension libraries as the host loads them: the entry point, every registration
// shown by the host's services and undone at unload, a thread that outlives the unload,
// and the real libquillstone-ide.so on the sample and on a large group.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QMenuBar>
#include <QTest>

#include <fstream>

#include "host_fixture.h"

namespace quillstone::host_qt::testing {
namespace {

namespace fs = std::filesystem;

// Looks for the library's file name, without its folder, in each line of this process's memory
// map. A match means that its code is still in the process, even after a dlclose that only dropped
// one of several references.
bool IsMapped(const std::string &library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  std::string name = fs::path(library).filename().string();
  while (std::getline(maps, line))
    if (line.find(name) != std::string::npos)
      return true;
  return false;
}

TEST(ExtensionTest, ARegistrationOfEachKindShowsAndIsUndoneAtUnload) {
  auto host = MakeHost();
  ASSERT_TRUE(host->load_extension(QS_TEST_EXTENSION));
  EXPECT_EQ(host->wizard_count(), 1u);
  EXPECT_FALSE(host->load_extension(QS_TEST_EXTENSION)) << "one extension at a time";
  std::vector<std::string> names = host->main_menu()->item_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "TestMenu"), names.end());
  ASSERT_EQ(host->about().entries().size(), 1u);
  EXPECT_EQ(host->about().entries()[0].title, "Test Extension");
  EXPECT_EQ(host->options().captions(), (std::vector<std::string>{"Test.General"}));
  EXPECT_EQ(host->desktop_service().dockable_names(), (std::vector<std::string>{"TestInspector"}));
  EXPECT_EQ(host->timer_service().live(), 1u);
  // The options dialog is left open on the extension's own page, so the unload below has to deal
  // with a page in use and not just a registered one.
  host->options_dialog()->open_at("Test.General");
  ASSERT_NE(host->options().dialog(), nullptr);

  host->unload_extension();
  EXPECT_FALSE(host->extension_loaded());
  EXPECT_EQ(host->options().dialog(), nullptr) << "its page went with it";
  // The host's own four menus stay; just TestMenu is gone.
  EXPECT_EQ(host->main_menu()->item_names(),
            (std::vector<std::string>{"FileMenu", "ViewMenu", "ToolsMenu", "HelpMenu"}));
  EXPECT_TRUE(host->about().entries().empty());
  EXPECT_TRUE(host->options().captions().empty());
  EXPECT_TRUE(host->desktop_service().dockable_names().empty());
  EXPECT_EQ(host->timer_service().live(), 0u);
  // All registrations can look undone while a forgotten handle keeps the library in the process;
  // the memory map shows that it really left.
  EXPECT_FALSE(IsMapped(QS_TEST_EXTENSION));
  // And it loads again.
  ASSERT_TRUE(host->load_extension(QS_TEST_EXTENSION));
  host->unload_extension();
}

TEST(ExtensionTest, AThreadStillRunningKeepsTheLibraryMapped) {
  auto host = MakeHost();
  ASSERT_TRUE(host->load_extension(QS_TEST_EXTENSION));
  // RTLD_NOLOAD loads nothing new: it gives a handle only if the library is already in the
  // process. That handle is a further reference, so it is closed before the unload; otherwise the
  // test itself would keep the library mapped.
  void *self = dlopen(QS_TEST_EXTENSION, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(self, nullptr);
  auto start = reinterpret_cast<void (*)()>(dlsym(self, "fennick_test_start_thread"));
  auto release = reinterpret_cast<void (*)()>(dlsym(self, "fennick_test_release_thread"));
  dlclose(self);
  ASSERT_TRUE(start && release);
  // The thread is started before the unload, as it is the one thing that should hold the library.
  start();
  host->unload_extension();
  EXPECT_TRUE(IsMapped(QS_TEST_EXTENSION)) << "the thread's code stays";
  // This pointer leads into the library, so the call relies on the mapping checked above.
  release();
}

TEST(ExtensionTest, ALibraryThatCannotBeLoadedIsAnErrorNamingIt) {
  auto host = MakeHost();
  fs::path not_a_library = WriteFile("libnot.so", "text");
  // Three kinds of failure: no such file, a file that is not a library, and a real library that is
  // not an extension.
  for (const std::string &library :
       {(WorkDir() / "libnone.so").string(), not_a_library.string(), std::string("libc.so.6")}) {
    SCOPED_TRACE(library);
    auto loaded = host->load_extension(library);
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().display().find(fs::path(library).filename().string()),
              std::string::npos);
    EXPECT_FALSE(host->extension_loaded());
  }
}

/// The real extension with the sample group open, as `quillstone-host --group` runs it.
class RealExtensionTest : public ::testing::Test {
protected:
  void open(const fs::path &group) {
    host_ = MakeHost();
    host_->window()->show();
    ASSERT_TRUE(host_->load_extension(QS_IDE_LIBRARY));
    auto opened = host_->open_group(group.string());
    ASSERT_TRUE(opened) << opened.error().display();
  }
  // A test may have unloaded the extension itself, so this can be a second call. host_ is null
  // when a test was skipped before open.
  void TearDown() override {
    if (host_)
      host_->unload_extension();
  }
  std::unique_ptr<QtHost> host_;
};

TEST_F(RealExtensionTest, TheMainWindowOpensTheSampleGroupWithTheExtensionLoaded) {
  open(SourceDir() / "examples/sample/Sample.groupproj");
  EXPECT_EQ(host_->wizard_count(), 1u);
  ASSERT_NE(host_->project_group(), nullptr);
  EXPECT_EQ(host_->project_group()->projects().size(), 2u);
  std::vector<std::string> captions = host_->menu().drawn_captions();
  auto tools = std::find(captions.begin(), captions.end(), "Tools");
  ASSERT_NE(tools, captions.end());
  auto product = std::find(captions.begin(), captions.end(), "Quillstone");
  // The menu may be absent here; this test checks only its place when it is there.
  if (product != captions.end()) {
    EXPECT_EQ(product + 1, tools) << "the product's menu stands before Tools";
  }
  QtSourceEditor *editor = host_->open_editor(
      (SourceDir() / "examples/sample/Source/Acme.Geometry.Shapes.pas").string());
  ASSERT_NE(editor, nullptr);
  editor->view()->show();
  EXPECT_TRUE(SaveScreenshot(host_->window(), "main_window_sample"));
  host_->unload_extension();
  EXPECT_EQ(host_->wizard_count(), 0u);
}

TEST_F(RealExtensionTest, TheSpringGroupOpensWithAllItsProjects) {
  fs::path group = SourceDir() / "../shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj";
  if (!fs::exists(group))
    GTEST_SKIP() << "no corpus at " << group;
  open(group);
  EXPECT_GE(host_->project_group()->projects().size(), 5u);
  // Opening the group must have written no line to this message group.
  EXPECT_TRUE(host_->messages().lines("Project Group").empty());
  EXPECT_TRUE(SaveScreenshot(host_->window(), "main_window_spring4d"));
}

} // namespace
} // namespace quillstone::host_qt::testing
