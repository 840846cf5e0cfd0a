// libquillstone-ide.so as the IDE loads it: its entry point registers the product's
// loader, which the host can unload again.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "data_home.h"
#include "fennick/testing/fake_ide.h"

namespace {

TEST(QuillstoneIde, LoadsThroughItsEntryPointWithoutSelfRegistration) {
  quillstone::testing::ScopedDataHome home;
  fennick::testing::FakeIde ide;
  auto loaded = ide.load_extension(QS_IDE_LIBRARY);
  // There are two levels of result: the outer one says whether the library could be loaded, the
  // inner one whether its entry point accepted.
  ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
  EXPECT_TRUE(*loaded);
  ASSERT_EQ(ide.wizards().size(), 1u);
  EXPECT_EQ(ide.wizards()[0]->GetIDString(), "Corvane.Quillstone-Tessaly");
  EXPECT_EQ(ide.wizards()[0]->GetName(), "Quillstone - Tessaly");
  EXPECT_TRUE(ide.exceptions.empty());
  // RTLD_NOLOAD gives a handle only if the library is already in the process, but it still adds a
  // reference. The dlclose below must give that back, or the last check would find the library
  // resident after the unload.
  void *handle = dlopen(QS_IDE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  for (const char *name : {"DllCanUnloadNow", "DllGetClassObject", "DllInstall",
                           "DllRegisterServer", "DllUnregisterServer"})
    EXPECT_EQ(dlsym(handle, name), nullptr) << name;
  dlclose(handle);
  ide.unload_extension();
  EXPECT_EQ(dlopen(QS_IDE_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(QuillstoneIde, ActivationFailsWithoutAnAbsoluteDataFolder) {
  quillstone::testing::ScopedDataHome home;
  // Two cases: HOME not set at all, and HOME set to the relative "user". The cast lets both list
  // elements have the same type.
  for (const char *relative_home : {static_cast<const char *>(nullptr), "user"}) {
    ::unsetenv("XDG_DATA_HOME");
    relative_home ? ::setenv("HOME", relative_home, 1) : ::unsetenv("HOME");
    fennick::testing::FakeIde ide;
    auto loaded = ide.load_extension(QS_IDE_LIBRARY);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
    // The library loads, but activation is refused, with exactly one exception reported to the
    // host.
    EXPECT_FALSE(*loaded);
    ASSERT_EQ(ide.exceptions.size(), 1u);
    EXPECT_NE(ide.exceptions[0].find("neither XDG_DATA_HOME nor HOME names an absolute folder"),
              std::string::npos)
        << ide.exceptions[0];
    ide.unload_extension();
  }
}

} // namespace
