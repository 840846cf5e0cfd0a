// An extension library loaded by the fake IDE through its entry point: activated at
// load, its registrations undone in reverse order at unload, and kept mapped while a
// thread of it still runs.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "fennick/testing/fake_ide.h"

namespace fennick::testing {
namespace {

// With RTLD_NOLOAD, dlopen loads nothing and returns a handle only if the library is already in
// the process. That handle is a further reference, so it must be closed at once, or the question
// itself would keep the library mapped.
bool IsMapped(const char *path) {
  void *handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle)
    dlclose(handle);
  return handle != nullptr;
}

TEST(LoadExtension, ActivatesAtLoadAndUndoesInReverseAtUnload) {
  FakeIde ide;
  auto loaded = ide.load_extension(QS_TEST_EXTENSION);
  // Two results are nested here: the outer one says whether the library could be loaded and
  // entered, the inner bool whether it was activated.
  ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
  EXPECT_TRUE(*loaded);
  ASSERT_EQ(ide.wizards().size(), 1u);
  EXPECT_EQ(ide.wizards()[0]->GetIDString(), "Corvane.TestExtension");
  std::vector<std::string> made = ide.events;
  ASSERT_EQ(made.size(), 7u);
  EXPECT_EQ(made[0], "menu+ TestMenu @4"); // before ToolsMenu
  // Emptied after the copy, so that what follows holds only the events of the unload.
  ide.events.clear();
  ide.unload_extension();
  std::vector<std::string> undone = ide.events;
  // An assertion rather than an expectation, because the loop below indexes both lists by the same
  // length.
  ASSERT_EQ(undone.size(), made.size());
  // Each undo names what its registration made, last first.
  auto undo_of = [](std::string made) {
    // Turns a registration event into the event that undoes it. The menu event loses its position,
    // so menu+ TestMenu @4 becomes menu- TestMenu, and a timer's undo carries no detail. Other
    // kinds keep what follows the plus, blank included: insight+ 0 becomes insight- 0.
    std::string kind = made.substr(0, made.find('+'));
    if (kind == "menu")
      return std::string("menu- TestMenu");
    if (kind == "timer")
      return std::string("timer-");
    return kind + "-" + made.substr(made.find('+') + 1);
  };
  for (size_t i = 0; i < made.size(); ++i)
    EXPECT_EQ(undone[i], undo_of(made[made.size() - 1 - i]));
  EXPECT_TRUE(ide.menu_items.size() == 6 && ide.about_entries.empty());
  EXPECT_FALSE(IsMapped(QS_TEST_EXTENSION));
}

// The first IDE is destroyed without an explicit unload, and the library must still activate
// afresh for the second.
TEST(LoadExtension, LoadsAgainAfterAnUnload) {
  {
    FakeIde first;
    ASSERT_TRUE(first.load_extension(QS_TEST_EXTENSION).value_or(false));
  }
  FakeIde second;
  auto again = second.load_extension(QS_TEST_EXTENSION);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(*again);
  EXPECT_EQ(second.about_entries.size(), 1u);
}

TEST(LoadExtension, AThreadLeftRunningKeepsTheLibraryMapped) {
  FakeIde ide;
  ASSERT_TRUE(ide.load_extension(QS_TEST_EXTENSION).value_or(false));
  void *handle = dlopen(QS_TEST_EXTENSION, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto start = reinterpret_cast<void (*)()>(dlsym(handle, "fennick_test_start_thread"));
  auto release = reinterpret_cast<void (*)()>(dlsym(handle, "fennick_test_release_thread"));
  // Gives back the reference taken for the lookups, so that this test does not keep the library
  // mapped itself. The two function pointers stay valid only as long as something else does.
  dlclose(handle);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(release, nullptr);
  start();
  ide.unload_extension();
  bool mapped = IsMapped(QS_TEST_EXTENSION);
  EXPECT_TRUE(mapped);
  // Calling release after the library was unmapped would jump to code that is gone and crash the
  // test instead of failing it.
  if (mapped)
    release(); // the code it runs is still there
}

TEST(LoadExtension, ALibraryWithoutTheEntryPointIsAnError) {
  FakeIde ide;
  auto missing = ide.load_extension("/nonexistent/libnothing.so");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().display().find("Cannot load /nonexistent/libnothing.so"),
            std::string::npos);
  // The C library loads without trouble, so this reaches the second failure: a library that opens
  // but lacks the entry point.
  auto no_entry = ide.load_extension("libc.so.6");
  ASSERT_FALSE(no_entry.has_value());
  EXPECT_EQ(no_entry.error().display(), "libc.so.6 has no entry point INITWIZARD0001");
}

} // namespace
} // namespace fennick::testing
